// The closing report and the failure details it prints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fp_fixture.h"

namespace {

// Fills board records or raw error blocks by hand, runs the reporting code with stdout captured,
// and compares the text and, for the closing report, the returned status. The report takes no
// board argument: it finds the records the test got from AllocateNewBoard, so the fixture's reset
// keeps one test's boards out of the next.
class ReportTest : public FirmpushTest {
protected:
    // Returns only the text, so a caller that needs f's result stores it through a reference
    // capture. Calls must not nest, since gtest allows one stdout capture at a time.
    template <class F> std::string capture(F f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ReportTest, AFailedDaughterboardIsListedInsteadOfItsBaseBoard) {
    BoardRecord *base = AllocateNewBoard();
    BoardRecord *other = AllocateNewBoard();
    BoardRecord *db = AllocateNewBoard();
    for (BoardRecord *b : {base, other}) {
        SetBoardType(b, kDevPortMapped);
        b->board_name = "CV1";
    }
    base->board_id = 0x300;
    other->board_id = 0x304;
    std::strcpy(other->firmware_name, "CV");
    // Shown as 2.10: the top byte 0x02 gives the major number and the next byte's hex digits, 10,
    // the minor.
    other->firmware_version = 0x02100000;
    // The pair is linked in both directions, and the failure is set on the daughterboard record
    // alone.
    db->base_board = base;
    base->daughterboard = db;
    SetBoardType(db, kDevFourChannel);
    db->board_id = 0x300;
    db->error_code = 8;
    db->error_block[1] = 2;
    int status = 0;
    const std::string out = capture([&] { status = ReportStatus(); });
    // One failed board makes the status 1 even though another board installed.
    EXPECT_EQ(status, 1);
    // A label of 24 characters or more takes the blank form.
    EXPECT_NE(out.find("CV1        (CorvelCard 304) Download .. CV Firmware Version 2.10 Production\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("(CorvelCard 300) Download"), std::string::npos) << out;
    EXPECT_NE(out.find("WCQ0208: CV1 (addr 300) download failed - Memory test failed for this board\n"),
              std::string::npos)
        << out;
    // Of three records only 304 counts: the daughterboard failed and its base is withheld with it.
    // The leading newline keeps a count such as 11 from matching.
    EXPECT_NE(out.find("\n1 Kelvarin Board Successfully Installed\n"), std::string::npos) << out;
}

TEST_F(ReportTest, NoBoardsInstalled) {
    BoardRecord *b = AllocateNewBoard();
    b->error_code = 255;  // missing but ignored: no failure
    int status = 0;
    const std::string out = capture([&] { status = ReportStatus(); });
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("\nNo Kelvarin Boards Successfully Installed\n"), std::string::npos) << out;
}

TEST_F(ReportTest, BootLoaderErrorDetails) {
    const struct {
        // Word 1 selects the message and the other words fill it in. In the last row 200 has no
        // text of its own, so it appears as 0xC8 and again as 00C8, followed by words 2 to 6 in
        // hex.
        uint16_t block[8];
        const char *line;
    } cases[] = {
        {{3, 10, 0x1234, 0xABCD, 0, 0, 0, 0}, "\t\t   savednld < new address - old addr: 1234 new addr: abcd\n"},
        {{3, 25, 0x77, 0, 0, 0, 0, 5}, "\t\t   Invalid HEX module record type 05 (DSP code/data) - 0077\n"},
        {{3, 27, 4, 2, 0, 0, 0, 0}, "\t\t   Invalid BOOT COMMAND setting: PCMEncoding = ALAW\n"},
        {{3, 112, 11, 3, 0, 0, 0, 0},
         "\t\t   ASIC failed to initialize (e.c. 11; l.n. 3)\n\t\t   Invalid clock mode\n"},
        {{3, 200, 1, 2, 3, 4, 5, 0}, "\t\t   Unknown KINDLER error 0xC8 00C8 0001 0002 0003 0004 0005\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(capture([&] { DisplayKindlerError("\t\t   ", c.block); }), c.line) << c.block[1];
}

TEST_F(ReportTest, MessageAndPortProtocolFailures) {
    const uint16_t to_kindler[8] = {1, 1, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(capture([&] { DisplayFirmwareMsgFailure(to_kindler); }),
              "\t\t   to KINDLER: \"Download parameter data\"\n");
    const uint16_t runtime[8] = {25, 4, 0x11, 0x06, 2, 0, 0, 0};
    EXPECT_EQ(capture([&] { DisplayFirmwareMsgFailure(runtime); }),
              "\t\t   from firmware: \"Daughterboard memory test\"\n\t\t   ERROR: \"Bad checksum\"\n");
    const uint16_t wrong_port[8] = {5, 5, 0x35, 0x9A, 0, 0, 0, 0};
    EXPECT_EQ(capture([&] { DisplayCCMMsgFailure(wrong_port); }), "\t\t   byte in wrong port; port: 03; data = 9A\n");
    const uint16_t timeout[8] = {4, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(capture([&] { DisplayCCMMsgFailure(timeout); }), "\t\t   following write command\n");
    // The code is padded to four digits, 18 becoming 0018, and the file name follows the message
    // text.
    EXPECT_EQ(capture([&] { HandleError(18, "x.prm"); }), "\nECQ0018: ERROR Could not open parameter file - x.prm\n");
}

}  // namespace
