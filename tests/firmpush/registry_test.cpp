// The board records, their walks, the include and exclude lists and the
// file blocks of a download pass.
#include <gtest/gtest.h>

#include <string>

#include "fp_fixture.h"
#include "kvbytes.h"

namespace {

// The tests look at BoardData by position, expect index 1 from the first allocation and find no id
// excluded at the start, so the state each one begins with has to be empty.
class RegistryTest : public FirmpushTest {};

// A refused allocation has to return null, print its message and leave the record behind the last
// usable one untouched, since that record ends the table.
TEST_F(RegistryTest, OneHundredTwentyEightBoardsAndNoMore) {
    for (int i = 0; i < kMaxBoards; ++i)
        ASSERT_NE(AllocateNewBoard(), nullptr) << i;
    // Capturing starts after the table is full, so the exact comparison below sees the output of
    // the refused call alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(AllocateNewBoard(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nERROR: Maximum board count exceeded\n");
    EXPECT_EQ(BoardData[kMaxBoards].index, 0);  // the end record stays zero
    int n = 0;
    // GetNextBoard takes no argument: the position of the walk is kept outside this loop, set by
    // GetFirstBoard.
    for (BoardRecord *b = GetFirstBoard(); b; b = GetNextBoard())
        ++n;
    EXPECT_EQ(n, kMaxBoards);
}

// index counts from 1 while BoardData counts from 0, so BoardData[0] gets index 1 and an index of
// 0 means the record is not in use.
TEST_F(RegistryTest, ANewRecordStartsUnknownAtPassOne) {
    BoardRecord *b = AllocateNewBoard();
    EXPECT_EQ(b->board_id, 0xFFFF);
    EXPECT_EQ(b->port, 0xFFFF);
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(b->base_time_slot, 1);
    EXPECT_EQ(b->boot_pass, 1u);
    EXPECT_EQ(kvrn::get_u32le(b->boot_command, bootcmd::kDefMask), 0xFFFFFFFFu);
    // With one board allocated, giving it back takes the count from 1 to 0 and clears its index as
    // well.
    DeallocateBoard();
    EXPECT_EQ(GetNumBoards(), 0);
    EXPECT_EQ(BoardData[0].index, 0);
}

// Of the boards 1, 2 and 3, the second has an error and the third is the daughterboard of the
// first. The good walk leaves out 2 and gives "13"; the base walk leaves out 3 and gives "12", so
// it still visits a base board that has failed.
TEST_F(RegistryTest, WalksOverGoodAndBaseBoards) {
    BoardRecord *a = AllocateNewBoard();
    BoardRecord *b = AllocateNewBoard();
    BoardRecord *c = AllocateNewBoard();
    b->error_code = 8;
    // The link is set in both directions because the predicates below ask about it from both ends,
    // once for c and once for a.
    c->base_board = a;
    a->daughterboard = c;
    std::string good, base;
    for (BoardRecord *r = GetFirstGoodBoard(); r; r = GetNextGoodBoard())
        good += std::to_string(r->index);
    for (BoardRecord *r = GetFirstBaseBoard(); r; r = GetNextBaseBoard())
        base += std::to_string(r->index);
    EXPECT_EQ(good, "13");
    EXPECT_EQ(base, "12");
    EXPECT_TRUE(isDaughterBoard(c));
    EXPECT_TRUE(hasDaughterBoard(a));
    EXPECT_FALSE(isBaseBoard(nullptr));
}

TEST_F(RegistryTest, DeviceTypesSetTheAccessKindAndIdName) {
    const struct {
        uint32_t type;
        uint8_t mode;
        const char *id_name;
    } cases[] = {{kDevPortMapped, 1, "port"}, {kDevFourChannel, 1, "addr"}, {kDevCcm, 2, "port"},
                 {kDevTrunkCcm, 2, "port"},   {kDevQlx, 1, "ID"},           {kDevPci, 1, "PCI ID"}};
    for (const auto &c : cases) {
        // The record is a zeroed local one and not part of BoardData, so SetBoardType has to work
        // from its arguments alone.
        BoardRecord b{};
        SetBoardType(&b, c.type);
        EXPECT_EQ(b.download_mode, c.mode) << c.type;
        EXPECT_STREQ(b.id_name, c.id_name) << c.type;
    }
    BoardRecord b{};
    testing::internal::CaptureStdout();
    SetBoardType(&b, 12);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("bad device type"), std::string::npos);
}

// While the include list is empty, no id is excluded by it. Once 3 is on it, an id that is missing
// from it, such as 4, gives -1. The exclude list is stronger: 3 is on both lists at the end and
// gives -1.
TEST_F(RegistryTest, IncludeAndExcludeLists) {
    EXPECT_EQ(BoardExcluded(3), 0);
    AddToIncludeList(3);
    EXPECT_EQ(BoardExcluded(3), 0);
    EXPECT_EQ(BoardExcluded(4), -1);
    AddToExcludeList(3);
    EXPECT_EQ(BoardExcluded(3), -1);
}

