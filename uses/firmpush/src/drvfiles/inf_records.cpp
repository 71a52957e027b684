// The records of the system information file "kelvarin.inf", each built
// byte by byte at its offsets: the file header, the group header with the
// counts, and per board its board record, boot-loader status record, error
// record, virtual-board records and feature records.
#include <cstdio>
#include <cstring>

#include "fp_busset.h"
#include "fp_discovery.h"
#include "fp_drvfiles.h"
#include "fp_product.h"
#include "kvbytes.h"

namespace {
using kvrn::put_u16le;
using kvrn::put_u32le;

// Builds the fixed-size records of the information file in buffers that the caller owns. Each
// builder begins with this helper, which clears the record and puts its length at offset 0 and its
// type at offset 2, so a byte that is not written later reads as zero. The values come from the
// BoardRecord, its technology records and the class table, with counts, feature characters and
// name formats worked out in names.cpp. The feature record is the one that changes state: it takes
// a unit number from its class, so the order of those calls decides the numbering.
void start(uint8_t *out, unsigned length, unsigned type) {
    std::memset(out, 0, length);
    put_u16le(out, 0, length);
    put_u16le(out, 2, type);
}

// Copies at most max bytes and no terminator; the zeros left by start end a shorter text, and a
// null text leaves the field zero.
void put_text(uint8_t *out, unsigned off, unsigned max, const char *text) {
    if (text)
        std::memcpy(out + off, text, strnlen(text, max));
}

uint16_t board_flags(const BoardRecord *b) {
    const bool pci = b->device_type == kDevPci;
    uint16_t f = 0;
    if ((b->flags & 0x80) && !pci)
        f |= 0x1;
    if (b->download_mode == kModeSharedMemory)
        f |= 0x2;
    // A port-protocol board gets this bit and 0x20 below, a board that is merely port-mapped gets
    // this one alone. A port-protocol board with an error code, for example, carries at least 0x4
    // + 0x10 + 0x20 = 0x34.
    if (b->download_mode == kModePortProtocol || b->device_type == kDevPortMapped)
        f |= 0x4;
    if (b->device_type == kDevQlx)
        f |= 0x8;
    if (b->error_code != 0)
        f |= 0x10;
    if (b->download_mode == kModePortProtocol)
        f |= 0x20;
    if (b->flags & 0x2)
        f |= 0x40;
    if (IsEitherTDBusOrCTBus(b))
        f |= 0x80;
    if (PFlagIsSet(b, 0x200))
        f |= 0x100;
    if (pci)
        f |= 0x200;
    return f;
}

unsigned vboard_sum(const BoardRecord *b) {
    uint8_t *chain[kMaxTechChain];
    const int n = TechChain(b, chain, kMaxTechChain);
    unsigned sum = 0;
    for (int i = 0; i < n; ++i)
        sum += TechVboards(chain[i]);
    return sum;
}
}  // namespace

void CreateInfFileHeader(uint8_t out[inf::kFileHeader]) {
    start(out, inf::kFileHeader, 144);
    put_u16le(out, 4, 0x0204);
    std::memcpy(out + 6, "arin", 4);
    put_u32le(out, 10, 0x5510000C);
    put_u16le(out, 14, 1);
    // The text has 32 characters, so it fills offsets 16 to 47 and the cleared byte at 48 ends it.
    put_text(out, 16, 33, "Kelvarin System Information File");
}

void CreateInfGroupHeader(uint8_t out[inf::kGroupHeader], const InfCounts &c) {
    start(out, inf::kGroupHeader, 145);
    put_u16le(out, 6, c.boards);
    put_u16le(out, 8, c.vboards);
    put_u16le(out, 10, c.features);
    put_u16le(out, 12, c.devices);
    out[14] = 3;
    put_text(out, 16, 9, "KELVARIN");
}

uint32_t BoardMemoryAddress(const BoardRecord *b) {
    // A non-PCI board stores a real-mode segment, hence the factor 16: segment 0xD000 gives
    // address 0xD0000.
    return b->device_type == kDevPci ? b->memory_base : b->segment_list[0] * 16;
}

uint32_t VirtualBoardAddress(const BoardRecord *b, unsigned n) {
    // Numbers count from 1. Zero, a number above segment_count or one above 4 falls back to the
    // first segment: n = 3 on a board with two segments gives k = 0.
    const unsigned k = n >= 1 && n <= b->segment_count && n <= 4 ? n - 1 : 0;
    return b->device_type == kDevPci ? b->segment_list[k] : b->segment_list[k] * 16;
}

