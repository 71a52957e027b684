// The ISDN line devices against kvsim run as its own process with the
// sample catalogue: a second process on the same board, values set and read
// back through the board model, scripted messages and the close.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cclib.h"
#include "fake_session.h"
#include "isdnlib.h"
#include "kql.h"
#include "kvsim_control.h"
#include "kvsim_fixture.h"
#include "sim_fixture.h"

namespace {

using kvrn::test::Seen;

// Adds a second process to the line fixture. Lines opened through open() are closed by TearDown in
// reverse order, so a test that closes a line itself, or expects the open to fail, calls cc_Open
// directly.
class IsdnSim : public isdntest::IsdnSimOn {
protected:
    IsdnSim() : IsdnSimOn(SAMPLE_CATALOGUE) {}

    // The peer's output line for a line it opens.
    static std::string peer(const char *name) {
        // The program runs to its end inside this call, while the lines the test holds stay open.
        std::string cmd = std::string(SIM_PEER_BIN) + " " + name;
        FILE *p = popen(cmd.c_str(), "r");
        // The failure comes back as text, so the caller's comparison fails and shows the reason.
        if (!p)
            return "popen failed";
        std::array<char, 256> buf{};
        // Takes just the first line, at most 255 characters, and gives an empty string when the
        // peer printed nothing.
        std::string out = std::fgets(buf.data(), buf.size(), p) ? buf.data() : "";
        // Waits for the peer to exit, so its effect on the board is complete when the caller next
        // queries kvsim. The exit status is dropped; callers judge by the text.
        pclose(p);
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
};

using isdntest::crn_of;

// The reads count rises once per process, not per line: two lines opened here give 1, and the two
// peer runs, one after the other, bring it to 3.
TEST_F(IsdnSim, EachProcessRegistersTheBoardOnce) {
    open("tkiB1T1");
    open("tkiB1T2");
    EXPECT_EQ(kvsim::control("isdnboard tkiB1"), "ok ifc=1 reads=1 dchan=0");
    EXPECT_EQ(peer("tkiB1T3"), "open=0 get=0 state=0 close=0");
    EXPECT_EQ(peer("tkiB1T4"), "open=0 get=0 state=0 close=0");
    EXPECT_EQ(kvsim::control("isdnboard tkiB1"), "ok ifc=1 reads=3 dchan=0");
    // The E1 board has lines 1 to 30 and its own interface id.
    int last = open("tkiB3T30");
    EXPECT_EQ(is_ddd2ifc(last), 2);
    EXPECT_EQ(kvsim::control("isdnboard tkiB3"), "ok ifc=2 reads=1 dchan=0");
    // A trunk board without an interface id is no ISDN board.
    int ld = 0;
    // Called directly because open() expects success. ld starts at 0, so the -1 checked next must
    // have been written by the failed call.
    EXPECT_EQ(cc_Open(&ld, const_cast<char *>("tkiB4T1"), 0), -1);
    EXPECT_EQ(ld, -1);
    EXPECT_EQ(cc_geterror(), 262);
}

TEST_F(IsdnSim, SetValuesReadBack) {
    int ld = open("tkiB1T1");
    // The board is opened as a device of its own: the data link calls below take bd, the
    // parameter, mask and channel calls take ld.
    int bd = open("tkiB1");

    PARM_INFO set{};
    // Three bytes without a terminating null, which is why the value read back is compared as a
    // string of explicit length 3.
    set.parmdatalen = 3;
    std::memcpy(set.parmdata, "abc", 3);
    ASSERT_EQ(cc_SetParmEx(ld, 0x1234, &set), 0) << cc_geterror();
    PARM_INFO got{};
    ASSERT_EQ(cc_GetParmEx(ld, 0x1234, &got), 0) << cc_geterror();
    EXPECT_EQ(got.parmdatalen, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(got.parmdata), 3), "abc");

