// What goes between a board and its boot loader besides the boot command:
// the status area read back after a start, the firmware parameter area with
// the board's base time slot, and the ISDN firmware name a board is given
// when its configuration names a protocol but no firmware.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "fp_busset.h"
#include "fp_discovery.h"
#include "fp_display.h"
#include "fp_mailbox.h"
#include "fp_product.h"
#include "fp_settings.h"
#include "kvbytes.h"

namespace {
constexpr uint16_t kErrIsdnFirmware = 39;
}  // namespace

void ReadKindlerStatusArea(BoardRecord *b) {
    if (b->boot_area == 0 || !(b->flags & (0x200 | 0x40)))
        return;
    DisableOverlappingSRAM(b);
    // An area that cannot be read has failed the board: nothing of the
    // copy is taken, least of all a buffer size the download would use.
    if (memread_str(b, b->status_copy, b->boot_area + kindlerarea::kStatus, statusarea::kSize) != statusarea::kSize)
        return;
    if (DebugEnabled(DBIT(13)))
        DisplayStatusArea(b);
    const uint8_t *st = b->status_copy;
    b->piece_size = kvrn::get_u16le(st, statusarea::kBufSize);
    b->firmware_version = kvrn::get_u32le(st, statusarea::kFirmwareVersion);
    b->build = kvrn::get_u16le(st, statusarea::kExpVersion);
    if (b->piece_size == 0)
        Logger("\nWARNING: download buffer size set to 0\n");
    if (st[statusarea::kNts] == 0)
        b->network_channels = 24;
    else if (st[statusarea::kNts] == 1)
        b->network_channels = 30;
    SetProductId(b);
}

void DoInitialZkmRouting(BoardRecord *b) {
    if (b->download_mode != kModeSharedMemory)
        return;
    if (b->base_time_slot != 0) {
        // Only a record that exists can give the slot.
        const BoardRecord *linked = PFlagIsSet(b, 8) ? b->daughterboard : b->base_board;
        if (linked)
            b->base_time_slot =
                static_cast<uint16_t>(kvrn::get_u16le(linked->technology, tech::kVboards) * 4 + linked->base_time_slot);
    }
    if ((PFlagIsSet(b, 0x200000) || PFlagIsSet(b, 1)) && b->base_time_slot == 0 && GetModeType(b) != kModResource) {
        Logger("\nWARNING: Board %X: %s = 0 is not valid.  Base timeslot set to 1.\n", b->board_id, "ZKMBaseTimeslot");
        b->base_time_slot = 1;
    }
    b->base_time_slot = static_cast<uint16_t>(b->base_time_slot % (b->status_copy[statusarea::kNts] == 0 ? 24 : 32));
    uint8_t area[kindlerarea::kParametersSize] = {};
    kvrn::put_u16le(area, 0, b->base_time_slot);
    kvrn::put_u16le(area, 4, GetBriNetworkStations(b));
    area[6] = GetBriLayer2Access(b) == 1 ? 1 : 0;
    memmov(b, b->boot_area + kindlerarea::kParameters, area, sizeof area);
    if (DebugEnabled(DBIT(13))) {
        Logger("\nBoard %x firmware parameter area:\n", b->board_id);
        Logger("| tslot | numts |bri net|ly2\n");
        DumpBytes(area, sizeof area);
    }
}

void CheckIsdnProtocol(BoardRecord *b) {
    char *name = isSecondBaseBoard(b) ? b->first_base_board->second_firmware_file : b->firmware_file;
    const size_t room =
        isSecondBaseBoard(b) ? sizeof b->first_base_board->second_firmware_file : sizeof b->firmware_file;
    const char *protocol = GetIsdnProtocol(b);
    if (!protocol || !protocol[0])
        return;
    if (name[0] == 0) {
        const bool spis = PFlagIsSet(b, kSecondFlag | 0x1) != 0;
        const char *prefix = PFlagIsSet(b, 0x100000) ? "tki" : spis ? "spis" : "is";
        const char *p = protocol;
        if (spis && stricmp(p, "dass2") == 0)
            p = "das2";
        else if (spis && stricmp(p, "dpnss") == 0)
            p = "dpns";
        std::snprintf(name, room, "%s%s.fwl", prefix, p);
        for (char *c = name; *c; ++c)
            *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        if (DebugEnabled(DBIT(3)))
            Logger("\nBoard %x firmware = %s", b->board_id, name);
        b->boot_command[bootcmd::kIsd] = 2;
    } else if (IsCspFirmwareName(name)) {
        Logger("\nSelected firmware %s incompatible with ISDN protocol %s for board %x.", name, protocol, b->board_id);
        handle_error(b, kErrIsdnFirmware, 0);
    }
}
