// The generic driver's request functions against the scriptable fake: the
// exact command, length and bytes of each request, the result and gn_errno
// for each answer, the names refused before anything is sent, a device
// that is missing, and the texts of gn_perror.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>

#include "gnctl.h"
#include "kvbytes.h"
#include "kvfake.h"

namespace {

using kvfake::hex;
using kvsim::Bytes;

// A generic driver that answers every command with `answer` and records
// what it got.
class GnFake {
public:
    GnFake() {
        // One handler serves every listed command. It captures this, so the object must stay where
        // it was built.
        for (int cmd : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21})
            drv_.on_ioctl(cmd, [this](const kvfake::Ioctl &io) {
                kvsim::IoctlAnswer a;
                a.bytes = io.bytes;
                // Read at the moment of the request, so a test can change the answer between two
                // calls.
                a.result = answer.load();
                return a;
            });
    }
    std::vector<kvfake::Ioctl> calls() const { return drv_.ioctl_history(); }
    // Result of the following requests: 0 accepts, another value is the refusal code.
    std::atomic<int> answer{0};

private:
    // Declared after answer so that it is destroyed first; its handler reads answer and must not
    // outlive it.
    kvfake::FakeDriver drv_{{"d_gn_cnfg"}};
};

Bytes block_of(const uint8_t *p, size_t n) { return Bytes(p, p + n); }

TEST(GnRequest, EachFunctionSendsItsCommandLengthAndBytes) {
    GnFake fake;
    // A table of two modules, a start block of one board.
    uint8_t table[80] = {};
    // The count sets the length sent: 16 + 2 * 32 = 80 bytes, the whole array.
    kvrn::put_u32le(table, 2);
    std::memcpy(table + 16, "sram", 4);
    kvrn::put_u32le(table + 16 + 16, 7);
    std::memcpy(table + 48, "tkim", 4);
    uint8_t block[84] = {};
    std::memcpy(block, "sram", 4);
    // One board at offset 8 and 20 information bytes at offset 16 give 32 + 32 + 20 = 84, the
    // length expected for the module start.
    kvrn::put_u32le(block + 8, 1);
    kvrn::put_u32le(block + 16, 20);
    std::memcpy(block + 32, "tkiB1", 5);
    uint8_t stats[72];
    // The fill shows which bytes a function writes itself: gn_stats should touch only the last 8
    // of the 72.
    std::memset(stats, 0xAA, sizeof stats);
    uint8_t debug[16];
    std::memset(debug, 0x55, sizeof debug);

    Bytes name_block(32, 0);
    std::memcpy(name_block.data(), "tkiB1", 5);
    Bytes log_block(16, 0);
    log_block[0] = 3;
    Bytes stats_block(72, 0xAA);
    std::memcpy(stats_block.data() + 64, "modulen", 8);  // cut to 7 characters and a zero
    Bytes debug_block(16, 0x55);  // the name and its zero, the rest the caller's
    std::memcpy(debug_block.data(), "tkim", 5);

    struct Case {
        const char *what;
        std::function<int()> call;
        int cmd;
        Bytes bytes;
    };
    // The expected bytes are copied as the array is built, before any call, so a function that
    // altered its caller's buffer could not alter the expectation with it. Stopping a module takes
    // the same block as starting it but sends only the 32 bytes of the head.
    const Case cases[] = {
        {"start driver", [&] { return gn_startgndrv(table); }, 1, block_of(table, 80)},
        {"stop driver", [] { return gn_stopgndrv(); }, 2, {}},
        {"start module", [&] { return gn_startpm(block); }, 3, block_of(block, 84)},
        {"stop module: its head", [&] { return gn_stoppm(block); }, 4, block_of(block, 32)},
        {"start board", [] { return gn_startbd("tkiB1"); }, 5, name_block},
        {"stop board", [] { return gn_stopbd("tkiB1"); }, 6, name_block},
        {"log level", [] { return gn_setlog(3); }, 8, log_block},
        {"status", [] { return gn_status(); }, 9, {}},
        {"debug", [&] { return gn_debug("tkim", debug, 16); }, 10, debug_block},
        {"statistics", [&] { return gn_stats("modulename", stats); }, 21, stats_block},
    };
    for (const Case &c : cases) {
        const size_t before = fake.calls().size();
        // A value no call sets, to prove that success writes 0 rather than leaving gn_errno alone.
        gn_errno = -5;
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(gn_errno, 0) << c.what;
        const auto calls = fake.calls();
        // Exactly one request for each call; the checks below need that last entry to exist.
        ASSERT_EQ(calls.size(), before + 1) << c.what;
        EXPECT_EQ(calls.back().cmd, c.cmd) << c.what;
        EXPECT_EQ(calls.back().timeout, 0) << c.what;
        EXPECT_EQ(kvfake::to_hex(calls.back().bytes), kvfake::to_hex(c.bytes)) << c.what;
    }
}

