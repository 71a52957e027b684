// What the driver tools' fuzz targets share: a temporary KVRN_ROOT with its
// cfg folder (removed when the process ends), the readers' messages sent to
// /dev/null, and one input written as a file of the cfg folder.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

inline const std::string &gn_fuzz_cfg() {
    static std::string root, cfg;
    if (!root.empty())
        return cfg;
    char tmpl[] = "/tmp/kvrn-fuzzgn-XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    root = tmpl;
    for (const char *d : {"/usr", "/usr/kelvarin", "/usr/kelvarin/cfg"})
        mkdir((root + d).c_str(), 0700);
    cfg = root + "/usr/kelvarin/cfg/";
    setenv("KVRN_ROOT", root.c_str(), 1);
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    });
    return cfg;
}

// Writes the bytes as cfg/name; its path.
inline std::string gn_fuzz_file(const char *name, const uint8_t *data, size_t size) {
    const std::string path = gn_fuzz_cfg() + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    return path;
}
