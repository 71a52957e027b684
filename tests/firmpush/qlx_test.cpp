// The locator boards' window on the fake port driver: the locate requests
// with their codes, the id list as it is printed, and the select, reset and
// re-arm writes of the located window.
#include <gtest/gtest.h>

#include <map>

#include "fp_fixture.h"
#include "fp_discovery.h"
#include "fp_qlx.h"
#include "fp_settings.h"
#include "kvbytes.h"
#include "gpio_fake.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// The tests look at the driver calls recorded by the fake, so they check what reaches the hardware
// and not only what the functions return.
class QlxTest : public FirmpushTest {
protected:
    // Lists the memory writes as address and first data byte, in call order. Locate requests and
    // reads are left out, and of a write longer than one byte only the first byte is shown.
    std::vector<std::pair<uint32_t, uint8_t>> byte_writes() {
        std::vector<std::pair<uint32_t, uint8_t>> w;
        for (const auto &c : fake_.calls())
            if (c.cmd == kGpioWriteMemory)
                w.emplace_back(c.address(), c.data().at(0));
        return w;
    }
    // The fake belongs to one test object, so no recorded call or override passes from one test to
    // the next.
    GpioFake fake_;
};

TEST_F(QlxTest, IdListIsLocatedInOneRequest) {
    // The argument is a real-mode segment, and the driver sees it times 16: 0xD000 becomes address
    // 0xD0000.
    ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
    for (uint16_t id : {1, 2, 3, 5, 7, 8})
        QLX_AddIdToList(id);
    EXPECT_EQ(QLX_LocateBoardsOnIdList(), 0);
    const auto calls = fake_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].cmd, kGpioLocate);
    EXPECT_EQ(calls[0].address(), 0xD0000u);
    // Six ids are counted, while the data below has seven bytes: the closing zero is sent but not
    // counted.
    EXPECT_EQ(calls[0].count(), 6u);
    // Each code is 0xE0 plus the id, so id 5 is sent as E5. Comparing hex text makes a mismatch
    // readable.
    EXPECT_EQ(kvfake::to_hex(calls[0].data()), kvfake::to_hex(hex("E1 E2 E3 E5 E7 E8 00")));
    EXPECT_EQ(QLX_GetLocatedSegment(), 0xD000);
    EXPECT_EQ(QLX_LocatedAddress, 0xD0000u);
}

