// Feeds arbitrary vector lists to the vector-list reader: the rows are the
// asked module's, with terminated types and vector 2 stored as 9.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gn_fuzz.h"
#include "gnctl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = gn_fuzz_file(".veclist", data, size);
    int count = -1;
    cf_ventry *rows = cf_getveclist(path.c_str(), "sram", &count);
    if (!rows)
        return 0;
    if (count < 0)
        std::abort();
    for (int i = 0; i < count; ++i) {
        const cf_ventry &r = rows[i];
        if (std::strcmp(r.module, "sram") != 0 || !memchr(r.type, 0, sizeof r.type) || r.vector == 2)
            std::abort();
    }
    std::free(rows);
    return 0;
}
