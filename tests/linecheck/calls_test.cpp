// linecheck's automatic handling against kvsim, driven through tmux: every
// line armed at start, trunk alarms on the strip, a basic-rate terminal
// registration answered, a refused outgoing call cleared, a line restarted
// and re-armed, and a play on a voice channel that never leaves a file open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "trunk_alarm.h"
#include "kvsim_control.h"
#include "lc_fixture.h"
#include "menu_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kWaitCall = 245;  // the unblock that waits for a call
constexpr unsigned kRegistrationAnswer = 178;
constexpr unsigned kSetup = 4;
constexpr unsigned kDchanConfig = 180;
constexpr uint32_t kTkiB1 = 16;
constexpr int kIfcB1 = 1, kIfcBri = 16;

bool row_starts(const Screen &s, size_t r, size_t c, const std::string &text) {
    return TmuxSession::at(s, r, c).rfind(text, 0) == 0;
}

class LinecheckCalls : public LinecheckConsole {
protected:
    bool wait_row(size_t r, size_t c, const std::string &text, Screen *last = nullptr) {
        Screen s;
        const bool ok = tmux_->wait_for([&](const Screen &x) { return row_starts(x, r, c, text); }, &s);
        if (!ok)
            ADD_FAILURE() << "no \"" << text << "\" at " << r << "," << c << "; the screen:\n"
                          << ::testing::PrintToString(s);
        if (last)
            *last = s;
        return ok;
    }
    void choose(const std::string &n) {
        tmux_->type(n);
        tmux_->keys("Enter");
    }
    void quit() {
        tmux_->keys("Escape");
        EXPECT_EQ(tmux_->wait_exit(), 0);
    }
};

TEST_F(LinecheckCalls, EveryLineIsArmedAtStart) {
    run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    EXPECT_TRUE(eventually([&] { return slots_with(kIfcB1, kWaitCall, 1, 23) == 23; })) << journal();
    for (int n = 1; n <= 23; ++n)
        EXPECT_EQ(isdn_commands(kIfcB1, kWaitCall, n).size(), 1u) << "line " << n;
    EXPECT_TRUE(isdn_commands(kIfcB1, kWaitCall, 24).empty()) << "the D channel is no line";
    quit();
}

TEST_F(LinecheckCalls, TrunkAlarmsShowOnRow2AndTheStrip) {
    run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    // Each code: its text on row 2 and the strip after it (R/E at column
    // 67 shows redflag).
    const struct {
        uint8_t code;
        const char *text, *strip;
    } steps[] = {
        {11, "RED alarm condition", "0    0    0    0    0    1"},
        {27, "RED alarm condition OKAY", "0    0    0    0    0    0"},
        {6, "Unknown Alarm Condition", "0    0    0    0    0    0"},
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(int(st.code));
        ASSERT_EQ(raise_trunk_alarm(kTkiB1, st.code), 1);
        Screen s;
        EXPECT_TRUE(tmux_->wait_for(
            [&](const Screen &x) { return row_starts(x, 2, 0, st.text) && row_starts(x, 3, 42, st.strip); }, &s))
            << ::testing::PrintToString(s);
    }
    quit();
}

// The D-channel configuration the dialog's answers Enter, 4, 0, Enter, 1, 5
// and 0 give: NET3 user side with one endpoint, fixed TEI 5, SPID "123" and
// the all-ones word at 50.
std::string expected_dchan_cfg() {
    std::string b(82, '\0');
    const unsigned char set[][2] = {{0, 0x01}, {1, 0x84},  {8, 0x01},  {9, 0x05},  {11, '1'}, {12, '2'},
                                    {13, '3'}, {50, 0xFF}, {51, 0xFF}, {52, 0xFF}, {53, 0xFF}};
    for (const auto &p : set)
        b[p[0]] = static_cast<char>(p[1]);
    return hex_of(b);
}

