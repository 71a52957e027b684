// The parameter-file language and the packets it fills: statements, types,
// arrays, the old form and IF blocks give exact packet bytes; bad files and
// packets without room fail the board with error 17 and send nothing; the
// span preload block lands in the last virtual board's window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fp_fixture.h"
#include "fp_param.h"
#include "fp_seams.h"
#include "gpio_fake.h"
#include "kvbytes.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// Messages caught so far. The list is at file level because ParamDownloadExchange is a plain
// function pointer, so its replacement can carry no state. SetUp() empties it, and tests that run
// a second file empty it again, because parameters() wants exactly one message.
std::vector<Bytes> sent;
// Copies the bytes out, so a message can still be examined after run() has returned and its buffer
// has been refilled.
void record_download(BoardRecord *, const uint8_t *data, unsigned length) { sent.emplace_back(data, data + length); }

// Gives each test a board whose download messages end up in sent: run() puts a text through the
// parser, record_download() catches the result and parameters() cuts off the header for
// comparison.
class ParamTest : public FirmpushTest {
protected:
    void SetUp() override {
        FirmpushTest::SetUp();
        sent.clear();
        // The hook is saved before it is replaced, so that TearDown() can put it back and later
        // suites are not left with the recorder.
        saved_ = ParamDownloadExchange;
        ParamDownloadExchange = record_download;
        board_ = AllocateNewBoard();
        board_->board_id = 3;
        board_->device_type = kDevPci;
        board_->download_mode = kModeSharedMemory;
        // With shared memory and format 0x111 the packet leaves through ParamDownloadExchange.
        // Tests that allocate another board have to set this pair again.
        board_->fwl_format = 0x111;
    }
    void TearDown() override {
        ParamDownloadExchange = saved_;
        FirmpushTest::TearDown();
    }
    // Runs text as the board's only parameter file into a buffer of size.
    std::string run(const std::string &text, unsigned size = 1536) {
        write_file(root_.path("usr/kelvarin/data/t.prm"), text);
        // The name is added to the board's list, so a test that calls run() repeatedly on one
        // board frees the list in between; otherwise the earlier entry would still stand in it.
        ExtendNameList(&board_->parm_files, "t.prm", 0);
        // The 0xEE filler makes a byte that the parser leaves unwritten show up instead of passing
        // as zero. The two zeros that pad a BYTE [4] with two values must therefore come from the
        // parser.
        buffer_.assign(size, 0xEE);
        testing::internal::CaptureStdout();
        ParseParameterFile(board_, buffer_.data(), size);
        return testing::internal::GetCapturedStdout();
    }
    // The parameter bytes of the one download message sent.
    Bytes parameters() const {
        // With no message or several, the result is empty and differs from the bytes a test
        // expects, so the comparison also checks that exactly one message was sent.
        if (sent.size() != 1)
            return {};
        // The header takes 65 bytes, so a message of 71 bytes leaves 6 parameter bytes.
        return Bytes(sent[0].begin() + prmpkt::kHeaderSize, sent[0].end());
    }

    BoardRecord *board_ = nullptr;
    Bytes buffer_;
    void (*saved_)(BoardRecord *, const uint8_t *, unsigned) = nullptr;
};

