// linecheck's basic-rate D-channel dialog driven through tmux against
// kvsim: its screens, the configuration the board receives from the
// answers (journal), and the start-up that skips it.
#include <gtest/gtest.h>

#include "lc_fixture.h"
#include "menu_fixture.h"

namespace {

// The 82-byte configuration in the journal's hex: bytes 0 to 3 and 8 to 10
// as answered, the SPID "123" at 11, the word at 50 all ones, every other
// byte 0.
std::string configuration(const std::string &head, const std::string &user) {
    std::string b(82, '\0');
    b.replace(0, 4, head);
    b.replace(8, 3, user);
    b.replace(11, 4, std::string("123\0", 4));
    b.replace(50, 4, "\xFF\xFF\xFF\xFF");
    return hex_of(b);
}

TEST_F(LinecheckConsole, BasicRateStartAsksTheDChannelQuestionsThenShowsTheMenu) {
    TmuxSession &t = run({"1", "1", "b", "p"});
    Screen s;
    ASSERT_TRUE(shows_at(t, 5, 10, "**BRI Note**", &s));
    EXPECT_EQ(TmuxSession::at(s, 6, 10).rfind("The BRI D-Channel Configuration can be run only", 0), 0u);
    answer(t, "");
    ASSERT_TRUE(shows_at(t, 13, 10, "Enter BRI protocol option (1 - 6): ", &s));
    EXPECT_EQ(TmuxSession::at(s, 9, 10).rfind("4.  NET3/CTR4", 0), 0u);
    ASSERT_TRUE(dialogue(t,
                         {{13, 10, "Enter BRI protocol option (1 - 6):", "4"},
                          {5, 10, "Enter BRI switch side (0 = USER_SIDE, 1 = NETWORK_SIDE):", "0"},
                          {7, 10, "Enter the number of endpoints (default = 1 terminal):", ""},
                          {15, 10, "Option:", "1"},
                          {17, 10, "Enter the fixed tei value (range: 0 - 63):", "5"}}));
    ASSERT_TRUE(shows_at(t, 7, 10, "0 = Auto Initialization (default), 1 = Non-Auto Initialization: ", &s));
    EXPECT_EQ(TmuxSession::at(s, 5, 10).rfind("**Applicable to Nth American Protocols only**", 0), 0u);
    answer(t, "0");
    EXPECT_TRUE(main_menu(nullptr));
    const std::string want = configuration(std::string("\x01\x84\x00\x00", 4), std::string("\x01\x05\x00", 3));
    EXPECT_TRUE(eventually([&] { return journal().find(" " + want) != std::string::npos; }))
        << want << "\n" << journal();
}

TEST_F(LinecheckConsole, NetworkSideSkipsTheUserSideQuestions) {
    TmuxSession &t = run({"1", "1", "b", "p"});
    ASSERT_TRUE(dialogue(t,
                         {{5, 10, "**BRI Note**", ""},
                          {13, 10, "Enter BRI protocol option (1 - 6):", "1"},
                          {5, 10, "Enter BRI switch side", "1"},
                          {7, 10, "Enter the number of endpoints", "2"}}));
    EXPECT_TRUE(main_menu(nullptr));
    // The user-side fields keep their defaults.
    const std::string want = configuration(std::string("\x01\x81\x01\x02", 4), std::string("\x00\x01\x00", 3));
    EXPECT_TRUE(eventually([&] { return journal().find(" " + want) != std::string::npos; }))
        << want << "\n" << journal();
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
