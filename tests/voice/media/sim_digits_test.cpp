// Digit collection, dialling and call analysis against kvsim: digits put on
// a line are collected until each termination, with its reason; a dial
// completes with the call-analysis result of the catalogue or of the control
// command; a stop ends a collection or a dial with its completion; a dial on
// one channel is collected by the channel listening to it and ends its play
// or record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvsim_control.h"
#include "sim_fixture.h"
#include "tpt_table.h"
#include "vcxx_internal.h"

namespace {

using vtest::next_event_of;

constexpr unsigned short kCount = 1, kInterDigit = 5, kMaxTime = 6, kTermDigit = 7;

class SimDigits : public vtest::SimPair {
protected:
    SimDigits() { catalogue = MEDIA_CATALOGUE; }
    // The digits on a's line; the first is detected before the answer.
    void line(const char *digits, const char *who = "vcxxB1C1") {
        ASSERT_EQ(kvsim::control(std::string("digits ") + who + " " + digits), "ok");
    }
    static std::vector<DV_TPT> table(std::initializer_list<std::pair<unsigned short, unsigned short>> conds) {
        return vtest::tpt_table(conds);
    }
};

// Each termination ends the collection with its reason and the digits so
// far; digits beyond a count stay in the channel's buffer for the next one.
TEST_F(SimDigits, CollectionEndsOnEachTermination) {
    struct Case {
        const char *name;
        std::vector<DV_TPT> tpt;
        const char *line;  // nullptr: nothing on the line
        const char *digits;
        unsigned long reason, termno;
    } cases[] = {
        {"count", table({{kCount, 3}}), "12345", "123", 0x1, 1},
        {"buffered digits first", table({{kCount, 2}}), nullptr, "45", 0x1, 1},
        {"terminating digit", table({{kTermDigit, '#'}, {kCount, 9}}), "78#", "78#", 0x40, 7},
        {"maximum time", table({{kMaxTime, 20}}), nullptr, "", 0x20, 6},
        {"inter-digit time", table({{kInterDigit, 40}, {kCount, 9}}), "90", "90", 0x10, 5},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.line)
            line(c.line);
        DV_DIGIT d{};
        int n = vc_getdig(a, c.tpt.data(), &d, 0);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.digits)) + 1);
        EXPECT_STREQ(d.dg_value, c.digits);
        EXPECT_EQ(static_cast<unsigned long>(ATVC_TERMMSK(a)), c.reason);
        EXPECT_EQ(kv_termno(ATVC_TERMMSK(a)), c.termno);
        EXPECT_EQ(ATVC_STATE(a), CS_IDLE);
    }
}

// The caller-sized buffer gets the same digits and their count.
TEST_F(SimDigits, ExtendedBufferCollection) {
    line("2468");
    char values[8] = {}, types[8] = {};
    DV_DIGITEX x{4, values, types};
    auto t = table({{kCount, 4}});
    EXPECT_EQ(vc_getdigEx(a, t.data(), &x, 0), 4);
    EXPECT_STREQ(values, "2468");
    EXPECT_EQ(x.numdigits, 4);
}

// A stop during a collection ends it with reason 0x100 and the digits so far.
TEST_F(SimDigits, StopEndsACollection) {
    line("5");
    DV_DIGIT d{};
    auto t = table({{kCount, 5}});
    ASSERT_EQ(vc_getdig(a, t.data(), &d, EV_ASYNC), 0);
    EXPECT_EQ(ATVC_STATE(a), CS_GETDIGITS);
    EXPECT_EQ(vc_stopch(a, 0), 0);
    vtest::Ev e = next_event_of(a);
    EXPECT_EQ(e.type, VCEV_GETDIG);
    EXPECT_EQ(ATVC_TERMMSK(a), 0x100);
    EXPECT_EQ(kv_termno(ATVC_TERMMSK(a)), 9u);
    EXPECT_STREQ(d.dg_value, "5");
    EXPECT_EQ(ATVC_STATE(a), CS_IDLE);
}

