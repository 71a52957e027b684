// linecheck's basic-rate D-channel dialog driven through tmux against
// kvsim: its screens, the answers it stores, and the start-up that skips it.
#include <gtest/gtest.h>

#include "lc_fixture.h"
#include "screen_wait.h"

namespace {

TEST_F(LinecheckConsole, BasicRateStartAsksTheDChannelQuestionsThenShowsTheMenu) {
    TmuxSession &t = run({"1", "1", "b", "p"});
    Screen s;
    ASSERT_TRUE(shows_at(t, 5, 10, "**BRI Note**", &s));
    EXPECT_EQ(TmuxSession::at(s, 6, 10).rfind("The BRI D-Channel Configuration can be run only", 0), 0u);
    EXPECT_EQ(TmuxSession::at(s, 15, 10).rfind("Press return to continue with the BRI D-Channel configuration", 0), 0u);
    answer(t, "");
    ASSERT_TRUE(shows_at(t, 13, 10, "Enter BRI protocol option (1 - 6): ", &s));
    EXPECT_EQ(TmuxSession::at(s, 9, 10).rfind("4.  NET3/CTR4", 0), 0u);
    answer(t, "4");
    ASSERT_TRUE(shows_at(t, 5, 10, "Enter BRI switch side (0 = USER_SIDE, 1 = NETWORK_SIDE): "));
    answer(t, "0");
    ASSERT_TRUE(shows_at(t, 7, 10, "Enter the number of endpoints (default = 1 terminal): "));
    answer(t, "");
    ASSERT_TRUE(shows_at(t, 15, 10, "Option: ", &s));
    EXPECT_EQ(TmuxSession::at(s, 9, 10).rfind("USER_SIDE Options...", 0), 0u);
    answer(t, "1");
    ASSERT_TRUE(shows_at(t, 17, 10, "Enter the fixed tei value (range: 0 - 63): "));
    answer(t, "5");
    ASSERT_TRUE(shows_at(t, 7, 10, "0 = Auto Initialization (default), 1 = Non-Auto Initialization: ", &s));
    EXPECT_EQ(TmuxSession::at(s, 5, 10).rfind("**Applicable to Nth American Protocols only**", 0), 0u);
    answer(t, "0");
    EXPECT_TRUE(main_menu(nullptr));
}

TEST_F(LinecheckConsole, NetworkSideSkipsTheUserSideQuestions) {
    TmuxSession &t = run({"1", "1", "b", "p"});
    ASSERT_TRUE(shows_at(t, 5, 10, "**BRI Note**"));
    answer(t, "");
    ASSERT_TRUE(shows_at(t, 13, 10, "Enter BRI protocol option (1 - 6): "));
    answer(t, "1");
    ASSERT_TRUE(shows_at(t, 5, 10, "Enter BRI switch side"));
    answer(t, "1");
    ASSERT_TRUE(shows_at(t, 7, 10, "Enter the number of endpoints"));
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
