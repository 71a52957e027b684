// The port and memory driver library against the fake driver: the exact
// request of every call, the results taken from the answers, block
// transfers in pieces, and the library's errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gpio_fake.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// Calls each function of the port and memory library against a fake driver that records every
// request as a command number and a block of bytes. A block that carries an address is laid out as
// a 32-bit address, a 32-bit count and then the data, all little-endian, so data starts at byte 8.
// Tests either read the recorded calls back or install an override that answers in the fake's
// place; an override returning nullopt leaves the request to the fake. Failures show in three
// places that are checked together: the return value, gpio_errno and errno.
struct RequestCase {
    const char *name;
    std::function<long()> call;
    long result;
    int cmd;
    const char *sent;  // the exact block, in hex ("" for no block)
};

TEST(GpioRequests, EachCallSendsOneRequestOfItsCommand) {
    const uint32_t level = 0x01020304;
    // Reads send room for their answer: a word read at 0xD0010 is 10 00 0D 00, count 02 00 00 00,
    // then two zero bytes. The log level and the interrupt count travel bare, without address or
    // count, and the commands with "" send no block at all. The results are what the fake answers
    // by itself, 0xFF for a port and 0 for memory.
    const RequestCase cases[] = {
        {"inp", [] { return long(inp(0x2E0)); }, 0xFF, 2, "E0020000 01000000 00"},
        {"outp", [] { return long(outp(0x2E7, 0x40)); }, 0, 3, "E7020000 01000000 40"},
        {"byte read", [] { return long(gpio_readmemoryUCHAR(0xD0010)); }, 0, 4, "1000 0D00 01000000 00"},
        {"word read", [] { return long(gpio_readmemoryUSHORT(0xD0010)); }, 0, 4, "1000 0D00 02000000 0000"},
        {"byte write", [] { return long(gpio_writememoryUCHAR(0xD0001, 0x5A)); }, 0, 5, "01000D00 01000000 5A"},
        {"word write", [] { return long(gpio_writememoryUSHORT(0xD0002, 0x1234)); }, 0, 5, "02000D00 02000000 3412"},
        {"ccm data", [] { return long(gpio_writeccmdata(0x300, "\x04\x01", 2)); }, 0, 7, "00030000 02000000 0401"},
        {"map", [] { return long(gpio_mapboard(0xC8000, 3)); }, 0, 9, "00800C00 03000000"},
        {"enable", [] { return long(gpio_enableinterrupts()); }, 0, 10, ""},
        {"disable", [] { return long(gpio_disableinterrupts()); }, 0, 11, ""},
        {"reset count", [] { return long(gpio_resetinterruptcount()); }, 0, 13, ""},
        {"count", [] { return long(gpio_getinterruptcount()); }, 0, 12, "0000"},
        {"pci boards", [] { return long(gpio_GetNumPciBoards()); }, 0, 16, "00000000 01000000 00"},
        {"pci bus", [] { return long(gpio_SetPciBusNumber(1, 2)); }, 0, 18, "00000000 08000000 0102000000000000"},
        {"log", [&] { return long(gpio_setlog(&level)); }, 0, 1, "04030201"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each row keeps calls[0] the request of this row alone.
        GpioFake fake;
        EXPECT_EQ(c.call(), c.result);
        const auto calls = fake.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].cmd, c.cmd);
        // Both sides pass through to_hex, so the spaces that group the table's digits don't matter
        // and a mismatch prints as readable hex.
        EXPECT_EQ(kvfake::to_hex(calls[0].bytes), kvfake::to_hex(hex(c.sent)));
    }
}

