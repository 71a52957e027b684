// The shared-memory layer: segments to physical addresses, byte, word and
// block access through the port and memory driver, the two-point memory
// test and the memory fill.
#include <cstring>

#include "fp_boardio.h"
#include "gpio.h"
#include "kvbytes.h"

namespace {
constexpr uint16_t kOffset1 = 0, kOffset2 = 0x1FFF, kOffsetLimit = 8191;
uint16_t Offset1 = kOffset1, Offset2 = kOffset2;
constexpr unsigned kFillPiece = 256;
}  // namespace

uint32_t SRAM_SegmentToPointer(uint16_t segment) { return static_cast<uint32_t>(segment) << 4; }

uint8_t SRAM_ReadOneByte(uint32_t address) { return gpio_readmemoryUCHAR(address); }

int SRAM_WriteOneByte(uint32_t address, uint8_t value) { return gpio_writememoryUCHAR(address, value); }

int SRAM_WriteOneWord(uint32_t address, uint16_t value) {
    uint8_t two[2];
    kvrn::put_u16le(two, value);
    return gpio_writememory(address, two, 2);
}

int SRAM_ReadMemory(void *buffer, uint32_t address, uint32_t count) { return gpio_readmemory(address, buffer, count); }

// The words come as little-endian byte pairs, turned into host words in place.
int SRAM_ReadWords(uint16_t *buffer, uint32_t address, uint32_t words) {
    const int r = gpio_readmemory(address, buffer, words * 2);
    if (r != 0)
        return r;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(buffer);
    for (uint32_t i = 0; i < words; ++i)
        buffer[i] = static_cast<uint16_t>(kvrn::get_u16le(bytes, 2 * i));
    return r;
}

int SRAM_WriteMemory(uint32_t address, const void *data, uint32_t count) {
    return gpio_writememory(address, data, count);
}

// Stops at the first piece that fails and gives its failure, so a fill
// that did not reach its end is never reported as done.
int SRAM_FillMemory(uint32_t address, uint8_t value, uint32_t count) {
    uint8_t piece[kFillPiece];
    std::memset(piece, value, sizeof piece);
    int r = 0;
    while (count > 0) {
        const uint32_t n = count < kFillPiece ? count : kFillPiece;
        r = gpio_writememory(address, piece, n);
        if (r != 0)
            return r;
        address += n;
        count -= n;
    }
    return r;
}

int SRAM_MemoryTest(uint16_t segment, uint8_t) {
    const uint32_t base = SRAM_SegmentToPointer(segment);
    if (base == 0)
        return 1;
    const uint32_t a = base + Offset1, b = base + Offset2;
    for (uint8_t pattern : {uint8_t(0xAA), uint8_t(0x55)}) {
        SRAM_WriteOneByte(a, pattern);
        SRAM_WriteOneByte(b, pattern);
        const uint8_t at_a = SRAM_ReadOneByte(a), at_b = SRAM_ReadOneByte(b);
        if (at_a != pattern || at_b != pattern)
            return 0;
    }
    return 1;
}

void SRAM_SetMemTestOffsets(uint16_t first, uint16_t second) {
    if (first <= kOffsetLimit)
        Offset1 = first;
    if (second <= kOffsetLimit)
        Offset2 = second;
}

void ResetSramState() {
    Offset1 = kOffset1;
    Offset2 = kOffset2;
}
