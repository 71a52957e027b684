// The parser engine and the configuration grammar: separators, comments,
// line counting, section headers, lists and ranges, and the refusals of the
// engine itself.
#include <gtest/gtest.h>

#include <string>

#include "fp_fixture.h"

namespace {

// parse() returns 0 when a text is accepted and leaves what was printed in output_, which
// printed() searches. Both come from FirmpushTest.
class ParseTest : public FirmpushTest {
protected:
};

TEST_F(ParseTest, KeywordValueSeparatorsReadAlike) {
    // Keywords and hex digits are read in either case, and the last line needs no newline. D0000
    // and D000 give the same result because an address and its segment are both accepted.
    const char *files[] = {"QLXAddress=D0000\n",
                           "QLXAddress = D0000\n",
                           "qlxaddress D0000\n",
                           "[firmpush - all boards]\nQLXADDRESS = d0000\n",
                           "[Firmpush All]\nQLXAddress = D000\n",
                           "QLXAddress = D0000"};
    for (const char *f : files) {
        // Without the reset, the segment stored by one file would let the next one pass even if it
        // set nothing. The path is determined anew after the reset and before the parse.
        ResetFirmpushState();
        ASSERT_EQ(DetermineConfigFilePath(), 0);
        EXPECT_EQ(parse(f), 0) << f << output_;
        EXPECT_EQ(GetQlxSegment(), 0xD000) << f;
    }
}

TEST_F(ParseTest, AnEmptyFileGivesNoBoardsAndNoError) {
    EXPECT_EQ(parse(""), 0) << output_;
    EXPECT_EQ(GetNumBoards(), 0);
}

TEST_F(ParseTest, CommentsHideWhatTheyCover) {
    // The address inside the comment would be refused if it were read, as D1000 is not on an 8K
    // boundary. The # follows the value without a space and must still end the word.
    EXPECT_EQ(parse("/* QLXAddress = D1000\n   still a comment */\nQLXAddress = D2000# a comment\n"
                    "; ISABusWidth = nonsense\nREM anything at all\n"),
              0)
        << output_;
    EXPECT_EQ(GetQlxSegment(), 0xD200);
}

TEST_F(ParseTest, LongLinesAreReadAsSeveralLinesAndCounted) {
    const std::string blanks(250, ' ');
    EXPECT_NE(parse(blanks + "\nQLXAdress = D0000\n"), 0);
    EXPECT_TRUE(printed("ERROR line 3: Invalid Keyword - QLXAdress")) << output_;
    EXPECT_TRUE(printed("Closest valid keyword: QLXAddress")) << output_;
}

TEST_F(ParseTest, AWordLongerThanTheTokenBufferIsRefused) {
    // 120 letters are well over the limit of 99. The word is refused as a whole and not shortened
    // to a country that might then be accepted.
    EXPECT_NE(parse("[Firmpush - All Boards]\nCountry = " + std::string(120, 'A') + "\n"), 0);
    EXPECT_TRUE(printed("ERROR line 2: Word longer than 99 characters")) << output_;
}

TEST_F(ParseTest, ARefusedWordEndsTheParseEvenInsideAnAction) {
    // The board id is refused inside its action; the fields after it must
    // not run without a board.
    EXPECT_NE(parse("ID " + std::string(150, 'f') + "2: ADDR=D0000\n"), 0);
    EXPECT_TRUE(printed("Word longer than 99 characters")) << output_;
    // The refusal must also leave no half-made board behind.
    EXPECT_EQ(GetNumBoards(), 0);
}

TEST_F(ParseTest, SectionHeaders) {
    const struct {
        const char *text;
        const char *message;  // null: parses
    } cases[] = {
        {"[Firmpush - All\nBoards]\n", "ERROR line 2: Unmatched bracket - Boards"},
        {"[Firmpush - Nothing]\n", "ERROR line 1: Unknown FIRMPUSH section type - Nothing"},
        {"[Firmpush - All Boards x]\n", "ERROR line 1: Expected closing bracket - x"},
        {"[Firmpush - Board Slot 3]\n", "ERROR line 1: Unrecognized board identifier - Slot"},
        {"[Other program]\nnot = ours\nQLXAdress = 1\n[Firmpush - All Boards]\nQLXAddress = D0000\n", nullptr},
        {"[Firmpush - All Boards]\nNoSuchWord = 1\n", "ERROR line 2: Invalid parameter name - NoSuchWord"},
        {"[Firmpush - All Boards]\nPASS = A1\n", "ERROR line 2: Parameter not valid in global section - PASS"},
        {"[Firmpush - All Boards]\nCountry = US DE\n", "ERROR line 2: Too many arguments - DE"},
        {"[Firmpush - All Boards]\nCountry = US, DE\n",
         "ERROR line 2: This parameter cannot take a comma-separted list"},
        {"[Firmpush - All Boards]\nCountry = US - DE\n", "ERROR line 2: This parameter does not support ranges"},
        {"SRB TYPE=V4A\n", "ERROR line 1: Initial keyword must be followed by a \":\" - TYPE"},
        {"SRB: ADDR=D0000\n", "ERROR line 1: TYPE must be first field - ADDR"},
    };
    for (const auto &c : cases) {
        // Rows start from cleared settings, so the address checked in the accepting row cannot
        // come from an earlier one.
        ResetFirmpushState();
        ASSERT_EQ(DetermineConfigFilePath(), 0);
        const int r = parse(c.text);
        if (!c.message) {
            EXPECT_EQ(r, 0) << c.text << output_;
            // The address stands after the foreign section, so it is found only if skipping
            // stopped in time.
            EXPECT_EQ(GetQlxSegment(), 0xD000);
        } else {
            EXPECT_NE(r, 0) << c.text;
            EXPECT_TRUE(printed(c.message)) << c.text << "\n" << output_;
        }
    }
}

TEST_F(ParseTest, ListsRunTheirHandlerForEachElement) {
    // The hyphen in b-c.prm belongs to the name, whereas US - DE with spaces around the hyphen is
    // taken as a range and refused in the test above.
    EXPECT_EQ(parse("[Firmpush - All Boards]\nFeatures = one, two\nParameterFile = a.prm, b-c.prm\n"), 0) << output_;
    // The lists are compared as printed text, in which the names are joined by an ampersand in the
    // order of the file.
    testing::internal::CaptureStdout();
    NL_DisplayNameList(GetGlobalParmFeatures());
    Logger(" | ");
    NL_DisplayNameList(GetGlobalParmFileList());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one & two | a.prm & b-c.prm");
}

TEST_F(ParseTest, ListProcessorsEndWithTheLine) {
    // SkipBoards accepts a list and Country does not. If the list handling of the first line were
    // still in force on the next, the comma there would pass.
    EXPECT_NE(parse("[Firmpush - All Boards]\nSkipBoards = 1\nCountry = US, DE\n"), 0);
    EXPECT_TRUE(printed("cannot take a comma-separted list")) << output_;
}

TEST_F(ParseTest, DeepNestingIsAFatalStackOverflow) {
    // The first bracket is left open, and the 15 groups inside it pile up states faster than they
    // are released. A full stack has to end the parse with an error.
    std::string text = "[";
    for (int i = 0; i < 15; ++i)
        text += "[x]";  // three states deeper each
    text += "\n";
    EXPECT_NE(parse(text), 0);
    EXPECT_TRUE(printed("FATAL ERROR: State stack overflow!")) << output_;
}

TEST_F(ParseTest, ValueReadersRefuseWhatIsNotTheirKind) {
    // Address messages quote the segment and not the text of the file: D1000 is reported as D100.
    // An 8K boundary is a multiple of 0x2000, which D0000 and D2000 are and D1000 is not. 70000
    // lies below the lowest address, 80000, and the hexadecimal 40 is one above the top value 3F.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"QLXAddress = D0G00\n", "Parameter value must be a hexadecimal number - D0G00"},
        {"QLXInterrupt = 1x\n", "Parameter value must be a decimal number - 1x"},
        {"QLXAddress = 1000000\n", "Parameter value too large - 1000000"},
        {"QLXAddress = D1000\n", "ERROR line 1: Address not on an 8K boundry - D100"},
        {"QLXAddress = 70000\n", "Address out of valid range (80000-FE000) - 7000"},
        {"Tessel/HD = maybe\n", "The correct value for this option is Y or N, not - maybe"},
        {"PrimaryMaster = xyz\n", "Valid values are 'AUTOMATIC', 'NONE', or '0' to '3F'"},
        {"SecondaryMaster = 40\n", "Valid values are 'NONE', or '0' to '3F'"},
    };
    for (const auto &c : cases)
        expect_refused(c.text, c.message);
}