TEST(GpioRequests, ResultsComeFromTheAnswer) {
    GpioFake fake;
    // Answers by copying the request block and filling in the data part from byte 8, the way the
    // library expects to find its results. The recorded call keeps the block as it was sent.
    fake.set_override([](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
        Bytes b = c.bytes;
        switch (c.cmd) {
        case kGpioReadPort: b[8] = 0x9C; break;
        case kGpioReadMemory:
            b[8] = 0x34;
            // A byte read's block is only 9 bytes long, so b[9] exists just for the word read. The
            // word is low byte first: 34 12 gives 0x1234.
            if (c.count() == 2)
                b[9] = 0x12;
            break;
        // The interrupt count has no header, so its answer is two bytes from offset 0: 07 01 is
        // 0x107.
        case kGpioGetIntCount: b = {0x07, 0x01}; break;
        case kGpioPciCount: b[8] = 3; break;
        case kGpioPciBusSlot:
            // Bus and slot are 16-bit values four bytes apart, at bytes 0 and 4 of the 8 data
            // bytes.
            kvrn::put_u16le(b.data(), 8, 2);
            kvrn::put_u16le(b.data(), 12, 9);
            break;
        case kGpioPciAddress:
            for (int i = 0; i < 28; ++i)
                b[8 + i] = static_cast<uint8_t>(0xA0 + i);
            break;
        default: break;
        }
        return kvsim::IoctlAnswer{0, 0, b};
    });
    EXPECT_EQ(inp(0x2E0), 0x9C);
    EXPECT_EQ(gpio_readmemoryUCHAR(0xD0000), 0x34);
    EXPECT_EQ(gpio_readmemoryUSHORT(0xD0000), 0x1234);
    EXPECT_EQ(gpio_getinterruptcount(), 0x107);
    EXPECT_EQ(gpio_GetNumPciBoards(), 3);
    uint16_t bus = 0, slot = 0;
    EXPECT_EQ(gpio_GetPciBoardBusAndSlot(4, &bus, &slot), 0);
    EXPECT_EQ(bus, 2);
    EXPECT_EQ(slot, 9);
    uint8_t desc[28] = {};
    EXPECT_EQ(gpio_GetPciBoardAddress(1, desc), 0);
    EXPECT_EQ(desc[0], 0xA0);
    EXPECT_EQ(desc[27], 0xA0 + 27);
    // Calls are indexed in the order made above: 5 is the bus and slot query, 6 the address query.
    // Both carry the board number in their first data byte, 4 and 1 here.
    const auto calls = fake.calls();
    EXPECT_EQ(kvfake::to_hex(calls[5].bytes), kvfake::to_hex(hex("00000000 08000000 0400000000000000")));
    // 8 header bytes plus room for the 28-byte description.
    ASSERT_EQ(calls[6].bytes.size(), 36u);
    EXPECT_EQ(calls[6].count(), 28u);
    EXPECT_EQ(calls[6].data()[0], 1);
}

// The codes are counted without their end byte, which travels with them.
TEST(GpioRequests, LocateSendsTheCodesWithTheirEndByte) {
    GpioFake fake;
    EXPECT_EQ(gpio_locateboards(0xD0000, "\xE1\xE2\xE3\xE5\xE7\xE8"), 0);
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].cmd, kGpioLocate);
    EXPECT_EQ(calls[0].address(), 0xD0000u);
    // The count leaves out the end byte, but the data that follows still has it: 6 counted, 7
    // sent.
    EXPECT_EQ(calls[0].count(), 6u);
    EXPECT_EQ(kvfake::to_hex(calls[0].data()), kvfake::to_hex(hex("E1 E2 E3 E5 E7 E8 00")));
}

TEST(GpioTransfers, BlockReadGoesInPiecesAtIncreasingAddresses) {
    GpioFake fake;
    Bytes pattern(20000);
    // The i / 256 term makes each 256-byte page differ from the one before; with i * 7 alone the
    // pattern would repeat every 256 bytes and could hide a piece stored at a wrong page.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + i / 256);
    fake.poke(0xD0000, pattern);
    Bytes buf(20000, 0);
    ASSERT_EQ(gpio_readmemory(0xD0000, buf.data(), 20000), 0);
    EXPECT_EQ(buf, pattern);
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 3u);
    // A piece carries at most 9208 data bytes, which with the 8-byte header makes a block of 9216.
    // So 20000 splits into 9208 + 9208 + 1584, and each address is the last one plus 0x23F8.
    const uint32_t addresses[] = {0xD0000, 0xD23F8, 0xD47F0}, counts[] = {9208, 9208, 1584};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].cmd, kGpioReadMemory);
        EXPECT_EQ(calls[i].address(), addresses[i]);
        EXPECT_EQ(calls[i].count(), counts[i]);
        EXPECT_EQ(calls[i].bytes.size(), 8u + counts[i]);
    }
}

// 9300 bytes make two pieces, 9208 and 92, so calls 0 and 1 are the memory write and calls 2 and 3
// the CCM write. Only the memory address moves on by 9208; both CCM pieces name 0x300, while the
// source data still advances.
TEST(GpioTransfers, WritesInPiecesMemoryAdvancesCcmStays) {
    GpioFake fake;
    Bytes data(9300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(gpio_writememory(0xC8000, data.data(), 9300), 0);
    EXPECT_EQ(fake.peek(0xC8000, 9300), data);
    ASSERT_EQ(gpio_writeccmdata(0x300, data.data(), 9300), 0);
    const auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].address(), 0xC8000u + 9208);
    EXPECT_EQ(calls[1].count(), 92u);
    EXPECT_EQ(calls[2].address(), 0x300u);
    EXPECT_EQ(calls[3].address(), 0x300u);
    EXPECT_EQ(calls[3].data(), Bytes(data.begin() + 9208, data.end()));
}

TEST(GpioTransfers, ZeroCountSendsNothing) {
    GpioFake fake;
    uint8_t b = 0;
    EXPECT_EQ(gpio_readmemory(0xD0000, &b, 0), 0);
    EXPECT_EQ(gpio_writememory(0xD0000, &b, 0), 0);
    EXPECT_TRUE(fake.calls().empty());
}

