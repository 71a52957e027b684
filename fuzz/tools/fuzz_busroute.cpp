// busroute's files from arbitrary bytes: the first byte chooses the file.
// Even: the bytes are .voxcfg and a whole run reads them with every work
// bit set (no driver answers, so every device open fails and is reported).
// Odd: the bytes are .sctsbase and one reference slot is added to it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../firmpush_root.h"
#include "busroute.h"

namespace {
void write_file(const std::string &path, const uint8_t *data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string root = [] {
        const std::string r = firmpush_fuzz_root();
        mkdir((r + "/dev").c_str(), 0700);
        setenv("KVRN_DEVROOT", (r + "/dev").c_str(), 1);
        setenv("TRACE", "1", 1);
        // What the run writes on the standard streams is not looked at.
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
        return r;
    }();
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0) {
        write_file(root + "/usr/kelvarin/cfg/.voxcfg", data + 1, size - 1);
        char prog[] = "busroute", d[] = "-d", v[] = "-v", l[] = "-l", b[] = "-b", base[] = "0", c[] = "-c",
             count[] = "2048";
        char *argv[] = {prog, d, v, l, b, base, c, count, nullptr};
        busroute::busroute_main(8, argv);
        // A line read straight from the bytes, as the file reader would.
        std::string line(reinterpret_cast<const char *>(data + 1), size - 1);
        busroute::VoxCfgInf rec{};
        if (busroute::read_voxline(line.c_str(), rec) > 0) {
            char name[busroute::kChanNameSize];
            busroute::channel_name(rec, rec.vox_nchn, name);
        }
    } else {
        busroute::Run run;
        std::snprintf(run.sctsbase, sizeof run.sctsbase, "%s/usr/kelvarin/cfg/.sctsbase", root.c_str());
        write_file(run.sctsbase, data + 1, size - 1);
        try {
            busroute::add_sctsbase(run, 1);
        } catch (const busroute::Exit &) {
        }
    }
    return 0;
}
