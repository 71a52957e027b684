// Reads arbitrary daughterboard hex files: the 76-byte header of texts with
// its start and version, then the digits restored over buffers of any size
// (the first byte chooses it). No board answers the unlink that follows
// the header, and it is not waited for.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "fp_options.h"
#include "fp_passes.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BoardRecord *b = fuzz_board();
    if (size == 0)
        return 0;
    const unsigned buffer_size = 1 + data[0] % 200;
    const std::string path = fuzz_data_file("fuzz.hex", data + 1, size - 1);
    std::snprintf(b->daughterboard_file, sizeof b->daughterboard_file, "%s", path.c_str());
    b->daughterboard_id = 0x14;
    // The unlink after the header gets no answer at once.
    ParameterWait = 0;
    PrepareFor4ChanDnld(b);
    FileBlock block{};
    block.file = ::open(path.c_str(), O_RDONLY);
    if (block.file < 0)
        return 0;
    std::vector<uint8_t> buffer(buffer_size);
    block.buffer = buffer.data();
    block.buffer_size = static_cast<uint16_t>(buffer_size);
    while (ReadDBFileIntoBuffer(b, &block) > 0) {
    }
    ::close(block.file);
    ResetFirmpushState();
    return 0;
}
