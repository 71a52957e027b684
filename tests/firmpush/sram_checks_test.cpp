// The start-up checks of shared-memory boards on the fake port driver: the
// memory check of each segment, the port check, the overlap list, the
// locator window's conflict test and the locate of every locator board.
#include <gtest/gtest.h>

#include "fp_config.h"
#include "fp_fixture.h"
#include "fp_mailbox.h"
#include "fp_qlx.h"
#include "fp_settings.h"
#include "gpio_fake.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// Boards here are records filled in by hand, and the fake stands in for the port driver. Without
// an override the fake keeps what is written, so shared memory seems to answer. A test that needs
// an empty window calls no_memory() before the check it runs.
class SramChecksTest : public FirmpushTest {
protected:
    void SetUp() override {
        FirmpushTest::SetUp();
        // Every port reads as 0, the answer with which PortCheckFailure expects a port-mapped
        // board to fail.
        fake_.set_port_reader([](uint32_t) -> uint8_t { return 0; });
    }
    // Port and board id get the same number, so a test can look for either one in the output. The
    // segment counts units of 16 bytes: 0xD000 gives the window address 0xD0000.
    BoardRecord *board(uint32_t type, uint16_t port, uint32_t segment) {
        BoardRecord *b = AllocateNewBoard();
        b->port = b->board_id = port;
        SetBoardType(b, type);
        b->segment_count = 1;
        b->segment_list[0] = segment;
        b->memory_base = b->vboard_windows[0] = segment << 4;
        return b;
    }
    // Memory that keeps no write at all (nothing answers there).
    void no_memory() {
        // The write is answered with status 0 but its bytes are dropped, so the caller sees the
        // loss only when it reads back. Returning nullopt leaves other requests to the fake's own
        // handling.
        fake_.set_override([](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
            if (c.cmd == kGpioWriteMemory)
                return kvsim::IoctlAnswer{0, 0, c.bytes};
            return std::nullopt;
        });
    }
    GpioFake fake_;
};

TEST_F(SramChecksTest, MemoryCheckOfEachSegment) {
    // Of the values tried, only ignore_missing 1 turns the missing-memory error 8 into 255; 2
    // still gives 8.
    const struct {
        const char *name;
        bool memory;
        int ignore_missing;
        uint16_t error;
    } cases[] = {{"memory answers", true, 0, 0},
                 {"no memory", false, 0, 8},
                 {"no memory, tolerated", false, 1, 255},
                 {"no memory, not tolerated", false, 2, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        BoardRecord *b = board(kDevFourChannel, 3, 0xD000);
        SetIgnoreMissingBoards(b, c.ignore_missing);
        // The fake outlives a case, so the former case's override has to go, or a case with memory
        // placed after one without would lose its writes.
        fake_.set_override(nullptr);
        if (!c.memory)
            no_memory();
        CheckSharedRAM(b);
        EXPECT_EQ(b->error_code, c.error);
    }
}

// A Corvelcard's window must be empty while the board is mapped out.
TEST_F(SramChecksTest, CorvelcardWindowAnsweringWhileMappedOut) {
    // No override is set, so the fake's memory answers in the window at a time when it should be
    // empty, and the check ends in error 8. The message shows segment 0xD000 as the full address
    // D0000.
    BoardRecord *b = board(kDevPortMapped, 0x300, 0xD000);
    testing::internal::CaptureStdout();
    CheckSharedRAM(b);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b->error_code, 8);
    EXPECT_NE(out.find("\nWCQ0008: QLXAddress setting (=D0000) is invalid.  Firmpush expects\n"), std::string::npos)
        << out;
}

TEST_F(SramChecksTest, PortCheckFailure) {
    BoardRecord *b = board(kDevPortMapped, 0x300, 0xD000);
    EXPECT_EQ(VerifyPortAddress(b), -1);
    EXPECT_EQ(b->error_code, 11);
    // The same zero port reads do not matter to a locator board: it passes and its error code
    // stays 0.
    BoardRecord *q = board(kDevQlx, 3, 0xD000);
    EXPECT_EQ(VerifyPortAddress(q), 0);
    EXPECT_EQ(q->error_code, 0);
}