TEST_F(RegistryTest, AListRefusesItsSeventyThirdId) {
    // The ids 0 to kMaxListedIds - 1 fill the list. The id refused below has to lie outside that
    // range, or the last check would find it listed.
    for (uint16_t i = 0; i < kMaxListedIds; ++i)
        ASSERT_EQ(AddToExcludeList(i), 0);
    EXPECT_NE(AddToExcludeList(100), 0);
    EXPECT_EQ(BoardExcluded(100), 0);
}

TEST_F(RegistryTest, BufferSizesInKilobytes) {
    // 64 is still accepted although 64 * 1024 = 65536 is one more than a 16-bit size can hold; 65
    // and 0 are refused.
    EXPECT_EQ(SetBufferSize(64), 0);
    EXPECT_EQ(GetFileBufferSize(), 65408u);  // 64K does not fit 16 bits: the default
    EXPECT_EQ(SetBufferSize(2), 0);
    EXPECT_EQ(GetFileBufferSize(), 2048u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetBufferSize(65), 1);
    EXPECT_EQ(SetBufferSize(0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nERROR: Invalid buffer size\n\nERROR: Invalid buffer size\n");
    // The two refused calls must leave the earlier 2 * 1024 = 2048 in place.
    EXPECT_EQ(GetFileBufferSize(), 2048u);
}

// Blocks are shared by path: asking again for the same path returns the block that exists, while a
// path that differs only in case gets its own.
TEST_F(RegistryTest, FileBlocksMatchNamesExactlyAndStopAtSixteen) {
    const std::string a = root_.path("usr/kelvarin/data/a.fwl");
    const std::string upper = root_.path("usr/kelvarin/data/A.fwl");
    write_file(a, "a");
    write_file(upper, "A");
    FileBlock *first = AllocateNewFileBlock(a.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->file, 0);
    EXPECT_EQ(AllocateNewFileBlock(a.c_str()), first);
    FileBlock *other = AllocateNewFileBlock(upper.c_str());
    EXPECT_NE(other, first);
    // The paths live on after the loop, so the test does not depend on whether a block copies its
    // name or keeps the pointer. The array needs at least kMaxFileBlocks elements.
    static std::string names[16];
    testing::internal::CaptureStdout();
    // The count starts at 2 because a.fwl and A.fwl already hold two blocks. A file that cannot be
    // opened still takes one.
    for (int i = 2; i < kMaxFileBlocks; ++i) {
        names[i] = root_.path("usr/kelvarin/data/missing" + std::to_string(i));
        FileBlock *b = AllocateNewFileBlock(names[i].c_str());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->file, -1);  // the pass turns this into error 6
    }
    names[0] = root_.path("usr/kelvarin/data/seventeenth");
    EXPECT_EQ(AllocateNewFileBlock(names[0].c_str()), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Maximum file block count exceeded"), std::string::npos);
    EXPECT_EQ(GetNumFileBlocks(), kMaxFileBlocks);
    DeallocateAllFileBlocks();
    EXPECT_EQ(GetNumFileBlocks(), 0);
}

// The buffer is the largest whole number of pieces that fits the set size, but never less than one
// piece: 1024 bytes hold no piece of 1536, so 1536 is used, and 4096 / 1000 gives 4 pieces, so
// 4000.
TEST_F(RegistryTest, ABufferHoldsAtLeastOnePiece) {
    const std::string a = root_.path("usr/kelvarin/data/a.fwl");
    write_file(a, "a");
    AllocateNewFileBlock(a.c_str());
    SetBufferSize(1);  // 1024 bytes
    AllocateAllFileBuffers(1536);  // a piece larger than the set size
    FileBlock *b = GetFirstFileBlock();
    ASSERT_NE(b->buffer, nullptr);
    EXPECT_EQ(b->buffer_size, 1536);
    DeallocateAllFileBlocks();
    AllocateNewFileBlock(a.c_str());
    SetBufferSize(4);
    AllocateAllFileBuffers(1000);  // whole pieces: 4 of 1000 in 4096
    EXPECT_EQ(GetFirstFileBlock()->buffer_size, 4000);
    DeallocateAllFileBlocks();
}

// The second call must change neither the code nor the number stored with it, so 12 and 3 both
// remain and the report shows what failed first.
TEST_F(RegistryTest, AFailureKeepsTheFirstError) {
    BoardRecord *b = AllocateNewBoard();
    handle_error(b, 12, 3);
    handle_error(b, 31, 0);
    EXPECT_EQ(b->error_code, 12);
    EXPECT_EQ(b->error_block[1], 3);
}

}  // namespace

namespace {
TEST_F(RegistryTest, AGivenBackRecordFreesItsNames) {
    BoardRecord *b = AllocateNewBoard();
    ExtendNameList(&b->parm_files, "a.prm", 0);
    DeallocateBoard();  // the sanitized build's leak check sees the list freed
    // The pointer has to be null too, because the next allocation uses this same record again and
    // would otherwise extend a freed list.
    EXPECT_EQ(BoardData[0].parm_files, nullptr);
    b = AllocateNewBoard();
    // This board is still allocated when the whole table is reset, which is the other way a record
    // gives up its lists.
    ExtendNameList(&b->fwl_features, "KATAKANA", 1);
    InitializeBoardRecords();
    EXPECT_EQ(GetNumBoards(), 0);
}
}  // namespace