TEST(GnRequest, ARefusalIsMinusOneWithTheCodeButStatusAnswersZero) {
    GnFake fake;
    fake.answer = 0x1010;
    EXPECT_EQ(gn_stopgndrv(), -1);
    EXPECT_EQ(gn_errno, 0x1010);
    // The result hides the refusal, so a caller of gn_status has to look at gn_errno.
    EXPECT_EQ(gn_status(), 0);
    EXPECT_EQ(gn_errno, 0x1010);
    fake.answer = 0;
    EXPECT_EQ(gn_stopgndrv(), 0);
    EXPECT_EQ(gn_errno, 0);
}

TEST(GnRequest, BoardNamesOfSixteenCharactersAreRefusedBeforeSending) {
    GnFake fake;
    EXPECT_EQ(gn_startbd("0123456789abcdef"), -1);
    EXPECT_EQ(gn_errno, 0x1006);
    EXPECT_EQ(gn_stopbd("0123456789abcdefg"), -1);
    EXPECT_EQ(gn_errno, 0x1006);
    // 0x1006 is also what the driver answers for an unknown board, so only the empty history shows
    // that the library refused these names itself.
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(gn_startbd("0123456789abcde"), 0);  // 15 characters fit
    EXPECT_EQ(fake.calls().size(), 1u);
}

TEST(GnRequest, ADebugBlockTooSmallForItsNameIsRefusedUntouched) {
    GnFake fake;
    // Eight bytes would hold "tkim" and its zero, yet the block is refused, while 16 bytes pass in
    // the test above: the limit does not depend on the length of the name given.
    uint8_t small[8];
    std::memset(small, 0x55, sizeof small);
    EXPECT_EQ(gn_debug("tkim", small, 8), -1);
    EXPECT_EQ(gn_errno, 0x1005);
    EXPECT_EQ(small[0], 0x55);
    EXPECT_TRUE(fake.calls().empty());
}

TEST(GnRequest, WithoutTheDeviceNothingIsSentAndTheErrorIsCouldNotOpen) {
    kvfake::FakeDriver other;  // serves only kvln: d_gn_cnfg is missing
    // A count of 0 makes the 16-byte head a complete table, so working out its length reads
    // nothing past the array.
    uint8_t table[16] = {};
    const std::function<int()> calls[] = {
        [&] { return gn_startgndrv(table); },
        [] { return gn_stopgndrv(); },
        [] { return gn_startbd("b"); },
        [] { return gn_setlog(1); },
    };
    for (const auto &call : calls) {
        // Cleared each time, so that every call has to set the code itself and cannot pass on the
        // one before.
        gn_errno = 0;
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(gn_errno, 0x1018);
    }
    EXPECT_EQ(gn_status(), 0);
    EXPECT_EQ(gn_errno, 0x1018);
}

TEST(GnRequest, PerrorPrintsTheTextOfTheCodeOrTheUnknownForm) {
    struct Case {
        const char *prefix;
        int code;
        const char *text;
    };
    // A null prefix drops the colon as well. A code without a text is shown in decimal and in
    // hexadecimal: 0x1020 is 4128.
    const Case cases[] = {
        {nullptr, 0, "No error.\n"},
        {"drvknob", 0x1018, "drvknob: Could not open Generic Driver.\n"},
        {nullptr, 0x100B, "Board device is busy.\n"},
        {"x", 0x1020, "x: Unknown error: 4128 (0x1020.\n"},
    };
    for (const Case &c : cases) {
        gn_errno = c.code;
        // The text goes to the error stream, whereas the board reader's messages are captured from
        // standard output.
        testing::internal::CaptureStderr();
        EXPECT_GT(gn_perror(c.prefix), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

}  // namespace
