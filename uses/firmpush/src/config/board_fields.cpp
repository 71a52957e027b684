// The board-line fields that set a board's identity: ADDR, IRQ, ID and PORT,
// with the rules by which boards of one family share one address and one
// interrupt (unless option -Oe lifts them).
#include <cstdio>

#include "fp_config.h"
#include "handler_util.h"

using cfgh::read_ident;
#include "fp_settings.h"

namespace {
// The fields apply to the board of the current line; without one (a line
// whose identity could not be read) they are refused.
bool no_board() {
    if (CurrBoard)
        return false;
    cfg_error(0, "No board for this field");
    return true;
}

// Prints the number from the record, so the caller must store it there first.
int irq_error(const char *text, const BoardRecord *b) {
    cfg_error_dec(0, text, b->interrupt);
    return 1;
}
}  // namespace

int do_addr() {
    if (no_board())
        return 1;
    uint16_t seg = 0;
    if (int r = read_ident(&seg))
        return r == 1;
    BoardRecord *b = CurrBoard;
    // Only boards with flag 0x8 pass on the memory size; for others the 0 keeps the 32K rule in
    // CheckAddress from applying.
    const uint32_t check32k = (b->flags & 0x8) ? GetMaxQlxMemSize() : 0;
    if (const char *err = CheckAddress(seg, b->device_type, check32k))
        return cfg_fail_hex(err, seg);
    if (b->device_type == kDevQlx) {
        const uint16_t kept = GetQlxSegment();
        // The first address given becomes the one the family shares. With ForceToSameAddress off,
        // a different address is accepted and replaces the kept one.
        if (kept == 0 || kept == seg || !ForceToSameAddress) {
            SetQlxSegment(seg);
            b->segment_address = seg;
        } else {
            char text[32];
            // The added 0 turns a segment into a full address: 0xD800 against a kept 0xD000 prints
            // D8000->D0000, and the board gets 0xD000.
            std::snprintf(text, sizeof text, "%04X0->%04X0", seg, kept);
            cfg_error_str(1, "Address changed to match previous entry", text);
            b->segment_address = kept;
        }
        return 0;
    }
    b->segment_address = seg;
    // A four-channel board is known by its address, so the id has to follow it.
    if (b->device_type == kDevFourChannel)
        b->board_id = seg;
    return 0;
}

int do_irq() {
    if (no_board())
        return 1;
    uint32_t v = 0;
    const int r = GetDecimalNumberToken(&v);
    if (r != 0)
        return r < 0 ? 1 : 0;
    BoardRecord *b = CurrBoard;
    // Stored before the range check because irq_error reads it back; a refused number therefore
    // stays in the record.
    b->interrupt = static_cast<uint16_t>(v);
    b->irq_given = 1;
    if (v < 2 || v > 15)
        return irq_error("Invalid IRQ value", b);
    uint16_t shared = 0;
    if (b->device_type == kDevQlx) {
        // An unset family interrupt is 0 and cannot match here, since numbers below 2 have already
        // been refused.
        if (v == Global.ccm_interrupt)
            return irq_error("This IRQ has already been assigned to CCM boards", b);
        if (v == Global.old_voice_interrupt)
            return irq_error("This IRQ is being used by older voice boards", b);
        // The first board of a family records its number and leaves shared at 0, which means there
        // is nothing to adjust. The two branches below do the same for their families.
        if (GetQlxIrqNum() != 0)
            shared = GetQlxIrqNum();
        else
            SetQlxIrqNum(static_cast<int>(v));
    } else if (b->device_type == kDevPortMapped || b->device_type == kDevFourChannel) {
        if (v == Global.ccm_interrupt)
            return irq_error("This IRQ has already been assigned to CCM boards", b);
        if (v == GetQlxIrqNum())
            return irq_error("This IRQ is being used by QLX boards", b);
        if (Global.old_voice_interrupt != 0)
            shared = Global.old_voice_interrupt;
        else
            Global.old_voice_interrupt = static_cast<uint16_t>(v);
    } else if (b->download_mode == kModePortProtocol) {
        if (v == GetQlxIrqNum() || v == Global.old_voice_interrupt)
            return irq_error("This IRQ is being used by voice boards", b);
        if (Global.ccm_interrupt != 0)
            shared = Global.ccm_interrupt;
        else
            Global.ccm_interrupt = static_cast<uint16_t>(v);
    }
    // If the family has 5 and this board asks for 7, the message reads 7 -> 5 and 5 is stored.
    // Without ForceToSameAddress the board keeps 7, but the family number remains 5.
    if (shared != 0 && shared != v && ForceToSameAddress) {
        char text[32];
        std::snprintf(text, sizeof text, "%d -> %d", static_cast<int>(v), shared);
        cfg_error_str(1, "IRQ number changed to match previous entry", text);
        b->interrupt = shared;
    }
    return 0;
}

int do_id() {
    if (no_board())
        return 1;
    uint16_t id = 0;
    // Set before the value is read, so that a bad value is not reported again as a missing keyword
    // at the end of the line. The field must follow TYPE, because do_type clears this mark.
    PortOptionRead = 1;
    if (int r = read_ident(&id))
        return r == 1;
    BoardRecord *b = CurrBoard;
    // Drops the old id first so that the board cannot be found as its own duplicate. After a
    // refusal the id stays 0xFFFF.
    b->board_id = 0xFFFF;
    if (b->device_type != kDevQlx && b->device_type != kDevPci)
        return cfg_fail_hex("ID is not a valid parameter for this board", id);
    if (FindBoardRecord(id))
        return cfg_fail_hex("Duplicate board ID specified", id);
    b->port = id;
    b->board_id = id;
    return 0;
}

int do_port() {
    if (no_board())
        return 1;
    uint16_t port = 0;
    PortOptionRead = 1;
    if (int r = read_ident(&port))
        return r == 1;
    BoardRecord *b = CurrBoard;
    if (b->device_type == kDevFourChannel || b->device_type == kDevQlx || b->device_type == kDevVme)
        return cfg_fail_hex("PORT is not a valid parameter for this board", port);
    if (FindBoardRecord(port))
        return cfg_fail_hex("Duplicate I/O port specified", port);
    // Written only after both checks, so a refused port leaves the earlier port and id as they
    // were.
    b->port = port;
    b->board_id = port;
    return 0;
}
