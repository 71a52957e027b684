// The main menu's commands driven through tmux against kvsim: the script
// files of information elements, the trace start, stop and browse with the
// decoder and the editor, the shell escape, the change of channel, the
// maintenance request and the calling-number request. The recording fakes
// of the editor and the shell log their calls to calls.log beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "lc_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LinecheckCommands : public LinecheckConsole {
protected:
    // Script files live in a directory of short name: the file prompt
    // leaves 29 columns for the name on its row.
    void SetUp() override {
        LinecheckConsole::SetUp();
        files_ = files_room_.str();
    }
    // Starts linecheck on board 1 (T1, no voice channels) at its menu.
    TmuxSession &start() {
        TmuxSession &t = run({"1", "1", "t", "p"});
        EXPECT_TRUE(main_menu(nullptr));
        return t;
    }
    // Types text and Enter.
    static void enter(TmuxSession &t, const std::string &text) {
        if (!text.empty())
            t.type(text);
        t.keys("Enter");
    }
    // Waits until row r from column c begins with text (its trailing blanks
    // aside: the captured rows drop theirs).
    static bool shows(TmuxSession &t, size_t r, size_t c, std::string text) {
        text.erase(text.find_last_not_of(' ') + 1);
        Screen last;
        const bool ok =
            t.wait_for([&](const Screen &s) { return TmuxSession::at(s, r, c).rfind(text, 0) == 0; }, &last);
        if (!ok)
            ADD_FAILURE() << "no \"" << text << "\" at (" << r << ", " << c << "); the screen:\n"
                          << ::testing::PrintToString(last);
        return ok;
    }
    // Waits for the main menu drawn again (its title and its prompt).
    bool menu_again(TmuxSession &t) { return shows(t, 1, 0, "MAIN MEMU") && main_menu(nullptr); }
    std::string file(const std::string &name, const std::string &text) {
        const std::string path = files_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // Choice 8 on the file at path, up to its answer on the TX row.
    void info_file(TmuxSession &t, const std::string &path) {
        enter(t, "8");
        ASSERT_TRUE(shows(t, 18, 40, "File name: "));
        EXPECT_TRUE(shows(t, 17, 40, "Enter Info file path\\filename."));
        enter(t, path);
    }
    // The file prompt's rows are blank from column 40.
    static bool prompt_blanked(TmuxSession &t) {
        return t.wait_for(
            [](const Screen &s) { return TmuxSession::at(s, 17, 40).empty() && TmuxSession::at(s, 18, 40).empty(); });
    }
    void quit(TmuxSession &t) {
        t.keys("Escape");
        EXPECT_EQ(t.wait_exit(), 0);
    }
    kvrn::test::TempRoot files_room_{"lc", kvrn::test::TempRoot::Plain};
    std::string files_;
};

TEST_F(LinecheckCommands, InformationElementLinesAreAppendedOrRefused) {
    TmuxSession &t = start();
    const struct {
        const char *text;
        const char *answer;
    } cases[] = {
        {"9 0x70 0x01\n", "TX(B1C1): SetInfoElem failure"},  // length past the bytes given
        {"# a comment\n\n6 0x70 0x04 0x0x80 31 32 33 ; x\n", "TX(B1C1): SetInfoElem O.K...."},
        {"2 0x70 0x01\n0\n", "TX(B1C1): SetInfoElem failure"},  // a length of 0 is refused by the line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        info_file(t, file("ie.txt", c.text));
        EXPECT_TRUE(shows(t, 20, 0, c.answer));
        EXPECT_TRUE(prompt_blanked(t));
    }
    quit(t);
}

TEST_F(LinecheckCommands, AnInformationElementFileThatCannotBeOpenedIsReported) {
    TmuxSession &t = start();
    const std::string missing = files_ + "/none";
    info_file(t, missing);
    EXPECT_TRUE(shows(t, 23, 20, "Can't open " + missing + " !!!!!"));
    EXPECT_TRUE(prompt_blanked(t));
    // An empty name blanks the prompt and does nothing.
    info_file(t, "");
    EXPECT_TRUE(prompt_blanked(t));
    EXPECT_TRUE(main_menu(nullptr));
    quit(t);
}

TEST_F(LinecheckCommands, AMessageFileNeedsAConnectedCall) {
    TmuxSession &t = start();
    enter(t, "9");
    EXPECT_TRUE(shows(t, 17, 40, " Not in connected state !!!"));
    quit(t);
}

