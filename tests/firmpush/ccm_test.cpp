// The CCM channel against a scripted board on the fake port driver: the
// exact messages and port bytes of each boot-ROM command, the replies taken
// into the board record, and each failure's error code and detail words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "ccm_fake.h"
#include "fp_fixture.h"
#include "fp_mailbox.h"
#include "fp_options.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// Runs each CCM call on one board record at port 300, with scripted replies queued in ccm_ and the
// port traffic recorded by fake_. A test then compares the messages sent, the port writes and the
// error words of the board. The error code is also state the channel reads: once it is non-zero,
// later calls leave the port alone, so a test that goes on with the same board must clear it
// first.
class CcmTest : public FirmpushTest {
protected:
    void SetUp() override {
        FirmpushTest::SetUp();
        // A failed ASSERT here keeps the test body from running, but TearDown still runs, so
        // StopTick is called even when the start has failed.
        ASSERT_EQ(StartTick(), 0);
        board_ = AllocateNewBoard();
        board_->port = board_->board_id = 0x300;
        board_->id_name = "port";
        SetBoardType(board_, kDevCcm);
    }
    void TearDown() override {
        StopTick();
        FirmpushTest::TearDown();
    }
    // The error code comes first, then detail words 1 to 4. Word 0 of the block is left out, so
    // index n of the result is error_block[n] for n from 1.
    std::vector<uint16_t> errors() const {
        return {board_->error_code, board_->error_block[1], board_->error_block[2], board_->error_block[3],
                board_->error_block[4]};
    }
    // Googletest allows one stdout capture at a time, so f must not start its own.
    std::string logged(const std::function<void()> &f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    // Declared before ccm_, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    GpioFake fake_;
    CcmBoardFake ccm_{fake_};
    BoardRecord *board_ = nullptr;
};

using Errors = std::vector<uint16_t>;

TEST_F(CcmTest, StatusReplyOfATrunkBoard) {
    ccm_.reply(hex("02 40 11000200 4000 07 05"));
    CCM_GetBoardStatus(board_);
    EXPECT_EQ(errors(), (Errors{0, 0, 0, 0, 0}));
    EXPECT_EQ(board_->ccm_version, 0x11000200u);
    EXPECT_EQ(board_->flags & 0x10000004u, 0x10000004u);
    EXPECT_EQ(board_->device_type, uint32_t(kDevTrunkCcm));
    EXPECT_EQ(board_->segment_count, 1);
    EXPECT_EQ(board_->product_id, 0x18101u);
    // The high half is a segment and 1K is 40 hex paragraphs, so a count of K shifted by 22
    // becomes its segment: 8 << 22 is 02000000, that is 0200:0000, or 8K.
    EXPECT_EQ(board_->memory_base, 8u << 22);  // 16K: the top 8K below
    // The command goes to base + 7 and the zero at base + 2 comes last. ReplyFraming shows that
    // read_ccm_msg does not write that zero itself.
    const std::vector<std::pair<uint32_t, uint8_t>> writes = {{0x307, 0x40}, {0x302, 0}};
    EXPECT_EQ(fake_.port_writes(), writes);
}

TEST_F(CcmTest, TrunkBoardOnAConfiguredPortMovesToTheTrunkPass) {
    board_->flags = 0x200;
    board_->extension_pass = board_->runtime_pass = 2;
    // The first six bytes equal those of the plain board in the next test, so it is the four after
    // them that make this a trunk board.
    ccm_.reply(hex("02 00 05010000 4000 07 05"));
    CCM_GetBoardStatus(board_);
    EXPECT_EQ(board_->error_code, 0);
    EXPECT_EQ(board_->device_type, uint32_t(kDevTrunkCcm));
    // Flag 200 goes together with both passes; on the plain board below the flag stays.
    EXPECT_EQ(board_->flags & 0x200u, 0u);
    EXPECT_EQ(board_->extension_pass, 0u);
    EXPECT_EQ(board_->runtime_pass, 0u);
}

TEST_F(CcmTest, StatusReplyOfAPlainBoard) {
    board_->flags = 0x200;
    ccm_.reply(hex("02 00 05010000 0100 00 85"));
    CCM_GetBoardStatus(board_);
    EXPECT_EQ(board_->error_code, 0);
    // Compared whole, to show that 10000000 is added to the 200 already there and that the 4 seen
    // on the first trunk board is not.
    EXPECT_EQ(board_->flags, 0x10000200u);
    EXPECT_EQ(board_->device_type, uint32_t(kDevCcm));
    // 248 << 22 is 3E000000: segment 3E00, 8K below the end of 256K.
    EXPECT_EQ(board_->memory_base, (256u - 8) << 22);
}

// A reply of type 09 hands its second byte on as the detail after 5 and 6; a status reply that is
// too short has 0 there. No reply at all is the read timeout, 4 and 2.
TEST_F(CcmTest, RefusedStatusReplies) {
    const struct {
        const char *reply;
        Errors errors;
        const char *text;
    } cases[] = {
        {"09 24", {5, 6, 0x24, 0, 0}, "\nBoard 300: error message 24 from board\n"},
        {"02 00 05", {5, 6, 0, 0, 0}, "\nBoard 300: 3 byte reply to Get Board Status:\n          > 02 00 05 <\n"},
        {"", {4, 2, 0, 0, 0}, "\nBoard 300: no reply to Get Board Status\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        // With the error of the case before still set, the call would skip the board and never
        // look at the new reply.
        board_->error_code = 0;
        std::fill(std::begin(board_->error_block), std::end(board_->error_block), 0);
        // The empty case queues nothing, so the call has to run into its timeout.
        if (*c.reply)
            ccm_.reply(hex(c.reply));
        const std::string out = logged([&] { CCM_GetBoardStatus(board_); });
        EXPECT_EQ(errors(), c.errors);
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
}

TEST_F(CcmTest, DownloadInformation) {
    ccm_.reply(hex("0B 34 12 05"));
    CCM_GetDownloadInfo(board_);
    EXPECT_EQ(board_->error_code, 0);
    // 34 leaves 04 in the top byte and 12 fills the next one; the last byte, 05, does not show in
    // the version.
    EXPECT_EQ(board_->firmware_version, 0x04120000u);
}

// Both halves go low byte first: 12345678 is segment 1234 and offset 5678, sent as 34 12 78 56
// after the type 04 and the count 01 00.
TEST_F(CcmTest, ReadOneByteSendsTheAddressAsSegmentAndOffset) {
    ccm_.reply(hex("04 01 00 5A"));
    EXPECT_EQ(CCM_ReadOneByte(board_, 0x12345678), 0x5A);
    ASSERT_EQ(ccm_.messages.size(), 1u);
    EXPECT_EQ(kvfake::to_hex(ccm_.messages[0]), kvfake::to_hex(hex("04 01 00 34 12 78 56")));
    EXPECT_EQ(board_->error_code, 0);
    EXPECT_EQ(fake_.port_writes().back(), (std::pair<uint32_t, uint8_t>{0x302, 0}));
}

// The number copied is the least of the bytes asked, the size stated and the bytes really there: 4
// asked, FF stated and two present copies 2. A stated size other than the one asked is error 5, 3
// although bytes were copied, so a non-zero count alone does not mean success. A wrong type copies
// nothing, and a reply that ends before its data is 5, 4.
TEST_F(CcmTest, ReadRepliesAreCheckedAndCopiedWithinTheirBounds) {
    const struct {
        const char *name;
        unsigned asked;
        const char *reply;
        unsigned copied;
        Errors errors;
    } cases[] = {
        {"exact", 4, "04 04 00 01 02 03 04", 4, {0, 0, 0, 0, 0}},
        {"larger size", 2, "04 06 00 01 02 03 04 05 06", 2, {5, 3, 6, 0, 0}},
        {"size beyond the bytes", 4, "04 FF 00 01 02", 2, {5, 3, 0xFF, 0, 0}},
        {"wrong type", 4, "05 04 00 01 02 03 04", 0, {5, 3, 4, 0, 0}},
        {"short", 4, "04 01 00", 0, {5, 4, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        board_->error_code = 0;
        std::fill(std::begin(board_->error_block), std::end(board_->error_block), 0);
        ccm_.reply(hex(c.reply));
        uint8_t buf[8] = {};
        EXPECT_EQ(CCM_ReadBytes(board_, buf, 0x00100000, c.asked), c.copied);
        EXPECT_EQ(errors(), c.errors);
        // The buffer starts as zeros and no data byte in the table is zero, so an overrun of one
        // byte shows here.
        EXPECT_EQ(buf[c.asked], 0) << "written past the bytes asked";
        for (unsigned i = 0; i < c.copied; ++i)
            EXPECT_EQ(buf[i], i + 1);
    }
}

// Two words are asked for as a byte count of 4, while the result counts words again. The third
// word is a guard against writing too far.
TEST_F(CcmTest, ReadWordsTakesLittleEndianWords) {
    ccm_.reply(hex("04 04 00 34 12 CD AB"));
    uint16_t w[3] = {};
    EXPECT_EQ(CCM_ReadWords(board_, w, 0x00100000, 2), 2u);
    EXPECT_EQ(w[0], 0x1234);
    EXPECT_EQ(w[1], 0xABCD);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(kvfake::to_hex(ccm_.messages[0]), kvfake::to_hex(hex("04 04 00 10 00 00 00")));
}

TEST_F(CcmTest, NonZeroAcknowledgeIsAViolationAfterWrite) {
    ccm_.set_ack(0x24);
    CCM_WriteOneByte(board_, 0x00200010, 0x77);
    // The refused write is 5, 1 with the acknowledge byte as detail. The write message itself
    // holds no count: type, segment, offset, then data up to its end.
    EXPECT_EQ(errors(), (Errors{5, 1, 0x24, 0, 0}));
    EXPECT_EQ(kvfake::to_hex(ccm_.messages[0]), kvfake::to_hex(hex("03 20 00 10 00 77")));
    testing::internal::CaptureStdout();
    // The text is made from the detail words alone, and the code is printed in hex.
    DisplayCCMMsgFailure(board_->error_block);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t\t   following write command; error code: 24\n");
    // The board is skipped from now on.
    const size_t calls = fake_.calls().size();
    CCM_WriteOneByte(board_, 0x00200010, 0x77);
    CCM_GetBoardStatus(board_);
    EXPECT_EQ(fake_.calls().size(), calls);
}

// Without the hex boot flag the word is one message, even at offset FFFF. With it each byte goes
// alone, low byte first, and the second address carries: 0020:FFFF plus one is 1020:0000, the same
// memory as linear 10200.
TEST_F(CcmTest, WordWrites) {
    CCM_WriteOneWord(board_, 0x0020FFFF, 0xBEEF);
    board_->flags |= ccm::kFlagHexBoot;
    CCM_WriteOneWord(board_, 0x0020FFFF, 0xBEEF);
    ASSERT_EQ(ccm_.messages.size(), 3u);
    EXPECT_EQ(kvfake::to_hex(ccm_.messages[0]), kvfake::to_hex(hex("03 20 00 FF FF EF BE")));
    EXPECT_EQ(kvfake::to_hex(ccm_.messages[1]), kvfake::to_hex(hex("03 20 00 FF FF EF")));
    EXPECT_EQ(kvfake::to_hex(ccm_.messages[2]), kvfake::to_hex(hex("03 20 10 00 00 BE")));
}

// Pieces of 128 bytes; the offset's carry moves the segment, so the second
// piece goes to 2000:0040 and not to 1001:0040.
TEST_F(CcmTest, BlockWritesInPiecesAtSegmentAndOffset) {
    board_->flags |= ccm::kFlagChunking;
    Bytes data(200);
    // The values 0 to 199 do not repeat, so a piece copied from the wrong place cannot match.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    CCM_WriteMemory(board_, 0x1000FFC0, data.data(), 200);
    EXPECT_EQ(board_->error_code, 0);
    ASSERT_EQ(ccm_.messages.size(), 2u);
    // FFC0 + 80 is 10040, so the second offset is 0040 and the carry adds 1000 to the segment. The
    // first piece is still sent whole, although its 128 bytes run past offset FFFF.
    Bytes first = hex("03 00 10 C0 FF"), second = hex("03 00 20 40 00");
    first.insert(first.end(), data.begin(), data.begin() + 128);
    second.insert(second.end(), data.begin() + 128, data.end());
    EXPECT_EQ(ccm_.messages[0], first);
    EXPECT_EQ(ccm_.messages[1], second);
}

// 300 bytes go out whole without the chunking flag and as 128 + 128 + 44 with it. The hex boot
// flag on top makes each byte a message.
TEST_F(CcmTest, BlockWritePieceSizes) {
    const struct {
        uint32_t flags;
        size_t pieces;
    } cases[] = {{0, 1}, {ccm::kFlagChunking, 3}, {ccm::kFlagChunking | ccm::kFlagHexBoot, 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        ccm_.messages.clear();
        board_->flags = c.flags;
        const Bytes data(300, 0x42);
        CCM_WriteMemory(board_, 0x00100000, data.data(), 300);
        EXPECT_EQ(ccm_.messages.size(), c.pieces);
    }
}

// The start segment is that of memory_base plus 0200, or 8K: 1034 + 0200 is 1234. With the hex
// boot flag it goes out as binary Intel HEX records behind the type 01, high byte first. The first
// record's bytes add up to 4D, so its checksum is B3, which brings the sum to 100; the end record
// follows. Otherwise one message of type 02 carries the segment, low byte first.
TEST_F(CcmTest, StartbootMessages) {
    const struct {
        uint32_t flags;
        std::vector<const char *> messages;
    } cases[] = {
        {ccm::kFlagChunking | ccm::kFlagHexBoot, {"01 04 00 00 03 12 34 00 00 B3", "01 00 00 00 01 FF"}},
        {ccm::kFlagChunking, {"02 34 12"}},
    };
    for (const auto &c : cases) {
        ccm_.messages.clear();
        board_->flags = c.flags;
        board_->memory_base = 0x10340000;
        CCM_Startboot(board_, 0);
        ASSERT_EQ(ccm_.messages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(kvfake::to_hex(ccm_.messages[i]), kvfake::to_hex(hex(c.messages[i])));
        // The start clears the flags, so another start on the same record needs them set again, as
        // the loop does.
        EXPECT_EQ(board_->flags, 0u);
    }
}

// An offset in the start address moves the segment by paragraphs.
TEST_F(CcmTest, StartbootTakesTheOffsetInParagraphs) {
    board_->memory_base = 0x10340000;
    // 0100 bytes are 10 paragraphs, and 1234 + 0010 is 1244. The message holds a segment only, so
    // the offset has to be folded into it.
    CCM_Startboot(board_, 0x00000100);
    EXPECT_EQ(kvfake::to_hex(ccm_.messages.at(0)), kvfake::to_hex(hex("02 44 12")));
}

TEST_F(CcmTest, ImmediateCommandsAndAlarms) {
    CCM_StopDnldFirmware(board_);
    EXPECT_EQ(CCM_StartDnldFirmware(board_), 0);
    // The same form as the type 02 message of Startboot, here with segment 0020.
    EXPECT_EQ(kvfake::to_hex(ccm_.messages.at(0)), kvfake::to_hex(hex("02 20 00")));
    EXPECT_EQ(fake_.port_writes().front(), (std::pair<uint32_t, uint8_t>{0x307, 0x80}));
    const std::pair<uint32_t, uint8_t> none{0, 0};
    // From kind 2 on, even kinds write 60 and odd ones 20. Kinds 2 to 5 use base + 6, kinds 6 and
    // 7 base + 4.
    const std::pair<uint32_t, uint8_t> alarms[8] = {none,          none,          {0x306, 0x60}, {0x306, 0x20},
                                                    {0x306, 0x60}, {0x306, 0x20}, {0x304, 0x60}, {0x304, 0x20}};
    for (uint8_t kind = 0; kind < 8; ++kind) {
        SCOPED_TRACE(kind);
        // Drops the writes of the kind before, so the comparison proves exactly one write.
        fake_.clear();
        board_->alarm_kind = kind;
        CCM_XmitNetAlarm(board_);
        const auto w = fake_.port_writes();
        if (alarms[kind] == none)
            EXPECT_TRUE(w.empty());
        else
            EXPECT_EQ(w, (std::vector<std::pair<uint32_t, uint8_t>>{alarms[kind]}));
    }
}

TEST_F(CcmTest, ResetSequence) {
    // Held in reset after the read of base + 7, released by the read of base + 6.
    bool held = false;
    fake_.set_port_reader([&](uint32_t port) -> uint8_t {
        if (port == 0x307)
            held = true;
        if (port == 0x306)
            held = false;
        return port == 0x300 && held ? ccm::kInReset : 0;
    });
    ResetCCMDevice(board_);
    EXPECT_EQ(board_->error_code, 0);
    // The address of each call is taken, whatever its kind, so an extra access would show too.
    // Both triggering reads are followed by a look at the status.
    std::vector<uint32_t> reads;
    for (const auto &c : fake_.calls())
        reads.push_back(c.address());
    EXPECT_EQ(reads, (std::vector<uint32_t>{0x307, 0x300, 0x306, 0x300}));
}

// A stuck board and a missing one show the same status, and only the ignore setting tells them
// apart: 1 turns error 11 into 255, while 0 and 2 leave it.
TEST_F(CcmTest, ResetFailures) {
    const struct {
        const char *name;
        uint8_t status;
        int ignore_missing;
        uint16_t error;
    } cases[] = {
        {"never in reset", 0x00, 0, 11},
        {"stuck in reset", ccm::kInReset, 0, 11},
        {"missing, not to be ignored", ccm::kInReset, 2, 11},
        {"missing but ignored", ccm::kInReset, 1, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        board_->error_code = 0;
        SetIgnoreMissingBoards(board_, c.ignore_missing);
        ccm_.set_status_bits(c.status);
        ResetCCMDevice(board_);
        EXPECT_EQ(board_->error_code, c.error);
        EXPECT_EQ(board_->error_block[1], 0);
    }
}

// A board whose input stays full ends in 4 with detail 1, where a missing reply has detail 2. The
// byte is given up, not written late.
TEST_F(CcmTest, WriteWaitsForRoomAndTimesOut) {
    ccm_.set_status_bits(ccm::kInputFull);
    EXPECT_EQ(write_ccm(board_, ccm::kCommand, 0x40), -1);
    EXPECT_EQ(errors(), (Errors{4, 1, 0, 0, 0}));
    EXPECT_TRUE(fake_.port_writes().empty());
}

// Control 00 starts a message and FF ends it; another control byte, 33 here, is passed over. The
// com-test byte is written back to base + 7 and does not count as data.
TEST_F(CcmTest, ReplyFraming) {
    // Data before the start is dropped; a com-test request on the way is answered.
    ccm_.send_raw(ccm::kKindData, 0x99);
    ccm_.send_raw(ccm::kKindControl, 0x00);
    ccm_.send_raw(ccm::kKindData, 0x01);
    ccm_.send_raw(ccm::kKindComTest, 0x20);
    ccm_.send_raw(ccm::kKindControl, 0x33);
    ccm_.send_raw(ccm::kKindData, 0x02);
    ccm_.send_raw(ccm::kKindControl, 0xFF);
    uint8_t buf[ccm::kReplyRoom] = {};
    EXPECT_EQ(read_ccm_msg(board_, buf), 2);
    EXPECT_EQ(buf[0], 0x01);
    EXPECT_EQ(buf[1], 0x02);
    EXPECT_EQ(fake_.port_writes(), (std::vector<std::pair<uint32_t, uint8_t>>{{0x307, 0x20}}));
    EXPECT_EQ(board_->error_code, 0);
}

// The first bytes are kept and the surplus is dropped. The guard EE, 238, is above all the values
// sent, so an overrun cannot hide behind it.
TEST_F(CcmTest, LongReplyKeepsOnlyTheBufferRoom) {
    ccm_.send_raw(ccm::kKindControl, 0x00);
    for (int i = 0; i < 150; ++i)
        ccm_.send_raw(ccm::kKindData, static_cast<uint8_t>(i));
    ccm_.send_raw(ccm::kKindControl, 0xFF);
    uint8_t buf[ccm::kReplyRoom + 4];
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    EXPECT_EQ(read_ccm_msg(board_, buf), ccm::kReplyRoom);
    EXPECT_EQ(buf[ccm::kReplyRoom - 1], ccm::kReplyRoom - 1);
    EXPECT_EQ(buf[ccm::kReplyRoom], 0xEE);
}

TEST_F(CcmTest, ByteOnAnotherPortIsAViolationUnlessIgnored) {
    ccm_.send_raw(0x30, 0x5C);
    uint8_t buf[ccm::kReplyRoom];
    EXPECT_EQ(read_ccm_msg(board_, buf), 0);
    // The details are 31, which is the kind 30 with bit 01 set as well, and then the byte itself.
    EXPECT_EQ(errors(), (Errors{5, 5, 0x31, 0x5C, 0}));

    // The second read would not reach the port otherwise. The old details stay in the block, so
    // only the code is checked after it.
    board_->error_code = 0;
    IgnoreOtherCcmPorts = 1;
    ccm_.send_raw(0x30, 0x5C);
    ccm_.send_raw(ccm::kKindControl, 0x00);
    ccm_.send_raw(ccm::kKindData, 0x07);
    ccm_.send_raw(ccm::kKindControl, 0xFF);
    EXPECT_EQ(read_ccm_msg(board_, buf), 1);
    EXPECT_EQ(board_->error_code, 0);
}

TEST_F(CcmTest, ReadOfTheAcknowledgeAnswersAComTest) {
    ccm_.send_raw(ccm::kKindComTest, 0x20);
    // 255 comes back here without an error and also for a refused port read, so a caller has to
    // look at error_code to tell the two apart.
    EXPECT_EQ(read_ccm(board_, ccm::kKindAck), 255);
    EXPECT_EQ(board_->error_code, 0);
    EXPECT_EQ(fake_.port_writes(), (std::vector<std::pair<uint32_t, uint8_t>>{{0x307, 0x20}}));
    ccm_.send_raw(ccm::kKindAck, 0x00);
    EXPECT_EQ(read_ccm(board_, ccm::kKindAck), 0);
}

TEST_F(CcmTest, NothingWaitingTimesOut) {
    uint8_t buf[ccm::kReplyRoom];
    EXPECT_EQ(read_ccm_msg(board_, buf), 0);
    EXPECT_EQ(errors(), (Errors{4, 2, 0, 0, 0}));
    // Once the timeout is recorded, a second read returns at once and does not wait again.
    const size_t calls = fake_.calls().size();
    EXPECT_EQ(read_ccm_msg(board_, buf), 0);
    EXPECT_EQ(fake_.calls().size(), calls);
}

TEST_F(CcmTest, DriverFailureOfTheMessageDataIsTheDriverError) {
    // Only the message-data call fails; nullopt leaves the others to the fake's normal answer.
    // Error 16 becomes kGpioCcmFull here, while EIO in the next test becomes kGpioSystemError, and
    // the number itself is kept in detail word 3.
    fake_.set_override([](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
        if (c.cmd == kGpioWriteCcm)
            return kvsim::IoctlAnswer{16, 0, {}};
        return std::nullopt;
    });
    CCM_WriteOneByte(board_, 0x00200010, 0x77);
    EXPECT_EQ(errors(), (Errors{23, 0, kGpioCcmFull, 16, 0}));
}

// A port read the driver refuses is the driver error at once, in every
// wait of the channel: a byte the board shows waiting but that cannot be
// read is never taken for one, so no reply loop reads it again and again.
TEST_F(CcmTest, RefusedPortReadIsTheDriverError) {
    const auto reply = [](BoardRecord *b) {
        uint8_t buf[ccm::kReplyRoom];
        EXPECT_EQ(read_ccm_msg(b, buf), 0);
    };
    const struct {
        const char *what;
        unsigned refused;  // port offset
        std::function<void(BoardRecord *)> call;
    } cases[] = {
        {"reply, waiting byte", ccm::kTaken, reply},
        {"reply, status", ccm::kStatus, reply},
        {"acknowledge, waiting byte", ccm::kTaken, [](BoardRecord *b) { EXPECT_EQ(read_ccm(b, ccm::kKindAck), 255); }},
        {"write, status", ccm::kStatus, [](BoardRecord *b) { EXPECT_EQ(write_ccm(b, ccm::kControl, 0), -1); }},
    };
    for (const auto &c : cases) {
        board_->error_code = 0;
        std::fill(std::begin(board_->error_block), std::end(board_->error_block), 0);
        ccm_.send_raw(ccm::kKindControl, 0x00);  // a start of message waits
        ccm_.send_raw(ccm::kKindAck, 0x00);
        const uint32_t port = board_->port + c.refused;
        // The port is captured by value because the override stays set after this pass of the
        // loop, when the variable is gone.
        fake_.set_override([port](const GpioCall &call) -> std::optional<kvsim::IoctlAnswer> {
            if (call.cmd == kGpioReadPort && call.address() == port)
                return kvsim::IoctlAnswer{EIO, 0, {}};
            return std::nullopt;
        });
        logged([&] { c.call(board_); });
        EXPECT_EQ(errors(), (Errors{23, 0, kGpioSystemError, EIO, 0})) << c.what;
    }
}

// The download engine's memory access goes over the CCM channel for a
// board on the port protocol, and nowhere for a board of no access kind.
TEST_F(CcmTest, MemoryAccessByAccessKind) {
    ccm_.reply(hex("04 01 00 00"));
    board_->control_area = 0x00400010;
    EXPECT_EQ(WaitForBoardToBeReady(board_, 0), 0);  // C + 18 reads 0 at once
    EXPECT_EQ(memmovb(board_, 0x00400020, 0x5A), 0);
    ASSERT_EQ(ccm_.messages.size(), 2u);
    // The 18 is decimal: offset 0010 + 12 hex is 0022, in segment 0040.
    EXPECT_EQ(kvfake::to_hex(ccm_.messages[0]), kvfake::to_hex(hex("04 01 00 40 00 22 00")));
    EXPECT_EQ(kvfake::to_hex(ccm_.messages[1]), kvfake::to_hex(hex("03 40 00 20 00 5A")));

    board_->download_mode = 0;
    fake_.clear();
    uint8_t buf[4] = {1, 2, 3, 4};
    // Without an access kind a read gives 0, just as a real zero byte would, so the value does not
    // prove that the board was reached.
    EXPECT_EQ(memreadb(board_, 0x00400020), 0);
    EXPECT_EQ(memread_str(board_, buf, 0x00400020, 4), 0u);
    memmov(board_, 0x00400020, buf, 4);
    EXPECT_TRUE(fake_.calls().empty());
}

}  // namespace
