// The boot loader's mailbox and the runtime message block of a shared-memory
// board on the fake port driver: what each exchange writes where, the
// replies it takes, the board's reaction scripted on the host's writes, and
// each time-out's error code and detail words.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>

#include "fp_fixture.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "fw_fake.h"
#include "gpio_fake.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// Drives both mailbox protocols through two flag bytes in the control area. C + 18 (0xD6101)
// belongs to commands: the host waits for 0 there, writes its block, then sets 0xF0 for the boot
// loader or 0xFF for the firmware. C + 17 (0xD6100) belongs to replies: the board sets the same
// two values, and the host writes 0 to release the reply once it has read it. Boot loader blocks
// lie at K + 0x1F00 and K + 0x1F10, firmware messages from the board's base + 0x1400. A nonzero
// error_code on the board shuts out further exchanges.
constexpr uint32_t kBoard = 0xD0000, kK = 0xD6000, kC = kK + 0xEF;

// Plays the board's side of an exchange from hooks that run after the host's writes, so no second
// thread is needed. Tests poke the flags they start from, make the call, then compare the ordered
// writes and the board's error words.
class MailboxTest : public FirmpushTest {
protected:
    void SetUp() override {
        FirmpushTest::SetUp();
        // The tick has to run before any exchange that may time out; fresh() stops it, so tests
        // that call fresh() start it again.
        ASSERT_EQ(StartTick(), 0);
        board_ = MakeMailboxBoard(kDevFourChannel);
    }
    void TearDown() override {
        StopTick();
        FirmpushTest::TearDown();
    }
    // The board's boot loader: a reply waits at the start, and each release
    // of a reply (0 at C + 17) brings the next one.
    void script_replies(std::vector<Bytes> replies) {
        replies_.assign(replies.begin(), replies.end());
        // The first reply goes straight into the fake's memory, since no host write has happened
        // yet to trigger the hook.
        load_next(nullptr);
        fake_.set_after_write([this](const GpioCall &c, GpioFake::Memory &m) {
            if (c.address() == kC + 17 && c.data() == Bytes{0})
                load_next(&m);
        });
    }
    // Posts the next scripted reply, through the hook's memory when called from the hook and by
    // poke otherwise. With none left it changes nothing, so the flag stays at 0 as the host wrote
    // it and the wait finds no more replies.
    void load_next(GpioFake::Memory *m) {
        if (replies_.empty())
            return;
        const Bytes r = replies_.front();
        replies_.pop_front();
        auto put = [&](uint32_t a, uint8_t v) {
            if (m)
                (*m)[a] = v;
            else
                fake_.poke(a, {v});
        };
        for (size_t i = 0; i < r.size(); ++i)
            put(kK + 0x1F10 + static_cast<uint32_t>(i), r[i]);
        // The flag follows the reply's bytes, because the flag is what announces a reply to the
        // host.
        put(kC + 17, 0xF0);
    }
    // The memory writes, as (address, bytes).
    std::vector<std::pair<uint32_t, Bytes>> writes() {
        std::vector<std::pair<uint32_t, Bytes>> w;
        for (const auto &c : fake_.calls())
            if (c.cmd == kGpioWriteMemory)
                w.emplace_back(c.address(), c.data());
        return w;
    }
    // Detail words 1 to 7 of the error block; word 0 is not compared.
    std::vector<uint16_t> errors() const {
        return std::vector<uint16_t>(board_->error_block + 1, board_->error_block + 8);
    }

    GpioFake fake_;
    std::deque<Bytes> replies_;
    BoardRecord *board_ = nullptr;
};

using Words = std::vector<uint16_t>;

// The order matters: the 16-byte block comes first, then the flag that hands it over, then the
// byte at C + 2. A flag set before the block would offer the boot loader a command not yet
// written.
TEST_F(MailboxTest, CommandIsWrittenWhenTheMailboxIsFree) {
    fake_.poke(kC + 18, {0});
    EXPECT_EQ(SendCommandToKindler(board_, 1), 0);
    Bytes block(16, 0);
    block[0] = 1;
    const std::vector<std::pair<uint32_t, Bytes>> expected = {{kK + 0x1F00, block}, {kC + 18, {0xF0}}, {kC + 2, {1}}};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(board_->error_code, 0);
}

