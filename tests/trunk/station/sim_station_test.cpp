// Station and conferencing boards against kvsim run as its own process:
// stations ring until a script answers them or the count runs out,
// conferences follow their parties and monitors with the table updates and
// the talkers the script names, and a station and a trunk time slot are
// routed to each other over the bus.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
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

namespace {

// Party k of the long conference: number 100 + k, selector 2 for every
// third party, attribute k.
LQ_CDT long_party(int k) { return LQ_CDT{100 + k, k % 3 == 0 ? 2 : 0, k}; }

TEST_F(StationSim, PartyListsComeInPartsThroughTheConferencingCalls) {
    int bd = open("mxB2", true);
    LQ_CDT first[4];
    for (int k = 0; k < 4; ++k)
        first[k] = long_party(k);
    int id = 0;
    ASSERT_EQ(mxr_estconf(bd, first, 4, 0, &id), 0);
    int have = 4;
    // 14 parties: one continuation of 12 and a last part of 2; 38: three
    // continuations and a last part of 2; 12: a last part alone.
    for (int want : {12, 14, 38}) {
        SCOPED_TRACE(want);
        for (; have < want; ++have) {
            LQ_CDT p = long_party(have);
            ASSERT_EQ(mxr_addtoconf(bd, id, &p), 0) << "party " << have;
        }
        LQ_CDT list[MAXPTY_CNFLIST];
        std::memset(list, 0xEE, sizeof list);
        int n = -1;
        ASSERT_EQ(mxr_getcnflist(bd, id, &n, list), 0);
        ASSERT_EQ(n, want);
        for (int k = 0; k < want; ++k) {
            LQ_CDT e = long_party(k);
            EXPECT_EQ(list[k].chan_num, e.chan_num) << k;
            EXPECT_EQ(list[k].chan_sel, e.chan_sel) << k;
            EXPECT_EQ(list[k].chan_attr, e.chan_attr) << k;
        }
        EXPECT_EQ(list[want].chan_num, static_cast<int>(0xEEEEEEEE)) << "nothing past the list";
    }
    // The board holds no more than 38 parties in a conference.
    LQ_CDT extra = long_party(38);
    EXPECT_EQ(mxr_addtoconf(bd, id, &extra), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), E_LQINVPTYCNT);
    // A party leaves: the list closes up.
    LQ_CDT gone = long_party(5);
    ASSERT_EQ(mxr_remfromconf(bd, id, &gone), 0);
    LQ_CDT list[MAXPTY_CNFLIST];
    int n = -1;
    ASSERT_EQ(mxr_getcnflist(bd, id, &n, list), 0);
    ASSERT_EQ(n, 37);
    EXPECT_EQ(list[5].chan_num, 106);
    EXPECT_EQ(list[36].chan_num, 137);
    // The list of a conference the board does not hold.
    EXPECT_EQ(mxr_getcnflist(bd, id + 1, &n, list), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), 203);
    EXPECT_EQ(n, 0);
}

TEST_F(StationSim, OldDriverStationBoardKeepsConferencesAndControlBlocks) {
    int bd = open("/dev/olqB2");
    int st = open("/dev/olqB2S1");
    ASSERT_EQ(get_tag(bd), TK_TKI);
    EXPECT_EQ(ATLQ_NUMCHAN(bd), 2);
    const char *fem = ATLQ_FEMINFO(bd);
    ASSERT_NE(fem, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(fem, fem + 6), (std::vector<unsigned char>{1, 2, 3, 0x0A, 0x0B, 0x0C}));

    // A conference set up on the old driver is the board's own: the shared
    // stream reads its parties back, the selector bits kept.
    LQ_CDT two[2] = {{3, 0x80, 1}, {4, 0, 2}};
    int id = 0;
    ASSERT_EQ(lq_estconf(bd, two, 2, 0, &id), 0);
    EXPECT_EQ(id, 1);
    LQ_CDT five = {5, 0x40, 7};
    ASSERT_EQ(lq_addtoconf(bd, id, &five), 0);
    int shared = open("lqB2");
    LQ_CDT list[MAXPTY_CNFLIST];
    int n = 0;
    ASSERT_EQ(lq_getcnflist(shared, id, &n, list), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(list[0].chan_num, 3);
    EXPECT_EQ(list[0].chan_sel, 0x80);
    EXPECT_EQ(list[0].chan_attr, 1);
    EXPECT_EQ(list[2].chan_num, 5);
    EXPECT_EQ(list[2].chan_sel, 0x40);
    ASSERT_EQ(lq_remfromconf(bd, id, &five), 0);
    ASSERT_EQ(lq_getcnflist(shared, id, &n, list), 0);
    EXPECT_EQ(n, 2);

    // The board's refusals come back as the firmware's status.
    LQ_CDT many[6] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}};
    LQ_CDT crowd[39] = {};
    int other = 0;
    struct Refusal {
        const char *what;
        std::function<int()> call;
        int dev;
        long lasterr;
    };
    const Refusal refusals[] = {
        {"a party that is not there", [&] { return lq_remfromconf(bd, id, &five); }, bd, 203},
        {"an unknown conference", [&] { return lq_delconf(bd, 77); }, bd, 203},
        {"more parties than resources", [&] { return lq_estconf(bd, many, 6, 0, &other); }, bd, 204},
        {"more parties than a conference holds", [&] { return lq_estconf(bd, crowd, 39, 0, &other); }, bd, 202},
        {"an operation the old driver does not offer", [&] { return lq_genring(st, 2, 0); }, st, ETK_INVMSG},
        {"zip tone on the board", [&] { return lq_genziptone(bd); }, bd, ETK_INVTS},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), -1);
        EXPECT_EQ(ATDV_LASTERR(r.dev), r.lasterr);
    }
    ASSERT_EQ(lq_delconf(bd, id), 0);
    EXPECT_EQ(lq_delconf(bd, id), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), 203);
    EXPECT_EQ(lq_genziptone(st), 0);
    // The hook state is the trunk call's: the bits the station receives.
    ASSERT_EQ(kvsim::control("hook lqB2S1 off").rfind("ok", 0), 0u);
    EXPECT_EQ(ATLQ_TSSGBIT(st) & 0x0F, 0x01) << "A: off-hook";
    ASSERT_EQ(kvsim::control("hook lqB2S1 on").rfind("ok", 0), 0u);
    EXPECT_EQ(ATLQ_TSSGBIT(st) & 0x0F, 0x02) << "B: on-hook";

    // Control blocks are kept by id and party and read back as written.
    unsigned char block0[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char block2[4] = {0x11, 0x22, 0x34, 0x12};
    LQ_CDT who = {4, 0x80, 0};
    ASSERT_EQ(lq_setcb(bd, 0, &who, block0), 0);
    ASSERT_EQ(lq_setcb(bd, 2, &who, block2), 0);
    unsigned char got[8] = {};
    ASSERT_EQ(lq_getcb(bd, 0, &who, got), 0);
    EXPECT_EQ(std::vector<unsigned char>(got, got + 8), std::vector<unsigned char>(block0, block0 + 8));
    unsigned char got2[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(lq_getcb(bd, 2, &who, got2), 0);
    EXPECT_EQ(std::vector<unsigned char>(got2, got2 + 6), (std::vector<unsigned char>{0x11, 0x22, 0x34, 0x12, 0, 0}));
    LQ_CDT nobody = {9, 0, 0};
    ASSERT_EQ(lq_getcb(bd, 0, &nobody, got), 0);
    EXPECT_EQ(std::vector<unsigned char>(got, got + 8), std::vector<unsigned char>(8, 0)) << "never set";
}

}  // namespace
