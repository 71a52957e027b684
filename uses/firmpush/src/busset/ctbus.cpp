// The CT-bus form of the boot command area: its bytes 4 to 7 become one
// little-endian bit word that names the bus, the board's clock role and
// source, the media type and the clock references; and its print.
#include "fp_busset.h"
#include "fp_settings.h"
#include "fp_util.h"
#include "kvbytes.h"

namespace {
constexpr unsigned kWord = 4, kTestDisable = 21;

// A field of the bit word: first bit and width.
struct Field {
    unsigned shift, width;
};
constexpr Field kBusType{0, 2}, kRole{2, 2}, kMedia{4, 2}, kTdBusCR{6, 2},
    kGroupCR[4] = {{8, 2}, {10, 2}, {12, 2}, {14, 2}}, kPrimaryLines{16, 1}, kUseSc{17, 1}, kUseMvip{18, 1},
    kDeriveClock{19, 3}, kProvideNetref1{22, 1}, kDeriveNetref1{23, 2}, kNetref1CR{25, 2}, kProvideNetref2{27, 1},
    kDeriveNetref2{28, 2}, kNetref2CR{30, 2};

uint32_t get(uint32_t w, Field f) { return (w >> f.shift) & ((1u << f.width) - 1); }
void set(uint32_t &w, Field f, uint32_t v) {
    const uint32_t mask = ((1u << f.width) - 1) << f.shift;
    w = (w & ~mask) | ((v << f.shift) & mask);
}
}  // namespace

int Bootinfo2Bootinfo_for_ctbus(const BoardRecord *b, const uint8_t *standard, uint8_t *copy) {
    uint32_t w = kvrn::get_u32le(copy, kWord);
    const bool h100 = b->bus_type == kBusH100;
    set(w, kBusType, h100 ? 2 : 0);
    int source = -1;
    if (b->second_flags & kSecondClockMaster) {
        set(w, kRole, 1);
        source = Global.primary_master_source;
    } else if (b->bus_type != kBusTd && copy[bootcmd::kBid] == GetSecondaryMaster()) {
        set(w, kRole, 2);
        source = Global.secondary_master_source;
    } else {
        set(w, kRole, 0);
    }
    if (source >= 0)
        set(w, kDeriveClock, source == 1 ? 4 : source == 3 ? 2 : 0);
    set(w, kMedia, standard[bootcmd::kEnc] == 2 ? 1 : 0);
    const uint32_t cr = h100 ? 2 : 1;
    set(w, kTdBusCR, cr);
    for (const Field &g : kGroupCR)
        set(w, g, cr);
    const uint16_t provider = GetNetref1Provider();
    if (b->bus_type != kBusTd && provider != 0xFFF0) {
        set(w, kProvideNetref1, provider == b->board_id ? 1 : 0);
        set(w, kDeriveNetref1, 0);
        set(w, kNetref1CR, 0);
    } else {
        set(w, kProvideNetref1, 0);
    }
    set(w, kPrimaryLines, 0);
    set(w, kUseSc, 0);
    set(w, kUseMvip, 0);
    set(w, kProvideNetref2, 0);
    copy[kTestDisable] = 0;
    kvrn::put_u32le(copy, kWord, w);
    return 0;
}

void PrintBootinfo_for_ctbus(const uint8_t *a) {
    const uint32_t w = kvrn::get_u32le(a, kWord);
    Logger("memtstflg         : 0x%x\n", a[0]);
    Logger("protocol          : 0x%x\n", a[1]);
    Logger("ccmack            : 0x%x\n", a[2]);
    Logger("modtype           : 0x%x\n", a[3]);
    Logger("busType           : 0x%x\n", get(w, kBusType));
    Logger("Role              : 0x%x\n", get(w, kRole));
    Logger("mediaType         : 0x%x\n", get(w, kMedia));
    Logger("tdBusCR           : 0x%x\n", get(w, kTdBusCR));
    for (int g = 0; g < 4; ++g)
        Logger("group%dCR          : 0x%x\n", g + 1, get(w, kGroupCR[g]));
    Logger("primaryLines      : 0x%x\n", get(w, kPrimaryLines));
    Logger("use_SC_Comp_CLK   : 0x%x\n", get(w, kUseSc));
    Logger("use_MVIP_Comp_CLK : 0x%x\n", get(w, kUseMvip));
    Logger("deriveClockFrom   : 0x%x\n", get(w, kDeriveClock));
    Logger("provideNetref1    : 0x%x\n", get(w, kProvideNetref1));
    Logger("deriveNetref1From : 0x%x\n", get(w, kDeriveNetref1));
    Logger("netref1CR         : 0x%x\n", get(w, kNetref1CR));
    Logger("provideNetref2    : 0x%x\n", get(w, kProvideNetref2));
    Logger("deriveNetref2From : 0x%x\n", get(w, kDeriveNetref2));
    Logger("netref2CR         : 0x%x\n", get(w, kNetref2CR));
    Logger("isdn              : 0x%x\n", a[8]);
    Logger("featmask          : 0x%x\n", kvrn::get_u32le(a, 9));
    Logger("defmask           : 0x%x\n", kvrn::get_u32le(a, 13));
    Logger("irqnum            : 0x%x\n", a[17]);
    Logger("irqterm           : 0x%x\n", a[18]);
    Logger("asicspeed         : 0x%x\n", a[19]);
    Logger("board_id          : 0x%x\n", a[20]);
    Logger("test_disable      : 0x%x\n", a[21]);
    Logger("dsphtest          : 0x%x\n", a[23]);
    Logger("dspdel            : 0x%x\n", kvrn::get_u32le(a, 24));
    Logger("debug_level       : 0x%x\n", a[28]);
    Logger("forcedsp          : 0x%x\n", a[29]);
    Logger("forcednld         : 0x%x\n", a[30]);
    Logger("forceend          : 0x%x\n", a[31]);
    Logger("The size of BOOTINFO_FOR_CTBUS is %d\n", 32);
}
