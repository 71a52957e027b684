// Channel control against kvsim: two channels joined through their bus
// slots, the switching handler's refusals, device information, DSP
// resources and the parameter store.
#include <gtest/gtest.h>

#include <set>

#include "kql.h"
#include "kvsim_control.h"
#include "sim_fixture.h"
#include "vcxx_internal.h"

namespace {

using vtest::Ev;
using vtest::next_event_of;

class SimBus : public vtest::SimPair {
protected:
    int xmit(int dev) {
        int s = -1;
        SC_TSINFO ts{1, &s};
        return vc_getxmitslot(dev, &ts) == 0 ? s : -1;
    }
};

TEST_F(SimBus, TwoChannelsListenToEachOthersSlots) {
    int sa = xmit(a), sb = xmit(b);
    EXPECT_EQ(sa, 10);
    EXPECT_EQ(sb, 12);
    SC_TSINFO to_a{1, &sa}, to_b{1, &sb};
    EXPECT_EQ(vc_listen(b, &to_a), 0);
    EXPECT_EQ(vc_listen(a, &to_b), 0);
    int line = -1;
    SC_TSINFO ag{1, &line};
    EXPECT_EQ(ag_getxmitslot(a, &ag), 0);
    EXPECT_EQ(line, 11);
    // A slot another side transmits on cannot be taken.
    EXPECT_EQ(vc_assignxmitslot(b, &to_a, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(b), 114);
    // Released, it can: the voice side of b moves and a follows the slot.
    EXPECT_EQ(vc_unassignxmitslot(a, 0), 0);
    EXPECT_EQ(xmit(a), -1);
    EXPECT_EQ(vc_assignxmitslot(b, &to_a, 0), 0);
    EXPECT_EQ(xmit(b), 10);
    EXPECT_EQ(vc_unlisten(a), 0);
    EXPECT_EQ(vc_unlisten(a), -1) << "a side that listens to nothing";
    EXPECT_EQ(ATDV_LASTERR(a), 115);
}

TEST_F(SimBus, InformationResourcesAndParameters) {
    CT_DEVINFO ct{};
    EXPECT_EQ(vc_getctinfo(a, &ct), 0);
    EXPECT_EQ(ct.ct_prodid, 144u);
    // The board has one resource: the second channel finds none left.
    EXPECT_EQ(vc_assignresource(a, 1), 0);
    EXPECT_EQ(vc_assignresource(b, 2), -1);
    EXPECT_EQ(ATDV_LASTERR(b), 19);
    unsigned status = 9;
    EXPECT_EQ(vc_GetRscStatus(a, 1, &status), 0);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(vc_unassignresource(a, 1), 0);
    EXPECT_EQ(vc_assignresource(b, 2), 0);
    // Parameters are kept per device and read back by number.
    unsigned short v = 0x1234, got = 0;
    EXPECT_EQ(vc_setparm(a, 0x12, &v), 0);
    EXPECT_EQ(vc_getparm(a, 0x12, &got), 0);
    EXPECT_EQ(got, 0x1234);
    EXPECT_EQ(vc_getparm(b, 0x12, &got), 0);
    EXPECT_EQ(got, 0);
    v = 0x0BCD;
    EXPECT_EQ(vc_setparm_nobuff(b, 0x40, &v), 0);
    EXPECT_EQ(vc_getparm_nobuff(b, 0x40, &got), 0);
    EXPECT_EQ(got, 0x0BCD);
    unsigned int rings = 3;
    EXPECT_EQ(vc_setparm(a, VCPM_RINGCNT, &rings), 0);
    int mode = VC_DIGTRUNC, read_mode = 0;
    EXPECT_EQ(vc_setparm(a, VCPM_DIGBUFMODE, &mode), 0);
    EXPECT_EQ(vc_getparm(a, VCPM_DIGBUFMODE, &read_mode), 0);
    EXPECT_EQ(read_mode, VC_DIGTRUNC);
}

TEST_F(SimBus, ATonePlayedOnOneChannelIsDetectedOnTheOther) {
    int sa = xmit(a);
    SC_TSINFO to_a{1, &sa};
    ASSERT_EQ(vc_listen(b, &to_a), 0);
    ASSERT_EQ(vc_bldst(300, 1000, 50, 2), 0);
    ASSERT_EQ(vc_addtone(b, 'x', 1), 0);
    TN_GEN t;
    vc_bldtngen(&t, 1000, 0, -10, 0, 20);
    EXPECT_EQ(vc_playtone(a, &t, nullptr, 0), 0);
    Ev on = next_event_of(b);
    EXPECT_EQ(on.type, VCEV_CST);
    EXPECT_EQ(on.cst_event, unsigned(DE_TONEON));
    EXPECT_EQ(on.cst_data, 300u);
    Ev off = next_event_of(b);
    EXPECT_EQ(off.cst_event, unsigned(DE_TONEOFF));
    // A tone outside the template's window is not reported.
    vc_bldtngen(&t, 1200, 0, -10, 0, 5);
    EXPECT_EQ(vc_playtone(a, &t, nullptr, 0), 0);
    EXPECT_EQ(next_event_of(b, 200).type, 0);
    // Disabled, the template reports nothing.
    EXPECT_EQ(vc_distone(b, 300, DM_TONEON | DM_TONEOFF), 0);
    vc_bldtngen(&t, 1000, 0, -10, 0, 5);
    EXPECT_EQ(vc_playtone(a, &t, nullptr, 0), 0);
    EXPECT_EQ(next_event_of(b, 200).type, 0);
}

// A busy channel refuses a second play, which leaves the running one alone;
// a stop ends it with its completion.
TEST_F(SimBus, BusyChannelAndStopOfATone) {
    TN_GEN t;
    vc_bldtngen(&t, 440, 0, -10, 0, -1);
    ASSERT_EQ(vc_playtone(a, &t, nullptr, EV_ASYNC), 0);
    EXPECT_EQ(vc_playtone(a, &t, nullptr, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(a), EVC_BUSY);
    EXPECT_EQ(vc_stopch(a, EV_ASYNC), 0);
    EXPECT_EQ(next_event_of(a).type, VCEV_TONEGEN);
    EXPECT_EQ(ATVC_STATE(a), CS_IDLE);
}

// A tone put on a channel's line through the control node reaches its own
// templates and whoever listens to its analog side.
TEST_F(SimBus, AToneOnTheLineFromTheControlNode) {
    ASSERT_EQ(vc_bldst(301, 425, 25, 2), 0);
    ASSERT_EQ(vc_addtone(a, 'y', 1), 0);
    int line = -1;
    SC_TSINFO ag{1, &line};
    ASSERT_EQ(ag_getxmitslot(a, &ag), 0);
    ASSERT_EQ(vc_addtone(b, 'y', 1), 0);
    ASSERT_EQ(vc_listen(b, &ag), 0);
    EXPECT_EQ(kvsim::control("tone vcxxB1C1 425 0 50"), "ok");
    std::set<long> toned;  // devices that reported the tone on
    while (toned.size() < 2 && kq_waitevt(2000) != -1) {
        if (kq_getevttype() == VCEV_CST && kq_getevtlen() >= 4) {
            const VC_CST *c = static_cast<const VC_CST *>(kq_getevtdatap());
            if (c->cst_event == DE_TONEON && c->cst_data == 301)
                toned.insert(kq_getevtdev());
        }
        _kq_remevt();
    }
    EXPECT_EQ(toned, (std::set<long>{a, b}));
    struct Case {
        const char *command, *answer;
    } refused[] = {{"tone vcxxB1 425", "error: usage tone CHANNEL HZ1 [HZ2] [MS]"},
                   {"tone vcxxB1C1 x", "error: usage tone CHANNEL HZ1 [HZ2] [MS]"},
                   {"tone vcxxB1C1 0", "error: out of range"},
                   {"tone vcxxB1C1 425 0 -5", "error: out of range"}};
    for (const auto &c : refused)
        EXPECT_EQ(kvsim::control(c.command), c.answer) << c.command;
}

}  // namespace