TEST_F(LinecheckCommands, TraceStartsStopsAndBrowsesWithTheDecoderAndTheEditor) {
    TmuxSession &t = start();
    const std::string trace = files_ + "/trace.log";
    auto trace_choice = [&](const std::string &n) {
        enter(t, "10");
        ASSERT_TRUE(shows(t, 14, 4, "Please enter choice: "));
        enter(t, n);
    };
    auto start_trace = [&] {
        trace_choice("1");
        ASSERT_TRUE(shows(t, 16, 4, "Ex: /usr/opsuser/trace.log"));
        EXPECT_TRUE(shows(t, 15, 4, "Please enter the full path name and filename:"));
        enter(t, trace);
    };
    trace_choice("3");
    EXPECT_TRUE(shows(t, 23, 20, "Error StartTrace First !!!"));
    EXPECT_TRUE(menu_again(t));
    start_trace();
    EXPECT_TRUE(menu_again(t));
    EXPECT_TRUE(fs::exists(trace));
    // A call from the far end crosses the board's D channel.
    EXPECT_EQ(farend().send("call 5 5551212 4000"), "proceeding");
    start_trace();  // one trace at a time: refused, the first goes on
    EXPECT_TRUE(shows(t, 23, 20, "Error in StartTrace, rc = FFFFFFFF"));
    EXPECT_TRUE(menu_again(t));
    trace_choice("3");
    EXPECT_TRUE(shows(t, 23, 20, "Error StopTrace First !!!"));
    EXPECT_TRUE(menu_again(t));
    trace_choice("2");
    EXPECT_TRUE(menu_again(t));
    trace_choice("2");
    EXPECT_TRUE(shows(t, 23, 20, "Error in StopTrace, rc = FFFFFFFF"));
    EXPECT_TRUE(menu_again(t));
    EXPECT_FALSE(fs::exists(trace + ".res"));
    trace_choice("3");
    EXPECT_TRUE(menu_again(t));
    EXPECT_TRUE(fs::exists(trace + ".res")) << "the decoder wrote no listing";
    EXPECT_NE(read_file(trace + ".res").find("SETUP(0x05)"), std::string::npos) << read_file(trace + ".res");
    EXPECT_EQ(read_file(root_ + "/usr/bin/calls.log"), root_ + "/usr/bin/vi " + trace + ".res\n");
    // The screen works again: keys are read and answered.
    trace_choice("7");
    EXPECT_TRUE(shows(t, 21, 20, "Invalid choice..."));
    quit(t);
}

TEST_F(LinecheckCommands, ShellEscapeRunsTheShellAndDrawsTheMenuAgain) {
    TmuxSession &t = start();
    enter(t, "12");
    EXPECT_TRUE(menu_again(t));
    EXPECT_EQ(read_file(root_ + "/bin/calls.log"), root_ + "/bin/sh \n");
    enter(t, "99");
    EXPECT_TRUE(shows(t, 23, 20, "Invalid Menu Number!!"));
    quit(t);
}

TEST_F(LinecheckCommands, ChangeOfChannelTakesOnlyALineOfTheBoard) {
    TmuxSession &t = start();
    const std::string ie = file("ie.txt", "3 0x70 0x01 0x80\n");
    for (const char *bad : {"24", "", "Escape", "0"}) {
        SCOPED_TRACE(bad);
        enter(t, "13");
        ASSERT_TRUE(shows(t, 18, 35, "Change current channel to: "));
        if (std::string(bad) == "Escape")
            t.keys("Escape");
        else
            enter(t, bad);
        // The menu drawn again, then the refusal.
        EXPECT_TRUE(t.wait_for([](const Screen &s) {
            return TmuxSession::at(s, 18, 35).empty() &&
                TmuxSession::at(s, 23, 20).rfind("Invalid channel number", 0) == 0;
        }));
        EXPECT_TRUE(main_menu(nullptr));
    }
    info_file(t, ie);
    EXPECT_TRUE(shows(t, 20, 0, "TX(B1C1): SetInfoElem O.K...."));
    enter(t, "13");
    ASSERT_TRUE(shows(t, 18, 35, "Change current channel to: "));
    enter(t, "23");
    EXPECT_TRUE(menu_again(t));
    info_file(t, ie);
    EXPECT_TRUE(shows(t, 20, 0, "TX(B1C23): SetInfoElem O.K...."));
    quit(t);
}