TEST_F(ParseTest, OptionListsAcceptTheirWordsAndNumbersOnlyUnderDebug) {
    EXPECT_EQ(parse("[Firmpush - All Boards]\nXlinkClockMode = slave\nBusType = TDBUS\n"), 0) << output_;
    // SLAVE is the second word in the option list and is stored as 2.
    EXPECT_EQ(GetXlinkClockMode(), 2u);
    EXPECT_EQ(GetGlobalBusType(), 3u);
    // The same number that TDBUS stands for is refused as a digit until the debug flag is set.
    EXPECT_NE(parse("[Firmpush - All Boards]\nBusType = 3\n"), 0);
    EXPECT_TRUE(printed("ERROR line 2: Unknown BusType option - 3")) << output_;
    SetDebugFlag(DBIT(3));
    EXPECT_EQ(parse("[Firmpush - All Boards]\nBusType = 2\n"), 0) << output_;
    // The value changes from 3 to 2, which shows that the digit was really stored and the earlier
    // setting not just kept.
    EXPECT_EQ(GetGlobalBusType(), 2u);
}

TEST_F(ParseTest, UnknownOptionsListTheValidOnes) {
    EXPECT_NE(parse("[Firmpush - All Boards]\nXlinkClockMode = INTERNAL\n"), 0);
    // The valid words must follow in table order with exactly these tabs and line breaks, since
    // the whole block is searched for as one string.
    EXPECT_TRUE(printed("\nERROR line 2: Unknown XlinkClockMode option - INTERNAL\n"
                        "\tValid options for XlinkClockMode are:\n\t\tMASTER\n\t\tSLAVE\n\t\tFALLBACK_MASTER\n"))
        << output_;
}

