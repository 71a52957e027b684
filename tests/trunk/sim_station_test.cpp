// Station and conferencing boards against kvsim run as its own process:
// stations ring until a script answers them or the count runs out,
// conferences follow their parties and monitors with the table updates and
// the talkers the script names, and a station and a trunk time slot are
// routed to each other over the bus.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "fake_session.h"
#include "kql.h"
#include "kvsim_control.h"
#include "kvsim_fixture.h"
#include "sim_fixture.h"
#include "lqi.h"
#include "mxr.h"
#include "tki.h"
#include "tki_ntk.h"

namespace {

using kvrn::test::Seen;

class StationSim : public ttest::TrunkSimOn {
protected:
    StationSim() : TrunkSimOn(STATION_CATALOGUE) {}

    int open(const char *name, bool conf = false) {
        int d = conf ? mxr_open(const_cast<char *>(name), 0) : lq_open(const_cast<char *>(name), 0);
        EXPECT_GT(d, 0) << name << ": " << std::strerror(errno);
        if (d > 0)
            opened.push_back(d);
        return d;
    }
};

TEST_F(StationSim, StationRingsUntilTheScriptAnswersIt) {
    int st = open("lqB1S1");
    ASSERT_EQ(kvsim::control("hook lqB1S1 on"), "ok 0");
    EXPECT_EQ(ATLQ_TSSGBIT(st), LQ_ONHOOK);
    ASSERT_EQ(lq_genring(st, 200, EV_ASYNC), 0);
    // A second ring while the first runs finds the station busy.
    EXPECT_EQ(lq_genring(st, 2, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(st), ETK_BUSY);
    ASSERT_EQ(kvsim::control("hook lqB1S1 off"), "ok 0");
    auto ev = event_of(st, 0x404D);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->data, (std::vector<unsigned char>{0x04, 0}));
    EXPECT_EQ(ATLQ_TSSGBIT(st), LQ_OFFHOOK);
    // Off-hook, an asynchronous ring is refused by the library, a
    // synchronous one by the board.
    EXPECT_EQ(lq_genring(st, 2, EV_ASYNC), -1);
    EXPECT_EQ(ATDV_LASTERR(st), E_LQBADRNGSTA);
    EXPECT_EQ(lq_genring(st, 2, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(st), E_LQBADRNGSTA);
    // Back on hook the station rings again: idle after each ring.
    ASSERT_EQ(kvsim::control("hook lqB1S1 on"), "ok 0");
    EXPECT_EQ(lq_genring(st, 2, 0), 0x0020);
}

TEST_F(StationSim, UnansweredRingEndsWhenTheCountRunsOut) {
    int st = open("lqB1S2");
    EXPECT_EQ(lq_genring(st, 3, 0), 0x0020);
    // Each ring gives the station back before its caller wakes, so the
    // next ring at once finds it idle.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lq_genring(st, 1, 0), 0x0020) << "ring " << i << ": last error " << ATDV_LASTERR(st);
    EXPECT_EQ(kvsim::control("hook mxB1 on"), "error: usage hook STATION on|off");
    EXPECT_EQ(kvsim::control("hook lqB1S2 sideways"), "error: usage hook STATION on|off");
}

TEST_F(StationSim, StopEndsARing) {
    int st = open("lqB1S1");
    ASSERT_EQ(lq_genring(st, 200, EV_ASYNC), 0);
    ASSERT_EQ(lq_stopfn(st, 1), 0);
    auto ev = event_of(st, 0x404D);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->data, (std::vector<unsigned char>{0, 0}));
}

TEST_F(StationSim, ThreePartyConferenceFollowsItsPartiesMonitorsAndTalkers) {
    int bd = open("mxB1", true);
    unsigned char on = 1;
    ASSERT_EQ(mxr_evtstatus(MXR_EVT_CTBL, 1, &on), 0);
    LQ_CDT three[3] = {{11, 0, 0}, {12, 0, 0}, {13, 2, 0}};
    int id = 0;
    ASSERT_EQ(mxr_estconf(bd, three, 3, 0, &id), 0);
    EXPECT_EQ(id, 1);
    auto ev = event_of(bd, 0x8097);
    ASSERT_TRUE(ev);
    int tbl[96];
    ASSERT_EQ(mxr_getrestbl(bd, tbl), 0);
    EXPECT_EQ(std::vector<int>(tbl, tbl + 10), (std::vector<int>{1, 11, 1, 1, 12, 1, 1, 13, 2, 0}));
    int freec = 0;
    ASSERT_EQ(mxr_dsprescount(bd, &freec), 0);
    EXPECT_EQ(freec, 3);

    // The script says who speaks; the talkers follow.
    ASSERT_EQ(kvsim::control("talk mxB1 12 13"), "ok");
    int n = 0;
    LQ_CDT talk[32] = {};
    ASSERT_EQ(mxr_gettalkers(bd, id, &n, talk), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(talk[0].chan_num, 12);
    EXPECT_EQ(talk[1].chan_num, 13);
    EXPECT_EQ(talk[1].chan_sel, 2);

    // Party 12 leaves: the table closes up and it no longer talks.
    LQ_CDT p12 = {12, 0, 0};
    ASSERT_EQ(mxr_remfromconf(bd, id, &p12), 0);
    ASSERT_TRUE(event_of(bd, 0x8097));
    ASSERT_EQ(mxr_getrestbl(bd, tbl), 0);
    EXPECT_EQ(std::vector<int>(tbl, tbl + 7), (std::vector<int>{1, 11, 1, 1, 13, 2, 0}));
    ASSERT_EQ(mxr_gettalkers(bd, id, &n, talk), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(talk[0].chan_num, 13);
    EXPECT_EQ(mxr_remfromconf(bd, id, &p12), -1);  // not a party any more

    int lts = 0;
    ASSERT_EQ(mxr_monconf(bd, id, &lts), 0);
    EXPECT_EQ(lts, 1001);
    ASSERT_EQ(mxr_dsprescount(bd, &freec), 0);
    EXPECT_EQ(freec, 3);  // two parties and a monitor of six

    ASSERT_EQ(kvsim::control("talk mxB1"), "ok");
    ASSERT_EQ(mxr_gettalkers(bd, id, &n, talk), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(kvsim::control("talk mxB1 twelve"), "error: usage talk BOARD [PARTY...]");
    EXPECT_EQ(kvsim::control("talk lqB1S1 1"), "error: usage talk BOARD [PARTY...]");
    on = 0;
    mxr_evtstatus(MXR_EVT_CTBL, 1, &on);
}

TEST_F(StationSim, ConferenceLimitsAndUnknownConferences) {
    int bd = open("mxB1", true);
    LQ_CDT four[4] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    int a = 0, b = 0;
    ASSERT_EQ(mxr_estconf(bd, four, 4, 0, &a), 0);
    // Six resources: a second conference of four does not fit.
    EXPECT_EQ(mxr_estconf(bd, four, 4, 0, &b), -1);
    ASSERT_EQ(mxr_estconf(bd, four, 2, 0, &b), 0);
    EXPECT_NE(a, b);
    LQ_CDT more = {9, 0, 0};
    EXPECT_EQ(mxr_addtoconf(bd, a, &more), -1);  // no resource left
    EXPECT_EQ(mxr_delconf(bd, 77), -1);
    int lts = 0;
    EXPECT_EQ(mxr_monconf(bd, 77, &lts), -1);
    ASSERT_EQ(mxr_delconf(bd, b), 0);
    ASSERT_EQ(mxr_addtoconf(bd, a, &more), 0);
    int freec = -1;
    ASSERT_EQ(mxr_dsprescount(bd, &freec), 0);
    EXPECT_EQ(freec, 1);
}

TEST_F(StationSim, StationAndTrunkSlotListenToEachOther) {
    int st = open("lqB1S1");
    int tk = tk_open(const_cast<char *>("tkB1T1"), 0);
    ASSERT_GT(tk, 0);
    opened.push_back(tk);
    int ss = 0, ts = 0;
    SC_TSINFO is{1, &ss}, it{1, &ts};
    ASSERT_EQ(lq_getxmitslot(st, &is), 0);
    ASSERT_EQ(tk_getxmitslot(tk, &it), 0);
    EXPECT_EQ(ss, 301);
    EXPECT_EQ(ts, 101);
    ASSERT_EQ(lq_listen(st, &it), 0);
    ASSERT_EQ(tk_listen(tk, &is), 0);
    EXPECT_EQ(kvsim::control("slot lqB1S1"), "ok tx=0 rx=0 xmit=301 listen=101 hears=silence");
    EXPECT_EQ(kvsim::control("slot tkB1T1"), "ok tx=0 rx=0 xmit=101 listen=301 hears=silence");
}

}  // namespace

namespace {

TEST_F(StationSim, BoardAllocatesFreeBusSlotsUnderItsPassword) {
    int bd = open("lqB1");
    EXPECT_EQ(nlq_alloctslot(bd, 4, 500, 5, 0x1234), 0);
    EXPECT_EQ(nlq_alloctslot(bd, 1, 600, 5, 0x1234), -1);  // the type holds slots already
    EXPECT_EQ(nlq_alloctslot(bd, 2, 502, 6, 0x1234), -1);  // another type's slots
    EXPECT_EQ(nlq_alloctslot(bd, 2, 300, 6, 0x1234), -1);  // a station transmits on 301
    EXPECT_EQ(nlq_alloctslot(bd, 2, 2047, 6, 0x1234), -1);  // past the bus
    EXPECT_EQ(nlq_unalloctslot(bd, 5, 0x4321), -1);  // a wrong password gives nothing back
    EXPECT_EQ(nlq_alloctslot(bd, 2, 502, 6, 1), -1);  // still held
    EXPECT_EQ(nlq_unalloctslot(bd, 5, 0x1234), 0);
    EXPECT_EQ(nlq_unalloctslot(bd, 5, 0x1234), -1);
    EXPECT_EQ(nlq_alloctslot(bd, 2, 502, 6, 1), 0);
}

}  // namespace
