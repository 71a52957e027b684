// The settings store: per-board values that fall back on the global ones,
// the locator settings, the stored command line and the name lists.
#include <gtest/gtest.h>

#include <string>

#include "fp_fixture.h"

namespace {

// Many of the checks read a value before anything has set it or rely on no global value being
// present, so no setting may carry over from one test to the next.
class SettingsTest : public FirmpushTest {};

// 0 means not set, and a board without its own value gives the global one, here 2. The board's own
// 2 followed by 1 ends at 1, and 3 is refused with 1.
TEST_F(SettingsTest, MissingBoardsFollowTheGlobalSettingAndYesWins) {
    BoardRecord *b = AllocateNewBoard();
    EXPECT_EQ(GetIgnoreMissingBoards(b), 0);
    SetIgnoreMissingBoards(nullptr, 2);
    EXPECT_EQ(GetIgnoreMissingBoards(b), 2);
    SetIgnoreMissingBoards(b, 2);
    SetIgnoreMissingBoards(b, 1);
    EXPECT_EQ(GetIgnoreMissingBoards(b), 1);
    EXPECT_EQ(SetIgnoreMissingBoards(b, 3), 1);
}

// Program-wide only a yes counts for layer-2 access; a board's own no does.
TEST_F(SettingsTest, Layer2AccessTakesOnlyAGlobalYes) {
    BoardRecord *own = AllocateNewBoard();
    BoardRecord *plain = AllocateNewBoard();
    // The global 2 is accepted without an error, yet both the board and the global query still
    // read 0.
    ASSERT_EQ(SetBriLayer2Access(nullptr, 2), 0);
    EXPECT_EQ(GetBriLayer2Access(plain), 0);
    EXPECT_EQ(GetBriLayer2Access(nullptr), 0);
    ASSERT_EQ(SetBriLayer2Access(own, 2), 0);
    EXPECT_EQ(GetBriLayer2Access(own), 2);
    ASSERT_EQ(SetBriLayer2Access(nullptr, 1), 0);
    EXPECT_EQ(GetBriLayer2Access(plain), 1);
    // The board's own 2 holds against the global 1, which reaches only the board without a value
    // of its own.
    EXPECT_EQ(GetBriLayer2Access(own), 2);
    // 0 is what an unset value reads as, but it cannot be set.
    EXPECT_EQ(SetBriLayer2Access(own, 0), 1);
}

// "none" is a value of its own and not the lack of one: it is taken in any case, and it keeps the
// board from falling back on the global DE, so GetCountryCode gives null.
TEST_F(SettingsTest, CountryNoneAndTheGlobalCode) {
    BoardRecord *own = AllocateNewBoard();
    BoardRecord *plain = AllocateNewBoard();
    ASSERT_EQ(SetCountryCode(nullptr, "DE"), 0);
    ASSERT_EQ(SetCountryCode(own, "none"), 0);
    EXPECT_EQ(GetCountryCode(own), nullptr);
    EXPECT_STREQ(GetCountryCodeForDisplay(own), "NONE");
    EXPECT_STREQ(GetCountryCode(plain), "DE");
    // The display form does not fall back on the global code. Null here means that the board has
    // no setting of its own, which GetCountryCode, answering DE, does not reveal.
    EXPECT_EQ(GetCountryCodeForDisplay(plain), nullptr);
    EXPECT_EQ(SetCountryCode(plain, "USA"), -1);
    EXPECT_EQ(InUSorJapan(), 0);
}

TEST_F(SettingsTest, NetworkStationMask) {
    BoardRecord *b = AllocateNewBoard();
    // Station n sets bit n - 1 and calls add up: 3 gives 0x04, 5 gives 0x10, together 0x14.
    SetBriNetworkStations(b, 3);
    SetBriNetworkStations(b, 5);
    EXPECT_EQ(GetBriNetworkStations(b), 0x14);
    SetBriNetworkStations(b, -1);
    // 0 clears the whole mask, whatever the call with -1 left in it; 17 is refused.
    SetBriNetworkStations(b, 0);
    EXPECT_EQ(GetBriNetworkStations(b), 0);
    EXPECT_EQ(SetBriNetworkStations(b, 17), 1);
}

TEST_F(SettingsTest, LocatorInterruptAndSegment) {
    // The rows build on each other, so their order matters: 18 is stored as 12, and the refused 1
    // and 22 must leave that 12 in place.
    const struct {
        int given;
        int result;
        uint16_t stored;
    } irqs[] = {{18, 0, 12}, {1, 1, 12}, {22, 1, 12}, {5, 0, 5}, {15, 0, 15}};
    for (const auto &c : irqs) {
        EXPECT_EQ(SetQlxIrqNum(c.given), c.result) << c.given;
        EXPECT_EQ(GetQlxIrqNum(), c.stored) << c.given;
    }
    // A full address is reduced to its segment, 0xD0000 / 16 = 0xD000, while a value such as
    // 0xFE00 is taken as a segment already. A refused value leaves the last good one stored.
    EXPECT_EQ(SetQlxSegment(0xD0000), 0);
    EXPECT_EQ(GetQlxSegment(), 0xD000);
    EXPECT_EQ(SetQlxSegment(0xD100), 1);
    EXPECT_EQ(SetQlxSegment(0xFE00), 0);
    EXPECT_EQ(SetQlxSegment(0xFE01), 1);
    EXPECT_EQ(GetQlxSegment(), 0xFE00);
}

TEST_F(SettingsTest, ClockMastersTakeBoardIdsOrTheTwoMarks) {
    testing::internal::CaptureStdout();
    // 0x3F is the highest plain board id accepted and 0x40 the first one refused, while 0xFFF0 is
    // taken as a special mark. The refused call keeps 0x3F, and its message prints the id in
    // hexadecimal.
    EXPECT_EQ(SetPrimaryMaster(0x3F), 0);
    EXPECT_EQ(SetPrimaryMaster(0x40), 1);
    EXPECT_EQ(SetSecondaryMaster(0xFFF0), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetPrimaryMaster(), 0x3F);
    EXPECT_NE(out.find("Tried to set Primary master board to bad board id - 40"), std::string::npos);
}

TEST_F(SettingsTest, StoredCommandLineIsSplitAtBlanksAndEquals) {
    char prog[] = "firmpush";
    char *argv[] = {prog};
    // Supplies the program name, which the stored line also receives as its first word.
    SetCommandLineOptions(1, argv);
    ASSERT_EQ(StoreCommandLine(1, "-Db -Ta=5"), 0);
    // The program name and the words -Db, -Ta and 5 make four, as the equals sign separates words
    // and is dropped.
    ASSERT_EQ(GetNumCmdLineOptions(), 4);
    // The result points into an array of words, so the later ones can be read from it by index.
    char **args = GetCommandLineOption(0);
    EXPECT_STREQ(args[0], "firmpush");
    EXPECT_STREQ(args[1], "-Db");
    EXPECT_STREQ(args[2], "-Ta");
    EXPECT_STREQ(args[3], "5");
    EXPECT_EQ(GetCommandLineOption(4), nullptr);
    // The program's own arguments stay apart.
    EXPECT_EQ(GetNumProgramArguments(), 1);
}

TEST_F(SettingsTest, OverlongCommandLinesAreRefused) {
    testing::internal::CaptureStdout();
    EXPECT_NE(StoreCommandLine(1, std::string(151, 'x').c_str()), 0);
    // At 29 characters this line is far below the length limit, so it is the number of words that
    // gets it refused.
    EXPECT_NE(StoreCommandLine(1, "a b c d e f g h i j k l m n o"), 0);  // 15 words
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(StoreCommandLine(1, nullptr), 1);
}

TEST_F(SettingsTest, NameListsKeepOrderAndFlags) {
    NameListEntry *list = nullptr;
    ExtendNameList(&list, "b", 0);
    ExtendNameList(&list, "c", NL_INTERNAL);
    // NL_HEAD puts the entry in front, so the order becomes a, b, c although a was added last.
    ExtendNameList(&list, "a", NL_HEAD);
    testing::internal::CaptureStdout();
    NL_DisplayNameList(list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a, b & c");
    EXPECT_STREQ(NL_GetName(NL_FindFlag(list, NL_INTERNAL)), "c");
    // Names are found without regard to case.
    EXPECT_STREQ(NL_GetName(NL_FindName(list, "B")), "b");
    EXPECT_EQ(NL_FindString(list, "a", 0), nullptr);
    // An entry is removed if it has either of the flags, which gives a and c. Removal only marks
    // them with NL_REMOVED; they stay in the list, where the selective copy below finds them.
    EXPECT_EQ(NL_SelectiveRemove(list, NL_INTERNAL | NL_HEAD), 2);
    NameListEntry *copy = NL_SelectiveCopy(list, NL_REMOVED);
    testing::internal::CaptureStdout();
    NL_DisplayNameList(copy);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a & c");
    // The copy has entries of its own, so both lists have to be freed.
    FreeNameList(&copy);
    FreeNameList(&list);
    EXPECT_EQ(list, nullptr);
}

TEST_F(SettingsTest, EveryEntryOfALongListIsFreed) {
    NameListEntry *list = nullptr;
    for (int i = 0; i < 30; ++i)
        ExtendNameList(&list, std::to_string(i).c_str(), 0);
    FreeNameList(&list);  // the leak check of the sanitized build sees all 30
    EXPECT_EQ(list, nullptr);
}

TEST_F(SettingsTest, IsdnProtocolNamesAreBoundedAndHalvexFallsBack) {
    BoardRecord *b = AllocateNewBoard();
    EXPECT_EQ(SetIsdnProtocol(nullptr, "4ess"), 0);
    EXPECT_STREQ(GetIsdnProtocol(nullptr), "4ess");
    EXPECT_EQ(SetIsdnProtocol(b, "toolongname"), 1);
    // A name that is too long must leave the field empty and not cut short.
    EXPECT_EQ(b->isdn_protocol[0], '\0');
    EXPECT_EQ(IsHalvexEnabled(b), 0);
    AddGlobalFwlFeature("HALVEX", NL_ON);
    EXPECT_EQ(IsHalvexEnabled(b), 1);
    // The board's own entry lacks NL_ON and therefore means off, which overrides the global ON.
    // The two spellings differ in case and still name one feature.
    ExtendNameList(&b->fwl_features, "Halvex", 0);
    EXPECT_EQ(IsHalvexEnabled(b), 0);
}

}  // namespace
