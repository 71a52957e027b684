// The sixteen default cadences of generated call-progress tones. Row 0 is
// empty and never returned. A segment's stored tg_dflag equals its off time
// (row 1 aside); it is replaced before sending and never reaches the board.
// The library never writes the table.
#include "vc_core.h"

namespace {
// Keeps the default cadences in rows indexed directly by tone id and hands out a pointer to one
// row at a time. Such a row can go straight to vc_playtoneEx, which works on its own copy: there
// tg_dur becomes the on time and the row's offtime entry the off time. seg takes plain ints so
// that the rows need no casts, and narrows them to the fields of the record.
constexpr TN_GEN seg(int flag, int f1, int f2, int a1, int a2, int dur) {
    return TN_GEN{static_cast<unsigned short>(flag),
                  static_cast<unsigned short>(f1),
                  static_cast<unsigned short>(f2),
                  static_cast<short>(a1),
                  static_cast<short>(a2),
                  static_cast<short>(dur)};
}
}  // namespace

extern "C" {

// The columns are cycles, numsegs, offtime and tone. A row of 255, 1, {300, ...} with duration 100
// is thus one segment, on for 100 and off for 300, with a cycle count of 255. Segments not listed
// are zero, and vc_playtoneEx leaves those with frequency 0 unconverted.
TN_GENCAD default_tn_gencad[MAX_CP_TONES + 1] = {
    {0, 0, {0, 0, 0, 0}, {}},
    {1, 1, {0, 0, 0, 0}, {seg(1, 350, 440, -17, -17, -1)}},
    {255, 1, {25, 0, 0, 0}, {seg(25, 480, 620, -21, -21, 25)}},
    {255, 1, {50, 0, 0, 0}, {seg(50, 480, 620, -21, -21, 50)}},
    {255, 1, {300, 0, 0, 0}, {seg(300, 440, 480, -16, -16, 100)}},
    {255, 1, {400, 0, 0, 0}, {seg(400, 440, 480, -16, -16, 200)}},
    {255, 2, {0, 300, 0, 0}, {seg(0, 440, 480, -16, -16, 100), seg(300, 440, 0, -16, 0, 20)}},
    {255, 2, {0, 400, 0, 0}, {seg(0, 440, 480, -16, -16, 200), seg(400, 440, 0, -16, 0, 20)}},
    {1,
     4,
     {10, 10, 10, 0},
     {seg(10, 350, 440, -17, -17, 10), seg(10, 350, 440, -17, -17, 10), seg(10, 350, 440, -17, -17, 10),
      seg(0, 350, 440, -17, -17, -1)}},
    {255, 2, {0, 0, 0, 0}, {seg(0, 440, 0, -14, 0, 25), seg(0, 620, 0, -14, 0, 25)}},
    {1, 2, {1000, 0, 0, 0}, {seg(1000, 440, 0, -23, 0, 20), seg(0, 440, 0, -23, 0, 20)}},
    {1,
     4,
     {20, 1000, 20, 0},
     {seg(20, 440, 0, -23, 0, 20), seg(1000, 440, 0, -23, 0, 20), seg(20, 440, 0, -23, 0, 20),
      seg(0, 440, 0, -23, 0, 20)}},
    {1, 1, {0, 0, 0, 0}, {seg(0, 440, 0, -14, 0, 175)}},
    {255, 1, {900, 0, 0, 0}, {seg(900, 440, 0, -14, 0, 60)}},
    {1, 1, {0, 0, 0, 0}, {seg(0, 440, 0, -14, 0, 300)}},
    {1,
     3,
     {10, 10, 0, 0},
     {seg(10, 350, 440, -17, -17, 10), seg(10, 350, 440, -17, -17, 10), seg(0, 350, 440, -17, -17, 10)}},
    {255, 1, {25, 0, 0, 0}, {seg(25, 350, 440, -17, -17, 125)}},
};

TN_GENCAD *vc_get_tngencad(int toneid) {
    vcx::EntryGuard g(0, "vc_get_tngencad");
    // The extra row 0 lets the id serve as the index without a shift, so 0 has to be refused here.
    if (toneid < 1 || toneid > MAX_CP_TONES)
        return nullptr;
    g.ret(0);
    return &default_tn_gencad[toneid];
}
}