    struct MaskCase {
        unsigned mask;
        int action;
        unsigned want;
    };
    // The rows depend on their order, each working on the mask the one before left: 0x0101 set,
    // plus 0x0010 gives 0x0111, minus 0x0001 gives 0x0110.
    for (MaskCase c : {MaskCase{0x0101, CCACT_SETMSK, 0x0101}, MaskCase{0x0010, CCACT_ADDMSK, 0x0111},
                       MaskCase{0x0001, CCACT_SUBMSK, 0x0110}}) {
        ASSERT_EQ(cc_SetEvtMsk(ld, c.mask, c.action), 0) << cc_geterror();
        unsigned int m = 0;
        ASSERT_EQ(cc_GetEvtMsk(ld, &m), 0);
        EXPECT_EQ(m, c.want) << "action " << c.action;
    }

    // In service comes last, so the line ends in the state that the isdnline check at the end of
    // the test shows as bstate=0.
    for (unsigned st : {ISDN_MAINTENANCE, ISDN_OUT_OF_SERVICE, ISDN_IN_SERVICE}) {
        ASSERT_EQ(cc_SetChanState(ld, st, 0), 0) << cc_geterror();
        // Starts at 99, a value none of the states should match, so a call that wrote nothing
        // would be noticed.
        unsigned int b = 99;
        ASSERT_EQ(cc_GetBChanState(ld, &b), 0);
        EXPECT_EQ(b, st);
    }

    DLINK link{0, 1};
    unsigned int st = 2;
    ASSERT_EQ(cc_SetDLinkState(bd, &link, &st), 0) << cc_geterror();
    unsigned int back = 0;
    ASSERT_EQ(cc_GetDLinkState(bd, &link, &back), 0) << cc_geterror();
    EXPECT_EQ(back, 2u);
    // Differs from link in its second field alone. back still holds 2 from the first link, so
    // reading 0 shows that the state is kept per link.
    DLINK other{0, 2};
    ASSERT_EQ(cc_GetDLinkState(bd, &other, &back), 0);
    EXPECT_EQ(back, 0u);

    DLINK_CFG cfg{};
    cfg.tei = 5;
    cfg.state = 1;
    cfg.protocol = 2;
    ASSERT_EQ(cc_SetDLinkCfg(bd, &link, &cfg), 0) << cc_geterror();
    DLINK_CFG cb{};
    ASSERT_EQ(cc_GetDLinkCfg(bd, &link, &cb), 0) << cc_geterror();
    EXPECT_EQ(cb.tei, 5);
    EXPECT_EQ(cb.state, 1);
    EXPECT_EQ(cb.protocol, 2);

    // The board refuses an empty frame; the library reports its status.
    L2_BLK empty{};
    EXPECT_EQ(cc_SndFrame(ld, &empty), -1);
    EXPECT_EQ(cc_geterror(), 0x10D);
    L2_BLK frame{};
    frame.length = 2;
    frame.data[0] = 0x01;
    frame.data[1] = 0x7F;
    EXPECT_EQ(cc_SndFrame(ld, &frame), 0) << cc_geterror();
    // Sums up the test: the mask left by the three actions, one parameter set, and one frame,
    // since the refused empty one is not counted.
    EXPECT_EQ(kvsim::control("isdnline tkiB1T1"),
              "ok bstate=0 blocked=0 mask=0x110 parms=1 frames=1 calls=0 holders=1");
}

TEST_F(IsdnSim, ScriptedMessagesReachTheLine) {
    int ld = open("tkiB1T1");

    // The 2 given here is the state cc_GetDChanState returns below, once the event has arrived.
    EXPECT_EQ(kvsim::control("dchan tkiB1T1 2 0 1"), "ok 1");
    std::optional<Seen> s = event_of(ld, CCEV_D_CHAN_STATUS);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->err, 454);
    unsigned int d = 0;
    ASSERT_EQ(cc_GetDChanState(ld, &d), 0);
    EXPECT_EQ(d, 2u);

