// The basic-rate board briS1 against kvsim: its parameters written and read
// back through the trunk calls, the tests, its channels' bus time slots and
// device information, the terminal and tone operations of its ISDN lines,
// and the second name briB1 reaching the same board.
#include <gtest/gtest.h>

#include <cstring>

#include "ccbri.h"
#include "cclib.h"
#include "kql.h"
#include "kvsim_fixture.h"
#include "tki.h"
#include "tki_ntk.h"

namespace {

class BriSim : public kvrn::test::SimTest {
protected:
    std::vector<int> devs;
    BriSim() : SimTest(SAMPLE_CATALOGUE) {}
    void TearDown() override {
        for (auto it = devs.rbegin(); it != devs.rend(); ++it)
            tk_close(*it);
        while (kq_waitevt(0) != -1)
            _kq_remevt();
        SimTest::TearDown();
    }
    int open(const char *name) {
        int d = tk_open(const_cast<char *>(name), 0);
        EXPECT_GT(d, 0) << name;
        if (d > 0)
            devs.push_back(d);
        return d;
    }
};

TEST_F(BriSim, BoardParametersAreKeptAndReadBack) {
    int bd = open("briS1");
    struct Row {
        unsigned long parm;
        unsigned value;
        unsigned read;  // the value read back
    };
    const Row rows[] = {
        {TKG_SETCLK, 3, 3},     {TKG_SETBDMD, 2, 2}, {TKG_IDLTYP, IDLE_FF, IDLE_FF}, {TKG_IDLTYP, IDLE_7F, IDLE_7F},
        {0x45, 0x1234, 0x1234},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.parm);
        unsigned v = r.value;
        ASSERT_EQ(tk_setparm(bd, r.parm, &v), 0) << ntk_lasterr(bd);
        unsigned got = 0xFFFF;
        ASSERT_EQ(tk_getparm(bd, r.parm, &got), 0) << ntk_lasterr(bd);
        EXPECT_EQ(got, r.read);
    }
    // The second name of the board reads what the first set.
    int alias = open("briB1");
    unsigned got = 0;
    ASSERT_EQ(tk_getparm(alias, 0x45, &got), 0);
    EXPECT_EQ(got, 0x1234u);
    ASSERT_EQ(tk_getparm(alias, TKG_SETBDMD, &got), 0);
    EXPECT_EQ(got, 2u);
}

TEST_F(BriSim, TestsPass) {
    int bd = open("briS1");
    EXPECT_EQ(tk_tstcom(bd, 2), 0);
    EXPECT_EQ(tk_tstdat(bd, 2), 0);
    EXPECT_EQ(tk_tstcom(bd, 0), 0);
    ASSERT_NE(kq_waitevt(5000), -1);
    EXPECT_EQ(kq_getevttype(), 187);
    _kq_remevt();
}

TEST_F(BriSim, ChannelsMoveOnTheBus) {
    int ch1 = open("briS1T1");
    int ch2 = open("briS1T2");
    int slot = -1;
    SC_TSINFO ts{1, &slot};
    ASSERT_EQ(tk_getxmitslot(ch1, &ts), 0);
    EXPECT_EQ(slot, 900);
    ASSERT_EQ(tk_getxmitslot(ch2, &ts), 0);
    EXPECT_EQ(slot, 901);
    // The second channel listens to the first.
    slot = 900;
    EXPECT_EQ(tk_listen(ch2, &ts), 0);
    EXPECT_EQ(tk_unlisten(ch2), 0);
    // A slot another channel holds is refused with the board's cause.
    slot = 901;
    EXPECT_EQ(tk_assignxmitslot(ch1, &ts, 0), -1);
    EXPECT_EQ(ntk_lasterr(ch1), 0x10E);
    ASSERT_EQ(tk_unassignxmitslot(ch1, 0), 0);
    EXPECT_EQ(tk_getxmitslot(ch1, &ts), -1);
    slot = 910;
    ASSERT_EQ(tk_assignxmitslot(ch1, &ts, 0), 0);
    slot = 0;
    ASSERT_EQ(tk_getxmitslot(ch1, &ts), 0);
    EXPECT_EQ(slot, 910);
    // The second name of the channel is the same channel.
    int alias = open("briB1T1");
    ASSERT_EQ(tk_getxmitslot(alias, &ts), 0);
    EXPECT_EQ(slot, 910);
    CT_DEVINFO info{};
    ASSERT_EQ(tk_getctinfo(ch1, &info), 0);
    EXPECT_EQ(info.ct_prodid, 0u);
    EXPECT_EQ(info.ct_devfamily, 3);
    EXPECT_EQ(info.ct_nettype, 3);
}

TEST_F(BriSim, TerminalAndToneOperationsOfTheLines) {
    int ld = -1, bl = -1;
    ASSERT_EQ(cc_Open(&ld, const_cast<char *>("briS1T1"), 0), 0) << cc_geterror();
    ASSERT_EQ(cc_Open(&bl, const_cast<char *>("briS1"), 0), 0) << cc_geterror();
    DCHAN_CFG cfg{};
    cfg.switch_type = 1;
    std::strcpy(cfg.user.protocol_specific.no_am.SPID, "5551234");
    EXPECT_EQ(cc_SetDChanCfg(bl, &cfg), 0) << cc_geterror();
    TERM_BLK term{};
    term.ack_type = 1;
    EXPECT_EQ(cc_TermRegisterResponse(bl, &term), 0) << cc_geterror();
    TONE_PARM tone{};
    tone.freq1 = 440;
    tone.duration = 100;
    EXPECT_EQ(cc_PlayTone(ld, &tone, nullptr, 0), 0) << cc_geterror();
    EXPECT_EQ(cc_ToneRedefine(ld, 2, &tone, 0), 0) << cc_geterror();
    EXPECT_EQ(cc_StopTone(ld, EV_ASYNC), 0);
    ASSERT_NE(kq_waitevt(5000), -1);
    EXPECT_EQ(kq_getevttype(), CCEV_STOPTONE);
    _kq_remevt();
    cc_Close(bl);
    cc_Close(ld);
}

}  // namespace
