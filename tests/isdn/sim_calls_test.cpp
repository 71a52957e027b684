// ISDN calls through the call-control library against kvsim run as its own
// process with the sample catalogue: calls between the looped lines tkiB1Tn
// and tkiB2Tn offered, answered, held, retrieved, dropped and released on
// both sides, refused calls with their causes, a set-up left unanswered,
// a restart; the called side in this process or in a process of its own.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cclib.h"
#include "fake_session.h"
#include "kql.h"
#include "kvsim_control.h"
#include "kvsim_fixture.h"
#include "sim_fixture.h"

namespace {

using kvrn::test::Seen;

constexpr unsigned kAsync = 0x8000;

using isdntest::crn_of;

// The states of a line's calls in kvsim ("10", "0,12", "" for none).
std::string call_states(const std::string &line) {
    std::string r = kvsim::control("isdncalls " + line), out;
    size_t at = r.find("calls=");
    if (at == std::string::npos || r.compare(at, 7, "calls=-") == 0)
        return "";
    for (size_t p = at + 6; p < r.size();) {
        size_t colon = r.find(':', p), comma = r.find(',', p);
        size_t end = comma == std::string::npos ? r.size() : comma;
        out += (out.empty() ? "" : ",") + r.substr(colon + 1, end - colon - 1);
        p = end + 1;
    }
    return out;
}

// Waits until cond holds, looking every 20 ms, for at most 30 s (a loaded
// machine can take long; the assertion after the wait says what failed).
template <class Cond> void eventually(Cond cond) {
    for (int i = 0; i < 1500 && !cond(); ++i)
        kvrn::test::next_event(20);
}

class IsdnCalls : public isdntest::IsdnSimOn {
protected:
    IsdnCalls() : IsdnSimOn(SAMPLE_CATALOGUE) {}

    // An asynchronous call from a to b, offered on b (waiting asynchronously):
    // the two CRNs.
    std::pair<CRN, CRN> offer(int a, int b, const char *number = "5551234") {
        CRN in = 0, out = 0;
        EXPECT_EQ(cc_WaitCall(b, &in, nullptr, -1, kAsync), 0) << cc_geterror();
        EXPECT_EQ(cc_MakeCall(a, &out, const_cast<char *>(number), nullptr, 0, kAsync), 0) << cc_geterror();
        EXPECT_NE(out, 0u);
        std::optional<Seen> s = event_of(b, CCEV_OFFERED);
        EXPECT_TRUE(s);
        if (s) {
            EXPECT_EQ(crn_of(*s), in);
            EXPECT_EQ(s->err, 0);
        }
        return {out, in};
    }
};

TEST_F(IsdnCalls, OfferedAnsweredHeldRetrievedDroppedReleasedOnBothSides) {
    int a = open("tkiB1T4"), b = open("tkiB2T4");
    MAKECALL_BLK blk;
    std::memset(&blk, 0xFF, sizeof blk);
    blk.origination_number_type = 0;
    blk.origination_number_plan = 1;
    std::strcpy(blk.origination_phone_number, "5559876");
    blk.usrinfo_bufp = nullptr;
    blk.nsfc_bufp = nullptr;
    CRN in = 0, out = 0;
    ASSERT_EQ(cc_WaitCall(b, &in, nullptr, -1, kAsync), 0) << cc_geterror();
    ASSERT_EQ(cc_MakeCall(a, &out, const_cast<char *>("5551234"), &blk, 0, kAsync), 0) << cc_geterror();
    std::optional<Seen> s = event_of(b, CCEV_OFFERED);
    ASSERT_TRUE(s);
    ASSERT_EQ(crn_of(*s), in);
    char dnis[64] = "", ani[64] = "";
    ASSERT_EQ(cc_GetDNIS(in, dnis), 0);
    ASSERT_EQ(cc_GetANI(in, ani), 0);
    EXPECT_STREQ(dnis, "5551234");
    EXPECT_STREQ(ani, "5559876");

    // The called side alerts and answers synchronously; the caller hears of
    // both, after the network's proceeding.
    ASSERT_EQ(cc_AcceptCall(in, 0, 0), 0) << cc_geterror();
    ASSERT_EQ(cc_AnswerCall(in, 0, 0), 0) << cc_geterror();
    // The caller's connection is the last of the three: wait for it, then
    // look at everything the caller was given on the way.
    std::optional<Seen> connected = event_of(a, CCEV_CONNECTED);
    ASSERT_TRUE(connected);
    std::vector<Seen> all = passed;
    all.push_back(*connected);
    std::vector<long> seen;
    for (const Seen &e : all)
        if (e.dev == a) {
            seen.push_back(e.type);
            EXPECT_EQ(crn_of(e), out);
        }
    EXPECT_EQ(seen, (std::vector<long>{CCEV_PROCEEDING, CCEV_ALERTING, CCEV_CONNECTED}));

    // Hold and retrieve, synchronous and asynchronous; a second hold is refused.
    ASSERT_EQ(cc_HoldCall(out, 0), 0) << cc_geterror();
    EXPECT_EQ(cc_HoldCall(out, 0), -1);
    EXPECT_EQ(cc_geterror(), 0x265);
    ASSERT_EQ(cc_RetrieveCall(out, kAsync), 0);
    s = event_of(a, CCEV_RETRIEVECALL);
    ASSERT_TRUE(s);
    EXPECT_EQ(crn_of(*s), out);
    EXPECT_EQ(call_states("tkiB1T4"), "10");
    EXPECT_EQ(call_states("tkiB2T4"), "10");

    // The caller drops: the called side is disconnected with the cause.
    ASSERT_EQ(cc_DropCall(out, 16, 0), 0) << cc_geterror();
    s = event_of(b, CCEV_DISCONNECTED);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->err, 0x210);
    ASSERT_EQ(cc_DropCall(in, 16, 0), 0) << cc_geterror();
    for (CRN c : {out, in}) {
        ASSERT_EQ(cc_ReleaseCall(c), 0) << cc_geterror();
        int ld = 0;
        EXPECT_EQ(cc_CRN2LineDev(c, &ld), -1);
        EXPECT_EQ(cc_geterror(), 962);
    }
    EXPECT_EQ(call_states("tkiB1T4"), "");
    EXPECT_EQ(call_states("tkiB2T4"), "");
}

