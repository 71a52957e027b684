// Signalling across looped kvsim spans: bits one time slot sends arrive on
// the same slot of the other span as 0x204D when its mask asks for them; a
// wink and a pulse dial complete and reach the other side; alarms, bits and
// digits a script raises arrive as their events.
#include "sim_fixture.h"

namespace ttest {
namespace {

uint32_t word(const Seen &s) { return s.data.size() == 4 ? kvrn::get_u32le(s.data.data(), 0) : 0xDEADBEEF; }

class Looped : public TrunkSim {
protected:
    int a = -1;  // tkB1T1
    int b = -1;  // tkB2T1, looped to a
    void SetUp() override {
        TrunkSim::SetUp();
        a = open("tkB1T1");
        b = open("tkB2T1");
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
    }
};

TEST_F(Looped, BitsSentOnOneSpanArriveOnTheOther) {
    // b reports A turning on and off, and B turning on only.
    ASSERT_EQ(tk_setevtmsk(b, TKG_SIGEVT, 0x0011 | 0x0110 | 0x0022, TKA_SETMSK), 0);
    struct Step {
        unsigned short bits;
        int action;
        long expect;  // the event's data word, -1 none
        long rx;  // what b receives after it
    } steps[] = {
        {TKB_ABIT, TKA_ADDMSK, 0x11, 0x01},  // A on: bit 0 and its change bit
        {TKB_BBIT, TKA_ADDMSK, 0x23, 0x03},  // B on, A still on
        {TKB_ABIT, TKA_SUBMSK, 0x112, 0x02},  // A off: change bit without its bit gives 0x100
        {TKB_BBIT, TKA_SUBMSK, -1, 0x00},  // B off is not asked for
        {TKB_CBIT | TKB_DBIT, TKA_SETMSK, -1, 0x0C},
        {0, TKA_SETMSK, -1, 0x00},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.expect);
        ASSERT_EQ(tk_settssig(a, s.bits, s.action), 0);
        EXPECT_EQ(ATTK_TSSGBIT(b), s.rx) << "received bits in the low nibble";
        if (s.expect < 0) {
            EXPECT_TRUE(quiet());
            continue;
        }
        std::optional<Seen> e = next_event();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->dev, b);
        EXPECT_EQ(e->type, 0x204D);
        EXPECT_EQ(e->err, 0);
        EXPECT_EQ(word(*e), static_cast<uint32_t>(s.expect));
    }
    EXPECT_EQ(ATTK_TSSGBIT(a), 0) << "a transmits nothing now";
    unsigned short mask = 0;
    ASSERT_EQ(tk_getevtmsk(b, TKG_SIGEVT, &mask), 0);
    EXPECT_EQ(mask, 0x0011 | 0x0110 | 0x0022);
}

TEST_F(Looped, AWinkCompletesAndFlashesTheABitAtTheFarEnd) {
    ASSERT_EQ(tk_setevtmsk(b, TKG_SIGEVT, 0x0011 | 0x0110, TKA_SETMSK), 0);
    ASSERT_EQ(tk_xmitwink(a, 5), 0);
    std::optional<Seen> on = event_of(b, 0x204D), off = event_of(b, 0x204D);
    ASSERT_TRUE(on && off);
    EXPECT_EQ(word(*on), 0x11u);
    EXPECT_EQ(word(*off), 0x110u);
    // Asynchronous: the completion comes as an event.
    ASSERT_EQ(tk_xmitwink(a, 0), 0);
    EXPECT_EQ(tk_xmitwink(a, 5), -1) << "the first wink still runs";
    std::optional<Seen> done = event_of(a, 0x204F);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->err, 0);
}

TEST_F(Looped, APulseDialCompletesAndItsDigitsArrive) {
    ASSERT_EQ(tk_setevtmsk(b, TKG_PDIGEVT, 0, TKA_SETMSK), 0);
    ASSERT_EQ(tk_dial(a, const_cast<char *>("1234567"), 10), 0) << "digits in the command and the data part";
    std::string got;
    while (got.size() < 7) {
        std::optional<Seen> d = event_of(b, 0x2051);
        ASSERT_TRUE(d) << got;
        ASSERT_EQ(d->data.size(), 1u);
        got.push_back(static_cast<char>(d->data[0]));
    }
    EXPECT_EQ(got, "1234567");
    ASSERT_EQ(tk_setevtmsk(b, TKG_PDIGEVT, 0, TKA_SUBMSK), 0);
    ASSERT_EQ(tk_dial(a, const_cast<char *>("9"), 0), 0);
    std::optional<Seen> done = event_of(a, 0x204C);
    ASSERT_TRUE(done) << "the asynchronous dial's completion";
    EXPECT_TRUE(quiet()) << "b's pulse-digit events are off";
}

TEST_F(Looped, WhatAScriptRaisesArrivesAsItsEvent) {
    int bd = open("tkB2");
    ASSERT_GT(bd, 0);
    EXPECT_EQ(kvsim::control("alarm tkB2 5"), "ok 1");
    std::optional<Seen> al = next_event();
    ASSERT_TRUE(al);
    EXPECT_EQ(al->dev, bd);
    EXPECT_EQ(al->type, 0x2048);
    EXPECT_EQ(al->data, (kvfake::Bytes{5}));

    ASSERT_EQ(tk_setevtmsk(b, TKG_SIGEVT, 0x0044, TKA_SETMSK), 0);
    EXPECT_EQ(kvsim::control("sigbits tkB2T1 4"), "ok 1");
    std::optional<Seen> sig = next_event();
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->dev, b);
    EXPECT_EQ(word(*sig), 0x44u);
    EXPECT_EQ(kvsim::control("pulse tkB2T1 12"), "ok 0") << "pulse-digit events are off";

    struct Bad {
        const char *cmd;
    } bad[] = {{"alarm tkB2T1 5"},    {"alarm tkB2 256"},  {"sigbits tkB2 1"},
               {"sigbits tkB2T1 16"}, {"pulse tkB2T1 1a"}, {"slot nosuch"}};
    for (const Bad &c : bad)
        EXPECT_EQ(kvsim::control(c.cmd).rfind("error: usage", 0), 0u) << c.cmd;
    EXPECT_TRUE(quiet());
}

}  // namespace
}  // namespace ttest
