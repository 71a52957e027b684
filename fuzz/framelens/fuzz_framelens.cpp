// Decodes arbitrary trace files in memory, in both input forms: as a binary
// trace and as a hex-text dump. The run must end, stay inside its buffers and
// write a listing whose size is bounded by the input's.
#include <cstdint>
#include <cstdlib>

#include "framelens.h"

namespace {
void count(void *ctx, const char *, size_t n) { *static_cast<size_t *>(ctx) += n; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (int hex = 0; hex <= 1; ++hex) {
        size_t written = 0;
        const int status = framelens_decode_memory(data, size, hex, count, &written);
        if (status != 0 && status != 1)
            std::abort();
        // Every input byte yields at most a few lines of listing.
        if (written > 1024 * size + 1024)
            std::abort();
    }
    return 0;
}
