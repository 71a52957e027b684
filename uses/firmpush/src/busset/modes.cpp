// A board's mode and its bus: the mode helpers, the default bus type voted
// by the installed boards, the mode each board takes from its bus, and the
// encoding and time slots of span daughterboards from their base board.
#include "fp_busset.h"
#include "fp_config.h"
#include "fp_options.h"
#include "fp_product.h"
#include "fp_settings.h"

// Gives boards a mode that fits their bus and keeps it in one boot command byte, which the other
// bus derivations read back. A global bus type is voted from modes already set and from product
// flags; boards without a bus type of their own take it, and those with mode 0 then get a mode
// from bus and flags. Daughterboards outside the bus modes finally take encoding and time slots
// from their base board. The vote must precede the mode step, which reads its result.
void SetModeType(BoardRecord *b, uint8_t mode) { b->boot_command[bootcmd::kMod] = mode; }
uint8_t GetModeType(const BoardRecord *b) { return b->boot_command[bootcmd::kMod]; }

int IsEitherTDBusOrCTBus(const BoardRecord *b) {
    const uint8_t m = GetModeType(b);
    return m == kModTdBus || m == kModCtBus ? 1 : 0;
}

// Only picks between the two buses; whether the board can use either is for the caller to test, as
// DetermineModuleType does with flag 0x4000.
uint8_t ChooseTDBusOrCTBus(const BoardRecord *b) { return PFlagIsSet(b, kSecondFlag | 0x2) ? kModCtBus : kModTdBus; }

int DetermineDefaultBusType() {
    if (GetGlobalBusType() != 0)
        return 0;
    int zkm = 0, td = 0, none = 0, td_capable = 0, resource = 0;
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        // A mode already set is the board's whole vote and its flags are not looked at. CT-bus
        // mode has no case of its own, so such a board is judged by its flags.
        switch (GetModeType(b)) {
        case kModResource:
        case kModNetwork:
        case kModZkmNetDrop: ++zkm; continue;
        case kModTdBus: ++td; continue;
        case kModStandalone: ++none; continue;
        default: break;
        }
        if (PFlagIsSet(b, 0x8000))
            ++td;
        else if (PFlagIsSet(b, 0x2000))
            ++zkm;
        else if (PFlagIsSet(b, 0x800))
            ++none;
        else {
            // These are capabilities, not votes. A board with both flags raises both counts and so
            // cancels itself out in the comparison below.
            if (PFlagIsSet(b, 0x4000))
                ++td_capable;
            if (PFlagIsSet(b, 0x400))
                ++resource;
        }
    }
    uint32_t bus = 0;
    // Rank decides, not majority: one TD vote against five for none still gives kBusTd.
    // Capabilities matter only without votes, and a tie, say 2 and 2, leaves the type at 0.
    if (td)
        bus = kBusTd;
    else if (none)
        bus = kBusNone;
    else if (zkm)
        bus = kBusZkm;
    else if (td_capable > resource)
        bus = kBusTd;
    if (DebugEnabled(DBIT(3)))
        Logger("\nSetting default bus type to %d (%s)", static_cast<int>(bus),
               GetBootCommandSettingName(kListBusType, bus));
    return SetGlobalBusType(bus);
}

void DetermineModuleType() {
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (b->device_type == kDevTrunkCcm || GetModeType(b) != 0)
            continue;
        if (b->bus_type == 0)
            b->bus_type = GetGlobalBusType();
        const bool net = PFlagIsSet(b, 4) || PFlagIsSet(b, 8);
        switch (b->bus_type) {
        case kBusNone:
            if (PFlagIsSet(b, 1))
                SetModeType(b, kModStandalone);
            else if (net)
                SetModeType(b, kModNetwork);
            break;
        case kBusZkm:
            // Has to come before the network test: a board with this flag stays at mode 0 even if
            // it also has flag 4 or 8.
            if (PFlagIsSet(b, 0x2000))
                break;
            if (net)
                SetModeType(b, kModNetwork);
            else if (PFlagIsSet(b, 0x1000))
                SetModeType(b, kModResource);
            break;
        case kBusTd:
            if (PFlagIsSet(b, 0x4000))
                SetModeType(b, ChooseTDBusOrCTBus(b));
            break;
        case kBusH100:
            if (PFlagIsSet(b, kSecondFlag | 0x2))
                SetModeType(b, kModCtBus);
            break;
        default:
            // Reached with bus type 0, when the vote decided nothing. A board with both flags
            // becomes standalone.
            if (PFlagIsSet(b, 0x400))
                SetModeType(b, kModStandalone);
            else if (PFlagIsSet(b, 0x4000))
                SetModeType(b, kModTdBus);
            break;
        }
    }
    if (!LeaveKindlerRunning)
        return;
    // Runs last because it overrides the modes chosen above, configured ones included, and also
    // reaches the trunk boards the first loop skips.
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard())
        if (PFlagIsSet(b, 1))
            SetModeType(b, kModStandalone);
}

void FixSpanDaughterboards() {
    const bool shown = DebugEnabled(DBIT(3));
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (!b->base_board || IsEitherTDBusOrCTBus(b))
            continue;
        uint8_t enc = 0, nts = 0;
        if (PFlagIsSet(b->base_board, 16))
            enc = nts = 1;
        else if (PFlagIsSet(b->base_board, 32))
            enc = nts = 2;
        if (shown)
            Logger("\nChecking boot command area for SPAN DB %02x", b->port);
        // Encoding and time slots are tested separately, so a configured value stays while the
        // other is filled in. With neither flag on the base board both remain 0.
        if (b->boot_command[bootcmd::kEnc] == 0) {
            b->boot_command[bootcmd::kEnc] = enc;
            if (shown)
                Logger("; encode => %d", enc);
        }
        if (b->boot_command[bootcmd::kNts] == 0) {
            b->boot_command[bootcmd::kNts] = nts;
            if (shown)
                Logger("; numts => %d", nts);
        }
    }
}