    // The 0 and 1 come back as sapi and ces, and the six hex digits as three bytes, the last being
    // 0xC3.
    EXPECT_EQ(kvsim::control("frame tkiB1T1 0 1 A1B2C3"), "ok 1");
    ASSERT_TRUE(event_of(ld, CCEV_L2FRAME));
    L2_BLK f{};
    ASSERT_EQ(cc_GetFrame(ld, &f), 0);
    EXPECT_EQ(f.sapi, 0);
    EXPECT_EQ(f.ces, 1);
    ASSERT_EQ(f.length, 3);
    EXPECT_EQ(f.data[2], 0xC3);

    // An incoming call takes a firmware call id: bit 15 clear.
    const char *setup = "026C0700010000353535700600013132333"
                        "4";
    // 0x8405 is 0x0405 with bit 15 set, so it is refused; the same message with 0x0405 goes
    // through. Finding "error:" at position 0 tests for the prefix, whatever text follows.
    EXPECT_EQ(kvsim::control(std::string("isdnmsg tkiB1T1 3 0x8405 ") + setup).rfind("error:", 0), 0u);
    EXPECT_EQ(kvsim::control(std::string("isdnmsg tkiB1T1 3 0x0405 ") + setup), "ok 1");
    s = event_of(ld, CCEV_OFFERED);
    ASSERT_TRUE(s);
    // No cc_WaitCall was made here to supply a CRN, so it is taken from the event's data.
    CRN crn = crn_of(*s);
    char ani[32] = {};
    ASSERT_EQ(cc_GetANI(crn, ani), 0);
    EXPECT_STREQ(ani, "555");
    unsigned int cs = 99;
    EXPECT_EQ(cc_CallState(crn, &cs), 0) << cc_geterror();
    EXPECT_EQ(cs, 0u);
    CC_RATE rate{};
    rate.att.cents = 125;
    EXPECT_EQ(cc_SetBilling(crn, 144, &rate, 0), 0) << cc_geterror();

    // A message the firmware failed fails the line's task.
    EXPECT_EQ(kvsim::control("isdnmsg tkiB1T1 99 0 err=5"), "ok 1");
    // The err=5 of the script command arrives as the event's error code.
    s = event_of(ld, CCEV_TASKFAIL);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->err, 5);

    // Bad script input is refused and sends nothing.
    for (const char *bad : {"isdnmsg tkiB1T1 256 0", "isdnmsg tkiB4T1 99 0", "isdnmsg tkiB1T1 99 0 ABC",
                            "frame tkiB1T1 0 1", "dchan tkiB1T1", "isdnline tkiB4T1", "isdnboard tkiB4"})
        EXPECT_EQ(kvsim::control(bad).rfind("error:", 0), 0u) << bad;
}

TEST_F(IsdnSim, CloseBlocksTheBChannelAndUnbinds) {
    int ld = -1;
    // Opened without the fixture's open(), because the test closes this line itself and TearDown
    // would otherwise close it a second time.
    ASSERT_EQ(cc_Open(&ld, const_cast<char *>("tkiB3T5"), 0), 0);
    EXPECT_EQ(kvsim::control("isdnline tkiB3T5"), "ok bstate=0 blocked=0 mask=0x0 parms=0 frames=0 calls=0 holders=1");
    ASSERT_EQ(cc_Close(ld), 0);
    // Compared with the line before the close, blocked goes from 0 to 1 and holders from 1 to 0;
    // the other values stay.
    EXPECT_EQ(kvsim::control("isdnline tkiB3T5"), "ok bstate=0 blocked=1 mask=0x0 parms=0 frames=0 calls=0 holders=0");
    // The line opens again and can be unblocked.
    ld = open("tkiB3T5");
    EXPECT_EQ(cc_UnBlockTs(ld), 0);
    // The line is back to its values from before the close, with this process as its one holder
    // again.
    EXPECT_EQ(kvsim::control("isdnline tkiB3T5"), "ok bstate=0 blocked=0 mask=0x0 parms=0 frames=0 calls=0 holders=1");
}

}  // namespace
