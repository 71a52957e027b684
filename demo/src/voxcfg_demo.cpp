// Reads .voxcfg as the driver tools do: one line per virtual board, fields
// {name, channel count, number, letter, address, length, port, type}, '#'
// lines are comments. Each voice board ("vcxxB...") is opened with vc_open,
// then the channels the voice library lists for it; the board must have as
// many channels as its line says. Everything opened is closed at the end.
#include "voxcfg_demo.h"

#include "say.h"
#include "vcxx_internal.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {
struct VoxLine {
    std::string name;
    unsigned short channels = 0;
};

std::vector<VoxLine> voice_lines(std::FILE *f) {
    std::vector<VoxLine> lines;
    char text[512];
    while (std::fgets(text, sizeof text, f)) {
        if (text[0] == '#' || text[0] == '\n')
            continue;
        char name[64], letter[8], type[64];
        unsigned short channels = 0;
        unsigned number = 0, address = 0, length = 0, port = 0;
        if (std::sscanf(text, "%63s %hu %x %7s %x %x %x %63s", name, &channels, &number, letter, &address, &length,
                        &port, type) == 8 &&
            std::strncmp(name, "vcxxB", 5) == 0)
            lines.push_back({name, channels});
    }
    return lines;
}
}  // namespace

int kvrn_voxcfg_demo_run(const char *path, std::FILE *out) {
    std::FILE *f = std::fopen(path, "r");
    if (!f) {
        kvrn_say(out, "cannot read %s: %s", path, std::strerror(errno));
        return 1;
    }
    const std::vector<VoxLine> lines = voice_lines(f);
    std::fclose(f);
    kvrn_say(out, "%s names %zu voice boards", path, lines.size());
    int failures = lines.empty() ? 1 : 0;
    std::vector<int> devs;
    for (const VoxLine &l : lines) {
        const int bd = vc_open(l.name.c_str(), 0);
        if (bd < 0) {
            kvrn_say(out, "vc_open(%s) failed: errno %d (%s)", l.name.c_str(), errno, std::strerror(errno));
            ++failures;
            continue;
        }
        devs.push_back(bd);
        const long n = ATVC_NUMCHAN(bd);
        char **names = ATVC_CHNAMES(bd);
        int opened = 0;
        for (long i = 0; names && i < n && i < VC_MAXCHNAMES && names[i]; ++i) {
            const int ch = vc_open(names[i], 0);
            if (ch < 0) {
                kvrn_say(out, "  vc_open(%s) failed: errno %d (%s)", names[i], errno, std::strerror(errno));
                ++failures;
                continue;
            }
            devs.push_back(ch);
            ++opened;
        }
        if (opened != l.channels) {
            kvrn_say(out, "  %s: %d channels opened, .voxcfg names %u", l.name.c_str(), opened, l.channels);
            ++failures;
        }
        kvrn_say(out, "vc_open(%s) and its %d channels: opened", l.name.c_str(), opened);
    }
    for (int d : devs)
        vc_close(d);
    kvrn_say(out, "voxcfg step done (%d failures)", failures);
    return failures == 0 ? 0 : 1;
}