TEST_F(ParamTest, WordValuesGoInOneDownloadMessageWithItsHeader) {
    run("PARAM 12: (WORD) 1000 2000\n");
    // An ASSERT, because the lines below index sent[0]; without a message they would read past the
    // end of the vector.
    ASSERT_EQ(sent.size(), 1u);
    // 65 header bytes, 2 for the parameter number and 2 for each of the two words make 71.
    ASSERT_EQ(sent[0].size(), 71u);
    const Bytes &m = sent[0];
    EXPECT_EQ(kvrn::get_u16le(m.data(), 0), 65u);
    EXPECT_EQ(m[2], 17);
    EXPECT_EQ(kvrn::get_u16le(m.data(), 3), kAreaVoice);
    EXPECT_EQ(kvrn::get_u16le(m.data(), 5), 65u);
    EXPECT_EQ(kvrn::get_u32le(m.data(), 7), 71u);
    EXPECT_EQ(m[11], 'M');
    EXPECT_EQ(kvrn::get_u32le(m.data(), 13), 0xFFFFFFFFu);
    // The count covers numbers as well as values: 2 + 2 * 2 = 6.
    EXPECT_EQ(kvrn::get_u16le(m.data(), 25), 6u);
    // The name is read up to its zero byte, so this also requires a terminator straight after the
    // eight letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&m[27])), "PARMDNLD");
    // The parameter number is decimal and values are hexadecimal unless the type says otherwise:
    // 12 becomes 0C 00, while 1000 is 0x1000 and becomes 00 10, low byte first.
    EXPECT_EQ(kvfake::to_hex(parameters()), kvfake::to_hex(hex("0C00 0010 0020")));
    EXPECT_EQ(board_->error_code, 0);
}

// Statements and the bytes they write after the message header.
TEST_F(ParamTest, StatementsWriteTheirNumbersAndValues) {
    // Each row holds a whole file and the bytes expected behind the header. A type in parentheses
    // overrides SIZE for its own parameter: after SIZE WORD and BASE DECIMAL, 300 becomes 2C 01,
    // but (BYTE) 4 is a single 04. The PARM [7] form takes decimal words, so 10 and 20 give 0A 00
    // and 14 00. A type may change within a statement, as in the row where a LONG of four bytes is
    // followed by a 24-BIT value of three. Conditions that do not hold drop their statements
    // without leaving a gap.
    struct Case {
        const char *text;
        uint16_t format;
        const char *bytes;
    } cases[] = {
        {"PARAM 5: (DECIMAL BYTE [4]) 1 2\nPARAM 6: 7\n", 0x111, "0500 01020000 0600 07"},
        {"PARAM 9: (BYTE) 0FFH 0x7f\n", 0x111, "0900 FF 7F"},
        {"PARM [7] 10 20\n", 0x111, "0700 0A00 1400"},
        {"SIZE WORD\nBASE DECIMAL\nPARAM 1: 300\nPARAM 2: (BYTE) 4\n", 0x111, "0100 2C01 0200 04"},
        {"PARAM 3: (LONG) 12345678 (24-BIT) 0ABCDEF\n", 0x111, "0300 78563412 EFCDAB"},
        {"PARAM 4: 1 PARAM 5: 2 # comment\n/* a\n comment */ PARAM 0x10: 3 # more\n", 0x111, "0400 01 0500 02 1000 03"},
        {"0A 01 02\n", 0x111, "0A00 01 02"},
        {"PARAM 1: 1\nIF FEATURE = NOPE\nPARAM 2: 2\nELSE\nPARAM 3: 3\nENDIF\n", 0x111, "0100 01 0300 03"},
        {"IF (FEATURE = A || BOARDTYPE = NOTHIS)\nPARAM 2: 2\nEND_IF\nPARAM 4: 4\n", 0x111, "0400 04"},
    };
    for (const Case &c : cases) {
        // State, message list and board are renewed for each row, so that neither an error code
        // nor a file name nor a message from one row can decide the result of the next.
        fresh();
        sent.clear();
        board_ = AllocateNewBoard();
        board_->download_mode = kModeSharedMemory;
        board_->fwl_format = c.format;
        const std::string out = run(c.text);
        EXPECT_EQ(board_->error_code, 0) << c.text << out;
        EXPECT_EQ(kvfake::to_hex(parameters()), kvfake::to_hex(hex(c.bytes))) << c.text << out;
    }
}

