// Feeds arbitrary master configuration files to the master reader and the
// counts built on it: every stored name is terminated within its 8 bytes,
// the module table is filled for exactly the module rows, and the counts of
// device files that do not exist stay 0.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gn_fuzz.h"
#include "gnctl.h"
#include "kvbytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = gn_fuzz_file(".mastercfg", data, size);
    cf_mentry *list = cf_scanmaster(path.c_str());
    if (!list)
        return 0;
    int rows = 0, modules = 0;
    for (const cf_mentry *r = list; r->file[0]; ++r, ++rows) {
        if (!memchr(r->file, 0, sizeof r->file) || !memchr(r->module, 0, sizeof r->module))
            std::abort();
        modules += r->mflag != 0;
    }
    int count = -1;
    if (cf_cntpms(list, &count, 1) != 0 || count != modules)
        std::abort();
    std::vector<uint8_t> table(gn::kTableHead + static_cast<size_t>(modules) * gn::kEntrySize, 0);
    kvrn::put_u32le(table.data(), static_cast<uint32_t>(modules));
    if (cf_cntalldevs(list, table.data(), 1) != 0)
        std::abort();  // no device file exists: every count is 0
    for (int i = 0; i < modules; ++i)
        if (kvrn::get_u32le(table.data() + gn::kTableHead + gn::kEntrySize * static_cast<size_t>(i) + gn::kEntryCount))
            std::abort();
    std::free(list);
    return 0;
}
