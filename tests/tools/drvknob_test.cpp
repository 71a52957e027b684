// drvknob's board reader on files of a temporary root: the code, vector and
// port word each board-type keyword gives, the basic-rate line number, each
// refusal of the vector list or of a board line with its message and code,
// and a device file holding more boards than were counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "drv_fixture.h"
#include "drvknob.h"
#include "kvbytes.h"

namespace {

// Runs drvknob_read_boards on configuration files written under the fixture's root and checks its
// return code, its printed text and the bytes of the block it fills. A test writes .veclist and
// .voxcfg first, then calls read(), which writes and scans a one-row master file and passes the
// reader a block with room for n boards together with the counts to expect. The block stays in
// block_ and its room in n_, from which board() and info() find the entries, so both describe the
// latest read() only.
class BoardReader : public DrvTest {
protected:
    // Reads the boards of .voxcfg (the one sram row) into a block for n
    // boards, with pdc holding the counts given.
    int read(size_t n, uint32_t want_boards, uint32_t want_logdevs, std::string &out) {
        write_cfg(".mastercfg", "1 vox sram 1 7\n");
        // Only the two counts are set; the name field stays zero. The "sram" that a test later
        // finds at the head of the block therefore comes from the master row, not from here.
        uint8_t pdc[gn::kEntrySize] = {};
        kvrn::put_u32le(pdc + gn::kEntryCount, want_boards);
        kvrn::put_u32le(pdc + gn::kEntryLogdevs, want_logdevs);
        cf_mentry *list = cf_scanmaster(cfg(".mastercfg").c_str());
        EXPECT_NE(list, nullptr);
        block_ = std::vector<uint8_t>(gn::block_size(n));  // exactly n boards' room
        testing::internal::CaptureStdout();
        // EXPECT_NE does not end the function, so a null list must be kept from the reader. The -9
        // matches no code the tests expect, so the caller's check fails too.
        const int r = list ? drvknob_read_boards("drvknob", list, block_.data(), pdc, n) : -9;
        out = testing::internal::GetCapturedStdout();
        std::free(list);
        // Must change together with block_: info() uses it to step over the board entries.
        n_ = n;
        return r;
    }
    const uint8_t *board(size_t i) const { return block_.data() + gn::kEntrySize + i * gn::kBoardSize; }
    // The information entries follow all the board entries, not each its own board. With two
    // boards, info(1) is at 32 + 2 * 32 + 20 = 116 in a block of 136 bytes.
    const uint8_t *info(size_t i) const {
        return block_.data() + gn::kEntrySize + n_ * gn::kBoardSize + i * gn::kInfoSize;
    }
    std::vector<uint8_t> block_;
    size_t n_ = 0;
};

TEST_F(BoardReader, EachKeywordGivesItsCodeVectorAndPortWord) {
    write_cfg(".veclist", "sram 2 DEFAULT\nsram 5 LOCATOR\n");  // default 9, locator 5
    struct Case {
        const char *line;
        uint32_t code;
        uint16_t vector, port;
        uint32_t bri_line;
    };
    // Fields: name, last logical device, vector, subdevice, address, length, port, keyword. The
    // device number is decimal and gives one more device (1 means 2); the vector is hexadecimal,
    // so 1a is 26 and 20 is 32. Row f's SPAN stores its 32 as it is, while row c's VOX falls back
    // to the default 9. The port field reaches the block in row g (7), but row d's 300 does not:
    // TKI with vector 0 gets 0xFFFF.
    const Case cases[] = {
        {"a 1 0 C 100000 1000 0 VOX", 0x101029, 5, 0xFFFF, 0},  // high memory: the board vector
        {"b 1 0 C d0000 1000 0 VOX", 0x101029, 9, 0xFFFF, 0},  // else the default
        {"c 1 1a C d0000 1000 0 VOX", 0x101029, 9, 0, 0},  // a board vector above 15 keeps port 0
        {"d 1 0 C d0000 1000 300 TKI", 0x108028, 9, 0xFFFF, 0}, {"e 1 0 C d0000 1000 0 CNF", 0x308079, 9, 0xFFFF, 0},
        {"f 1 20 C d0000 1000 0 SPAN", 0x801000, 32, 0, 0},     {"g 1 0 C d0000 1000 7 E1SPAN", 0x80201E, 5, 7, 0},
        {"h 1 0 C d0000 1000 0", 0x101029, 9, 0xFFFF, 0},  // no keyword
        {"bri1 1 0 C d0000 1000 0 BRI 3", 0x802420, 5, 0, 3},   {"bri2 1 0 C d0000 1000 0 BRI", 0x802420, 5, 0, 0xFF},
    };
    // Boards are stored in file order, so board(i) and info(i) belong to cases[i].
    std::string text;
    for (const Case &c : cases)
        text += std::string(c.line) + "\n";
    write_cfg(".voxcfg", text);
    const size_t n = std::size(cases);
    std::string out;
    // Each row's last device is 1, hence two logical devices a board: 10 boards and 20 devices.
    // Other counts would end in code 3.
    ASSERT_EQ(read(n, n, 2 * n, out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_STREQ(reinterpret_cast<const char *>(block_.data()), "sram");
    EXPECT_EQ(kvrn::get_u32le(block_.data() + gn::kEntryCount), n);
    EXPECT_EQ(kvrn::get_u32le(block_.data() + gn::kEntryLogdevs), 2 * n);
    // The head also carries the byte length of the information part, 20 for each board, here 200.
    EXPECT_EQ(kvrn::get_u32le(block_.data() + gn::kEntryWord), 20 * n);
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(board(i))),
                  std::string(c.line).substr(0, std::strcspn(c.line, " ")));
        EXPECT_STREQ(reinterpret_cast<const char *>(board(i) + gn::kBoardSubdev), "C") << c.line;
        EXPECT_EQ(kvrn::get_u16le(board(i) + gn::kBoardLogdevs), 2) << c.line;
        EXPECT_EQ(kvrn::get_u16le(board(i) + gn::kBoardVector), c.vector) << c.line;
        EXPECT_EQ(kvrn::get_u32le(info(i) + gn::kInfoCode), c.code) << c.line;
        // Tied to the row order: only the first row has the high address, so a row put before it
        // breaks this check.
        EXPECT_EQ(kvrn::get_u32le(info(i) + gn::kInfoAddress), i == 0 ? 0x100000u : 0xD0000u) << c.line;
        EXPECT_EQ(kvrn::get_u16le(info(i) + gn::kInfoMemLen), 0x1000) << c.line;
        EXPECT_EQ(kvrn::get_u16le(info(i) + gn::kInfoPort), c.port) << c.line;
        EXPECT_EQ(kvrn::get_u32le(info(i) + gn::kInfoLine), c.bri_line) << c.line;
    }
}

