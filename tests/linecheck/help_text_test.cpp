// The help viewer's text: its title, the headings of every item in their
// order, the alarm definitions with their values lines, and lines that fit
// inside the viewer's box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lc_help.h"

namespace {

// The line index of the first line from `from` that is exactly text, or -1.
int find_line(const char *text, int from) {
    // The match is exact, trailing blanks included, which is why some headings below end in a
    // space.
    for (int i = from; i < kHelpLines; ++i)
        if (std::strcmp(txtbuf[i], text) == 0)
            return i;
    return -1;
}

TEST(HelpText, TitleAndHeadingsInTheirOrderAndExitLast) {
    EXPECT_STREQ(txtbuf[0], "                       LINECHECK ver 5.05 Help Menu");
    EXPECT_STREQ(txtbuf[1], "");
    const char *const headings[] = {
        "* Alarm definitions:",
        "* Option menu:",
        "1. Set call parameter",
        "2. request calling party number ",
        "3. send maintenance request",
        "4. display call information",
        "5. drop call",
        "6. make call",
        "7. play (a voice file)",
        "8. set Information element",
        "9. send (an ISDN) message",
        "10. start/stop/browse trace",
        "11. restart and wait call ",
        "12. shell to UNIX",
        "13. change the current channel",
        "F1  Help menu",
    };
    // Each heading must lie strictly after the one before, and the first after the title at index
    // 0. A missing heading gives -1 and fails, but at keeps its place, so the remaining headings
    // are still checked from the last one found.
    int at = 0;
    for (const char *h : headings) {
        const int found = find_line(h, at);
        EXPECT_GT(found, at) << h;
        if (found > at)
            at = found;
    }
    EXPECT_STREQ(txtbuf[kHelpLines - 2], "ESC ");
    EXPECT_STREQ(txtbuf[kHelpLines - 1], "   Exit LINECHECK program.");
}

TEST(HelpText, EachAlarmHasItsNameAndValuesLine) {
    const std::pair<const char *, const char *> alarms[] = {
        {"  LOS  Loss of signal", "0 = no alarm, 1 = "},
        {"  OOF  Out Of Frame", "0 = no alarm, 1 = "},
        {"  RAI  Remote Alarm Indicator (also call Yellow Alarm for T1)", "0 = no alarm, 1 = "},
        {"  AIS  Alarm Indication Signal", "0 = no alarm, 1 = "},
        {"  CRC  CRC Status (E1 only)", "0 = no alarm, 1 = "},
        {"  R/E  Remote CRC error indicator (E1 only)", "0 = no alarm, 1 = "},
        {"  DCH  D Channel Status", "0 = D channel is up, 1 = loss of D channel"},
    };
    // The alarm names must stand above this heading. Were it missing, options would be -1 and the
    // EXPECT_LT would fail for every alarm.
    const int options = find_line("* Option menu:", 0);
    for (const auto &[name, values] : alarms) {
        const int i = find_line(name, 0);
        // This has to stop the test, because i + 1 is used as an index below.
        ASSERT_GT(i, 0) << name;
        EXPECT_LT(i, options) << name;
        const std::string next = txtbuf[i + 1];
        // Equal positions mean that the values text is the first thing after the indent. Two npos
        // results would be equal as well, as with an empty line, so the next check demands that
        // the text was really found.
        EXPECT_EQ(next.find_first_not_of(' '), next.find(values)) << name << ": " << next;
        EXPECT_NE(next.find(values), std::string::npos) << name << ": " << next;
    }
}

TEST(HelpText, LinesFitTheBoxAndTheProseHasNoGaps) {
    for (int i = 0; i < kHelpLines; ++i) {
        // A null entry must end the test here, before a std::string is built from it.
        ASSERT_NE(txtbuf[i], nullptr) << i;
        const std::string line = txtbuf[i];
        // The box takes columns 0 and 79; the text starts at column 1.
        EXPECT_LE(line.size(), 78u) << i;
        // A tab counts as one character in size() but can fill several columns, so the width check
        // above holds only without tabs.
        EXPECT_EQ(line.find('\t'), std::string::npos) << i;
        if (i > 0) {
            EXPECT_FALSE(line.empty() && txtbuf[i - 1][0] == 0) << "two empty lines at " << i;
        }
    }
}

}  // namespace