// A busy channel refuses a dial and leaves the running collection alone,
// which then completes.
TEST_F(SimDigits, BusyChannelKeepsItsCollection) {
    DV_DIGIT d{};
    auto t = table({{kCount, 2}});
    ASSERT_EQ(vc_getdig(a, t.data(), &d, EV_ASYNC), 0);
    char number[] = "555";
    EXPECT_EQ(vc_dial(a, number, nullptr, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(a), EVC_BUSY);
    line("31");
    EXPECT_EQ(next_event_of(a).type, VCEV_GETDIG);
    EXPECT_STREQ(d.dg_value, "31");
    EXPECT_EQ(ATVC_TERMMSK(a), 0x1);
}

// A dial on a is heard by b, which listens to a's voice slot and collects it.
TEST_F(SimDigits, ADialIsCollectedByTheListeningChannel) {
    int sa = -1;
    SC_TSINFO ts{1, &sa};
    ASSERT_EQ(vc_getxmitslot(a, &ts), 0);
    ASSERT_EQ(vc_listen(b, &ts), 0);
    DV_DIGIT d{};
    auto t = table({{kTermDigit, '#'}});
    ASSERT_EQ(vc_getdig(b, t.data(), &d, EV_ASYNC), 0);
    char number[] = "4,07#";
    EXPECT_EQ(vc_dial(a, number, nullptr, 0), 0);
    EXPECT_EQ(ATVC_TERMMSK(a), 0);
    EXPECT_EQ(ATVC_STATE(a), CS_IDLE);
    EXPECT_EQ(next_event_of(b).type, VCEV_GETDIG);
    EXPECT_STREQ(d.dg_value, "407#");
    EXPECT_EQ(ATVC_TERMMSK(b), 0x40);
}

// What b hears on the bus ends its play or record too: a's dial, heard by b
// listening to a's voice slot, reaches the count or the terminating digit.
TEST_F(SimDigits, ADialHeardOnTheBusEndsAPlayOrARecord) {
    int sa = -1;
    SC_TSINFO ts{1, &sa};
    ASSERT_EQ(vc_getxmitslot(a, &ts), 0);
    ASSERT_EQ(vc_listen(b, &ts), 0);
    std::vector<unsigned char> data(80000, 0x55);  // 10 s of 8 kHz mu-law
    struct Case {
        const char *what;
        bool record;
        std::vector<DV_TPT> tpt;
        unsigned long reason;
    } cases[] = {
        {"play, terminating digit", false, table({{kTermDigit, '#'}}), 0x40},
        {"record, count", true, table({{kCount, 3}}), 0x1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        VC_IOTT io{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(data.data()), 0, 80000, nullptr, nullptr};
        unsigned short mode = MD_RATE8K | MD_PCM_MULAW | EV_ASYNC;
        ASSERT_EQ(c.record ? vc_rec(b, &io, c.tpt.data(), mode) : vc_play(b, &io, c.tpt.data(), mode), 0)
            << ATDV_LASTERR(b);
        char number[] = "90#";
        EXPECT_EQ(vc_dial(a, number, nullptr, 0), 0);
        EXPECT_EQ(next_event_of(b).type, c.record ? VCEV_RECORD : VCEV_PLAY);
        EXPECT_EQ(ATVC_TERMMSK(b), c.reason);
        EXPECT_LT(ATVC_TRCOUNT(b), 40000) << "ended by the digits, not the data";
    }
}

// A call-progress dial returns the result the control command set for the
// next analysis, then again the catalogue's; a channel without callp= in
// the catalogue reports a connected call (10).
TEST_F(SimDigits, CallAnalysisResults) {
    char number[] = "12";
    EXPECT_EQ(vc_dial(a, number, nullptr, VC_CALLP), 7) << "callp=7 of the catalogue";
    EXPECT_EQ(kvsim::control("callp vcxxB1C1 8"), "ok");
    EXPECT_EQ(vc_dial(a, number, nullptr, VC_CALLP), 8);
    EXPECT_EQ(ATVC_CPTERM(a), 8);
    EXPECT_EQ(vc_dial(a, number, nullptr, VC_CALLP), 7);
    EXPECT_EQ(vc_dial(b, number, nullptr, VC_CALLP), 10);
    EXPECT_EQ(ATVC_STATE(a), CS_IDLE);
    struct Case {
        std::string command, answer;
    } refused[] = {
        {"callp vcxxB1C1", "error: usage callp CHANNEL RESULT"},
        {"callp vcxxB1 7", "error: usage callp CHANNEL RESULT"},
        {"callp vcxxB1C1 0", "error: a result is 1 to 255"},
        {"callp vcxxB1C1 256", "error: a result is 1 to 255"},
        {"callp vcxxB1C1 7x", "error: a result is 1 to 255"},
        {"digits vcxxB1C1", "error: usage digits CHANNEL DIGITS"},
        {"digits nosuch 1", "error: usage digits CHANNEL DIGITS"},
        {"digits vcxxB1C1 12x", "error: not a digit: x"},
        {"digits vcxxB1C1 " + std::string(129, '1'), "error: at most 128 digits wait for the line"},
    };
    for (const auto &c : refused)
        EXPECT_EQ(kvsim::control(c.command), c.answer) << c.command;
}

// A stop ends a plain dial with reason 0x100 (event 132), and a call
// analysis with the result 12, analysis stopped (event 133).
TEST_F(SimDigits, StopEndsADialAndItsAnalysis) {
    char number[] = "1234567890";
    ASSERT_EQ(vc_dial(a, number, nullptr, EV_ASYNC), 0);
    EXPECT_EQ(vc_stopch(a, EV_ASYNC), 0);
    EXPECT_EQ(next_event_of(a).type, VCEV_DIAL);
    EXPECT_EQ(ATVC_TERMMSK(a), 0x100);
    ASSERT_EQ(vc_dial(a, number, nullptr, VC_CALLP | EV_ASYNC), 0);
    // A synchronous stop lets the dial finish, then stops the analysis.
    EXPECT_EQ(vc_stopch(a, 0), 0);
    EXPECT_EQ(next_event_of(a).type, VCEV_CALLP);
    EXPECT_EQ(ATVC_CPTERM(a), 12);
    EXPECT_EQ(ATVC_TERMMSK(a), 0x100);
    EXPECT_EQ(ATVC_STATE(a), CS_IDLE);
}

// The terminations apply to tone generation too: a digit ends an endless
// tone and stays in the buffer for the next collection.
TEST_F(SimDigits, ADigitEndsAToneAndIsCollectedAfter) {
    TN_GEN g;
    vc_bldtngen(&g, 440, 0, -10, 0, -1);
    auto t = table({{kCount, 1}});
    ASSERT_EQ(vc_playtone(a, &g, t.data(), EV_ASYNC), 0);
    line("6");
    EXPECT_EQ(next_event_of(a).type, VCEV_TONEGEN);
    EXPECT_EQ(ATVC_TERMMSK(a), 0x1);
    DV_DIGIT d{};
    auto one = table({{kCount, 1}});
    EXPECT_EQ(vc_getdig(a, one.data(), &d, 0), 2);
    EXPECT_STREQ(d.dg_value, "6");
}

}  // namespace

namespace {

// The channel's digit buffer holds 31 digits: the 32nd pushes out the
// oldest, or with the truncating mode is dropped. An endless tone ended by
// the 32nd digit tells when all have been heard.
TEST_F(SimDigits, AFullDigitBufferKeepsItsMode) {
    const std::string line32 = "1234567890123456789012345678901*";
    struct Case {
        int mode;
        std::string kept;
    } cases[] = {{VC_DIGCYCLIC, line32.substr(1)}, {VC_DIGTRUNC, line32.substr(0, 31)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(vc_setdigbuf(a, c.mode), 0);
        TN_GEN g;
        vc_bldtngen(&g, 440, 0, -10, 0, -1);
        auto t = table({{kCount, 32}});
        ASSERT_EQ(vc_playtone(a, &g, t.data(), EV_ASYNC), 0);
        line(line32.c_str());
        EXPECT_EQ(next_event_of(a, 10000).type, VCEV_TONEGEN);
        DV_DIGIT d{};
        auto all = table({{kCount, 31}});
        EXPECT_EQ(vc_getdig(a, all.data(), &d, 0), 32);
        EXPECT_EQ(std::string(d.dg_value), c.kept);
    }
}

}  // namespace