TEST(GpioTransfers, FailedPieceEndsTheTransferEarlierPiecesStay) {
    GpioFake fake;
    fake.poke(0xD0000, Bytes(9208, 0x11));
    // Refuses just the second piece, recognised by its address, and leaves the first to the fake's
    // own memory.
    fake.set_override([](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
        if (c.address() == 0xD0000 + 9208)
            return kvsim::IoctlAnswer{5, 0, {}};
        return std::nullopt;
    });
    Bytes buf(20000, 0);
    EXPECT_EQ(gpio_readmemory(0xD0000, buf.data(), 20000), -1);
    EXPECT_EQ(gpio_errno, kGpioSystemError);
    EXPECT_EQ(errno, 5);
    // The third piece is not asked for once the second has failed.
    EXPECT_EQ(fake.calls().size(), 2u);
    // Byte 9207 is the last of the good piece and byte 9208 the first of the refused one, so a
    // caller that gets -1 may already hold part of the data.
    EXPECT_EQ(buf[9207], 0x11);
    EXPECT_EQ(buf[9208], 0);
}

TEST(GpioErrors, DriverResultsGiveTheLibraryError) {
    struct Case {
        int cmd;
        int result;
        int gpio_err;
    } const cases[] = {
        {kGpioWriteCcm, 16, kGpioCcmFull},
        {kGpioWriteCcm, 5, kGpioSystemError},
        {kGpioWriteMemory, 16, kGpioSystemError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cmd);
        GpioFake fake;
        fake.set_override([&](const GpioCall &) -> std::optional<kvsim::IoctlAnswer> {
            return kvsim::IoctlAnswer{c.result, 0, {}};
        });
        const uint8_t b = 1;
        const int r = c.cmd == kGpioWriteCcm ? gpio_writeccmdata(0x300, &b, 1) : gpio_writememory(0xD0000, &b, 1);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(gpio_errno, c.gpio_err);
        EXPECT_EQ(errno, c.result);
    }
}

TEST(GpioErrors, NullBuffersAreRefusedWithoutARequest) {
    GpioFake fake;
    const struct {
        const char *name;
        std::function<long()> call;
        long result;
    } cases[] = {
        {"read", [] { return long(gpio_readmemory(0xD0000, nullptr, 4)); }, -1},
        {"write", [] { return long(gpio_writememory(0xD0000, nullptr, 4)); }, -1},
        {"ccm", [] { return long(gpio_writeccmdata(0x300, nullptr, 4)); }, -1},
        {"locate", [] { return long(gpio_locateboards(0xD0000, nullptr)); }, -1},
        {"log", [] { return long(gpio_setlog(nullptr)); }, -1},
        {"pci", [] { return long(gpio_GetPciBoardAddress(0, nullptr)); }, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row expects the same two codes, so without clearing them a row could pass on values
        // left by the row before.
        gpio_errno = 0;
        errno = 0;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(gpio_errno, kGpioBadParameter);
        EXPECT_EQ(errno, EFAULT);
    }
    EXPECT_TRUE(fake.calls().empty());
}

TEST(GpioErrors, NoDriverNodeGivesEachCallsFailureValue) {
    kvfake::FakeDriver other({"kvln"});  // a device root without the node
    // Closes first, so that the next call has to open the driver again under this root, where
    // there is none.
    gpio_closedriver();
    EXPECT_EQ(inp(0x2E0), -1);
    EXPECT_EQ(gpio_errno, kGpioOpenFailed);
    // inp can tell failure (-1) from a port that reads 0xFF, but the memory reads return 255 and
    // 0xFFFF, which are also valid data. Their callers need gpio_errno to tell the two apart.
    EXPECT_EQ(gpio_readmemoryUCHAR(0xD0000), 255);
    EXPECT_EQ(gpio_readmemoryUSHORT(0xD0000), 0xFFFF);
    EXPECT_EQ(gpio_GetNumPciBoards(), 255);
    testing::internal::CaptureStderr();
    gpio_perror("t");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "t: Could not open Generic Port I/O Driver.\n");
    gpio_closedriver();
}

TEST(GpioErrors, PerrorTexts) {
    // A null prefix drops the "prefix: " part as well. An unknown code is printed in decimal and
    // as 32-bit hex, which is why -1 shows as 0xFFFFFFFF.
    const struct {
        int err;
        const char *prefix;
        const char *text;
    } cases[] = {
        {0, nullptr, "No Error.\n"},
        {4, "x", "x: CCM Input Buffer Full - Timed Out.\n"},
        {7, nullptr, "Unknown error: 7 (0x7).\n"},
        {-1, "p", "p: Unknown error: -1 (0xFFFFFFFF).\n"},
    };
    for (const auto &c : cases) {
        gpio_errno = c.err;
        testing::internal::CaptureStderr();
        gpio_perror(c.prefix);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
    // gpio_errno is global, so the last row's -1 is not left for later tests.
    gpio_errno = 0;
}

}  // namespace