TEST_F(ParseTest, CommandLineAndDebugOptionsAreStoredForTheSecondPass) {
    char prog[] = "firmpush";
    char *argv[] = {prog};
    // The program name is stored first, so words from the file are added behind it: one and three
    // make the four counted below.
    SetCommandLineOptions(1, argv);
    EXPECT_EQ(parse("[Firmpush - All Boards]\nCommandLine = -Db -Ta5 x-y\nDebugOptions = bt\n"), 0) << output_;
    ASSERT_EQ(GetNumCmdLineOptions(), 4);
    // Index 3 is the last added word; its hyphen must not turn it into a range.
    EXPECT_STREQ(GetCommandLineOption(0)[3], "x-y");
    EXPECT_STREQ(GetDebugOptions(), "bt");
}

TEST_F(ParseTest, TooLongValuesAreRefusedNotCut) {
    // The ISDN, debug and resource name values are one character over their limits: 9 letters
    // against 8, 26 against 25 and 20 against 19. A value cut to fit would be accepted and quietly
    // mean something else.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"[Firmpush - All Boards]\nISDNProtocol = abcdefghi\n",
         "ISDN protocol name longer than 8 characters - abcdefghi"},
        {"[Firmpush - All Boards]\nDebugOptions = abcdefghijklmnopqrstuvwxyz\n", "DebugOptions longer than 25 letters"},
        {"[Firmpush - All Boards]\nCommandLine = a b c d e f g h i j k l m n o\n", "CommandLine value not taken"},
        {"SRB: TYPE=V4A ADDR=D0000 NAME=abcdefghijklmnopqrst\n", "Voice resource name longer than 19 characters"},
    };
    for (const auto &c : cases)
        expect_refused(c.text, c.message);
}

