// The program state, its table lookups and the outgoing-call defaults.
#include "lc_state.h"

#include <cstring>

// Holds the single LineState, which lc_state builds on its first call and hands out by reference,
// and fills the blocks an outgoing call needs from it. The signal flag stays outside that object,
// so a handler can set it without touching the state.
volatile sig_atomic_t lc_quit_flag = 0;

LineState &lc_state() {
    static LineState s;
    return s;
}

int findDevice(int dev, const int *table, int count) {
    // The second bound keeps a count above 32 from reading past a per-line table.
    for (int i = 0; i < count && i < kMaxLines; ++i)
        if (table[i] == dev)
            return i;
    return -1;
}

int findVox(int dev, int count) { return findDevice(dev, lc_state().voxdev, count); }

UUI_BLK *InitUUI_BLK() {
    LineState &s = lc_state();
    std::memset(&s.uui_blk, 0, sizeof s.uui_blk);
    s.uui_blk.length = 24;
    s.uui_blk.protocol = 4;
    // The default text has 20 characters, so four zero bytes complete the 24.
    std::memcpy(s.uui_blk.data, s.uui, 24);
    return &s.uui_blk;
}

void InitMakeCallBlk(MAKECALL_BLK *blk) {
    // Fields not assigned below keep bytes of 0xFF.
    std::memset(blk, 0xFF, sizeof *blk);
    blk->BC_xfer_cap = 0;
    blk->BC_xfer_mode = 0;
    blk->BC_xfer_rate = 0x10;
    blk->destination_number_type = 2;
    blk->destination_number_plan = 1;
    blk->destination_sub_number_type = 0;
    const unsigned char sub[] = {0x01, 0x02, 0x03, 0x00};
    std::memcpy(blk->destination_sub_phone_number, sub, sizeof sub);
    blk->origination_number_type = 2;
    blk->origination_number_plan = 1;
    std::memcpy(blk->origination_phone_number, "1234567", 8);
    blk->facility_feature_service = 1;
    blk->facility_coding_value = 3;
    // Every block filled here points to the same uui_blk.
    blk->usrinfo_bufp = InitUUI_BLK();
    blk->nsfc_bufp = nullptr;
}