TEST_F(BoardReader, RefusalsOfTheVectorListAndOfBoardLines) {
    const std::string vec = cfg(".veclist"), vox = cfg(".voxcfg");
    // One board with devices 0 to 24, which agrees with the counts 1 and 25 passed below. A
    // refusal can then come only from what the case changes.
    const std::string good_vec = "sram 2 DEFAULT\nsram 5 LOCATOR\n", good_line = "tkiB1 24 0 T d0000 1000 0 SPAN\n";
    struct Case {
        const char *what;
        std::string veclist, voxcfg, message;
        int code;
    };
    // Each case spoils one of the two files and leaves the other good. The lengths sit just past
    // their limits: the long line is 31 characters plus 97, which makes 128. A refused line is
    // printed back whole, after a tab and followed by an empty line.
    const Case cases[] = {
        {"a keyword of no board type", good_vec, "a 1 0 C d0000 1000 0 XYZ\n", "drvknob: No vector for: a\n", 2},
        {"the board vector without a locator", "sram 3 DEFAULT\n", good_line, "drvknob: No vector for: tkiB1\n", 2},
        {"a vector above 15", "sram 16 DEFAULT\n", good_line, "drvknob: invalid vector:16 in: " + vec + "\n", 2},
        {"an unknown vector type", "sram 5 OTHER\n", good_line, "drvknob: unknown type: OTHER in " + vec + "\n", 2},
        {"default and locator alike", "sram 5 DEFAULT\nsram 5 LOCATOR\n", good_line,
         "drvknob: invalid file: " + vec + "\n", 2},
        {"no line of the module", "tkim 5 DEFAULT\n", good_line,
         "cf_getveclist: no entries found in " + vec + "\ndrvknob: cannot read: " + vec + "\n", 2},
        {"six fields", good_vec, "tkiB1 24 0 T d0000 1000\n",
         "drvknob: " + vox + ": invalid line:\n\ttkiB1 24 0 T d0000 1000\n\n", 2},
        {"a device name of 16 characters", good_vec, "tkiB1234567890ab 24 0 T d0000 1000 0 SPAN\n",
         "drvknob: " + vox + ": invalid line:\n\ttkiB1234567890ab 24 0 T d0000 1000 0 SPAN\n\n", 2},
        {"a subdevice of 4 characters", good_vec, "tkiB1 24 0 TTTT d0000 1000 0 SPAN\n",
         "drvknob: " + vox + ": invalid line:\n\ttkiB1 24 0 TTTT d0000 1000 0 SPAN\n\n", 2},
        {"a line over 127 characters", good_vec, "tkiB1 24 0 T d0000 1000 0 SPAN " + std::string(97, '#') + "\n",
         "drvknob: " + vox + ": invalid line:\n\ttkiB1 24 0 T d0000 1000 0 SPAN " + std::string(97, '#') + "\n\n", 2},
        {"a keyword of 32 characters", good_vec, "tkiB1 24 0 T d0000 1000 0 " + std::string(32, 'K') + "\n",
         "drvknob: " + vox + ": invalid line:\n\ttkiB1 24 0 T d0000 1000 0 " + std::string(32, 'K') + "\n\n", 2},
    };
    for (const Case &c : cases) {
        write_cfg(".veclist", c.veclist);
        write_cfg(".voxcfg", c.voxcfg);
        std::string out;
        EXPECT_EQ(read(1, 1, 25, out), c.code) << c.what;
        EXPECT_EQ(out, c.message) << c.what;
    }
    // With the list gone, .voxcfg still holds the last case's bad line, yet only the list is
    // complained of: the vector list is read before any board line.
    std::remove(vec.c_str());
    std::string out;
    EXPECT_EQ(read(1, 1, 25, out), 2);
    EXPECT_EQ(out, "cf_getveclist: cannot open " + vec + "\ndrvknob: cannot read: " + vec + "\n");
}

TEST_F(BoardReader, CountsThatDifferFromTheCountedOnes) {
    write_cfg(".veclist", "sram 2 DEFAULT\nsram 5 LOCATOR\n");
    write_cfg(".voxcfg", "tkiB1 24 0 T d0000 1000 0 SPAN\ntkiB2 24 0 T d0000 1000 0 SPAN\n");
    std::string out;
    // A block counted for one board: the second is not stored.
    EXPECT_EQ(read(1, 1, 25, out), 3);
    // The counted number comes first, then the number found. The reader goes on counting lines
    // after the block is full, so the message gives the file's real total.
    EXPECT_EQ(out, "drvknob: board count error: 1, 2.\n");
    EXPECT_EQ(kvrn::get_u32le(block_.data() + gn::kEntryCount), 1u);
    EXPECT_STREQ(reinterpret_cast<const char *>(board(0)), "tkiB1");
    // Now both boards fit and their count agrees, so the device total decides: 25 + 25 = 50
    // against the 49 given.
    EXPECT_EQ(read(2, 2, 49, out), 3);
    EXPECT_EQ(out, "drvknob: logdev count error: 49 50.\n");
    EXPECT_EQ(read(2, 2, 50, out), 0);
}

}  // namespace
