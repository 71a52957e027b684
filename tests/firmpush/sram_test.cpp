// The shared-memory layer on the fake port driver: word and block access,
// the memory fill's pieces and its failure, and the two-point memory test.
#include <gtest/gtest.h>

#include "fp_boardio.h"
#include "gpio_fake.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// Offsets given to SRAM_SetMemTestOffsets last beyond the call, so the layer's state is reset
// after each test. MemoryTest counts on starting with offsets 0 and 0x1FFF.
class SramTest : public ::testing::Test {
protected:
    void TearDown() override { ResetSramState(); }
    GpioFake fake_;
};

TEST_F(SramTest, WordsGoLowByteFirstInOneRequest) {
    EXPECT_EQ(SRAM_SegmentToPointer(0xD000), 0xD0000u);
    EXPECT_EQ(SRAM_WriteOneWord(0xD0010, 0xA1B2), 0);
    const auto calls = fake_.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Address and count take four bytes each, low byte first: 0xD0010 is sent as 10 00 0D 00,
    // followed by count 2 and the word 0xA1B2 as B2 A1.
    EXPECT_EQ(kvfake::to_hex(calls[0].bytes), kvfake::to_hex(hex("1000 0D00 02000000 B2A1")));
    fake_.poke(0xD0100, hex("34 12 CD AB"));
    uint16_t w[2] = {};
    EXPECT_EQ(SRAM_ReadWords(w, 0xD0100, 2), 0);
    EXPECT_EQ(w[0], 0x1234);
    EXPECT_EQ(w[1], 0xABCD);
    // The request counts bytes, so two words ask for 4.
    EXPECT_EQ(fake_.calls().back().count(), 4u);
}

TEST_F(SramTest, FillGoesInPiecesOf256) {
    EXPECT_EQ(SRAM_FillMemory(0xD0000, 0x5A, 600), 0);
    const auto calls = fake_.calls();
    ASSERT_EQ(calls.size(), 3u);
    // 600 bytes split into 256 + 256 + 88, and the last piece ends just before 0xD0258, the
    // address that must stay unwritten.
    const uint32_t addresses[] = {0xD0000, 0xD0100, 0xD0200}, counts[] = {256, 256, 88};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].address(), addresses[i]);
        EXPECT_EQ(calls[i].count(), counts[i]);
    }
    EXPECT_EQ(fake_.peek(0xD0000, 600), Bytes(600, 0x5A));
    EXPECT_FALSE(fake_.written(0xD0000 + 600));
}

// A failed piece ends the fill with its failure, even when a later piece
// would have succeeded.
TEST_F(SramTest, FillStopsAtTheFirstFailedPiece) {
    // Only the second piece fails. Two recorded calls and an untouched 0xD0200 show that the third
    // was not tried.
    fake_.set_override([](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
        if (c.address() == 0xD0100)
            return kvsim::IoctlAnswer{5, 0, {}};
        return std::nullopt;
    });
    EXPECT_EQ(SRAM_FillMemory(0xD0000, 0x5A, 600), -1);
    EXPECT_EQ(fake_.calls().size(), 2u);
    EXPECT_FALSE(fake_.written(0xD0200));
}

TEST_F(SramTest, MemoryTest) {
    const struct {
        const char *name;
        uint32_t stuck;  // an address whose writes are lost (0: none)
        int result;
    } cases[] = {
        {"good", 0, 1},
        {"first point lost", 0xD0000, 0},
        {"second point lost", 0xD1FFF, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fake of its own gives each case an empty call list, and the requests go to this one
        // instead of the fixture's.
        GpioFake fake;
        fake.set_override([&](const GpioCall &call) -> std::optional<kvsim::IoctlAnswer> {
            // The lost write still reports success, so the memory test can notice it only by
            // reading back.
            if (call.cmd == kGpioWriteMemory && call.address() == c.stuck)
                return kvsim::IoctlAnswer{0, 0, call.bytes};
            return std::nullopt;
        });
        EXPECT_EQ(SRAM_MemoryTest(0xD000, 0), c.result);
        const auto calls = fake.calls();
        // Both points are written with 0xAA before a result is judged, even when the first is
        // lost. A good run takes 8 requests, its second half starting at call 4 with 0x55, which
        // flips every bit of 0xAA.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[0].address(), 0xD0000u);
        EXPECT_EQ(calls[1].address(), 0xD1FFFu);
        EXPECT_EQ(calls[0].data(), Bytes{0xAA});
        if (c.result) {
            ASSERT_EQ(calls.size(), 8u);
            EXPECT_EQ(calls[4].data(), Bytes{0x55});
        }
    }
}

TEST_F(SramTest, MemoryTestOfSegmentZeroTouchesNothing) {
    // Segment 0 counts as passed without a single request.
    EXPECT_EQ(SRAM_MemoryTest(0, 0), 1);
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(SramTest, TestOffsetsOutsideTheSegmentAreKept) {
    // Each offset is judged separately, and one outside the segment leaves the former value in
    // place. Here 0x10 is taken and 0x2000 refused, so the second point stays at 0x1FFF; in the
    // next call 0xFFFF is refused, so 0x10 stays, and 0x100 is taken.
    SRAM_SetMemTestOffsets(0x10, 0x2000);
    EXPECT_EQ(SRAM_MemoryTest(0xD000, 0), 1);
    auto calls = fake_.calls();
    EXPECT_EQ(calls[0].address(), 0xD0010u);
    EXPECT_EQ(calls[1].address(), 0xD1FFFu);
    fake_.clear();
    SRAM_SetMemTestOffsets(0xFFFF, 0x100);
    SRAM_MemoryTest(0xD000, 0);
    calls = fake_.calls();
    EXPECT_EQ(calls[0].address(), 0xD0010u);
    EXPECT_EQ(calls[1].address(), 0xD0100u);
}

}  // namespace
