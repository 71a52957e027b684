// Streams arbitrary trunk Intel-HEX files line by line as the pass engine
// does, in pieces cut at arbitrary places (the first byte chooses the piece
// size), through the line reader and the record decoder. The board is
// marked failed, so that no record waits for an answer from a driver.
#include <cstring>

#include "fp_passes.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BoardRecord *b = fuzz_board();
    b->error_code = 99;
    if (size == 0)
        return 0;
    const unsigned piece = 1 + data[0] % 97;
    ++data;
    --size;
    size_t at = 0;
    while (at < size) {
        const unsigned n = static_cast<unsigned>(size - at < piece ? size - at : piece);
        const int took = Tki1xx_SendHexRecord(b, data + at, n);
        if (took <= 0 || static_cast<unsigned>(took) > n)
            std::abort();
        at += static_cast<size_t>(took);
    }
    // Each line on its own through the decoder.
    std::string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            uint8_t message[6 + 255];
            const char *error = nullptr;
            const int r = str2hex(line.c_str(), message, &error);
            if (r > 261 || (r < 0 && !error))
                std::abort();
            line.clear();
        } else if (data[i]) {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    return 0;
}