// The maintenance request: command 247 goes to the current line with the
// state in its header's word; a state the call control refuses is
// reported, and ESC sends nothing.
TEST_F(LinecheckCommands, MaintenanceRequestSendsTheStateTypedToTheLine) {
    TmuxSession &t = start();
    const struct {
        const char *answer;  // nullptr: ESC
        const char *sent;  // the state byte sent, nullptr: nothing
        const char *error;
    } cases[] = {
        {"1", "01", nullptr},        {"2", "02", nullptr},
        {"0", "00", nullptr},        {"7", nullptr, "MaintReq error, rc = FFFFFFFF"},
        {nullptr, nullptr, nullptr},
    };
    auto set_state_lines = [&] {
        return count_lines([](const std::string &l) {
            return l.find(" msg ") != std::string::npos && l.find("000000F7") != std::string::npos;
        });
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "ESC");
        const size_t before = journal().size();
        const int lines = set_state_lines();
        enter(t, "3");
        ASSERT_TRUE(shows(t, 0, 0, "MAIN MENU/Maintenance Request Menu"));
        EXPECT_TRUE(shows(t, 11, 20, " 1. MAINTENANCE"));
        ASSERT_TRUE(shows(t, 14, 20, "Please enter choice: "));
        if (c.answer)
            enter(t, c.answer);
        else
            t.keys("Escape");
        if (c.error) {
            EXPECT_TRUE(shows(t, 21, 20, c.error));
        }
        EXPECT_TRUE(menu_again(t));
        EXPECT_TRUE(shows(t, 20, 0, c.answer ? "TX(B1C1): send Maintainance Service" : "ESC exit"));
        if (c.sent) {
            EXPECT_TRUE(eventually([&] { return set_state_lines() > lines; })) << journal().substr(before);
            EXPECT_EQ(set_state_lines(), lines + 1);
            EXPECT_NE(journal().find("0501" + std::string(c.sent) + "000000F7", before), std::string::npos)
                << journal().substr(before);
        } else {
            EXPECT_EQ(set_state_lines(), lines);
        }
    }
    quit(t);
}

// The calling-number request asks yes or no on the prompt row; any answer
// but "y" or "Y" leaves the menu closed.
TEST_F(LinecheckCommands, CallingNumberRequestAnsweredNoDrawsTheMenuAgain) {
    TmuxSession &t = start();
    for (const char *answer : {"n", "yes", ""}) {
        SCOPED_TRACE(answer);
        enter(t, "2");
        ASSERT_TRUE(shows(t, 19, 35, "get calling party number(ANI) (Y/N) "));
        enter(t, answer);
        EXPECT_TRUE(t.wait_for([](const Screen &s) { return TmuxSession::at(s, 19, 35).empty(); }));
        EXPECT_TRUE(menu_again(t));
    }
    quit(t);
}

// The menus the main menu opens: each runs until ESC (or its one answer)
// and the main menu follows. A step types its keys ("" is ESC) and waits
// for its text at (row, col); the last step's text is the main menu's.
TEST_F(LinecheckCommands, ServiceMenusRunUntilEscapeAndTheMainMenuFollows) {
    struct Step {
        const char *keys;
        size_t row, col;
        const char *text;
    };
    const std::vector<std::vector<Step>> cases = {
        {{"1", 0, 0, "MAIN MENU/Set Call Parameter Menu"},
         {"11", 23, 0, "Please enter called party number:"},
         {"5550001", 0, 0, "MAIN MENU/Set Call Parameter Menu"},
         {"", 1, 0, "MAIN MEMU"}},
        {{"14", 0, 0, "MAIN MENU/Hold Retrieve Call Menu."}, {"", 1, 0, "MAIN MEMU"}},
        {{"15", 0, 0, "MAIN MENU/DPNSS Menu."}, {"", 1, 0, "MAIN MEMU"}},
        {{"4", 0, 0, "MAIN MENU/Display Information Menu"}, {"", 1, 0, "MAIN MEMU"}},
        {{"2", 19, 35, "get calling party number(ANI) (Y/N)"},
         {"y", 0, 0, "MAIN MENU/Calling Party Number Menu"},
         {"2", 1, 0, "MAIN MEMU"}},
    };
    TmuxSession &t = start();
    for (const auto &steps : cases) {
        SCOPED_TRACE(steps.front().keys);
        for (const Step &st : steps) {
            if (*st.keys)
                enter(t, st.keys);
            else
                t.keys("Escape");
            ASSERT_TRUE(shows(t, st.row, st.col, st.text)) << "after " << st.keys;
        }
        EXPECT_TRUE(main_menu(nullptr));
    }
    quit(t);
}

