// Reads arbitrary FWL files: the record reader, the module walk and the
// feature table (ParseFWL through CheckFile), then every feature bit
// looked up. The run must end and stay inside its buffers.
#include "fp_fwl.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BoardRecord *b = fuzz_board();
    const std::string path = fuzz_data_file("fuzz.fwl", data, size);
    std::snprintf(b->firmware_file, sizeof b->firmware_file, "%s", path.c_str());
    const int e = CheckFile(b);
    if (e < 0 || e > kFwlTooNewFormat || GetNumberOfFeatures() > kMaxFeatures)
        std::abort();
    (void)GetFeatureBit("ECHO_CANCELLATION");
    (void)GetFeatureBit("");
    ClearFeatureNames();
    return 0;
}
