// What the driver tools' fuzz targets share: the temporary KVRN_ROOT of the
// fuzz targets (removed when the process ends), the readers' messages sent
// to /dev/null, and one input written as a file of its cfg folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../firmpush_root.h"

inline const std::string &gn_fuzz_cfg() {
    static std::string cfg;
    if (!cfg.empty())
        return cfg;
    cfg = firmpush_fuzz_root() + "/usr/kelvarin/cfg/";
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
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
