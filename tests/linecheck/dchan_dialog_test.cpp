// linecheck's basic-rate D-channel dialog driven through tmux against
// kvsim: its screens, the answers it stores, and the start-up that skips it.
#include <gtest/gtest.h>

#include "lc_fixture.h"

namespace {

// capture-pane drops a row's trailing blanks, so a prompt is matched
// without them.
bool row_at(const Screen &s, size_t row, size_t col, std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return TmuxSession::at(s, row, col).rfind(text, 0) == 0;
}

// Waits until text stands at (row, col); the screen then.
Screen wait_text(TmuxSession &t, size_t row, size_t col, const std::string &text) {
    Screen s;
    EXPECT_TRUE(t.wait_for([&](const Screen &x) { return row_at(x, row, col, text); }, &s))
        << text << "\n"
        << ::testing::PrintToString(s);
    return s;
}

void answer(TmuxSession &t, const std::string &digits) {
    if (!digits.empty())
        t.type(digits);
    t.keys("Enter");
}

TEST_F(LinecheckConsole, BasicRateStartAsksTheDChannelQuestionsThenShowsTheMenu) {
    TmuxSession &t = run({"1", "1", "b", "p"});
    Screen s = wait_text(t, 5, 10, "**BRI Note**");
    EXPECT_TRUE(row_at(s, 6, 10, "The BRI D-Channel Configuration can be run only"));
    EXPECT_TRUE(row_at(s, 15, 10, "Press return to continue with the BRI D-Channel configuration"));
    answer(t, "");
    s = wait_text(t, 13, 10, "Enter BRI protocol option (1 - 6): ");
    EXPECT_TRUE(row_at(s, 9, 10, "4.  NET3/CTR4"));
    answer(t, "4");
    wait_text(t, 5, 10, "Enter BRI switch side (0 = USER_SIDE, 1 = NETWORK_SIDE): ");
    answer(t, "0");
    wait_text(t, 7, 10, "Enter the number of endpoints (default = 1 terminal): ");
    answer(t, "");
    s = wait_text(t, 15, 10, "Option: ");
    EXPECT_TRUE(row_at(s, 9, 10, "USER_SIDE Options..."));
    answer(t, "1");
    wait_text(t, 17, 10, "Enter the fixed tei value (range: 0 - 63): ");
    answer(t, "5");
    s = wait_text(t, 7, 10, "0 = Auto Initialization (default), 1 = Non-Auto Initialization: ");
    EXPECT_TRUE(row_at(s, 5, 10, "**Applicable to Nth American Protocols only**"));
    answer(t, "0");
    EXPECT_TRUE(main_menu(nullptr));
}

TEST_F(LinecheckConsole, NetworkSideSkipsTheUserSideQuestions) {
    TmuxSession &t = run({"1", "1", "b", "p"});
    wait_text(t, 5, 10, "**BRI Note**");
    answer(t, "");
    wait_text(t, 13, 10, "Enter BRI protocol option (1 - 6): ");
    answer(t, "1");
    wait_text(t, 5, 10, "Enter BRI switch side");
    answer(t, "1");
    wait_text(t, 7, 10, "Enter the number of endpoints");
    answer(t, "2");
    EXPECT_TRUE(main_menu(nullptr));
}

TEST_F(LinecheckConsole, TheB2BoardTypeStartsWithoutTheDChannelDialog) {
    TmuxSession &t = run({"1", "1", "b2", "p"});
    Screen s;
    ASSERT_TRUE(main_menu(&s));
    EXPECT_FALSE(has_row(s, "**BRI Note**"));
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
