// The script files' line syntax: hexadecimal numbers, comments and
// separators, leading fields and element bytes, the block a line builds
// (refused when its length field exceeds what the line gives), the DPNSS
// line, and the message file's sleep. No screen and no line device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lc_commands.h"
#include "lc_script.h"
#include "lc_state.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies only the count bytes stored, so comparisons ignore the rest of the array.
Bytes bytes_of(const ScriptLine &l) { return Bytes(l.bytes, l.bytes + l.count); }

// Zeros and x of either case are skipped as one run, so "0x0x1F" leaves 1F. Reading then stops at
// the first character that is no hex digit: "12zz" gives 0x12. A leading blank is not skipped, so
// " 1" gives 0.
TEST(LinecheckScript, AtohSkipsEveryLeadingZeroAndXThenReadsHexDigits) {
    const struct {
        const char *text;
        unsigned value;
    } cases[] = {
        {"0x0x1F", 0x1F}, {"1F", 0x1F}, {"0x1f", 0x1F},   {"xX0", 0},        {"", 0},        {"0", 0},
        {"0x", 0},        {"10", 0x10}, {"0100", 0x100},  {"00x7", 7},       {"x0X0a", 0xA}, {"12zz", 0x12},
        {"g1", 0},        {" 1", 0},    {"FFFF", 0xFFFF}, {"0x80 31", 0x80}, {"7;x", 7},     {"abcdef", 0xABCDEF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(atoh(c.text), c.value) << '"' << c.text << '"';
}

TEST(LinecheckScript, CommentAndEmptyLinesGiveNoData) {
    for (const char *line : {"", "# a comment", "; 6 1 2", "  \t# indented", "\r\n", "\n", "   ", "\t;"}) {
        EXPECT_FALSE(parse_script_line(line, 1).data) << '"' << line << '"';
        // With no leading fields asked for, such a line must still not pass as an empty data line.
        EXPECT_FALSE(parse_script_line(line, 0).data) << '"' << line << '"';
    }
}

TEST(LinecheckScript, LinesSplitIntoLeadingFieldsAndElementBytes) {
    const struct {
        const char *line;
        // How many fields go to lead before the rest become element bytes. With 2, "18 4 03 01 02
        // 03" puts 0x18 and 4 in lead and leaves four bytes; with 0, even the first number is an
        // element.
        int nlead;
        unsigned lead0, lead1;
        Bytes bytes;
    } cases[] = {
        {"6 0x70 0x04 0x0x80 31 32 33 ; x", 1, 6, 0, {0x70, 0x04, 0x80, 0x31, 0x32, 0x33}},
        {"3,1,2,3", 1, 3, 0, {1, 2, 3}},
        {"  3\t1 ,\t2,,  3\n", 1, 3, 0, {1, 2, 3}},
        {"2 0x70 0x01#comment 5 5", 1, 2, 0, {0x70, 0x01}},
        {"2 0x70 0x01\r\n", 1, 2, 0, {0x70, 0x01}},
        {"1 0x1FF", 1, 1, 0, {0xFF}},  // the low 8 bits of an element
        {"5", 1, 5, 0, {}},
        {"5 ; only a length", 1, 5, 0, {}},
        {"18 4 03 01 02 03", 2, 0x18, 4, {3, 1, 2, 3}},
        {"12 ; a type, then a comment", 2, 0x12, 0, {}},
        {"3 0x01 0x02 0x03", 0, 0, 0, {3, 1, 2, 3}},
        {"zz 7", 1, 0, 0, {7}},  // a field without digits reads 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const ScriptLine l = parse_script_line(c.line, c.nlead);
        EXPECT_TRUE(l.data);
        EXPECT_EQ(l.lead[0], c.lead0);
        // Checked for the one-field cases too: a leading field that was not asked for, or is
        // missing from the line, reads 0.
        EXPECT_EQ(l.lead[1], c.lead1);
        EXPECT_EQ(bytes_of(l), c.bytes);
    }
}

TEST(LinecheckScript, ALongLineStoresAtMostTheBlocksRoom) {
    std::string line = "104";  // 260
    for (int i = 0; i < 300; ++i)
        line += " " + std::to_string(i % 10);
    const ScriptLine l = parse_script_line(line.c_str(), 1);
    ASSERT_EQ(l.count, kScriptRoom);
    // Element i holds i % 10, so this value shows that the surplus was dropped from the end of the
    // line: with room for 260 bytes the last one kept is 259 % 10 = 9.
    EXPECT_EQ(l.bytes[kScriptRoom - 1], (kScriptRoom - 1) % 10);
    IE_BLK blk;
    EXPECT_TRUE(script_block(&blk, l.lead[0], l));
    EXPECT_EQ(blk.length, kScriptRoom);
    // The block was not cleared by the test, so this zero just past a full block comes from
    // script_block.
    EXPECT_EQ(blk.data[kScriptRoom], 0);
}

TEST(LinecheckScript, ABlockIsRefusedWhenItsLengthExceedsTheBytesGivenOrTheRoom) {
    std::string full = "0";
    // Five elements more than fit, so the room is the limit here and not the line: a length of
    // kScriptRoom + 1 is refused although the line names that many elements.
    for (int i = 0; i < kScriptRoom + 5; ++i)
        full += " 1";
    const struct {
        std::string line;
        // Passed to script_block in place of the line's own first field. 0x10002 cut to 16 bits
        // would be 2 and wrongly accepted.
        unsigned length;
        bool ok;
    } cases[] = {
        {"9 0x70 0x01", 9, false},
        {"3 0x70 0x01", 3, false},
        {"2 0x70 0x01", 2, true},
        {"1 0x70 0x01", 1, true},
        {"0", 0, true},
        {full, kScriptRoom, true},
        {full, kScriptRoom + 1, false},
        {full, 0x10002, false},  // never cut to 16 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.substr(0, 20) + " length " + std::to_string(c.length));
        IE_BLK blk;
        // A non-zero fill makes any byte that script_block leaves untouched show up below.
        std::memset(&blk, 0xAA, sizeof blk);
        const ScriptLine l = parse_script_line(c.line.c_str(), 1);
        EXPECT_EQ(script_block(&blk, c.length, l), c.ok);
        // Zeroed first: nothing of what the block held before survives.
        const int stored = c.ok ? l.count : 0;
        if (!c.ok)
            EXPECT_EQ(blk.length, 0);
        else
            EXPECT_EQ(blk.length, static_cast<short>(c.length));
        // Starts after the bytes the line gave, not after the length: "1 0x70 0x01" with length 1
        // is accepted with two bytes parsed, and the second may stay in the data.
        for (int k = stored; k < IE_BLK_CAPACITY; ++k)
            ASSERT_EQ(blk.data[k], 0) << "byte " << k;
    }
}

TEST(LinecheckScript, ABlockKeepsTheLinesBytesAndAZeroAfterThem) {
    IE_BLK blk;
    std::memset(&blk, 0xAA, sizeof blk);
    const ScriptLine l = parse_script_line("6 0x70 0x04 0x0x80 31 32 33 ; x", 1);
    ASSERT_TRUE(script_block(&blk, l.lead[0], l));
    EXPECT_EQ(blk.length, 6);
    EXPECT_EQ(Bytes(blk.data, blk.data + 7), (Bytes{0x70, 0x04, 0x80, 0x31, 0x32, 0x33, 0}));
}

TEST(LinecheckScript, ADpnssLineCountsItsOwnBytesAndACommentLeavesTheBlock) {
    IE_BLK blk;
    std::memset(&blk, 0xAA, sizeof blk);
    // The leading 3 is stored as data like the others, so the block's length is 4.
    EXPECT_EQ(set_msg(&blk, "3 0x01 0x02 0x03"), 1);
    EXPECT_EQ(blk.length, 4);
    EXPECT_EQ(Bytes(blk.data, blk.data + 5), (Bytes{3, 1, 2, 3, 0}));
    EXPECT_EQ(blk.data[5], 0);
    // A line without data returns 0 and keeps the previous message, unlike a refused script_block,
    // which zeroes the block.
    const IE_BLK before = blk;
    for (const char *line : {"# none", "", "\n", "  ; x"})
        EXPECT_EQ(set_msg(&blk, line), 0) << '"' << line << '"';
    EXPECT_EQ(std::memcmp(&blk, &before, sizeof blk), 0);
}

TEST(LinecheckScript, SleepLinesReadTheirSecondsAsHexadecimal) {
    const struct {
        const char *line;
        // -1 means the line is no sleep line, which keeps it apart from a bare "sleep" of 0
        // seconds. The word must come first and in lower case.
        long seconds;
    } cases[] = {
        {"sleep 10", 16},   {"  sleep\t1F", 31}, {"sleep", 0},      {"sleep  0x0x2", 2},
        {"0 sleep 10", -1}, {"Sleep 1", -1},     {"# sleep 1", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(script_sleep_seconds(c.line), c.seconds) << '"' << c.line << '"';
}

// A message line of type 0 pauses (through the time scale) or is skipped,
// and sends nothing; no screen is needed for these lines.
TEST(LinecheckScript, AMessageFileSleepPausesItsHexadecimalSeconds) {
    ::setenv("KVRN_TIMESCALE", "0.002", 1);
    const struct {
        const char *line;
        // The lower bound also tells the number base: 10 read as decimal would pause only 20 ms at
        // this scale, under the 30 required.
        long min_ms, max_ms;
    } cases[] = {
        {"sleep 10", 30, 2000},  // 16 s scaled: 32 ms
        {"sleep", 0, 20},
        {"0 1 2 3", 0, 20},
    };
    for (const auto &c : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        send_msg(c.line);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_GE(ms, c.min_ms) << c.line;
        EXPECT_LE(ms, c.max_ms) << c.line;
    }
    ::unsetenv("KVRN_TIMESCALE");
}

// Without a window or an open line, a line is still parsed and refused.
TEST(LinecheckScript, LinesWithoutALineDeviceFailWithoutAScreen) {
    // No expectations follow: the test passes when every call returns, first with chan 1 and then
    // with chan 0.
    lc_state().chan = 1;
    set_info("6 0x70 0x04 0x0x80 31 32 33 ; x");
    // Nine bytes are announced and two given, so the block itself is refused, whatever the state
    // of the line.
    set_info("9 0x70 0x01");
    send_msg("18 4 03 01 02 03");
    lc_state().chan = 0;
    set_info("2 1 2");
    send_msg("18 2 1 2");
}

}  // namespace
