// The boot command area: the 32 bytes written into a board's boot-loader
// area before every start, filled from the board's settings, the clocking of
// the bus clock master, the interrupt and the boot loader's debug switches.
#include <cstring>

#include "fp_busset.h"
#include "fp_display.h"
#include "fp_mailbox.h"
#include "fp_options.h"
#include "fp_product.h"
#include "fp_settings.h"

namespace {
constexpr unsigned kTst = 0, kCcm = 2, kTrm = 18, kTestDisable = 21, kDbg = 28, kFds = 29;
}  // namespace

uint8_t KindlerDebugLevel = 0;

void SetKindlerDebugLevel(uint8_t level) {
    KindlerDebugLevel = static_cast<uint8_t>(KindlerDebugLevel | level);
    SetDebugFlag(DBIT(30));
}

void ResetBusSettings() { KindlerDebugLevel = 0; }

void updateIrqTerm(BoardRecord *b) { b->boot_command[kTrm] = (b->second_flags & kSecondIrqTerm) ? 1 : 0; }

void updateIrqNum(BoardRecord *b) {
    uint16_t irq = b->interrupt;
    if (b->device_type == kDevPci)
        irq = 3;
    else if (b->device_type == kDevQlx)
        irq = GetQlxIrqNum();
    b->boot_command[bootcmd::kIrq] = static_cast<uint8_t>(irq);
}

void UpdateBootCommandArea(BoardRecord *b) {
    uint8_t *bc = b->boot_command;
    bc[bootcmd::kBid] = static_cast<uint8_t>(b->board_id);
    bc[kCcm] = 2;
    bc[kTst] = MemoryTestEnabled;
    bc[kDbg] = KindlerDebugLevel;
    if (IsEitherTDBusOrCTBus(b) && bc[bootcmd::kClk] == 0) {
        if (b->second_flags & kSecondClockMaster) {
            bc[bootcmd::kClk] = Global.clocking ? Global.clocking : PFlagIsSet(b, 128) ? kClkLoop : kClkIndependent;
            if (DebugEnabled(DBIT(3)))
                Logger("\nClocking for TDbus Master board (id %x) set to %d", b->board_id, bc[bootcmd::kClk]);
        } else {
            bc[bootcmd::kClk] = kClkNone;
        }
    }
    updateIrqTerm(b);
    updateIrqNum(b);
    DisableOverlappingSRAM(b);
    if (GetModeType(b) == kModCtBus && b->bus_type == kBusTd)
        SetModeType(b, kModTdBus);
    bc[kFds] = DumpDspMemory ? 4 : 0;
    const uint8_t *send = bc;
    if (GetModeType(b) == kModCtBus) {
        std::memcpy(b->boot_command_bus, bc, bootcmd::kSize);
        Bootinfo2Bootinfo_for_ctbus(b, bc, b->boot_command_bus);
        b->boot_command_bus[kTestDisable] |= 0x4;
        send = b->boot_command_bus;
    }
    memmov(b, b->boot_area + kindlerarea::kBootCommand, send, bootcmd::kSize);
    if (DebugEnabled(DBIT(13)))
        DisplayBootCommandArea(b);
}