TEST_F(QlxTest, IdListPrintsRuns) {
    // Only three or more ids in a row are joined by a dash; a pair such as 10,11 stays a list.
    // Numbers are printed in lower-case hex without a prefix, and the text starts with a blank.
    const struct {
        std::vector<uint16_t> ids;
        const char *text;
    } cases[] = {
        {{1, 2, 3, 5, 7, 8}, " 1-3,5,7,8"},
        {{4}, " 4"},
        {{0x10, 0x11}, " 10,11"},
        {{0, 2, 4, 5, 6, 7, 0x1F}, " 0,2,4-7,1f"},
    };
    for (const auto &c : cases) {
        // The list lives on between the cases, so it has to be emptied or the ids would add up.
        QLX_ClearIdList();
        for (uint16_t id : c.ids)
            QLX_AddIdToList(id);
        testing::internal::CaptureStdout();
        QLX_DumpIdList();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
}

TEST_F(QlxTest, LocateFailures) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(QLX_LocateBoardsOnIdList(), -1);  // no address configured
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No QLX address specified"), std::string::npos) << out;
    // Bad arguments are turned down before the driver is asked: first a segment that is not
    // accepted, then id 32. Its code would be 0xE0 + 32 = 0x100, which no longer fits into a byte.
    EXPECT_EQ(QLX_LocateBoard(3, 0x7E00), -1);
    EXPECT_EQ(QLX_LocateBoard(32, 0xD000), -1);
    // None of the three failures above has sent a request, so the next call is the first one
    // recorded.
    EXPECT_TRUE(fake_.calls().empty());

    EXPECT_EQ(QLX_LocateBoard(3, 0xD000), 0);
    EXPECT_EQ(kvfake::to_hex(fake_.calls().at(0).data()), kvfake::to_hex(hex("E3 00")));
    // The driver's refusal is the caller's failure, with the driver's error.
    fake_.set_override([](const GpioCall &) -> std::optional<kvsim::IoctlAnswer> {
        // A first member of 5 makes the driver call fail. The override stays in force for the rest
        // of the test, so the list request further down fails as well.
        return kvsim::IoctlAnswer{5, 0, {}};
    });
    EXPECT_EQ(QLX_LocateBoard(3, 0xD000), -1);
    EXPECT_EQ(gpio_errno, kGpioSystemError);
    ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
    QLX_AddIdToList(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(QLX_LocateBoardsOnIdList(), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("System Error."), std::string::npos);
    // A failed request leaves no located address, and without one the register functions write
    // nothing.
    EXPECT_EQ(QLX_LocatedAddress, 0u);
}

TEST_F(QlxTest, WindowRegisters) {
    ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
    QLX_AddIdToList(5);
    ASSERT_EQ(QLX_LocateBoardsOnIdList(), 0);
    // Drops the locate request from the record, so the list below starts with the first register
    // write.
    fake_.clear();
    QLX_SetHardReset(5);
    QLX_DoGlobalRearm();
    // The sequence is compared as a whole, because the order is part of the behaviour. Every reset
    // step selects board 5 again through offset 0xE0, and the global re-arm is one last write
    // without a select.
    const std::vector<std::pair<uint32_t, uint8_t>> expected = {
        {0xD00E0, 5},   {0xD00F8, 1}, {0xD00F4, 2}, {0xD00FE, 1},  // release first
        {0xD00E0, 5},   {0xD00F8, 1}, {0xD00F4, 2}, {0xD00FF, 1},  // then hold
        {0xD00E2, 0xFF}};
    EXPECT_EQ(byte_writes(), expected);
}

TEST_F(QlxTest, NoLocatedWindowWritesNothing) {
    testing::internal::CaptureStdout();
    // Nothing has been located in this test, so these calls have no address to write to. They
    // return without touching the driver, and only QLX_BoardsToHuntMode() reports it.
    QLX_MapInBoard(3);
    QLX_SetHardReset(3);
    QLX_DoGlobalRearm();
    EXPECT_EQ(QLX_BoardsToHuntMode(), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fake_.calls().empty());
    testing::internal::CaptureStdout();
    // Segment 0 is reported with 1, not with the -1 of a failed locate.
    EXPECT_EQ(QLX_InitializeAddress(0), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("QLX Address resolution failed"), std::string::npos);
}

// Locator boards behind one window: the memory a read or write reaches is
// that of the board selected last, and only present boards have memory.
class QlxBoardsTest : public QlxTest {
protected:
    void SetUp() override {
        QlxTest::SetUp();
        fake_.set_override([this](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> { return take(c); });
    }
    // Acts as the boards' hardware for memory reads and writes. Other requests, such as a locate,
    // get no answer here and are left to the fake's own handling.
    std::optional<kvsim::IoctlAnswer> take(const GpioCall &c) {
        if (c.cmd != kGpioWriteMemory && c.cmd != kGpioReadMemory)
            return std::nullopt;
        // The answer starts as a copy of the request. Its data begins at byte 8, which is where a
        // read places its values.
        kvsim::IoctlAnswer a{0, 0, c.bytes};
        // A write to offset 0xE0 only switches boards and is not stored. An absent board can be
        // selected too; it then simply has no memory.
        if (c.cmd == kGpioWriteMemory && c.address() == 0xD00E0) {
            selected_ = c.data().at(0);
            return a;
        }
        // With an absent board, writes are lost and reads give zero, so a pattern written to it
        // does not come back. That is how a search can tell it from a present one.
        const bool present = boards_.count(selected_) != 0;
        for (uint32_t i = 0; i < c.count(); ++i) {
            // The board is part of the key, so two boards behind the same window address keep
            // separate bytes.
            const auto key = std::make_pair(selected_, c.address() + i);
            if (c.cmd == kGpioWriteMemory && present)
                mem_[key] = c.data().at(i);
            // A basic-rate board's register keeps only bits 2 and 3.
            if (c.cmd == kGpioWriteMemory && present && bri_.count(selected_) && key.second == 0xD00D0)
                mem_[key] &= 0x0C;
            if (c.cmd == kGpioReadMemory)
                a.bytes[8 + i] = present && mem_.count(key) ? mem_[key] : 0;
        }
        // An 8K board runs the program placed at its reset vector: it marks 0x1FFE.
        if (c.cmd == kGpioWriteMemory && c.address() == 0xD1FF0 && eight_k_.count(selected_))
            mem_[{selected_, 0xD1FFE}] = 0x55;
        return a;
    }
    // These maps serve as sets: only the presence of a key is tested, so even an entry set to
    // false would count as present.
    std::map<uint16_t, bool> boards_, eight_k_, bri_;
    std::map<std::pair<uint16_t, uint32_t>, uint8_t> mem_;
    uint16_t selected_ = 0;
};

TEST_F(QlxBoardsTest, DualSpanAndDaughterboardProperties) {
    // Id 0x05 is put on the list but has no board. Id 0x33 is the reverse, a board that is present
    // but not on the list.
    for (uint16_t id : {0x03, 0x13, 0x33})
        boards_[id] = true;
    ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
    for (uint16_t id : {0x03, 0x05, 0x13})
        QLX_AddIdToList(id);
    ASSERT_EQ(QLX_LocateBoardsOnIdList(), 0);
    uint16_t ids[4] = {};
    // Only boards from the list are counted. 0x33 shows up as the daughterboard of 0x13, which
    // lies 0x20 below it, and 0x13 is the second span of 0x03, which lies 0x10 below.
    EXPECT_EQ(QLX_FindBoards(ids), 2);
    EXPECT_EQ(ids[0], 0x03);
    EXPECT_EQ(ids[1], 0x13);
    EXPECT_EQ(QLX_Properties(0x03), kQlxFound | kQlxKindler | kQlx32k | kQlxDualFirst);
    EXPECT_EQ(QLX_Properties(0x13), kQlxFound | kQlxKindler | kQlx32k | kQlxDualSecond | kQlxDaughter);
    EXPECT_EQ(QLX_Properties(0x05), 0u);
    EXPECT_TRUE(QLX_IsDualSpanDb(0x13));
    EXPECT_TRUE(QLX_HasDaughterboard(0x13));
    EXPECT_FALSE(QLX_IsInstalled(0x05));
    // The answer depends on the boards found: it is 1 with these 32K boards and 0 in the test with
    // an 8K board.
    EXPECT_EQ(QLX_IsIrq14And15Avail(), 1);
    // A second search finds the same boards once, with the same properties.
    uint16_t again[4] = {};
    EXPECT_EQ(QLX_FindBoards(again), 2);
    EXPECT_EQ(again[0], 0x03);
    EXPECT_EQ(again[1], 0x13);
    EXPECT_EQ(QLX_Properties(0x13), kQlxFound | kQlxKindler | kQlx32k | kQlxDualSecond | kQlxDaughter);
}

TEST_F(QlxBoardsTest, QuickStartMarksAnEightKBoard) {
    boards_[2] = eight_k_[2] = true;
    ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
    QLX_AddIdToList(2);
    ASSERT_EQ(QLX_LocateBoardsOnIdList(), 0);
    // A caller that needs only the number of boards may pass no array.
    EXPECT_EQ(QLX_FindBoards(nullptr), 1);
    EXPECT_EQ(QLX_Properties(2), kQlxFound | kQlxKindler | kQlxQuickStart | kQlx8k);
    EXPECT_TRUE(QLX_IsVerified8KBoard(2));
    EXPECT_EQ(QLX_IsIrq14And15Avail(), 0);
    // The program went to the reset vector of the window.
    EXPECT_EQ(mem_[std::make_pair(uint16_t(2), 0xD1FF0u)], 0xB8);
}

// Locator boards become records: configured ids are filled, the others
// created; a configured id that did not answer stops the search unless
// missing boards are tolerated.
TEST_F(QlxBoardsTest, RecordsOfTheBoardsThatAnswered) {
    for (bool tolerated : {true, false}) {
        SCOPED_TRACE(tolerated);
        // Clears the records and settings of the first pass. The maps of the fake boards are
        // members of the test and stay.
        fresh();
        for (uint16_t id : {0x02, 0x03, 0x13, 0x33})
            boards_[id] = true;
        eight_k_[2] = true;
        ASSERT_EQ(SetQlxSegment(0xD000), 0);
        // The value 1 tolerates configured boards that do not answer, and 2 does not.
        SetIgnoreMissingBoards(nullptr, tolerated ? 1 : 2);
        BoardRecord *configured = AllocateNewBoard();
        SetBoardType(configured, kDevQlx);
        configured->board_id = 0x03;
        BoardRecord *missing = AllocateNewBoard();
        SetBoardType(missing, kDevQlx);
        // No fake board has id 7, so this record is the one that decides between the two outcomes.
        missing->board_id = 0x07;
        ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
        for (uint16_t id : {0x02, 0x03, 0x07, 0x13})
            QLX_AddIdToList(id);
        ASSERT_EQ(QLX_LocateBoardsOnIdList(), 0);
        int found_configured = -1, found_unconfigured = -1;
        testing::internal::CaptureStdout();
        const int n = FindQlxBoards(&found_configured, &found_unconfigured);
        const std::string out = testing::internal::GetCapturedStdout();
        if (!tolerated) {
            // The search has been stopped, so the records are not looked at in this pass.
            EXPECT_EQ(n, -1);
            EXPECT_NE(out.find("\nWCQ0008: Error locating board ID 7 at address D0000\n"), std::string::npos) << out;
            continue;
        }
        // One configured board, 0x03, and two new ones, 0x02 and 0x13. Id 7 is not counted, and
        // neither is the daughterboard 0x33.
        EXPECT_EQ(n, 3);
        EXPECT_EQ(found_configured, 1);
        EXPECT_EQ(found_unconfigured, 2);
        EXPECT_EQ(missing->error_code, 255);
        // A 32K board takes four segments of 8K; the 8K board below takes one.
        EXPECT_EQ(configured->segment_count, 4);
        EXPECT_EQ(configured->port, 0x03);
        BoardRecord *small = FindBoardRecord(0x02), *second = FindBoardRecord(0x13);
        ASSERT_TRUE(small && second);
        EXPECT_EQ(small->segment_count, 1);
        EXPECT_EQ(small->device_type, kDevQlx);
        // The two spans point at each other, and the link holds even though one record was
        // configured and the other created by the search.
        EXPECT_EQ(second->first_base_board, configured);
        EXPECT_EQ(configured->second_base_board, second);
        ASSERT_NE(second->daughterboard, nullptr);
        EXPECT_EQ(second->daughterboard->board_id, 0x33);
    }
}

TEST_F(QlxBoardsTest, NoBoardAnsweringResetsTheSegment) {
    ASSERT_EQ(SetQlxSegment(0xD000), 0);
    ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
    QLX_AddIdToList(4);
    // The locate succeeds although no board has id 4: the driver accepts the request, and only the
    // memory search finds that nothing is there.
    ASSERT_EQ(QLX_LocateBoardsOnIdList(), 0);
    int configured = -1, unconfigured = -1;
    EXPECT_EQ(FindQlxBoards(&configured, &unconfigured), 0);
    EXPECT_EQ(configured, 0);
    EXPECT_EQ(unconfigured, 0);
    // With no board found the segment is given up, so later steps do not see a window in use.
    EXPECT_EQ(GetQlxSegment(), 0);
    EXPECT_EQ(GetNumBoards(), 0);
}

TEST_F(QlxBoardsTest, BasicRateRecordsFromTheStatusArea) {
    boards_[4] = bri_[4] = true;
    ASSERT_EQ(SetQlxSegment(0xD000), 0);
    ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
    QLX_AddIdToList(4);
    ASSERT_EQ(QLX_LocateBoardsOnIdList(), 0);
    int configured = 0, unconfigured = 0;
    ASSERT_EQ(FindQlxBoards(&configured, &unconfigured), 1);
    // The fake's register at 0xD00D0 keeps only bits 2 and 3 for this board, which sets it apart
    // from boards with plain memory there.
    ASSERT_TRUE(QLX_IsBriBoard(4));
    // The status area is put straight into the fake's memory at offset 0x1EC0 of the window,
    // without a driver call. It has to be there before the two initialisation calls read it.
    Bytes st(58, 0);
    kvrn::put_u32le(st.data(), 16, 0x7011);
    st[40] = 0x40;  // bits 6 and 7: 1
    for (size_t i = 0; i < st.size(); ++i)
        mem_[{uint16_t(4), 0xD1EC0u + static_cast<uint32_t>(i)}] = st[i];
    InitializeSRAMPointers();
    InitializeBriScRecords();
    BoardRecord *b = FindBoardRecord(4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->class_code, 0x7001u);
    EXPECT_EQ(b->product_id, 0x7011u);
    // The mask picks the three flag bits 0x400, 0x200 and 0x40, and only the last may be set.
    EXPECT_EQ(b->flags & 0x640, 0x40u);
    EXPECT_EQ(b->boot_command[bootcmd::kIsd], 2);
    EXPECT_EQ(kvrn::get_u16le(b->technology, tech::kClass), 12);
    EXPECT_EQ(kvrn::get_u16le(b->technology, tech::kVboards), 8);
    // Two channels for each of the eight virtual boards make 16.
    EXPECT_EQ(kvrn::get_u16le(b->technology, tech::kChannels), 16);
    EXPECT_STREQ(b->board_name, "QB8/4");  // hardware bit 0x40
}

}  // namespace
