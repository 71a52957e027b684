// Completion of the configured board records: each good board gets what its
// lines left unset from the global settings (address, interrupt, front end,
// bus values), and the locator settings are checked once more.
#include <cstdio>

#include "fp_config.h"
#include "handler_util.h"
#include "fp_settings.h"

namespace {
// Completes board records after the configuration has been read. VerifyConfigFileInfo checks the
// global QLX address, then passes the good boards one by one to WrapUpBoardConfigInfo and stops at
// the first that fails. For a board the order matters: its address is settled before it is copied
// into the segment list, and its interrupt before it is copied into the boot command. Taking an
// address can use up an entry of the global list, so the result depends on the order of the
// boards.
const TableEntry AddressName[] = {
    {kDevQlx, "QLXAddress"},
    {kDevPortMapped, "CorvelCardAddress"},
    {kDevFourChannel, kSegmentAddressKeyword},
    {kTableEnd, "Address"},
};

// The next address of the global CorvelCardAddress list; the last one
// serves every further board.
uint16_t next_old_voice_address() {
    // A used entry becomes 0xFFFF rather than 0, because 0 ends the list. With 0xD000, 0xD800, 0
    // the first call returns 0xD000 and marks it, the second skips the mark and returns 0xD800,
    // and later calls return 0xD800 again. An empty list gives 0.
    for (int i = 0; i < kOldVoiceAddresses && Global.old_voice_addresses[i] != 0; ++i) {
        const uint16_t a = Global.old_voice_addresses[i];
        if (a == 0xFFFF)
            continue;
        // The index is compared with the array size first, so the look at the next entry cannot
        // run past the end.
        const bool last = i + 1 == kOldVoiceAddresses || Global.old_voice_addresses[i + 1] == 0;
        if (!last)
            Global.old_voice_addresses[i] = 0xFFFF;
        return a;
    }
    return 0;
}

// Returns 0 once the number in the file has been accepted by SetQlxIrqNum. A file that cannot be
// opened, one without a number and a rejected number all give 1, which ends the board's
// completion.
int read_qlx_irq_file() {
    FILE *f = OpenConfigFile(".qlxirq", "r");
    if (!f)
        return 1;
    int n = 0;
    const int got = std::fscanf(f, "%d", &n);
    std::fclose(f);
    if (got != 1 || SetQlxIrqNum(n) != 0) {
        Logger("\nERROR:.qlxirq contains invalid interrupt\n");
        return 1;
    }
    return 0;
}

int take_interrupt(BoardRecord *b) {
    // An interrupt given for the board itself stands, unless ForceToSameAddress makes the global
    // one replace it.
    if (!ForceToSameAddress && b->irq_given)
        return 0;
    switch (b->device_type) {
    case kDevPortMapped:
    case kDevFourChannel:
        // A zero global interrupt means none was set, so the board keeps what it has.
        if (Global.old_voice_interrupt)
            b->interrupt = Global.old_voice_interrupt;
        break;
    case kDevCcm:
    case kDevTrunkCcm:
        if (Global.ccm_interrupt)
            b->interrupt = Global.ccm_interrupt;
        break;
    case kDevQlx:
    case kDevVme:
        if (read_qlx_irq_file() != 0)
            return 1;
        b->interrupt = GetQlxIrqNum();
        // The first kDevQlx board to get here receives the 0x1000 bit, and QLX_IrqTerm keeps later
        // ones from getting it too. A kDevVme board neither takes the bit nor uses up the turn.
        if (!QLX_IrqTerm && b->device_type == kDevQlx) {
            b->second_flags |= 0x1000;
            QLX_IrqTerm = 1;
        }
        break;
    default: break;
    }
    return 0;
}
}  // namespace

int WrapUpBoardConfigInfo(BoardRecord *b) {
    // Has to come before the BoardExcluded test, so that a board excluded by its own flag is found
    // there as well.
    if (b->second_flags & 0x200)
        AddToExcludeList(b->board_id);
    // The record is marked but still completed below; MakeOldStyleCFGfile later skips boards with
    // code 255.
    if (BoardExcluded(b->board_id))
        b->error_code = 255;
    if (b->download_mode == kModeSharedMemory && b->segment_address == 0) {
        if (b->device_type == kDevQlx && GetQlxSegment() != 0)
            b->segment_address = GetQlxSegment();
        else if (b->device_type == kDevPortMapped)
            b->segment_address = next_old_voice_address();
        // A PCI board may go on without an address; for other shared-memory boards a missing one
        // is an error, reported under the keyword that fits the type.
        if (b->segment_address == 0 && b->device_type != kDevPci) {
            const char *what =
                (b->flags & 0x80000) ? "ADDR" : GetTableEntry(AddressName, static_cast<uint16_t>(b->device_type));
            cfg_error_str(0, "Keyword missing", what);
            return 1;
        }
    }
    // The configured (or taken) address is the board's first segment, where
    // locating and mapping the board start.
    if (b->download_mode == kModeSharedMemory && b->segment_list[0] == 0)
        b->segment_list[0] = b->segment_address;
    if (take_interrupt(b) != 0)
        return 1;
    b->boot_command[bootcmd::kIrq] = static_cast<uint8_t>(b->interrupt & 0xFF);
    // The front end is inherited only when the board has neither bit. A board with 0x1000 under a
    // global 0x2000 stays ANALOG; merging the bits would give 0x3000, which reads as DIGITAL.
    if (!(b->flags & 0x3000))
        b->flags |= Global.flags & 0x3000;
    b->flags |= Global.flags & 0x1000000;
    // From here on zero means unset and is replaced by the global value.
    if (!b->alarm_kind)
        b->alarm_kind = Global.xmit_net_alarm;
    if (!b->boot_command[bootcmd::kNts])
        b->boot_command[bootcmd::kNts] = Global.time_slots;
    if (!b->boot_command[bootcmd::kSig])
        b->boot_command[bootcmd::kSig] = Global.signalling;
    if (!b->boot_command[bootcmd::kEnc])
        b->boot_command[bootcmd::kEnc] = Global.encoding;
    if (!b->boot_command[bootcmd::kWid])
        b->boot_command[bootcmd::kWid] = Global.bus_width;
    if (b->dchan_board_id >= 0xFFFF)
        b->dchan_board_id = b->port;
    if (b->product_id == 0)
        b->product_id = b->class_code;
    DisplayBoardRecord(b);
    return 0;
}

int VerifyConfigFileInfo() {
    // Boards without an address may take this one, so it is checked before the walk begins.
    if (GetQlxSegment() != 0) {
        if (const char *err = CheckAddress(GetQlxSegment(), kDevQlx, GetMaxQlxMemSize()))
            return cfg_fail_str(err, "QLXAddress");
    }
    int result = 0;
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        result = WrapUpBoardConfigInfo(b);
        if (result != 0)
            break;
    }
    // Also reached after a board has failed, so the debug listing appears before the error is
    // returned.
    if (DebugEnabled(DBIT(3))) {
        Logger("\nTDbus Global settings: Address %X0; IRQ %d; TDbus Master is ", GetQlxSegment(), GetQlxIrqNum());
        const uint16_t m = GetPrimaryMaster();
        // Both reserved ids are sorted out first, as they would otherwise be printed as board
        // numbers.
        if (m >= 0xFFFF)
            Logger("set to DEFAULT");
        else if (m == 0xFFF0)
            Logger("set to NONE");
        else
            Logger("board at ID %d", m);
        if (Global.encoding)
            Logger("\nTDbus PCM Encoding set to %s", GetBootCommandSettingName(kListEncoding, Global.encoding));
        ListExcludedBoards();
    }
    return result;
}