TEST_F(IsdnCalls, SynchronousCallAnsweredInAnotherProcess) {
    int a = open("tkiB1T5");
    std::string cmd = std::string(SIM_CALL_PEER_BIN) + " tkiB2T5";
    FILE *peer = popen(cmd.c_str(), "r");
    ASSERT_NE(peer, nullptr);
    // The peer's unblock waits for the call.
    eventually([] { return kvsim::control("isdncalls tkiB2T5") == "ok waiting=1 calls=-"; });
    ASSERT_EQ(kvsim::control("isdncalls tkiB2T5"), "ok waiting=1 calls=-");
    CRN out = 0;
    ASSERT_EQ(cc_MakeCall(a, &out, const_cast<char *>("4711"), nullptr, 10, 0), 0) << cc_geterror();
    EXPECT_NE(out, 0u);
    ASSERT_EQ(cc_DropCall(out, 16, 0), 0) << cc_geterror();
    ASSERT_EQ(cc_ReleaseCall(out), 0) << cc_geterror();
    std::array<char, 256> buf{};
    std::string line = std::fgets(buf.data(), buf.size(), peer) ? buf.data() : "";
    EXPECT_EQ(pclose(peer), 0);
    EXPECT_EQ(line, "wait=0 dnis=4711 accept=0 answer=0 disconnected=0x210 drop=0 release=0 close=0\n");
}

TEST_F(IsdnCalls, RefusedCallsCarryTheirCause) {
    int a = open("tkiB1T6"), b = open("tkiB2T6");
    // The network refuses: a synchronous set-up fails with the cause and
    // keeps its CRN for the release.
    ASSERT_EQ(kvsim::control("isdnsetup tkiB1T6 refuse 17"), "ok");
    CRN out = 0;
    EXPECT_EQ(cc_MakeCall(a, &out, const_cast<char *>("5551234"), nullptr, 10, 0), -1);
    EXPECT_EQ(cc_geterror(), 0x211);
    ASSERT_NE(out, 0u);
    EXPECT_EQ(cc_ReleaseCall(out), 0) << cc_geterror();

    // The called side refuses an offered call with its own cause.
    ASSERT_EQ(kvsim::control("isdnsetup tkiB1T6 accept"), "ok");
    auto [o, in] = offer(a, b);
    ASSERT_EQ(cc_DropCall(in, 21, 0), 0) << cc_geterror();
    std::optional<Seen> s = event_of(a, CCEV_DISCONNECTED);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->err, 0x215);
    EXPECT_EQ(crn_of(*s), o);
    ASSERT_EQ(cc_DropCall(o, 16, 0), 0);
    EXPECT_EQ(cc_ReleaseCall(o), 0);
    EXPECT_EQ(cc_ReleaseCall(in), 0);

    // A line nobody holds on the far side: no user responding (18).
    int c = open("tkiB1T7");
    EXPECT_EQ(cc_MakeCall(c, &out, const_cast<char *>("5551234"), nullptr, 10, 0), -1);
    EXPECT_EQ(cc_geterror(), 0x212);
    EXPECT_EQ(cc_ReleaseCall(out), 0);
}

TEST_F(IsdnCalls, UnansweredSetUpTimesOutAndIsAborted) {
    int a = open("tkiB1T8");
    ASSERT_EQ(kvsim::control("isdnsetup tkiB1T8 silent"), "ok");
    CRN out = 0;
    EXPECT_EQ(cc_MakeCall(a, &out, const_cast<char *>("5551234"), nullptr, 1, 0), -1);
    EXPECT_EQ(cc_geterror(), 2);
    ASSERT_NE(out, 0u);
    // The abort cleared the call on the board; the release gives the CRN back.
    eventually([] { return call_states("tkiB1T8") == "0"; });
    EXPECT_EQ(call_states("tkiB1T8"), "0");
    EXPECT_EQ(cc_ReleaseCall(out), 0) << cc_geterror();
}

TEST_F(IsdnCalls, RestartClearsTheLineAndDisconnectsTheFarSide) {
    int a = open("tkiB1T9"), b = open("tkiB2T9");
    auto [out, in] = offer(a, b);
    ASSERT_EQ(cc_AnswerCall(in, 0, 0), 0) << cc_geterror();
    ASSERT_TRUE(event_of(a, CCEV_CONNECTED));
    ASSERT_EQ(cc_Restart(a, 0), 0) << cc_geterror();
    std::optional<Seen> s = event_of(b, CCEV_DISCONNECTED);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->err, 0x229);
    int ld = 0;
    EXPECT_EQ(cc_CRN2LineDev(out, &ld), -1);
    EXPECT_EQ(call_states("tkiB1T9"), "");
    ASSERT_EQ(cc_DropCall(in, 16, 0), 0);
    EXPECT_EQ(cc_ReleaseCall(in), 0);
}

}  // namespace