TEST_F(MailboxTest, MailboxNeverTakingTheCommand) {
    // 0xF0 left in the flag stands for a command the boot loader has never taken.
    fake_.poke(kC + 18, {0xF0});
    EXPECT_NE(SendCommandToKindler(board_, 1), 0);
    EXPECT_EQ(board_->error_code, 22);
    EXPECT_EQ(errors(), (Words{1, 1, 1, 0, 0, 0, 0}));
    // The command block must stay unwritten, or it would overwrite the one still pending.
    EXPECT_FALSE(fake_.written(kK + 0x1F00));
    testing::internal::CaptureStdout();
    DisplayFirmpushError(board_);
    DisplayFirmwareMsgFailure(board_->error_block);
    const std::string out = testing::internal::GetCapturedStdout();
    // Error code 22 is shown as message number 0122.
    EXPECT_NE(out.find("WCQ0122: "), std::string::npos) << out;
    EXPECT_NE(out.find("- Timeout while waiting to send msg"), std::string::npos) << out;
    EXPECT_NE(out.find("to KINDLER: \"Start runtime firmware\""), std::string::npos) << out;
    // Later exchanges leave the board alone.
    fake_.clear();
    EXPECT_NE(SendCommandToKindler(board_, 1), 0);
    uint8_t m[fwmsg::kSize] = {};
    EXPECT_EQ(SendMsgToFirmware(board_, m), 1);
    EXPECT_TRUE(fake_.calls().empty());
}

