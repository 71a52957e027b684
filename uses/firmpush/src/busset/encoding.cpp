// The PCM encoding of the bus boards and the time slots of the ZKM-bus
// boards, each from the configuration, the installed boards or the country.
#include "fp_busset.h"
#include "fp_config.h"
#include "fp_product.h"
#include "fp_settings.h"

// Settles the PCM encoding of boards in a TD-bus or CT-bus mode and the time slots of the boards
// zkm_board accepts, and stores both in the boot command bytes. Each method first gathers evidence
// from the good boards, falls back on the country when that evidence decides nothing, and ends
// with a pass that fills only bytes still zero. Both read the mode byte, so the modes must be
// settled first; IntermediateProcessing therefore calls DetermineModuleType before them.
void DetermineTDbusEncoding() {
    if (Global.encoding == 0) {
        uint8_t implied = 0;
        for (BoardRecord *b = GetFirstGoodBoard(); b && Global.encoding == 0; b = GetNextGoodBoard()) {
            if (!IsEitherTDBusOrCTBus(b)) {
                if (b->product_id != 0x106021)
                    continue;
                // This product counts even outside a bus mode. Its unset encoding becomes 1, the
                // next test copies that to Global.encoding, and the loop ends there.
                if (b->boot_command[bootcmd::kEnc] == 0)
                    b->boot_command[bootcmd::kEnc] = 1;
            }
            if (b->boot_command[bootcmd::kEnc] != 0)
                Global.encoding = b->boot_command[bootcmd::kEnc];
            // The first board with either flag fixes the implied value, and flag 16 beats 32. A
            // later board with an encoding of its own still wins, because this value is used only
            // after the loop.
            if (!implied)
                implied = PFlagIsSet(b, 16) ? 1 : PFlagIsSet(b, 32) ? 2 : 0;
        }
        if (Global.encoding == 0) {
            const char *reason;
            if (implied) {
                Global.encoding = implied;
                reason = "value implied by installed boards";
            } else if (InUSorJapan()) {
                Global.encoding = 1;
                reason = "US/JP default";
            } else {
                Global.encoding = 2;
                reason = "rest of world default";
            }
            if (DebugEnabled(DBIT(3)))
                Logger("\nDefaulting global TDbus encoding to: %d (%s)", Global.encoding, reason);
        }
    }
    if (DebugEnabled(DBIT(3)))
        Logger("\nSetting PCM encoding for all TDbus boards to %s",
               GetBootCommandSettingName(kListEncoding, Global.encoding));
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard())
        if (IsEitherTDBusOrCTBus(b) && b->boot_command[bootcmd::kEnc] == 0)
            b->boot_command[bootcmd::kEnc] = Global.encoding;
}

namespace {
bool zkm_board(const BoardRecord *b) { return PFlagIsSet(b, 0x1000) && !IsEitherTDBusOrCTBus(b); }
}  // namespace

void DetermineZKMParameters() {
    int votes32 = 0, votes24 = 0;
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (!zkm_board(b))
            continue;
        uint8_t *bc = b->boot_command;
        if ((b->product_id == 0x1A001 || b->product_id == 0x1A101) && !PFlagIsSet(b, 0x100)) {
            b->extension_pass = 3;
            b->runtime_pass = 4;
        }
        if (PFlagIsSet(b, 8) && bc[bootcmd::kNts] == 0)
            bc[bootcmd::kNts] = 2;
        // A 2 set just above survives this test; only a 1 is cleared. The last loop skips
        // standalone boards, so the zero stays.
        if (PFlagIsSet(b, 1) && GetModeType(b) == kModStandalone) {
            if (bc[bootcmd::kNts] == 1)
                bc[bootcmd::kNts] = 0;
            if (bc[bootcmd::kEnc] == 1) {
                Logger("\nWARNING: board %x: %s = %s is not valid in standalone mode.", b->board_id, "PCMEncoding",
                       "ULAW");
                Logger("\n         Encoding for this board will be A-LAW.\n");
                bc[bootcmd::kEnc] = 0;
            }
        }
        // This must follow the flag 8 default, which could otherwise leave a 2 here. With the byte
        // at zero the board votes by its flags.
        if (b->product_id == 0x301)
            bc[bootcmd::kNts] = 0;
        if (bc[bootcmd::kNts] == 2)
            ++votes32;
        else if (bc[bootcmd::kNts] == 1)
            ++votes24;
        else if (PFlagIsSet(b, 0x40000))
            ++votes32;
        else if (PFlagIsSet(b, 0x20000))
            ++votes24;
    }
    // The test stands after the loop so that the corrections to single boards are made even when a
    // global value is configured.
    if (Global.time_slots != 0)
        return;
    const char *reason;
    uint8_t nts;
    // Only a unanimous vote counts: three votes for 32 and one for 24 are a mixed result, and the
    // country decides.
    if (votes32 && !votes24) {
        nts = 2;
        reason = "based on other boards in the system";
    } else if (votes24 && !votes32) {
        nts = 1;
        reason = "based on other boards in the system";
    } else if (InUSorJapan()) {
        nts = 1;
        reason = "US/JP default";
    } else {
        nts = 2;
        reason = "rest of world default";
    }
    const bool shown = DebugEnabled(DBIT(3) | DBIT(5));
    if (shown)
        Logger("\nSetting default ZKM NUMTS to %d (reason: %s)", nts, reason);
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        if (!zkm_board(b) || GetModeType(b) == kModStandalone || b->boot_command[bootcmd::kNts] != 0)
            continue;
        if (!PFlagIsSet(b, 1) && !PFlagIsSet(b, 0x200000))
            continue;
        b->boot_command[bootcmd::kNts] = nts;
        if (shown)
            Logger(" (%x)", b->board_id);
    }
}