TEST_F(LinecheckCalls, ABasicRateBoardIsConfiguredAndARegistrationAnswered) {
    TmuxSession &t = run({"1", "1", "b", "p"});
    // The D-channel dialog comes first; its configuration registers the
    // basic-rate board handlers.
    ASSERT_TRUE(shows_at(t, 5, 10, "**BRI Note**"));
    answer(t, "");
    ASSERT_TRUE(shows_at(t, 13, 10, "Enter BRI protocol option (1 - 6): "));
    answer(t, "4");
    ASSERT_TRUE(shows_at(t, 5, 10, "Enter BRI switch side"));
    answer(t, "0");
    ASSERT_TRUE(shows_at(t, 7, 10, "Enter the number of endpoints"));
    answer(t, "");
    ASSERT_TRUE(shows_at(t, 15, 10, "Option: "));
    answer(t, "1");
    ASSERT_TRUE(shows_at(t, 17, 10, "Enter the fixed tei value"));
    answer(t, "5");
    ASSERT_TRUE(shows_at(t, 7, 10, "0 = Auto Initialization"));
    answer(t, "0");
    ASSERT_TRUE(main_menu(nullptr));
    EXPECT_TRUE(eventually([&] { return !isdn_commands(kIfcBri, kDchanConfig, 0).empty(); })) << journal();
    EXPECT_EQ(isdn_commands(kIfcBri, kDchanConfig, 0), std::vector<std::string>{expected_dchan_cfg()}) << journal();

    const std::string req = "000100" + hex_of("0123456789") + std::string(2 * 11, '0');
    EXPECT_EQ(kvsim::control("isdnmsg briS1 179 0 " + req), "ok 1");
    Screen s;
    ASSERT_TRUE(wait_row(20, 10, "SPID: 0123456789", &s));
    EXPECT_TRUE(row_starts(s, 21, 0, "RX(B1C1): CCEV_TERM_REGISTER"));
    EXPECT_TRUE(eventually([&] {
        return isdn_commands(kIfcBri, kRegistrationAnswer, 0) == std::vector<std::string>{"0001000A0601"};
    })) << journal();
    quit();
}

TEST_F(LinecheckCalls, ARefusedCallIsDroppedAndReleased) {
    // Nobody holds the far line: the network refuses the set-up.
    run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    choose("6");
    ASSERT_TRUE(wait_row(20, 0, "TX(B1C1): send DEALLOC to FW"));
    EXPECT_TRUE(eventually([&] { return !isdn_commands(kIfcB1, kSetup, 1).empty(); })) << journal();
    EXPECT_EQ(isdn_commands(kIfcB1, kSetup, 1).size(), 1u) << "a set-up went out";
    // The line is free again: a second call is placed, not refused.
    choose("6");
    EXPECT_TRUE(eventually([&] { return isdn_commands(kIfcB1, kSetup, 1).size() == 2; })) << journal();
    Screen s = tmux_->screen();
    EXPECT_FALSE(has_row(s, "Timeslot not avaliable"));
    quit();
}

TEST_F(LinecheckCalls, ARestartedLineIsArmedAgain) {
    run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    choose("11");
    ASSERT_TRUE(wait_row(19, 35, "Please enter channel to restart:"));
    choose("3");
    ASSERT_TRUE(wait_row(22, 0, "cc_WaitCall O.K....."));
    Screen s = tmux_->screen();
    EXPECT_TRUE(row_starts(s, 21, 0, "RX(B1C3): received RESTART"));
    EXPECT_TRUE(eventually([&] { return isdn_commands(kIfcB1, kWaitCall, 3).size() >= 2; })) << journal();
    EXPECT_EQ(isdn_commands(kIfcB1, kWaitCall, 3).size(), 2u) << "armed at start and after the restart";
    quit();
}

// Descriptors of the process that name path.
int open_copies(long pid, const fs::path &path) {
    int n = 0;
    std::error_code ec;
    for (const auto &fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code e2;
        if (fs::read_symlink(fd.path(), e2) == path)
            ++n;
    }
    return n;
}

TEST_F(LinecheckCalls, ASecondPlayIsRefusedAndLeavesNoFileOpen) {
    const fs::path file = fs::path(dir_) / "p.vox";
    // Four seconds of 4-bit data at 6 kHz: kvsim plays at the real pace.
    std::ofstream(file, std::ios::binary) << std::string(12000, '\x11');
    const fs::path cwd = fs::current_path();
    fs::current_path(dir_);  // the name typed is short: the program runs beside the file
    run({"1", "1", "t", "p", "v"});
    fs::current_path(cwd);
    ASSERT_TRUE(main_menu(nullptr));
    const long pid = tmux_->program_pid();
    choose("7");
    ASSERT_TRUE(wait_row(22, 20, "Please enter file name to play:"));
    choose("p.vox");
    ASSERT_TRUE(wait_row(24, 0, "Play initiated..."));
    EXPECT_EQ(open_copies(pid, file), 1);
    ASSERT_TRUE(main_menu(nullptr));
    choose("7");
    ASSERT_TRUE(wait_row(22, 20, "Please enter file name to play:"));
    choose("p.vox");
    ASSERT_TRUE(wait_row(24, 0, "Error in vc_play: "));
    EXPECT_EQ(open_copies(pid, file), 1) << "the refused play opened nothing";
    // The running play ends and its file is closed.
    EXPECT_TRUE(eventually([&] { return open_copies(pid, file) == 0; }));
    ASSERT_TRUE(main_menu(nullptr));
    quit();
}

}  // namespace