TEST_F(ParamTest, BadFilesFailTheBoardAndSendNothing) {
    // Each row breaks one rule. 70000 does not fit the two bytes of a parameter number, and A is
    // no digit once DECIMAL is given. The third value for a BYTE [2] fails the board like the
    // others, although its message speaks of ignoring it.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"PARAM 1: (BYTE) 256\n", "Value too large"},
        {"PARAM 70000: 1\n", "Parameter number too large"},
        {"PARAM 1: (DECIMAL) 1A\n", "Improper number"},
        {"PARAM 1: (BYTE [2]) 1 2 3\n", "Value outside of array limits ignored"},
        {"PARAM 1: (BYTE [0])\n", "Length must be greater than 0"},
        {"PARAM 1 2\n", "Parameter number must be followed by a \":\""},
        {"ELSE\n", "No matching IF statement"},
        {"IF FEATURE = A\nELSE\nELSE\n", "Expecting an ENDIF"},
        {"ENDIF\n", "Misplaced ENDIF keyword, no matching IF statement"},
        {"NOTAWORD 1\n", "Invalid Keyword"},
        {"SIZE BIG\n", "Expected BYTE, WORD, LONG or 24-BIT"},
        {"IF FEATURE\n", "expected feature name"},
        {"x 1\n", "Incorrect parameter number"},
    };
    for (const Case &c : cases) {
        fresh();
        sent.clear();
        board_ = AllocateNewBoard();
        board_->download_mode = kModeSharedMemory;
        board_->fwl_format = 0x111;
        const std::string out = run(c.text);
        // In the BYTE [2] row two good values come before the bad one, so this also shows that
        // collected values are dropped when an error follows.
        EXPECT_TRUE(sent.empty()) << c.text;
        EXPECT_EQ(board_->error_code, 17) << c.text << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << out;
    }
}

TEST_F(ParamTest, ThirtyOneIfLevelsAreAcceptedAndTheThirtySecondIsRefused) {
    std::string deep;
    for (int i = 0; i < 31; ++i)
        deep += "IF FEATURE = X\n";
    std::string close;
    for (int i = 0; i < 31; ++i)
        close += "ENDIF\n";
    // FEATURE X is not set, so PARAM 1 is skipped at the innermost level. PARAM 2 appears only if
    // all 31 ENDIFs have closed their levels; with one level left open it would be skipped too.
    run(deep + "PARAM 1: 1\n" + close + "PARAM 2: 2\n");
    EXPECT_EQ(board_->error_code, 0);
    EXPECT_EQ(kvfake::to_hex(parameters()), kvfake::to_hex(hex("0200 02")));

    fresh();
    sent.clear();
    board_ = AllocateNewBoard();
    board_->download_mode = kModeSharedMemory;
    board_->fwl_format = 0x111;
    // The 32nd IF is refused as it opens, so no ENDIF lines are needed. The limit that counts is
    // 31 open levels, whatever number the message gives.
    const std::string out = run(deep + "IF FEATURE = X\n");
    EXPECT_EQ(board_->error_code, 17);
    EXPECT_NE(out.find("Nesting of IF statements is too deep, maximum is 32"), std::string::npos);
}

// Every write checks its room: the message header and parameters in the
// buffer, a block with its end mark, at most 48 value bytes in a firmware
// message.
TEST_F(ParamTest, PacketsWithoutRoomAreRefusedBeforeAnyWrite) {
    // The sizes are exact limits. Three words need 65 + 2 + 6 = 73 bytes and a fourth would need
    // 75; an array of four bytes needs 65 + 2 + 4 = 71 even though no values follow it, and five
    // need 72.
    struct Case {
        uint8_t mode;
        uint16_t format;
        unsigned size;
        const char *fits, *overflows;
    } cases[] = {
        {kModeSharedMemory, 0x111, 73, "PARAM 1: (WORD) 1 2 3\n", "PARAM 1: (WORD) 1 2 3 4\n"},
        {kModeSharedMemory, 0x111, 71, "PARAM 1: (BYTE [4])\n", "PARAM 1: (BYTE [5])\n"},
        {kModeSharedMemory, 0x10F, 0, "PARAM 1: (BYTE [48])\n", "PARAM 1: (BYTE [49])\n"},
    };
    for (const Case &c : cases) {
        for (const char *text : {c.fits, c.overflows}) {
            fresh();
            sent.clear();
            board_ = AllocateNewBoard();
            board_->download_mode = c.mode;
            board_->fwl_format = c.format;
            board_->flags = 0;
            std::string out;
            // Comparing pointers is enough here, since text is a copy of one of the two pointers
            // in the row.
            if (text == c.overflows) {
                out = run(text, c.size);
                EXPECT_EQ(board_->error_code, 17) << text;
                EXPECT_NE(out.find("Length exceeds available buffer space"), std::string::npos) << text << out;
                EXPECT_TRUE(sent.empty());

            } else if (c.mode == kModeSharedMemory && c.format >= 0x111) {
                // The fitting text is run where mode and format send the message through the
                // recorded hook; the 0x10F row checks its refusal alone.
                out = run(text, c.size);
                EXPECT_EQ(board_->error_code, 0) << text << out;
                EXPECT_EQ(sent.size(), 1u);
            }
        }
    }
}