TEST_F(ParseTest, SignallingD4IsCeptAndItsWrittenFormReadsBack) {
    EXPECT_EQ(parse("[Firmpush - All Boards]\nZKMSignalling = D4\n"), 0) << output_;
    EXPECT_EQ(Global.signalling, 1);
    // The slash is part of the word here, so the longer form is read as one value and gives the
    // same setting as D4.
    EXPECT_EQ(parse("[Firmpush - All Boards]\nZKMSignalling = D4/CEPT\n"), 0) << output_;
    EXPECT_EQ(Global.signalling, 1);
}

// "NONE" says the machine has no ISA bus; it is no bus width, so neither the
// global width nor a board's wid byte takes it.
TEST_F(ParseTest, IsaBusNoneSetsNoWidth) {
    // The widths are stored as 1 for 16-BIT and 2 for 8-BIT, with 0 for none given. A board
    // without its own ISABUS takes the global width. In the third row the board says NONE, yet its
    // width byte keeps the global 1 and just the NOISABUS flag changes.
    const struct {
        const char *text;
        uint8_t global, board;
        unsigned char no_isa_bus;
    } cases[] = {
        {"ISABusWidth = 8-BIT\nSRB: TYPE=V4A ADDR=D0000\n", 2, 2, 0},
        {"ISABusWidth = NONE\nSRB: TYPE=V4A ADDR=D0000\n", 0, 0, 1},
        {"ISABusWidth = 16-BIT\nSRB: TYPE=V4A ADDR=D0000 ISABUS=NONE\n", 1, 1, 1},
        {"SRB: TYPE=V4A ADDR=D0000 ISABUS=8-BIT\n", 0, 2, 0},
    };
    for (const auto &c : cases) {
        // NOISABUS and Global outlive a parse, so a NONE from one row would otherwise show in the
        // next.
        fresh();
        ASSERT_EQ(parse(c.text), 0) << c.text << output_;
        EXPECT_EQ(Global.bus_width, c.global) << c.text;
        EXPECT_EQ(BoardData[0].boot_command[bootcmd::kWid], c.board) << c.text;
        EXPECT_EQ(NOISABUS, c.no_isa_bus) << c.text;
    }
}

TEST_F(ParseTest, FrontEndDefaultIsRefused) {
    EXPECT_NE(parse("[Firmpush - All Boards]\nFrontEnd = DEFAULT\n"), 0);
    EXPECT_TRUE(printed("Invalid option for - FrontEnd")) << output_;
}

TEST_F(ParseTest, ReadOnlyKeywordTakesNoValue) {
    // The board line comes first because the section header picks its board by address, and the
    // board has to exist by then.
    EXPECT_EQ(parse("SRB: TYPE=V4A ADDR=D0000\n[Firmpush - Address D0000]\nCSP_Enabled\n"), 0) << output_;
    EXPECT_NE(parse("SRB: TYPE=V4A ADDR=D0000\n[Firmpush - Address D0000]\nCSP_Enabled = Yes\n"), 0);
    EXPECT_TRUE(printed("Too many arguments - Yes")) << output_;
}

TEST_F(ParseTest, ConfigurationFileNotFound) {
    OverrideDefaultConfigFile("absent.cfg");
    testing::internal::CaptureStdout();
    // Called directly, since parse() supplies a text of its own and this test needs a name with no
    // file behind it.
    EXPECT_EQ(ConfigOnlyInit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot find Configuration file: absent.cfg\n");
}

}  // namespace
