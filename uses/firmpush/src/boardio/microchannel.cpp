// Micro Channel boards through the option-select registers of their slot:
// the card id that names the kind, the window segment and interrupt read at
// discovery, and the map, reset and interrupt bits of register 0x102.
#include <cstring>

#include "fp_discovery.h"
#include "fp_mc.h"
#include "fp_options.h"
#include "fp_parse.h"
#include "gpio.h"
#include "kvbytes.h"

namespace {
constexpr uint16_t kSetupPort = 0x96, kEnablePort = 0x94;
constexpr uint16_t kRegIdLow = 0x100, kRegIdHigh = 0x101, kRegOption = 0x102, kRegSegLow = 0x103, kRegSegHigh = 0x104;
constexpr uint8_t kIrqMap[8] = {9, 10, 11, 12, 5, 7, 3, 4};
constexpr uint32_t kFlagBootLoader = 0x200, kFlagAnalogFrontEnd = 0x1000;

// The voice family, the recognition board and the text-to-speech board.
const McBoardInfo kCards[] = {
    {kMcVoiceCardId, 0x0202, 2, 21, 0, "MV4", "mv4.fwl", 0, 0, 0},
    {kMcRecognitionCardId, 0x0301, 1, 1, '1', "MR4", "mr4.fwl", 0, 0, 0},
    {kMcSpeechCardId, 0x0401, 1, 1, '2', "MT8", "mt8.fwl", 0, 0, 0},
    {0, 0, 0, 0, 0, nullptr, nullptr, 0, 0, 0},
};
// The working copy of kCards. A search writes its counts, interrupts and option bytes here and an
// exclusion clears card ids, while kCards stays unchanged for a reset. A zero segment count in the
// first row means that it has not been filled yet.
McBoardInfo Cards[sizeof kCards / sizeof kCards[0]];
uint16_t PS2_IrqNum = 0;

// The table ends at the row without segments, not at a zero card id: an excluded kind has card id
// 0 and must be stepped over so that the rows behind it are still found.
McBoardInfo *row_of(uint16_t card_id) {
    for (McBoardInfo *r = Cards; r->segments; ++r)
        if (r->card_id != 0 && r->card_id == card_id)
            return r;
    return nullptr;
}

// Changes bits of the option register and leaves the rest: the old value is masked with keep, then
// set is added. From 0x45, MC_MapInBoard gives 0x47, and MC_MapBoardOut takes that back to 0x45.
void update_option(uint16_t slot, uint8_t set, uint8_t keep) {
    outpos(slot, kRegOption, static_cast<uint8_t>((inpos(slot, kRegOption) & keep) | set));
}

const char *base_name(const char *path) {
    const char *slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}
}  // namespace

// Restores every kind, including excluded ones, and sets the counts of found boards back to zero.
// Exclusions must therefore be made after a reset, not before.
void ResetMicroChannelState() {
    std::memcpy(Cards, kCards, sizeof Cards);
    PS2_IrqNum = 0;
}

// The slot is selected by writing slot + 7, that is 8 for slot 1 and 15 for slot 8. The value is
// taken before the slot is deselected; the registers have the same port numbers for each slot, so
// a slot left selected would also answer accesses meant for another.
uint8_t inpos(uint16_t slot, uint16_t reg) {
    outp(kSetupPort, static_cast<uint8_t>(slot + 7));
    const int v = inp(reg);
    outp(kSetupPort, 0);
    outp(kEnablePort, 0xFF);
    return static_cast<uint8_t>(v);
}

void outpos(uint16_t slot, uint16_t reg, uint8_t value) {
    outp(kSetupPort, static_cast<uint8_t>(slot + 7));
    outp(reg, value);
    outp(kSetupPort, 0);
    outp(kEnablePort, 0xFF);
}

// The high register forms the upper byte: 0x12 and 0x34 give the id 0x1234.
uint16_t MC_GetCardID(uint16_t slot) {
    return static_cast<uint16_t>(inpos(slot, kRegIdHigh) * 256 + inpos(slot, kRegIdLow));
}

uint16_t MC_GetIrqNum() { return PS2_IrqNum; }

// Decided by the two options alone, without probing the machine. ForceATbus wins when both are
// set, and with neither the answer is 0.
int chkps2() {
    if (ForceATbus)
        return 0;
    return ForceMCAbus ? 1 : 0;
}

