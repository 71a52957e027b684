// The parameter and service menus driven through tmux against kvsim: the
// presentation screen's requests to the line (journal), the hold and
// retrieve refusals without a call, the DPNSS scripts' outcomes and the
// B-channel display.
#include <gtest/gtest.h>

#include <string>

#include "lc_fixture.h"
#include "menu_fixture.h"

namespace {

// Goes from the main menu through choice 1 and choice 5 to indicator 2, which asks for a number,
// then checks both the return to the menu and the requests that reached the line.
TEST_F(LinecheckMenus, PresentationChoiceSendsTheCallingNumberAndTheIndicator) {
    TmuxSession &t = start();
    answer(t, "1");
    ASSERT_TRUE(shows_at(t, 20, 2, "       Please enter choice:"));
    answer(t, "5");
    Screen s;
    ASSERT_TRUE(shows_at(t, 16, 20, "Please enter choice:", &s));
    EXPECT_EQ(s[0], "MAIN MENU/Set Call Parameter Menu/Presentation-Screening Indicator Menu");
    answer(t, "2");
    ASSERT_TRUE(shows_at(t, 17, 20, "Please enter Calling Num:"));
    answer(t, "5551234");
    ASSERT_TRUE(shows_at(t, 0, 0, "MAIN MENU/Set Call Parameter Menu", &s));
    EXPECT_FALSE(has_row(s, "ERROR:")) << ::testing::PrintToString(s);
    t.keys("Escape");
    ASSERT_TRUE(main_menu(nullptr));

    // The line's default-value requests (ISDN command 254, the parameter
    // in the header's word at 2): the calling number, then the
    // presentation indicator 2.
    std::vector<std::string> headers;
    const auto sent = isdn_commands(1, 254, 1, &headers);
    // Exactly two requests are expected, and this must be fatal because the checks below index
    // both vectors.
    ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(headers) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0], hex_of("5551234"));
    EXPECT_EQ(sent[1], "02");
    // Digits 4 to 7 are header bytes 2 and 3, the low byte first: "076C" is parameter 0x6C07 and
    // "056C" is 0x6C05.
    EXPECT_EQ(headers[0].substr(4, 4), "076C") << headers[0];
    EXPECT_EQ(headers[1].substr(4, 4), "056C") << headers[1];
}

TEST_F(LinecheckMenus, HoldAndRetrieveWithoutACallAreRefused) {
    TmuxSession &t = start();
    answer(t, "14");
    Screen s;
    ASSERT_TRUE(shows_at(t, 0, 0, "MAIN MENU/Hold Retrieve Call Menu.", &s));
    EXPECT_EQ(s[6], "      1.  hold call");
    answer(t, "1");
    // With no call there is no CRN to show, so the numbers are zero. The retrieve message below
    // lands on the same row but has other wording, so the wait for it cannot be met by this one.
    EXPECT_TRUE(shows_at(t, 23, 20, "Call(1) on hold failure 0 0 0"));
    answer(t, "2");
    EXPECT_TRUE(shows_at(t, 23, 20, "Call(1) retrieve failure 0 0 0"));
    t.keys("Escape");
    EXPECT_TRUE(main_menu(nullptr));
}

TEST_F(LinecheckMenus, DpnssScriptsLoadOrReportWhatWentWrong) {
    struct Case {
        const char *choice;
        std::string path;
        const char *prompt, *message;
    };
    // The scripts are written while this table is built, before linecheck starts. Choice 5 needs
    // one data line and skips the comment; choices 1 and 69 need two, so the single line of "intr"
    // is refused while "xfer" loads. Choice 4 is given a path where no file was made.
    const Case cases[] = {
        {"5", file("vin", "; virtual call in\n3 0x01 0x02 0x03\n"), "Enter Virtual Call(In) IE path\\filename.",
         "Set Virtual Call IN msg O.K.."},
        {"1", file("intr", "3 0x01 0x02 0x03\n"), "Enter Intrusion IE path\\filename.", "Set Intrude msg N.G.."},
        {"69", file("xfer", "1 0x05\n1 0x06\n"), "Enter Transfer Call IE path\\filename.", "Set Transfer Call O.K.."},
        {"4", dir_ + "/none", "Enter Virtual Call(Out) IE path\\filename.", "Can't open "},
    };
    TmuxSession &t = start();
    answer(t, "15");
    ASSERT_TRUE(shows_at(t, 0, 0, "MAIN MENU/DPNSS Menu."));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        answer(t, c.choice);
        ASSERT_TRUE(shows_at(t, 17, 30, c.prompt));
        ASSERT_TRUE(shows_at(t, 18, 30, "File name:"));
        answer(t, c.path);
        Screen s;
        // The screen that shows the outcome is kept, so the blanked prompt is checked on that same
        // screen. The menu stays open afterwards, and the next case types its choice straight into
        // it.
        EXPECT_TRUE(shows_at(t, 23, 20, c.message, &s));
        EXPECT_EQ(TmuxSession::at(s, 17, 30), "") << "the prompt rows are blanked";
    }
    t.keys("Escape");
    EXPECT_TRUE(main_menu(nullptr));
}

TEST_F(LinecheckMenus, BChannelDisplayShowsEveryLineOfTheBoard) {
    TmuxSession &t = start();
    answer(t, "4");
    ASSERT_TRUE(shows_at(t, 17, 20, "    Please enter choice:"));
    answer(t, "3");
    Screen s;
    ASSERT_TRUE(shows_at(t, 20, 17, "IN Service=0, Maintenance=1, OUT Service=2", &s));
    EXPECT_EQ(s[1], "BOARD: 1");
    std::string first = "CHAN:   ", second = "CHAN:   ";
    // Each channel number is right-aligned in four columns, hence three blanks before one digit
    // and two before two digits. Channels 1 to 15 fill the first row and 16 to 23 the second.
    for (int c = 1; c <= 15; ++c)
        first += (c < 10 ? "   " : "  ") + std::to_string(c);
    for (int c = 16; c <= 23; ++c)
        second += "  " + std::to_string(c);
    EXPECT_EQ(s[3], first);
    EXPECT_EQ(s[6], second);
    // The eight columns of the label and four for each channel make 68 here and 40 in the second
    // row. As captured rows lose trailing blanks, the full length also shows that the last channel
    // has a state.
    EXPECT_EQ(s[4].size(), 8u + 15 * 4) << s[4];
    EXPECT_EQ(s[7].size(), 8u + 8 * 4) << s[7];
    EXPECT_EQ(s[4].find("**"), std::string::npos) << "a state could not be read: " << s[4];
    EXPECT_TRUE(shows_at(t, 21, 19, "Press RETURN key to return to main menu"));
    // An empty answer presses Enter alone, which is the RETURN the screen asks for.
    answer(t, "");
    EXPECT_TRUE(main_menu(nullptr));
}

}  // namespace
