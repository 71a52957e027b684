// imgstamp on arbitrary firmware-file bytes: the header kinds and versions,
// the boot-binary search, and the whole single-file display of the bytes
// as a file.
#include <cstdio>
#include <fstream>
#include <string>

#include "../firmpush_root.h"
#include "imgstamp.h"
#include "show.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string file = [] {
        const std::string f = firmpush_fuzz_root() + "/usr/kelvarin/data/fuzz.fwl";
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
        return f;
    }();
    imgstamp::read_header(data, size);
    bool missing = false;
    imgstamp::kindler_version(data, size, &missing);
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    imgstamp::show_file(file.c_str(), false, true);
    return 0;
}
