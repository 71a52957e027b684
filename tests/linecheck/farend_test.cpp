// The far end of the console tests against kvsim alone: a far end on tkiB2
// calls a second one waiting on tkiB1 (time slot n to n), with numbers and
// extra elements; refused calls with their causes; clearing from either
// side; commands it cannot carry out; what the journal shows of a line
// armed for a call; and linecheck's lines armed at start-up and reached.
#include <gtest/gtest.h>

#include "kvsim_control.h"
#include "lc_fixture.h"

namespace {

class FarEnd : public LinecheckConsole {
protected:
    // A far end on tkiB1, where linecheck would run.
    FarEndClient &near() {
        if (!near_) {
            near_ = std::make_unique<FarEndClient>(FAREND_BIN, sim_->dir(), "tkiB1");
            EXPECT_TRUE(near_->ok());
        }
        return *near_;
    }
    void TearDown() override {
        near_.reset();
        LinecheckConsole::TearDown();
    }
    std::unique_ptr<FarEndClient> near_;
};

TEST_F(FarEnd, CallIsOfferedWithNumbersAndElementsAnsweredAndClearedByTheCaller) {
    ASSERT_EQ(near().send("wait 3"), "armed");
    EXPECT_EQ(near().send("offered 3 0"), "none");
    EXPECT_EQ(farend().send("call 3 5551212 4000 700480313233"), "proceeding");
    const std::string offer = near().send("offered 3");
    EXPECT_EQ(offer.rfind("offered dnis=4000 ani=5551212 ies=", 0), 0u) << offer;
    EXPECT_NE(offer.find("700480313233"), std::string::npos) << offer;
    ASSERT_TRUE(farend().await(3, "connected")) << ::testing::PrintToString(farend().history(3));
    EXPECT_TRUE(near().await(3, "answered")) << ::testing::PrintToString(near().history(3));

    EXPECT_EQ(farend().send("clear 3"), "cleared");
    EXPECT_TRUE(near().await(3, "disconnected:0x210")) << ::testing::PrintToString(near().history(3));
    EXPECT_TRUE(near().await(3, "released"));
    EXPECT_EQ(kvsim::control("isdncalls tkiB1T3"), "ok waiting=0 calls=-");
    EXPECT_EQ(kvsim::control("isdncalls tkiB2T3"), "ok waiting=0 calls=-");
}

TEST_F(FarEnd, TheCalledSideClearsAndTheCallerClearsToo) {
    ASSERT_EQ(near().send("wait 7"), "armed");
    EXPECT_EQ(farend().send("call 7 - 1234"), "proceeding");
    EXPECT_EQ(near().send("offered 3 0"), "none") << "another line's offer";
    EXPECT_EQ(near().send("offered 7"), "offered dnis=1234 ani= ies=");
    ASSERT_TRUE(farend().await(7, "connected"));
    EXPECT_EQ(near().send("clear 7"), "cleared");
    EXPECT_TRUE(farend().await(7, "disconnected:0x210")) << ::testing::PrintToString(farend().history(7));
    EXPECT_TRUE(farend().await(7, "released"));
    EXPECT_EQ(farend().send("clear 7"), "error no call");

    // The line takes the next call.
    ASSERT_EQ(near().send("wait 7"), "armed");
    EXPECT_EQ(farend().send("call 7 5550000 99"), "proceeding");
    EXPECT_EQ(near().send("offered 7"), "offered dnis=99 ani=5550000 ies=");
}

TEST_F(FarEnd, RefusedCallsGiveTheirCauseAndLeaveTheLineFree) {
    struct Case {
        const char *why;
        int line;
        const char *setup;  // kvsim's answer to the line's set-ups, or ""
        const char *reply;
    };
    const Case cases[] = {
        {"nobody holds the far line", 2, "", "taskfail:0x212"},
        {"the network refuses", 4, "isdnsetup tkiB2T4 refuse 21", "taskfail:0x215"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (*c.setup) {
            ASSERT_EQ(kvsim::control(c.setup), "ok");
        }
        if (c.line != 2) {
            ASSERT_EQ(near().send("wait " + std::to_string(c.line)), "armed");
        }
        const std::string n = std::to_string(c.line);
        EXPECT_EQ(farend().send("call " + n + " 5551212 4000"), c.reply);
        EXPECT_TRUE(farend().await(c.line, "released")) << ::testing::PrintToString(farend().history(c.line));
        EXPECT_EQ(kvsim::control("isdncalls tkiB2T" + n), "ok waiting=0 calls=-");
    }
}

TEST_F(FarEnd, CommandsItCannotCarryOutAreRefusedAndTheNextOneWorks) {
    const std::pair<const char *, const char *> cases[] = {
        {"call 1 5551212", "error usage: call N ANI DNIS [IEHEX]"},
        {"call 1 5551212 4000 7G", "error bad elements 7G"},
        {"call 1 5551212 4000 700", "error bad elements 700"},
        {"call 1 12345678901234567890123456789012 4000", "error a number longer than 31 digits"},
        {"clear 1", "error no call"},
        {"events", "error usage: events N ..."},
        {"frob 1", "error unknown command frob"},
        {"", "error empty command"},
    };
    for (const auto &[cmd, reply] : cases)
        EXPECT_EQ(farend().send(cmd), reply) << cmd;
    const std::string bad = farend().send("wait 99");
    EXPECT_EQ(bad.rfind("error cannot open tkiB2T99: ", 0), 0u) << bad;
    EXPECT_EQ(farend().send("events 1"), "events -");
    EXPECT_EQ(farend().send("quit"), "bye");
}

// Arming a line for a call sends the firmware an unblock (ISDN command 245
// on the line's time slot, no data part), which the journal records like
// any message: by the stream's node and the line's handle, not its name.
TEST_F(FarEnd, TheJournalRecordsTheArmingOfALine) {
    EXPECT_TRUE(isdn_commands(1, 245, 9).empty());
    ASSERT_EQ(near().send("wait 9"), "armed");
    EXPECT_TRUE(eventually([&] { return !isdn_commands(1, 245, 9).empty(); })) << journal();
    EXPECT_EQ(isdn_commands(1, 245, 9), std::vector<std::string>{"-"}) << journal();
    EXPECT_TRUE(isdn_commands(3, 245, 9).empty()) << "the other board's line";
    EXPECT_TRUE(isdn_commands(1, 245, 8).empty()) << "another line";
}

// linecheck arms each of its lines once at start-up; the far end's call
// then reaches the line it names.
TEST_F(FarEnd, LinecheckArmsEveryLineAndTheFarEndReachesOne) {
    TmuxSession &t = run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    EXPECT_TRUE(eventually([&] { return slots_with(1, 245, 1, 23) == 23; })) << journal();
    for (int n = 1; n <= 23; ++n)
        EXPECT_EQ(isdn_commands(1, 245, n).size(), 1u) << n;
    EXPECT_TRUE(isdn_commands(1, 245, 24).empty());
    EXPECT_EQ(farend().send("call 5 5551212 4000"), "proceeding");
    EXPECT_EQ(isdn_commands(3, 4, 5).size(), 1u) << "the far end's set-up";
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
