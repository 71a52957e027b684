// Number parsing, board ids, table misses, version lines, the keyword
// closeness score, the logger's start-up buffer, the file search and the
// fixed-name files made without following a planted link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fp_fixture.h"
#include "fp_util.h"

namespace {

// Exercises the firmpush utilities through their public calls and checks three kinds of evidence:
// return values, text captured from standard output, and files left on disk. The plain tests need
// no set-up, while those on FindFileTest work in the fixture's directory tree, reached through
// root_ and cfg_path. Where a message matters, the capture starts before the call and is fetched
// straight after it, so that each comparison sees the output of one call alone.
struct NumberCase {
    const char *text;
    uint32_t hex;
    uint32_t dec;
};

TEST(Numbers, HexAndDecimalStopAtTheFirstOtherCharacter) {
    // Both parsers get the same text, so each row also shows where they part: "12a" is 0x12A in
    // hexadecimal but 12 in decimal. The first row gives 0xD0 for both, since the prefix makes
    // asc2dec read hexadecimal too. Text without a usable digit gives 0, which the result alone
    // cannot tell from a real zero.
    const NumberCase cases[] = {
        {"  0Xd0z", 0xD0, 0xD0},  // blanks and a prefix of either case are skipped
        {"0x10", 0x10, 16},  // a hexadecimal prefix hands decimal over to hex
        {"12a", 0x12A, 12},  // decimal stops at the letter
        {"\tFFh", 0xFF, 0},  // a trailing h is not a digit
        {"", 0, 0},
    };
    for (const NumberCase &c : cases) {
        EXPECT_EQ(asc2hex(c.text), c.hex) << c.text;
        EXPECT_EQ(asc2dec(c.text), c.dec) << c.text;
    }
}

TEST(Numbers, BoardIdsFromAddressesSegmentsAndPorts) {
    // Values up to 0xFFFF are kept as they are, larger ones lose their low four bits: 0xD0000
    // becomes 0xD000 and 0x10000 becomes 0x1000. 0x100000 would become 0x10000, which no longer
    // fits 16 bits, so 0xFFFF is returned instead.
    const struct {
        uint32_t value;
        uint16_t id;
    } cases[] = {{0xD0000, 0xD000}, {0x100000, 0xFFFF}, {0x1234, 0x1234}, {0xFFFF, 0xFFFF}, {0x10000, 0x1000}};
    for (const auto &c : cases)
        EXPECT_EQ(UlongToBrdId(c.value), c.id) << std::hex << c.value;
}

TEST(Tables, AMissNamesTheEndRowAndTheIdAndTwoMissesKeepBothTexts) {
    // Both pointers are taken before either text is compared; with a single shared buffer the
    // second miss would overwrite the first text. The number is printed in hexadecimal, so 77
    // shows as 0x4D.
    const char *a = GetTableEntry(ErrorMessage, 77);
    const char *b = GetTableEntry(ErrorMessage, 0x99);
    EXPECT_STREQ(a, "Internal Error 0x4D");
    EXPECT_STREQ(b, "Internal Error 0x99");
    EXPECT_STREQ(GetTableEntry(ErrorMessage, 13), "Board stuck in reset");
    // FindTableEntry reports the same miss as a null pointer, where GetTableEntry makes up a text.
    EXPECT_EQ(FindTableEntry(ErrorMessage, 77), nullptr);
    EXPECT_STREQ(GetScopeName(1), "Board");
    EXPECT_STREQ(GetScopeName(7), "Unknown");
}

std::string version_line(int kind, uint16_t build, uint32_t version) {
    testing::internal::CaptureStdout();
    KelvarinVersion(kind, build, version);
    return testing::internal::GetCapturedStdout();
}

TEST(Version, LinesByReleaseType) {
    // The top hexadecimal digit of the version selects the release type and the next three give
    // the number: 0x22100304 is type 2, version 2.10, build digits 0304, hence "Alpha 3.04". A
    // non-zero build argument is added as four digits, as in ".0007". With type 0, a zero low half
    // prints "Production" in place of a build.
    const struct {
        int kind;
        uint16_t build;
        uint32_t version;
        const char *line;
    } cases[] = {
        {1, 0, 0x02100000, "Version 2.10 Production\n"},      {1, 0, 0x02100304, "Version 2.10 Build 0304\n"},
        {1, 7, 0x02100304, "Version 2.10 Build 0304.0007\n"}, {1, 0, 0x12100300, "Version 2.10 Beta Release 3\n"},
        {0, 0, 0x12100300, "Version 2.10 Beta\nRelease 3\n"}, {1, 0, 0x22100304, "Version 2.10 Alpha 3.04\n"},
        {1, 9, 0x32100304, "Version 2.10 Exp 3.04.0009\n"},   {0, 1, kFirmpushVersion, "Version 5.10 (Build 12)\n"},
        {1, 0, 0xD2100304, "Version 2.10 Diagnostic 3.04\n"}, {1, 0, 0x42100304, "Version 2.10 Special 3.04\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(version_line(c.kind, c.build, c.version), c.line) << std::hex << c.version;
}

TEST(Version, ShortForms) {
    char text[32];
    // The string form drops the leading "Version" and the line end, and a production release is
    // its bare number with no word after it.
    SetKelvarinVersionString(text, 0, 0x02100000);
    EXPECT_STREQ(text, "2.10");
    SetKelvarinVersionString(text, 5, 0x32100304);
    EXPECT_STREQ(text, "2.10 Exp 3.04.0005");
}

TEST(Closeness, AWordMissingOneLetterScoresHighestOnItsKeyword) {
    const char *keywords[] = {"QLXAddress", "QLXInterrupt", "Country", "ISABusWidth", "SkipBoards"};
    // Starting below zero lets even a score of 0 become the first winner, and the strict
    // comparison keeps the earlier keyword on a tie.
    int best = -1;
    const char *winner = nullptr;
    for (const char *k : keywords) {
        const int s = str_howclose("QLXAdress", k);
        if (s > best) {
            best = s;
            winner = k;
        }
    }
    EXPECT_STREQ(winner, "QLXAddress");
    // 10 is the dividing line checked from both sides: the misspelt word has to score above it and
    // an unrelated word must not.
    EXPECT_GT(best, 10);
    EXPECT_LE(str_howclose("zzzz", "QLXAddress"), 10);
}

TEST(Strings, CaseBlindComparisons) {
    EXPECT_EQ(stricmp("QlxAddress", "QLXADDRESS"), 0);
    EXPECT_NE(stricmp("QLX", "QLXA"), 0);
    EXPECT_EQ(strnicmp("abcdef", "ABCxyz", 3), 0);
    EXPECT_NE(strnicmp("abcdef", "ABCxyz", 4), 0);
    // A writable array is needed because the conversion happens in place. The second call
    // therefore starts from the upper-case text, and the digit and the hyphen pass through both
    // calls unchanged.
    char t[] = "Mixed-1a";
    EXPECT_STREQ(strupr(t), "MIXED-1A");
    EXPECT_STREQ(strlwr(t), "mixed-1a");
}

class FindFileTest : public FirmpushTest {};

TEST_F(FindFileTest, FirmwareLoadNamesGetTheirExtensionInTheDataDirectory) {
    write_file(root_.path("usr/kelvarin/data/abc.fwl"), "x");
    char name[64] = "abc";
    char found[kFoundPathSize];
    // The last two arguments are the sizes of the result and name buffers. The name buffer is
    // written as well as read, so it needs room for the added ".fwl".
    ASSERT_EQ(FindFile(3, found, nullptr, name, sizeof found, sizeof name), 0);
    EXPECT_EQ(std::string(found), root_.path("usr/kelvarin/data/abc.fwl"));
    EXPECT_STREQ(name, "abc.fwl");
}

TEST_F(FindFileTest, AQuietMissPrintsNothingAndALoudOneNamesTheKind) {
    char name[64] = "nothere";
    testing::internal::CaptureStdout();
    // 0x83 is kind 3 with the 0x80 bit set, and that bit silences the message; the return value is
    // -1 either way.
    EXPECT_EQ(FindFile(0x83, nullptr, nullptr, name), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindFile(0, nullptr, nullptr, name), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot find Configuration file: nothere\n");
}

TEST_F(FindFileTest, ANameWithASlashIsTriedOnlyUnchanged) {
    // A file named "sub" does exist in the configuration folder, so the search would succeed if it
    // dropped the "x/" part and looked there.
    write_file(root_.path("usr/kelvarin/cfg/sub"), "x");
    char name[64] = "x/sub";
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindFile(0x80, nullptr, nullptr, name), -1);
    testing::internal::GetCapturedStdout();
}

TEST_F(FindFileTest, AFoundPathIsCopiedOverItsOwnSourceIntact) {
    write_file(cfg_path("mine.cfg"), "x");
    // One buffer serves as name and result. The full path is longer than the name it replaces, so
    // writing it before the name has been fully used would spoil the search or the copy.
    char both[kConfigFileSize] = "mine.cfg";
    ASSERT_EQ(FindFile(0, both, nullptr, both, sizeof both), 0);
    EXPECT_EQ(std::string(both), cfg_path("mine.cfg"));
}

TEST_F(FindFileTest, ANameTooLongForItsExtensionIsRefusedNotCut) {
    // With its extension the name takes 10 characters and a terminator, 11 bytes against the 8
    // available. The name must also come back unaltered, which the last check confirms.
    char name[8] = "abcdef";  // "abcdef.fwl" does not fit
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindFile(3, nullptr, nullptr, name, 0, sizeof name), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("file name too long"), std::string::npos);
    EXPECT_STREQ(name, "abcdef");
}

TEST_F(FindFileTest, DriverFilesOutsideTheirLengthAreRefused) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenConfigFile(std::string(90, 'n').c_str(), "w"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("path too long"), std::string::npos);
}

TEST_F(FindFileTest, TheLogFileGetsTheStartUpTextAndWhatFollows) {
    testing::internal::CaptureStdout();
    // No log file is open yet, so this text has to be held until CreateNewLogFile writes it out.
    // The search below wants both lines side by side, which proves their order and that nothing
    // comes between them.
    Logger("before %d\n", 1);
    ASSERT_EQ(CreateNewLogFile("run.log"), 0);
    Logger("after\n");
    // Closing comes before reading, so that text still buffered in the stream reaches the file.
    CloseLogFile();
    testing::internal::GetCapturedStdout();
    const std::string log = read_file(root_.path("usr/kelvarin/log/run.log"));
    EXPECT_NE(log.find("before 1\nafter\n"), std::string::npos) << log;
}

// A file of a fixed name in a folder others can write: made new or emptied
// when it is a regular file of ours; a link planted in its place (to a file
// or to nothing), a FIFO or a folder is refused and what it points at is
// left as it was.
TEST_F(FindFileTest, AFixedNameFileIsMadeWithoutFollowingWhatIsPlantedThere) {
    const std::string target = root_.path("target"), name = root_.path("FIXED.LOG");
    enum Planted { kNothing, kOwnFile, kLinkToFile, kDanglingLink, kFifo, kFolder, kSecondLink };
    const struct {
        Planted planted;
        int err;  // 0: made (a FIFO without a reader: ENXIO, never waited on)
    } cases[] = {
        {kNothing, 0},  {kOwnFile, 0},     {kLinkToFile, ELOOP}, {kDanglingLink, ELOOP},
        {kFifo, ENXIO}, {kFolder, EISDIR}, {kSecondLink, EPERM},
    };
    for (const auto &c : cases) {
        // The previous case may have left a folder, a link or a FIFO here, so both names are
        // cleared each round. remove_all deletes a link itself and leaves its target alone.
        std::filesystem::remove_all(name);
        std::filesystem::remove(target);
        // The dangling case depends on the target being absent; in the others it holds known text
        // that any write through a link would change.
        if (c.planted != kDanglingLink)
            write_file(target, "kept");
        switch (c.planted) {
        case kNothing: break;
        case kOwnFile: write_file(name, "old text"); break;
        case kLinkToFile:
        case kDanglingLink: std::filesystem::create_symlink(target, name); break;
        case kFifo: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
        case kFolder: std::filesystem::create_directory(name); break;
        case kSecondLink: std::filesystem::create_hard_link(target, name); break;
        }
        // Cleared so that an error number left by the previous case cannot satisfy the check on
        // this one.
        errno = 0;
        FILE *f = CreateOwnFile(name.c_str());
        if (c.err == 0) {
            ASSERT_NE(f, nullptr) << c.planted << ": " << std::strerror(errno);
            std::fputs("new", f);
            std::fclose(f);
            EXPECT_EQ(read_file(name), "new") << c.planted;
        } else {
            EXPECT_EQ(f, nullptr) << c.planted;
            if (f)
                std::fclose(f);
            EXPECT_EQ(errno, c.err) << c.planted;
        }
        // Opening a dangling link with plain creation would make its target, so here the target
        // must still be missing afterwards.
        if (c.planted == kDanglingLink)
            EXPECT_FALSE(std::filesystem::exists(target));
        else
            EXPECT_EQ(read_file(target), "kept") << c.planted;
    }
}

TEST_F(FindFileTest, QuietModeKeepsTheScreenEmpty) {
    // The flag affects the screen output of Logger, so the capture has to be empty although the
    // call itself is an ordinary one.
    LogOnly = 1;
    testing::internal::CaptureStdout();
    Logger("hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