void CreateInfBoardRecord(uint8_t out[inf::kBoard], const BoardRecord *b) {
    start(out, inf::kBoard, 146);
    // Offset 4 holds the count of the board's first technology record alone, offset 6 the sum over
    // its whole chain.
    put_u16le(out, 4, TechVboards(b->technology));
    put_u16le(out, 6, vboard_sum(b));
    put_u32le(out, 8, b->product_id);
    put_u32le(out, 12, b->firmware_version);
    put_u32le(out, 16, BoardMemoryAddress(b));
    put_u16le(out, 20, b->port);
    put_u16le(out, 22, board_flags(b));
    const bool pci = b->device_type == kDevPci;
    // Bit 7 marks a PCI interrupt: interrupt 11 is stored as 0x8B.
    out[24] = static_cast<uint8_t>(b->interrupt + (pci ? 0x80 : 0));
    out[25] = static_cast<uint8_t>(b->slot);
    put_u16le(out, 28, b->isdn_interface_id);
    put_u16le(out, 30, b->dchan_board_id);
    put_text(out, 32, 15, b->firmware_name);
    put_text(out, 48, 20, b->board_name);
}

void CreateKlStatusRecord(uint8_t out[inf::kStatus], const BoardRecord *b) {
    start(out, inf::kStatus, 149);
    put_u16le(out, 4, 256);
    const uint8_t *s = b->status_copy;
    // The status bytes are packed without gaps into offsets 6 to 35. Source bytes 14 to 19, 26 and
    // 35 to 38 are left out, so source and target offsets drift apart.
    std::memcpy(out + 6, s + 0, 6);
    std::memcpy(out + 12, s + 6, 4);
    std::memcpy(out + 16, s + 10, 2);
    std::memcpy(out + 18, s + 12, 2);
    std::memcpy(out + 20, s + 20, 6);
    std::memcpy(out + 26, s + 27, 8);
    out[34] = s[39];
    out[35] = s[40];
    out[36] = static_cast<uint8_t>(b->base_time_slot);
}

void CreateErrorInfoRecord(uint8_t out[inf::kError], const BoardRecord *b) {
    start(out, inf::kError, 150);
    put_u16le(out, 4, 256);
    put_u16le(out, 6, b->error_code);
    // Subcode (word 1) and the first three details (words 2 to 4).
    for (unsigned i = 0; i < 4; ++i)
        put_u16le(out, 8 + 2 * i, b->error_block[1 + i]);
}

void CreateInfVBRecord(uint8_t out[inf::kVb], uint32_t address, uint16_t records) {
    start(out, inf::kVb, 147);
    put_u32le(out, 4, address);
    put_u16le(out, 8, inf::kVbWindow);
    put_u16le(out, 10, records);
}

void CreateInfFeatureRecord(uint8_t out[inf::kFeature], BoardRecord *b, const uint8_t *t, unsigned n) {
    start(out, inf::kFeature, 148);
    const unsigned cls = TechClass(t);
    ClassRecord *cr = ClassRecordOf(cls);
    // ClassRecordOf answers null from class 30 upwards and the end row for lower classes without a
    // row. Both end up on the end row, so cr can be used below without another test.
    if (!cr || cr->cls == kClassEnd) {
        Logger("\nWARNING! Unknown class id 0x%02X for board %x", cls, b->board_id);
        cr = ClassRecordOf(29);  // the end row
    }
    put_u16le(out, 4, cls);
    const unsigned devices = SetDevCnt(b, t, n);
    put_u16le(out, 6, devices);
    // Each virtual board starts after the channels of those before it: base slot 1 with 24 devices
    // gives 25 for n = 2. A base of 0 stays 0.
    put_u16le(out, 8, b->base_time_slot ? b->base_time_slot + (n - 1) * devices : 0);
    // The number is taken even when the board brings its own resource name. The record keeps only
    // its low byte, the name below uses the full value.
    const unsigned unit = cr->unit_counter++;
    out[10] = static_cast<uint8_t>(unit);
    out[11] = static_cast<uint8_t>(cr->letter);
    put_u16le(out, 12, SetFeatId(out + 16, b, t));
    if (b->resource_name[0]) {
        put_text(out, inf::kFeatName, inf::kFeatChars, b->resource_name);
    } else {
        char name[32];
        // GetVBNameFormat reads the class back from offsets 4 and 5 of this record, so the class
        // must be written before this call.
        std::snprintf(name, sizeof name, GetVBNameFormat(out, b), cr->upper, unit);
        put_text(out, inf::kFeatName, inf::kFeatChars, name);
    }
}