// The elements of an information-element file go out with the next call
// the console places: the far end receives them in the set-up.
TEST_F(LinecheckCommands, InformationElementsGoOutWithTheNextCall) {
    TmuxSession &t = start();
    ASSERT_EQ(farend().send("wait 1"), "armed");
    info_file(t, file("ie.txt", "6 0x70 0x04 0x0x80 31 32 33 ; x\n"));
    EXPECT_TRUE(shows(t, 20, 0, "TX(B1C1): SetInfoElem O.K...."));
    enter(t, "6");
    EXPECT_TRUE(shows(t, 20, 0, "TX(B1C1): send SETUP message to Network"));
    const std::string offer = farend().send("offered 1");
    EXPECT_EQ(offer.rfind("offered dnis=5550104477 ", 0), 0u) << offer;
    EXPECT_NE(offer.find("700480313233"), std::string::npos) << offer;
    quit(t);
}

// A message file's lines go out on the connected call as messages of the
// type each names (hexadecimal: 12 is type 18, the NSI message, command
// 211); a line whose length field passes its bytes sends nothing.
TEST_F(LinecheckCommands, MessageLinesGoOutOnTheConnectedCall) {
    TmuxSession &t = start();
    EXPECT_EQ(farend().send("call 5 5551212 4000"), "proceeding");
    ASSERT_TRUE(shows(t, 20, 0, "RX(B1C5): Call Incoming, ANI = 5551212, DNIS = 4000"));
    ASSERT_TRUE(farend().await(5, "connected")) << ::testing::PrintToString(farend().history(5));
    const struct {
        const char *text;
        const char *answer;
    } cases[] = {
        {"# an NSI message\n12 3 1C 01 91 ; a facility\n", "TX(B1C5): SndMsg O.K...."},
        {"12 9 1C 01\n", "TX(B1C5): SndMsg failure"},
        {"0 ignored\n12 2 1E 00\n", "TX(B1C5): SndMsg O.K...."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        enter(t, "9");
        ASSERT_TRUE(shows(t, 18, 40, "File name: "));
        EXPECT_TRUE(shows(t, 17, 40, "Enter message file path\\filename."));
        enter(t, file("msg.txt", c.text));
        EXPECT_TRUE(shows(t, 20, 0, c.answer));
        EXPECT_TRUE(prompt_blanked(t));
    }
    const std::vector<std::string> sent = isdn_commands(1, 211, 5);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("1C0191"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("1E00"), std::string::npos) << sent[1];
    quit(t);
}

// The calling-number request answered yes with a kind of request: a call
// that arrives without a calling number makes the console ask the network
// (command 242 with the kind); answered no, it asks nothing.
TEST_F(LinecheckCommands, CallingNumberRequestYesAsksTheNetworkForTheNumber) {
    constexpr int kReqAni = 242;
    TmuxSession &t = start();
    const struct {
        const char *answer;
        int line;
        std::vector<std::string> asked;
    } cases[] = {
        {"y", 4, {"03"}},
        {"n", 6, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        enter(t, "2");
        ASSERT_TRUE(shows(t, 19, 35, "get calling party number(ANI) (Y/N)"));
        enter(t, c.answer);
        if (std::string(c.answer) == "y") {
            ASSERT_TRUE(shows(t, 0, 0, "MAIN MENU/Calling Party Number Menu"));
            enter(t, "3");  // CPN (SID) only
        }
        ASSERT_TRUE(menu_again(t));
        EXPECT_EQ(farend().send("call " + std::to_string(c.line) + " - 4000"), "proceeding");
        if (!c.asked.empty())
            EXPECT_TRUE(t.wait_for([&](const Screen &) { return !isdn_commands(1, kReqAni, c.line).empty(); }));
        else
            EXPECT_TRUE(farend().await(c.line, "connected")) << ::testing::PrintToString(farend().history(c.line));
        EXPECT_EQ(isdn_commands(1, kReqAni, c.line), c.asked);
    }
    quit(t);
}

}  // namespace
