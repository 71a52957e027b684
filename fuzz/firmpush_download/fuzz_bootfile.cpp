// Reads arbitrary boot files: the header with its start address and image
// size, and the extension file's header with its version rule.
#include "fp_passes.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_board();
    fuzz_data_file("kindler.bin", data, size);
    fuzz_data_file("kindler.fwl", data, size);
    if (InputBootFile() == 0 && KindlerImageSize() != 0 && KindlerStartAddress() == 0xFFFFFFFFu)
        (void)KindlerStartAddress();
    PrepareKindlerFWL();
    return 0;
}