TEST_F(ParamTest, VoiceAreaOnABoardWithoutVoiceSendsNothing) {
    // Static, because the board stores just the address of its product record.
    static const ProductInfo no_voice{nullptr, nullptr, nullptr, nullptr,  nullptr,
                                      nullptr, nullptr, nullptr, 0x100000, 0};
    board_->product = &no_voice;
    run("AREA VOICE\nPARAM 1: 1\n");
    EXPECT_TRUE(sent.empty());
    // Leaving out the voice area is not a failure: the file is accepted and the board stays
    // usable.
    EXPECT_EQ(board_->error_code, 0);

    fresh();
    sent.clear();
    board_ = AllocateNewBoard();
    board_->download_mode = kModeSharedMemory;
    board_->fwl_format = 0x111;
    run("AREA NETWORK\nPARAM 1: 1\nAREA VOICE\nPARAM 2: 2\n");
    // A second AREA sends what was collected and starts a packet of its own area.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(kvrn::get_u16le(sent[0].data(), 3), kAreaNetwork);
    EXPECT_EQ(kvrn::get_u16le(sent[1].data(), 3), kAreaVoice);
    // The header is cut off by hand because parameters() gives nothing when two messages were
    // sent. The second packet must hold parameter 2 alone, without leftovers from the network
    // area.
    EXPECT_EQ(kvfake::to_hex(Bytes(sent[1].begin() + 65, sent[1].end())), kvfake::to_hex(hex("0200 02")));
}

TEST_F(ParamTest, MissingFileFailsTheBoardWithError18) {
    // The name is listed without writing a file, which is why run() cannot be used here.
    ExtendNameList(&board_->parm_files, "absent.prm", 0);
    testing::internal::CaptureStdout();
    uint8_t buffer[100];
    ParseParameterFile(board_, buffer, sizeof buffer);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(board_->error_code, 18);
}

TEST_F(ParamTest, CountryFeatureSetMakesAFeatureThatAnIfTests) {
    // The country has to be in place before the parse, since the statement joins it to the set
    // name: TONES and DE give the feature TONES_DE.
    std::snprintf(board_->country, sizeof board_->country, "DE");
    board_->cfg_flags |= kCfgCountry;
    run("CountryFeatureSet TONES\nIF FEATURE = TONES_DE\nPARAM 1: 1\nENDIF\n");
    EXPECT_EQ(board_->error_code, 0);
    EXPECT_EQ(kvfake::to_hex(parameters()), kvfake::to_hex(hex("0100 01")));
}

// A conferencing station board is preloaded with the CONF choice of its
// board line (the board's flags), low end 0 and high end 1.
TEST_F(ParamTest, PreloadOfAStationBoardCarriesItsConfChoice) {
    const struct {
        uint32_t flags;
        const char *parameters;
    } cases[] = {{0x4000, "0700 00"}, {0x8000, "0700 01"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parameters);
        // Both rows use the same board and no parameter file, so clearing sent is all that
        // separates them.
        sent.clear();
        board_->product_id = 0x1A001;
        board_->flags = c.flags;
        PreLoadParameters(board_);
        EXPECT_EQ(kvfake::to_hex(parameters()), kvfake::to_hex(hex(c.parameters)));
    }
}