// WaitAckNak reads on past status and warning replies and ends at an acknowledge, a refusal or a
// time-out. Every reply it reads is released once, which the releases column counts.
TEST_F(MailboxTest, AcknowledgeAndItsForerunners) {
    const Bytes ack = hex("0000 0000 0000 0000 0000 0000 0000 0000");
    const struct {
        const char *name;
        std::vector<Bytes> replies;
        uint16_t error;
        Words block;
        const char *serial;
        const char *printed;
        size_t releases;
    } cases[] = {
        {"status then ack", {hex("FF00 2000 4142 4344 4546 4748 0000 0000"), ack}, 0, Words(7, 0), "ABCDEFGH", "", 2},
        {"refusal",
         {hex("0000 0500 1100 2200 3300 4400 5500 0600")},
         3,
         {5, 0x11, 0x22, 0x33, 0x44, 0x55, 6},
         "",
         "",
         1},
        {"refusal code past the boot loader's range",
         {hex("0000 0010 0000 0000 0000 0000 0000 0000")},
         0,
         Words(7, 0),
         "",
         "",
         1},
        {"warning then ack",
         {hex("0500 0100 0300 0000 0000 0000 0000 0000"), ack},
         0,
         Words(7, 0),
         "",
         "\nWarning: Clock signals not detected on pri. & sec. lines\n",
         2},
        {"warning of another kind then ack",
         {hex("0500 0200 0300 0000 0000 0000 0000 0000"), ack},
         0,
         Words(7, 0),
         "",
         "\nWarning: ",
         2},
        {"no reply", {}, 1, {3, 0, 0, 0, 0, 0, 0}, "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_EQ(StartTick(), 0);  // the reset of the program stopped it
        board_ = AllocateNewBoard();
        SetBoardType(board_, kDevFourChannel);
        board_->memory_base = board_->vboard_windows[0] = kBoard;
        board_->boot_area = kK;
        board_->control_area = kC;
        // The fake's memory outlives fresh(), so the flag is zeroed by hand; the row without
        // replies depends on it.
        fake_.poke(kC + 17, {0});
        fake_.clear();
        script_replies(c.replies);
        testing::internal::CaptureStdout();
        WaitAckNak(board_);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(board_->error_code, c.error);
        EXPECT_EQ(errors(), c.block);
        EXPECT_STREQ(board_->serial_number, c.serial);
        EXPECT_EQ(out, c.printed);
        size_t releases = 0;
        for (const auto &w : writes())
            if (w.first == kC + 17 && w.second == Bytes{0})
                ++releases;
        EXPECT_EQ(releases, c.releases);
    }
}

// A release of a reply that the driver refuses fails the board (31, a
// write, at its address): the boot loader's message would otherwise stay
// posted and be read again for ever, the firmware's reply taken again by
// the next wait.
TEST_F(MailboxTest, RefusedReleaseEndsTheExchange) {
    fake_.set_override([](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
        if (c.cmd == kGpioWriteMemory && c.address() == kC + 17)
            return kvsim::IoctlAnswer{EIO, 0, {}};
        return std::nullopt;
    });
    // The details are 1 for a write, then the address in two halves: 0xD6100 gives 0x6100 and
    // 0x000D.
    const Words refused{1, (kC + 17) & 0xFFFF, (kC + 17) >> 16, 0, 0, 0, 0};
    script_replies({hex("FF00 2000 4142 4344 4546 4748 0000 0000")});
    WaitAckNak(board_);
    EXPECT_EQ(board_->error_code, 31);
    EXPECT_EQ(errors(), refused);

    // The second half repeats the refusal for a firmware reply. The override stays in place, as
    // fresh() does not touch fake_.
    fresh();
    ASSERT_EQ(StartTick(), 0);
    board_ = MakeMailboxBoard(kDevFourChannel);
    fake_.clear();
    fake_.poke(kC, {1});
    fake_.poke(kC + 17, {0xFF});
    uint8_t m[fwmsg::kSize] = {};
    // A return of 0 here does not mean a healthy board, so callers have to look at error_code too.
    EXPECT_EQ(GetMsgFromFirmware(board_, m), 0);  // the reply itself was read
    EXPECT_EQ(board_->error_code, 31);
    EXPECT_EQ(errors(), refused);
    // The count is taken before the next call to show that the recorded error stops it before it
    // asks the driver for anything.
    const size_t requests = fake_.calls().size();
    EXPECT_EQ(GetMsgFromFirmware(board_, m), 1);
    EXPECT_EQ(fake_.calls().size(), requests);
}

TEST_F(MailboxTest, FirmwareMessageIsWrittenAndNoReplyIsAnError) {
    fake_.poke(kC + 18, {0});
    // The message buffer mirrors the shared block byte for byte from base + 0x1400. Bytes 8 to 15
    // and those from 64 on are the reply's part, so the host writes only 0 to 7 and 16 to 63.
    uint8_t m[fwmsg::kSize] = {};
    for (unsigned i = 0; i < fwmsg::kSize; ++i)
        m[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(WriteSRAMMessage(board_, m), 1);
    const std::vector<std::pair<uint32_t, Bytes>> expected = {
        {kBoard + 0x1400, Bytes(m, m + 8)}, {kBoard + 0x1410, Bytes(m + 16, m + 64)}, {kC + 18, {0xFF}}, {kC + 2, {2}}};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(board_->error_code, 1);
    // With byte i holding i + 1, the details 1 and 7 equal m[0] and m[6]; the leading 4 sets this
    // apart from the boot loader's time-out, which gives 3.
    EXPECT_EQ(errors(), (Words{4, 1, 7, 0, 0, 0, 0}));
}

TEST_F(MailboxTest, FirmwareReplyAfterAnotherFlagValue) {
    fake_.poke(kBoard + 0x1408, hex("02 00 3412 7856 15 01"));
    Bytes data(48);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(0x80 + i);
    fake_.poke(kBoard + 0x1440, data);
    fake_.poke(kC, {1});
    // A value other than 0xFF is no firmware reply: it is cleared with 0 and the wait goes on.
    fake_.poke(kC + 17, {5});
    // Clearing the odd flag makes the firmware post its reply.
    fake_.set_after_write([](const GpioCall &c, GpioFake::Memory &mem) {
        // C + 16 serves only as a marker that the reply was posted. Without it, the host's release
        // of the real reply would bring a second one.
        if (c.address() == kC + 17 && c.data() == Bytes{0} && mem[kC + 17] == 0 && mem[kC + 16] == 0) {
            mem[kC + 17] = 0xFF;
            mem[kC + 16] = 1;  // once
        }
    });
    uint8_t m[fwmsg::kSize] = {};
    EXPECT_EQ(GetMsgFromFirmware(board_, m), 0);
    EXPECT_EQ(kvfake::to_hex(Bytes(m + 8, m + 16)), kvfake::to_hex(hex("02 00 3412 7856 15 01")));
    EXPECT_EQ(Bytes(m + 64, m + 112), data);
    const auto w = writes();
    // One write clears the odd flag and one releases the reply.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1], (std::pair<uint32_t, Bytes>{kC + 17, {0}}));
}

// A reply does not clear a failure the board had before the exchange.
TEST_F(MailboxTest, EarlierFailureIsNotClearedByAReply) {
    fake_.poke(kC, {1});
    fake_.poke(kC + 17, {0xFF});
    board_->error_code = 8;
    uint8_t m[fwmsg::kSize] = {};
    EXPECT_EQ(GetMsgFromFirmware(board_, m), 1);
    EXPECT_EQ(board_->error_code, 8);
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(MailboxTest, TrunkMessages) {
    // Static, because the board keeps only a pointer to it.
    static const ProductInfo trunk{.class_name = "T", .flags = 4};
    board_->product = &trunk;
    fake_.poke(kC, {1});
    // The firmware takes each message and posts its reply at once.
    fake_.set_after_write([](const GpioCall &c, GpioFake::Memory &mem) {
        if (c.address() == kC + 18 && c.data() == Bytes{0xFF}) {
            // Frees the mailbox for the next message; otherwise the following send would time out.
            mem[kC + 18] = 0;
            mem[kC + 17] = 0xFF;
        }
    });
    // Byte 6 of the header is what changes with the alarm kind, and kinds 3 and 5 share 0x3E.
    // Kinds 0 and 1 must cause no write at all.
    const struct {
        uint8_t kind;
        const char *header;  // "" when nothing is sent
    } alarms[] = {{0, ""},
                  {1, ""},
                  {2, "02 0000 00 0000 3C FF"},
                  {3, "02 0000 00 0000 3E FF"},
                  {5, "02 0000 00 0000 3E FF"},
                  {6, "02 0000 00 0000 45 FF"},
                  {7, "02 0000 00 0000 47 FF"}};
    for (const auto &a : alarms) {
        SCOPED_TRACE(int(a.kind));
        fake_.clear();
        board_->alarm_kind = a.kind;
        SendXmitNetAlarm(board_);
        const auto w = writes();
        if (!*a.header) {
            EXPECT_TRUE(w.empty());
            continue;
        }
        ASSERT_FALSE(w.empty());
        // Only the header, the first write, is compared; the data and flags follow it.
        EXPECT_EQ(w[0], (std::pair<uint32_t, Bytes>{kBoard + 0x1400, hex(a.header)}));
        EXPECT_EQ(board_->error_code, 0);
    }
    fake_.clear();
    StartSramTkiFirmware(board_);
    EXPECT_EQ(writes().at(0), (std::pair<uint32_t, Bytes>{kBoard + 0x1400, hex("02 0000 00 0000 15 FF")}));
}

// The kind is checked before the board is touched, so a wrong one costs no request and returns 1.
TEST_F(MailboxTest, BadWaitKind) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(WaitForBoardToBeReady(board_, 7), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nFIRMPUSH INTERNAL ERROR - Incorrect wait type\n");
    EXPECT_TRUE(fake_.calls().empty());
}

// Index -1 selects the registers of the control area, and 0 the same offsets (0xEF + 16 and 17)
// from the first window. The value written counts up across calls, 1 then 2, and clearing at
// offset 15 has a count of its own that starts at 1 again.
TEST_F(MailboxTest, SetResetRegistersAndCounters) {
    DoSetReset(board_, -1);
    DoSetReset(board_, 0);
    const std::vector<std::pair<uint32_t, Bytes>> expected = {
        {kC + 16, {1}}, {kC + 17, {0}}, {kBoard + 0xEF + 16, {2}}, {kBoard + 0xEF + 17, {0}}};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(fake_.calls()[1].cmd, kGpioReadMemory);
    EXPECT_EQ(fake_.calls()[1].address(), kC + 1);
    fake_.clear();
    testing::internal::CaptureStdout();
    DoSetReset(board_, 2);  // beyond the board's one segment
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nFIRMPUSH INTERNAL ERROR - Incorrect VB number\n");
    EXPECT_TRUE(fake_.calls().empty());
    EXPECT_EQ(DoClearReset(board_, -1), 0);
    EXPECT_EQ(DoClearReset(board_, 0), 0);
    EXPECT_EQ(writes(), (std::vector<std::pair<uint32_t, Bytes>>{{kC + 15, {1}}, {kBoard + 0xFE, {2}}}));
}

TEST_F(MailboxTest, BusBoardResetAndStart) {
    const struct {
        uint32_t pci_type;
        uint32_t unlock2;
    } cases[] = {{1669, 0xF4}, {1654, 0xF5}, {1378, 0xF5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pci_type);
        fresh();
        // Starts the counts over, so that each row writes 1 to 0xFF and to 0xFE.
        ResetMailboxState();
        board_ = AllocateNewBoard();
        board_->port = 3;
        SetBoardType(board_, kDevPci);
        board_->memory_base = kBoard;
        board_->pci_device_type = c.pci_type;
        fake_.clear();
        EXPECT_EQ(ResetSRAMDevice(board_), 0);
        StartBoard(board_, 0);
        // The first five writes are the reset, the last four the start. Both begin with the same
        // three writes to 0xE0, 0xF8 and the second unlock register, which is at 0xF4 for type
        // 1669 and at 0xF5 for the other two types.
        const std::vector<std::pair<uint32_t, Bytes>> expected = {
            {kBoard + 0xE0, {3}}, {kBoard + 0xF8, {1}},      {kBoard + c.unlock2, {2}},
            {kBoard + 0xFF, {1}}, {kBoard + 0x100, {0}},     {kBoard + 0xE0, {3}},
            {kBoard + 0xF8, {1}}, {kBoard + c.unlock2, {2}}, {kBoard + 0xFE, {1}}};
        EXPECT_EQ(writes(), expected);
    }
}

}  // namespace
