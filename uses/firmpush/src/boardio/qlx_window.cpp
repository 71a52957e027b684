// The locator boards' window: the configured and located addresses, the
// id list and the locate requests to the port driver, and the select,
// reset, re-arm and hunt-mode registers of the located window.
#include "fp_boardio.h"
#include "fp_qlx.h"
#include "gpio.h"

uint16_t QLX_NewSegment = 0, QLX_LocatedSegment = 0;
uint32_t QLX_NewAddress = 0, QLX_LocatedAddress = 0;
int QLX_RegularDebug = 0, QLX_OperationDebug = 0, QLX_ExtraDebug = 0;

namespace {
constexpr int kMaxIds = 129;
constexpr uint16_t kLowestSegment = 0x8000, kIdLimit = 32, kHuntIds = 32;
uint16_t IdList[kMaxIds];
int IdListLength = 0;

int no_address() { return HandleError(32, "No QLX address specified"); }

void put(uint32_t offset, uint8_t value) { SRAM_WriteOneByte(QLX_LocatedAddress + offset, value); }

// The unlock, then 1 to the given reset register of the selected board.
void reset_register(uint16_t id, uint32_t reg) {
    QLX_MapInBoard(id);
    put(qlxreg::kUnlock1, 1);
    put(qlxreg::kUnlock2, 2);
    put(reg, 1);
}
}  // namespace

void QLX_ReInitializeAllSettings() {
    QLX_NewSegment = QLX_LocatedSegment = 0;
    QLX_NewAddress = QLX_LocatedAddress = 0;
    QLX_RegularDebug = QLX_OperationDebug = QLX_ExtraDebug = 0;
    QLX_Only8kBoards = 0;
    IdListLength = 0;
    ResetQlxFound();
}

void QLX_EnableDebugging(int level) {
    if (level == 0)
        QLX_RegularDebug = 1;
    if (level == 1)
        QLX_OperationDebug = 1;
    if (level == 2)
        QLX_ExtraDebug = 1;
}

int QLX_InitializeAddress(uint16_t segment) {
    QLX_NewSegment = segment;
    QLX_NewAddress = SRAM_SegmentToPointer(segment);
    if (QLX_NewAddress != 0)
        return 0;
    HandleError(32, "QLX Address resolution failed");
    return 1;
}

uint16_t QLX_GetLocatedSegment() { return QLX_LocatedSegment; }

void QLX_ClearIdList() { IdListLength = 0; }
int QLX_IdListLength() { return IdListLength; }
uint16_t QLX_IdAt(int i) { return IdList[i]; }

void QLX_AddIdToList(uint16_t id) {
    if (IdListLength < kMaxIds)
        IdList[IdListLength++] = id;
}

// Runs of consecutive ids: " 1-3,5,7,8".
void QLX_DumpIdList() {
    int run = 1;
    for (int i = 0; i < IdListLength; ++i) {
        const bool continues = i > 0 && IdList[i] == IdList[i - 1] + 1;
        if (i == 0)
            Logger(" %x", IdList[i]);
        else if (!continues)
            Logger(",%x", IdList[i]);
        run = continues ? run + 1 : 1;
        const bool last_of_run = i + 1 == IdListLength || IdList[i + 1] != IdList[i] + 1;
        if (last_of_run && run >= 2)
            Logger("%c%x", run >= 3 ? '-' : ',', IdList[i]);
    }
}

// A failed locate gives -1, with the driver's error left in gpio_errno.
int QLX_LocateBoard(uint16_t id, uint16_t segment) {
    if (segment < kLowestSegment || id >= kIdLimit)
        return -1;
    if (QLX_RegularDebug)
        Logger("\nLocating board ID#%02X at %lX0", id, static_cast<unsigned long>(segment));
    const char code[2] = {static_cast<char>(id | qlxreg::kCodeBase), 0};
    return gpio_locateboards(SRAM_SegmentToPointer(segment), code) == 0 ? 0 : -1;
}

int QLX_LocateBoardsOnIdList() {
    if (QLX_NewAddress == 0) {
        no_address();
        return -1;
    }
    if (QLX_RegularDebug) {
        Logger("\nLocating all (%d) QLX boards at 0x%X0 -", IdListLength, QLX_NewSegment);
        QLX_DumpIdList();
    }
    char codes[kMaxIds + 1];
    for (int i = 0; i < IdListLength; ++i)
        codes[i] = static_cast<char>(IdList[i] | qlxreg::kCodeBase);
    codes[IdListLength] = 0;
    if (gpio_locateboards(QLX_NewAddress, codes) != 0) {
        gpio_perror("GPIO locate error\n");
        return -1;
    }
    QLX_LocatedSegment = QLX_NewSegment;
    QLX_LocatedAddress = QLX_NewAddress;
    return 0;
}

void QLX_MapInBoard(uint16_t id) {
    if (QLX_LocatedAddress == 0) {
        no_address();
        return;
    }
    put(qlxreg::kSelect, static_cast<uint8_t>(id));
}

void QLX_ClearHardReset(uint16_t id) {
    if (QLX_LocatedAddress == 0) {
        no_address();
        return;
    }
    if (QLX_OperationDebug)
        Logger("\nClear reset on board at ID %X", id);
    reset_register(id, qlxreg::kRelease);
}

void QLX_SetHardReset(uint16_t id) {
    if (QLX_LocatedAddress == 0) {
        no_address();
        return;
    }
    QLX_ClearHardReset(id);
    if (QLX_OperationDebug)
        Logger("\nHard reset to board at ID %X", id);
    reset_register(id, qlxreg::kHold);
}

void QLX_DoGlobalRearm() {
    if (QLX_LocatedAddress == 0) {
        no_address();
        return;
    }
    put(qlxreg::kRearm, 0xFF);
}

int QLX_BoardsToHuntMode() {
    if (QLX_LocatedAddress == 0) {
        no_address();
        return -1;
    }
    if (QLX_RegularDebug)
        Logger("\nSetting boards at %X0 to HUNT mode", QLX_LocatedSegment);
    for (uint16_t id = 0; id < kHuntIds; ++id)
        QLX_SetHardReset(id);
    for (uint16_t id = 0; id < kHuntIds; ++id) {
        put(qlxreg::kHunt, 0x64);
        put(qlxreg::kHunt, 0x60);
        put(qlxreg::kSelect, 0x18);
        put(qlxreg::kSelect, static_cast<uint8_t>(id | 0xC0));
        put(qlxreg::kSelect, static_cast<uint8_t>(id | 0xC0));
    }
    return 0;
}
