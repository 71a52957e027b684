// Feeds arbitrary module device files to the device counter and to
// drvknob's board reader, with a block of exactly the counted boards' room:
// a file the counter accepts is read within that room, and a result of 0
// means the block holds the counted boards and logical devices.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drvknob.h"
#include "gn_fuzz.h"
#include "kvbytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = false;
    if (!once) {
        once = true;
        const char master[] = "1 vox sram 1 7\n", vec[] = "sram 2 DEFAULT\nsram 5 LOCATOR\n";
        gn_fuzz_file(".mastercfg", reinterpret_cast<const uint8_t *>(master), sizeof master - 1);
        gn_fuzz_file(".veclist", reinterpret_cast<const uint8_t *>(vec), sizeof vec - 1);
    }
    gn_fuzz_file(".voxcfg", data, size);
    cf_mentry *list = cf_scanmaster((gn_fuzz_cfg() + ".mastercfg").c_str());
    if (!list)
        std::abort();
    uint8_t pdc[gn::kEntrySize] = {};
    std::memcpy(pdc, kSramModule, 4);
    if (cf_cntpmdevs(list, pdc, 1) == 0) {
        const size_t n = kvrn::get_u32le(pdc + gn::kEntryCount);
        std::vector<uint8_t> block(gn::block_size(n), 0);
        if (drvknob_read_boards("drvknob", list, block.data(), pdc, n) == 0 &&
            (kvrn::get_u32le(block.data() + gn::kEntryCount) != n ||
             kvrn::get_u32le(block.data() + gn::kEntryLogdevs) != kvrn::get_u32le(pdc + gn::kEntryLogdevs)))
            std::abort();
    }
    std::free(list);
    return 0;
}