// The span preload writes its block, with its end mark, into the window of
// the board's last virtual board.
class SpanBlockTest : public ParamTest {
protected:
    // Takes the memory writes meant for the board, so that peek() can read them back and written()
    // can tell whether an address was touched.
    GpioFake fake_;
};

TEST_F(SpanBlockTest, BlockGoesToTheLastVirtualBoardsWindow) {
    board_->flags = kFlagSpanPreload;
    board_->segment_count = 2;
    // The two windows are 0x2000 apart, so a block put in the wrong one lands at 0xD1E00 instead
    // of 0xD3E00.
    board_->vboard_windows[0] = 0xD0000;
    board_->vboard_windows[1] = 0xD2000;
    board_->control_area = 0xD0000 + 0xEF;
    run("AREA NETWORK\nPARAM 2: (WORD) 5\n", 356);
    EXPECT_EQ(board_->error_code, 0);
    // The block has no message header: number 2, the word 5 and the end mark FFFF.
    EXPECT_EQ(kvfake::to_hex(fake_.peek(0xD2000 + 0x1E00, 6)), kvfake::to_hex(hex("0200 0500 FFFF")));
    EXPECT_FALSE(fake_.written(0xD0000 + 0x1E00));
}

// A block keeps room for its end mark.
TEST_F(SpanBlockTest, BlockKeepsRoomForItsEndMark) {
    // The room is 8 bytes. Two words take 2 + 4 and leave 2 for the end mark; three words take 2 +
    // 6, which fills the room and leaves none for it.
    for (const char *text : {"AREA NETWORK\nPARAM 1: (WORD) 1 2\n", "AREA NETWORK\nPARAM 1: (WORD) 1 2 3\n"}) {
        // One board serves both texts, so its error code, flags and file list are reset by hand.
        board_->error_code = 0;
        board_->flags = kFlagSpanPreload;
        board_->segment_count = 1;
        board_->vboard_windows[0] = 0xD0000;
        board_->second_flags = 0;
        FreeNameList(&board_->parm_files);
        // Forgets the writes of the previous text, which would otherwise be counted again below.
        fake_.clear();
        const std::string out = run(text, 8);
        // Just the longer text contains a 3 after a space, so this tells the two apart.
        const bool fits = std::string(text).find(" 3") == std::string::npos;
        EXPECT_EQ(board_->error_code, fits ? 0 : 17) << text << out;
        int writes = 0;
        for (const GpioCall &c : fake_.calls())
            writes += c.cmd == kGpioWriteMemory && c.address() == 0xD1E00;
        // A block that fits goes out with one write at its start address; a refused one must not
        // reach the window at all.
        EXPECT_EQ(writes, fits ? 1 : 0) << text;
        if (fits) {
            EXPECT_EQ(kvfake::to_hex(fake_.peek(0xD1E00, 8)), kvfake::to_hex(hex("0100 0100 0200 FFFF")));
        }
    }
}

// An old-form line: the number in one byte before format 0x110, two from it on.
TEST_F(SpanBlockTest, OldFormNumbersAreOneByteBeforeFormat110) {
    for (uint16_t format : {0x10F, 0x110}) {
        board_->fwl_format = format;
        board_->flags = kFlagSpanPreload;
        board_->segment_count = 1;
        board_->vboard_windows[0] = 0xD0000;
        board_->second_flags = 0;
        FreeNameList(&board_->parm_files);
        run("AREA NETWORK\n0A 01 02\n", 356);
        EXPECT_EQ(board_->error_code, 0);
        // The number takes one byte or two, followed by two values and the two-byte end mark,
        // which makes 5 or 6 bytes.
        EXPECT_EQ(kvfake::to_hex(fake_.peek(0xD1E00, format < 0x110 ? 5 : 6)),
                  kvfake::to_hex(hex(format < 0x110 ? "0A 01 02 FFFF" : "0A00 01 02 FFFF")));
    }
}

}  // namespace