TEST_F(SramChecksTest, SegmentsOfALocatorBoardFollowTheFirst) {
    BoardRecord *b = board(kDevQlx, 3, 0xD000);
    // Only the first segment is set by board(). GetAddressMap derives the others in steps of
    // 0x200, which is 8 KB of address space: 0xD000, 0xD200, 0xD400.
    b->segment_count = 3;
    GetAddressMap(b);
    EXPECT_EQ(b->segment_list[1], 0xD200u);
    EXPECT_EQ(b->segment_list[2], 0xD400u);
}

TEST_F(SramChecksTest, OverlappingWindows) {
    // Two pairs share a window, one pair port-mapped at 0xD000 and one four-channel at 0xD200. All
    // four boards get flag 0x80, but only the port-mapped pair is announced for the overlapping
    // list. The board at 0xD400 shares with nobody and stays unflagged.
    BoardRecord *a = board(kDevPortMapped, 0x300, 0xD000);
    BoardRecord *c = board(kDevPortMapped, 0x310, 0xD000);
    BoardRecord *f = board(kDevFourChannel, 0x20, 0xD200);
    BoardRecord *g = board(kDevFourChannel, 0x21, 0xD200);
    BoardRecord *alone = board(kDevFourChannel, 0x22, 0xD400);
    testing::internal::CaptureStdout();
    CreatePortList();
    const std::string out = testing::internal::GetCapturedStdout();
    for (BoardRecord *b : {a, c, f, g})
        EXPECT_TRUE(b->flags & 0x80) << b->board_id;
    EXPECT_FALSE(alone->flags & 0x80);
    EXPECT_NE(out.find("\nBoard 300 added to overlapping list"), std::string::npos) << out;
    EXPECT_NE(out.find("\nBoard 310 added to overlapping list"), std::string::npos) << out;
    EXPECT_EQ(out.find("Board 20 added"), std::string::npos) << out;
    // Dropping the requests recorded so far leaves only the port writes of DisableFbamBoards to
    // compare, one for each listed board in list order.
    fake_.clear();
    DisableFbamBoards();
    std::vector<uint32_t> ports;
    for (const auto &w : fake_.port_writes())
        ports.push_back(w.first);
    EXPECT_EQ(ports, (std::vector<uint32_t>{0x300, 0x310}));
}

TEST_F(SramChecksTest, LocatorWindowConflicts) {
    const struct {
        const char *name;
        int memory;  // 0 none, 1 RAM ignoring the select, 2 a ROM
        int result;
    } cases[] = {{"free", 0, 0}, {"RAM", 1, -1}, {"ROM", 2, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        fake_.set_override(nullptr);
        // The call list must start empty in each case, because the last check looks at the first
        // request.
        fake_.clear();
        if (c.memory == 0)
            no_memory();
        if (c.memory == 2) {
            // A ROM is modelled by losing all writes while poke puts fixed bytes straight into the
            // fake's memory, so the window reads 55 AA whatever is written to it.
            no_memory();
            fake_.poke(0xD0000, hex("55 AA"));
        }
        ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
        EXPECT_EQ(QLX_CheckForConflict(1), c.result);
        EXPECT_EQ(fake_.calls().at(0).address(), 0xD00E0u);  // every board deselected first
    }
}

TEST_F(SramChecksTest, LocateAllBoardsListsConfiguredIds) {
    ASSERT_EQ(SetQlxSegment(0xD000), 0);
    board(kDevQlx, 2, 0xD000);
    board(kDevQlx, 5, 0xD000);
    // This board has a segment of its own, so it must be located in a separate request from boards
    // 2 and 5, which use the common segment 0xD000.
    BoardRecord *own = board(kDevQlx, 7, 0xC000);
    own->segment_address = 0xC000;
    no_memory();
    ASSERT_EQ(QLX_InitializeAddress(0xD000), 0);
    EXPECT_EQ(LocateAllBoards(), 0);
    std::vector<std::string> located;
    for (const auto &c : fake_.calls())
        if (c.cmd == kGpioLocate)
            located.push_back(kvfake::to_hex(c.bytes));
    ASSERT_EQ(located.size(), 2u);
    // A request holds the window address and the number of ids, each in four bytes with the low
    // byte first, then one byte of 0xE0 plus the id for each board, then a 0 that is not counted.
    // Board 7 at 0xC0000 gives 00000C00, 01000000, E7, 00.
    EXPECT_EQ(located[0], kvfake::to_hex(hex("00000C00 01000000 E7 00")));
    EXPECT_EQ(located[1], kvfake::to_hex(hex("00000D00 02000000 E2 E5 00")));
}

}  // namespace
