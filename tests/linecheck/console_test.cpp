// linecheck driven through a terminal emulator (a private tmux server)
// against kvsim's looped ISDN boards: the usage banner, the main menu, the
// help viewer and the ways the program ends. The journal shows what the
// boards received.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "isolated.h"
#include "lc_fixture.h"

namespace {

TEST_F(LinecheckConsole, RefusedCommandLinesPrintTheUsageAndBindNothing) {
    const std::vector<std::vector<std::string>> lists = {
        {"1", "24", "t", "p"}, {"1", "31", "e", "p"}, {"0", "1", "t", "p"}, {"1", "1", "t"}, {"1", "1", "tt", "p"}};
    for (const auto &args : lists) {
        SCOPED_TRACE(::testing::PrintToString(args));
        TmuxSession &t = run(args);
        EXPECT_EQ(t.wait_exit(), 1);
        // The pane's last output can reach the emulator after the exit.
        Screen s;
        t.wait_for([](const Screen &x) { return has_row(x, "USAGE:  linecheck"); }, &s);
        EXPECT_TRUE(has_row(s, "Kelvarin ISDN Diagnostic Utility")) << ::testing::PrintToString(s);
        EXPECT_TRUE(has_row(s, "USAGE:  linecheck <board> <channel> <boardtype> <type>"));
    }
    EXPECT_EQ(binds(), 0) << journal();
}

// A start that fails ends with status 1 and its texts: a refused command
// line with the usage; devices that cannot be opened (no driver, a board
// the driver does not have, a line past the board's lines) with
// INITIALIZATION ERROR. Both before the screen starts, so the program runs
// on plain pipes.
TEST_F(LinecheckConsole, FailedStartsEndWithStatusOne) {
    const std::string nodriver = dir_ + "/nodriver";
    std::filesystem::create_directories(nodriver);
    const std::string init_error = "INITIALIZATION ERROR\nClosing all devices, quitting.\n";
    const std::string usage = "USAGE:  linecheck <board> <channel> <boardtype> <type>";
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string devroot;
        std::string said, ending;
    };
    const Case cases[] = {
        {"refused command line", {"1", "24", "t", "p"}, sim_->dir(), "Kelvarin ISDN Diagnostic Utility", usage},
        {"too few arguments", {"1", "1", "t"}, sim_->dir(), "Kelvarin ISDN Diagnostic Utility", usage},
        {"no driver", {"1", "1", "t", "p"}, nodriver, "Error opening device tkiB1\n", init_error},
        {"no such board", {"9", "1", "t", "p"}, sim_->dir(), "Error opening device tkiB9\n", init_error},
        {"no such line", {"1", "1", "e", "p"}, sim_->dir(), "\tError opening tkiB1T25\n", init_error},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {LINECHECK_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        kvrn::test::ChildResult r =
            kvrn::test::run_with_env(argv, {"KVRN_DEVROOT=" + c.devroot, "KVRN_ROOT=" + root_, "KVRN_TIMESCALE=0.2"});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.ending), std::string::npos) << r.output;
    }
}

TEST_F(LinecheckConsole, MainMenuShowsTitleAlarmStripAndPrompt) {
    run({"1", "1", "t", "p"});
    Screen s;
    ASSERT_TRUE(main_menu(&s));
    EXPECT_EQ(s[1], "MAIN MEMU                                Version 5.06");
    EXPECT_EQ(TmuxSession::at(s, 2, 41).rfind("LOS  OOF  RAI  AIS  CRC  R/E  DCH", 0), 0u);
    EXPECT_EQ(TmuxSession::at(s, 3, 42).rfind("0    0    0    0    0    0", 0), 0u);
    EXPECT_EQ(s[4], "1.  set call parameter");
    EXPECT_EQ(s[18], "15. dpnss supp service");
    EXPECT_TRUE(bound("tkiB1"));
    for (int n = 1; n <= 23; ++n)
        EXPECT_TRUE(bound("tkiB1T" + std::to_string(n))) << n;
    EXPECT_FALSE(bound("tkiB1T24"));
}

TEST_F(LinecheckConsole, EscapeAndTyped27EndTheProgramAndCloseTheLines) {
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "27 Enter" : "ESC");
        const int before = unbinds();
        TmuxSession &t = run({"1", "1", "t", "p"});
        ASSERT_TRUE(main_menu(nullptr));
        if (typed) {
            t.type("27");
            t.keys("Enter");
        } else {
            t.keys("Escape");
        }
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_TRUE(t.wait_for([](const Screen &x) { return has_row(x, "Closing all devices, quitting."); }));
        EXPECT_TRUE(eventually([&] { return unbinds() - before >= 23; })) << journal();
        EXPECT_EQ(unbinds() - before, 23);
    }
}

TEST_F(LinecheckConsole, SigtermDuringAPromptRestoresTheTerminalAndUnbinds) {
    TmuxSession &t = run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    t.type("12");
    ASSERT_TRUE(
        t.wait_for([](const Screen &s) { return s.size() > 19 && s[19].find("choice: 12") != std::string::npos; }));
    ASSERT_EQ(::kill(static_cast<pid_t>(t.program_pid()), SIGTERM), 0);
    EXPECT_EQ(t.wait_exit(), 0);
    Screen s;
    EXPECT_TRUE(t.wait_for([](const Screen &x) { return has_row(x, "Closing all devices, quitting."); }, &s));
    EXPECT_FALSE(has_row(s, "MAIN MEMU")) << "curses left the screen as it was";
    EXPECT_TRUE(eventually([&] { return unbinds() >= 23; })) << journal();
    EXPECT_EQ(unbinds(), 23);
}

TEST_F(LinecheckConsole, F1OpensTheHelpAndEscapeLeavesIt) {
    TmuxSession &t = run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    t.keys("F1");
    Screen s;
    ASSERT_TRUE(
        t.wait_for([](const Screen &x) { return TmuxSession::at(x, 24, 32).rfind("ESC to exit help", 0) == 0; }, &s));
    EXPECT_NE(TmuxSession::at(s, 1, 1).find("LINECHECK ver 5.05 Help Menu"), std::string::npos);
    EXPECT_EQ(TmuxSession::at(s, 1, 1).rfind("                       LINECHECK", 0), 0u);
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for([](const Screen &x) { return x.size() > 1 && x[1].rfind("MAIN MEMU", 0) == 0; }, &s));
    EXPECT_TRUE(main_menu(&s));
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(LinecheckConsole, AnUnknownChoiceIsReported) {
    TmuxSession &t = run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    t.type("99");
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for([](const Screen &s) {
        return TmuxSession::at(s, 23, 20).rfind("Invalid Menu Number!!  Please pick a valid number...", 0) == 0;
    }));
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

// The bus mode "s" routes the voice channels to the lines over the bus; the
// route functions refuse ISDN lines, so the start ends at the first one.
TEST_F(LinecheckConsole, BusModeWithVoiceEndsAtTheFirstLineItCannotRoute) {
    TmuxSession &t = run({"1", "1", "t", "s", "v"});
    EXPECT_EQ(t.wait_exit(), 1);
    // (The emulator's rows drop their trailing blanks.)
    EXPECT_TRUE(t.wait_for([](const Screen &x) { return has_row(x, "Error routing for ts = 0"); }));
}

}  // namespace