// Goes through slots 1 to 8, creates a board record for each card whose id is in the table, and
// returns how many were added. Kinds excluded beforehand are passed over. When no record can be
// allocated the search stops, and the boards added so far remain.
int FindMicroChannelBoards() {
    if (Cards[0].segments == 0)
        ResetMicroChannelState();
    int n = 0;
    const bool shown = DebugEnabled(DBIT(10));
    for (uint16_t slot = 1; slot <= 8; ++slot) {
        const uint16_t id = MC_GetCardID(slot);
        if (shown)
            Logger("Slot #%d: board id = %04X", slot, id);
        McBoardInfo *row = row_of(id);
        if (!row)
            continue;
        BoardRecord *b = AllocateNewBoard();
        if (!b) {
            cfg_error(0, "Board rejected, internal error");
            break;
        }
        SetBoardType(b, kDevMicroChannel);
        b->slot = b->board_id = b->port = slot;
        b->mc_words[0] = id;
        // Boards of one kind are spread 8 time slots apart, modulo 24: found counts of 0, 1, 2 and
        // 3 add 0, 8, 16 and again 0. The count is raised only further down, so here it is the
        // number of earlier boards of the kind.
        b->base_time_slot = static_cast<uint16_t>((row->base_time_slot + 8 * row->found) % 24);
        b->segment_count = row->segments;
        b->extension_pass = b->runtime_pass = 2;
        b->flags |= kFlagBootLoader;
        b->class_code = row->class_code;
        SetTechnology(b, 0, 0, 0, 1);
        b->technology[tech::kFeatures] = static_cast<uint8_t>(row->feature);
        std::snprintf(b->firmware_name, sizeof b->firmware_name, "%s", row->model_name);
        std::snprintf(b->firmware_file, sizeof b->firmware_file, "%s", row->firmware);
        // Recognised by position, so the voice card must stay the first row of the table.
        if (row == &Cards[0])
            b->flags |= kFlagAnalogFrontEnd;
        const uint8_t option = inpos(slot, kRegOption);
        // The first board of a kind gives the kind its interrupt (the one
        // already in use while IRQFlag is set) and its option byte.
        if (row->found == 0) {
            // Bits 4 to 6 of the option byte index kIrqMap: 0x35 gives index 3 and so interrupt
            // 12. Later boards of the kind take the row's interrupt, whatever their own register
            // says.
            if (PS2_IrqNum == 0 || IRQFlag == 0)
                PS2_IrqNum = kIrqMap[(option >> 4) & 7];
            row->option_byte = option & 0xF0;
            row->interrupt = PS2_IrqNum;
        }
        ++row->found;
        b->interrupt = row->interrupt;
        // Kept for EnableMCbusInterrupts, which builds the register value from it.
        b->mc_words[1] = row->option_byte;
        // The low four bits of the high register become the top digit of the segment, and the top
        // three bits of the low register select the 8K step. With 0x0D and 0x80 this gives 0xD800,
        // and the list becomes 0xD800, 0xDA00 and 0xDC00. All three entries are filled even where
        // segment_count is smaller.
        const uint32_t s = static_cast<uint32_t>((inpos(slot, kRegSegHigh) & 0x0F) << 12) |
            static_cast<uint32_t>((inpos(slot, kRegSegLow) & 0xE0) << 4);
        for (int k = 0; k < 3; ++k)
            b->segment_list[k] = s + 0x200u * static_cast<uint32_t>(k);
        if (shown)
            Logger(" - %s at addr. %04X0, irq %d", row->model_name, static_cast<unsigned>(s), b->interrupt);
        ++n;
    }
    if (shown) {
        Logger("\nfound:");
        for (const McBoardInfo *r = Cards; r->segments; ++r)
            if (r->found)
                Logger(" %d %s at irq %d;", r->found, r->model_name, r->interrupt);
    }
    Logger("\nConfiguring CorvelCards at IRQ - %d\n", PS2_IrqNum);
    return n;
}

void ConfigureMicroChannelBoards() {
    for (int i = 0; i < NumBoards; ++i) {
        BoardRecord *b = &BoardData[i];
        if (b->device_type != kDevMicroChannel)
            continue;
        const McBoardInfo *row = row_of(b->mc_words[0]);
        // A recognition board whose firmware file is not the table's own gets base time slot 17.
        // Directory and letter case are ignored, so a path to mr4.fwl still counts as the table's
        // file.
        if (b->mc_words[0] == kMcRecognitionCardId && row && stricmp(base_name(b->firmware_file), row->firmware) != 0)
            b->base_time_slot = 17;
        DisplayBoardRecord(b);
    }
}

// Takes a kind out of the search by clearing its card id, so it has effect only when called before
// FindMicroChannelBoards. A letter other than D, V or T gives id 0 and changes nothing.
void ExcludeMicroChannelBoards(char kind) {
    if (Cards[0].segments == 0)
        ResetMicroChannelState();
    const uint16_t id = kind == 'D' ? kMcVoiceCardId
        : kind == 'V'               ? kMcRecognitionCardId
        : kind == 'T'               ? kMcSpeechCardId
                                    : 0;
    for (McBoardInfo *r = Cards; r->segments; ++r)
        if (id && r->card_id == id)
            r->card_id = 0;
}

// Mapping in sets bits 0 and 1, while mapping out clears only bit 1.
void MC_MapInBoard(uint16_t slot) { update_option(slot, 0x03, 0xFF); }
void MC_MapBoardOut(uint16_t slot) { update_option(slot, 0x00, 0xFD); }
void MC_SetHardReset(uint16_t slot) { update_option(slot, 0x80, 0xFF); }
// The reset is released through bit 3 of the register.
void MC_ClearHardReset(uint16_t slot) { update_option(slot, 0x00, 0xF7); }

// The reverse of the decoding in FindMicroChannelBoards: segment 0xD800 writes 0x80 to the low
// register and 0x0D to the high one. Segment bits finer than an 8K step are dropped.
void MC_LocateBoard(uint16_t slot, uint16_t segment) {
    outpos(slot, kRegSegLow, static_cast<uint8_t>((segment >> 4) & 0xE0));
    outpos(slot, kRegSegHigh, static_cast<uint8_t>((segment >> 12) & 0x0F));
}

// Writes the whole register from the option byte kept at discovery, without reading it first: 0x30
// becomes 0x37. Any other bits set since then are lost. Boards of other types are left alone.
void EnableMCbusInterrupts(const BoardRecord *b) {
    if (b->device_type == kDevMicroChannel)
        outpos(b->slot, kRegOption, static_cast<uint8_t>(b->mc_words[1] | 0x07));
}
