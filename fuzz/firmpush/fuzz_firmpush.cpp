// Parses arbitrary configuration files with arbitrary command lines, as
// "firmpush -CO" does. Input: one flag byte (bit 0: the slot layout, bit 1:
// a .qlxirq file, bits 2-7: its interrupt), the arguments separated by line
// ends up to the first NUL, then the configuration file. The run must end,
// stay inside its buffers and leave nothing behind for the next input.
//
// The harness keeps the program inside its temporary root: arguments of the
// log option are dropped and the LogFile keyword is defused, since both
// create files at any path they are given.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fp_config.h"
#include "fp_run.h"
#include "fp_settings.h"
#include "../firmpush_root.h"

namespace {
std::string root;

void setup() {
    root = firmpush_fuzz_root();
    // The keyword help waits for Enter: it reads an empty standard input.
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0)
        dup2(null, STDIN_FILENO);
}

void write(const std::string &path, const char *data, size_t n) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (n)
        std::fwrite(data, 1, n, f);
    std::fclose(f);
}

bool names_log_option(const std::string &a) {
    return a.size() >= 2 && (a[0] == '-' || a[0] == '/') && (a[1] == 'L' || a[1] == 'l');
}

void defuse_logfile_keyword(std::string &text) {
    static const char kWord[] = "logfile";
    for (size_t i = 0; i + 7 <= text.size(); ++i)
        if (strnicmp(text.c_str() + i, kWord, 7) == 0)
            text[i] = 'x';
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (root.empty())
        setup();
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const size_t n = size - 1;
    const char *nul = static_cast<const char *>(std::memchr(rest, '\0', n));
    const std::string arg_text(rest, nul ? static_cast<size_t>(nul - rest) : 0);
    std::string file = nul ? std::string(nul + 1, rest + n) : std::string(rest, n);
    defuse_logfile_keyword(file);

    ResetFirmpushState();
    LogOnly = 1;
    if (DetermineConfigFilePath() != 0)
        std::abort();
    write(root + "/usr/kelvarin/cfg/kelvarin.cfg", file.data(), file.size());
    const std::string irq = root + "/usr/kelvarin/cfg/.qlxirq";
    if (flags & 2) {
        const std::string v = std::to_string(flags >> 2) + "\n";
        write(irq, v.data(), v.size());
    } else {
        unlink(irq.c_str());
    }

    std::vector<std::string> args = {"firmpush", "-CO"};
    size_t start = 0;
    while (start <= arg_text.size() && args.size() < 14) {
        size_t end = arg_text.find('\n', start);
        if (end == std::string::npos)
            end = arg_text.size();
        std::string a = arg_text.substr(start, end - start);
        if (!a.empty() && !names_log_option(a))
            args.push_back(a);
        start = end + 1;
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    SetCommandLineOptions(argc, argv.data());
    DetermineQuietStatus(argc, argv.data());
    if (CheckArguments(argc, argv.data()) == 0) {
        LogOnly = 1;
        if (flags & 1)
            InitialConfigState = 7;
        ConfigOnlyInit();
        InitialConfigState = 0;
    }
    ResetFirmpushState();
    return 0;
}
