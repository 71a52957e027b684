// The boot command area, the status area and the firmware parameter area of
// a board on the fake port driver, and the ISDN firmware names.
#include <gtest/gtest.h>

#include "fp_busset.h"
#include "fp_discovery.h"
#include "fp_options.h"
#include "fp_product.h"
#include "fp_settings.h"
#include "fw_fake.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// Checks what is written to and read from three fixed areas of a board's memory by looking at the
// calls the fake port driver recorded. A boot command or parameter test sets fields of the board
// record and the globals, runs the update and compares the bytes written; the status test goes the
// other way, poking bytes and checking the record. Record and globals carry over between the steps
// of a test, so a step that must start afresh resets its field or clears the recorded calls first.
// The conversion, print and firmware name tests look at plain buffers, printed text or the record
// instead.
class BootAreaTest : public FirmwareTest {
protected:
    // Keeps only the writes that start exactly at the address, in call order; a write that begins
    // lower and runs across it is not found.
    std::vector<std::pair<uint32_t, Bytes>> writes_at(uint32_t address) {
        std::vector<std::pair<uint32_t, Bytes>> w;
        for (const auto &c : fake_.calls())
            if (c.cmd == kGpioWriteMemory && c.address() == address)
                w.emplace_back(c.address(), c.data());
        return w;
    }
    // Takes the last write, so after several updates the newest one counts. With no write the
    // result is empty, which makes a later at() throw instead of reading past the end.
    Bytes boot_command_written() {
        const auto w = writes_at(kK + 0x1EA0);
        return w.empty() ? Bytes{} : w.back().second;
    }
};

TEST_F(BootAreaTest, NetworkBoardsOnTheBusSmallestIdIsMaster) {
    // Static, because the board records keep a pointer to it and outlive the test body.
    static const ProductInfo net{.type_name = "N", .flags = 128 | 0x4000};
    BoardRecord *three = board_;
    three->board_id = 3;
    BoardRecord *one = AllocateNewBoard();
    *one = *three;
    // The copy above brought over all of board 3's fields, so index, id and port must be set again
    // to make this a board of its own.
    one->index = 2;
    one->board_id = one->port = 1;
    for (BoardRecord *b : {three, one}) {
        b->product = &net;
        SetModeType(b, 3);
    }
    // Must run before the updates: it marks one board as master, and the clock byte of both areas
    // depends on that mark. Both boards carry network flag 128, so id 1 wins over id 3.
    DetermineTDbusClocking();
    fake_.clear();
    UpdateBootCommandArea(one);
    Bytes expected(32, 0);
    expected[2] = 2;
    expected[3] = 3;
    // Byte 4 is the clock byte: 3 for a master with the network flag. The next test has a master
    // without that flag and gets 2.
    expected[4] = 3;
    expected[17] = 3;  // PCI boards
    expected[20] = 0x01;
    for (unsigned i = 9; i < 17; ++i)  // the feature masks pass through
        expected[i] = one->boot_command[i];
    EXPECT_EQ(kvfake::to_hex(boot_command_written()), kvfake::to_hex(expected));
    // Drops the first board's write, so that the byte checked next can only come from board 3.
    fake_.clear();
    UpdateBootCommandArea(three);
    EXPECT_EQ(boot_command_written().at(4), 1);  // not the master: NONE
}

TEST_F(BootAreaTest, ClockingOfTheMaster) {
    static const ProductInfo plain{.type_name = "P", .flags = 0x4000};
    board_->product = &plain;
    SetModeType(board_, 3);
    // Marks the board as master by hand, so DetermineTDbusClocking is not needed here.
    board_->second_flags = kSecondClockMaster;
    UpdateBootCommandArea(board_);
    EXPECT_EQ(board_->boot_command[bootcmd::kClk], 2);
    // Removes the 2 left by the first update, so the next one starts without a clock value and
    // Global.clocking has to supply the 4.
    board_->boot_command[bootcmd::kClk] = 0;
    Global.clocking = 4;
    UpdateBootCommandArea(board_);
    EXPECT_EQ(board_->boot_command[bootcmd::kClk], 4);
    // Switches: memory test, debug level, DSP dump, termination; the
    // interrupt by family.
    MemoryTestEnabled = 1;
    DumpDspMemory = 1;
    SetKindlerDebugLevel(2);
    // The two levels add up: after 2 and 16 the area holds 18 in byte 28, so a second call does
    // not replace the first.
    SetKindlerDebugLevel(16);
    board_->second_flags |= kSecondIrqTerm;
    fake_.clear();
    UpdateBootCommandArea(board_);
    const Bytes w = boot_command_written();
    ASSERT_EQ(w.size(), 32u);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[18], 1);
    EXPECT_EQ(w[28], 18);
    EXPECT_EQ(w[29], 4);
    EXPECT_TRUE(DebugEnabled(DBIT(30)));
    SetBoardType(board_, kDevQlx);
    // The two interrupt numbers differ on purpose. A kDevQlx board sends the 11 set here and
    // ignores its record's 5, while the port-mapped board below sends the 5.
    SetQlxIrqNum(11);
    board_->interrupt = 5;
    UpdateBootCommandArea(board_);
    EXPECT_EQ(board_->boot_command[17], 11);
    SetBoardType(board_, kDevPortMapped);
    UpdateBootCommandArea(board_);
    EXPECT_EQ(board_->boot_command[17], 5);
}

// The CT-bus master of an H.100 bus with an internal source; the bits the
// conversion does not name keep the encoding byte.
TEST_F(BootAreaTest, CtBusMasterWord) {
    static const ProductInfo ct{.type_name = "C", .flags = 0x4000, .second_flags = 2};
    const struct {
        uint8_t enc;
        // Bytes 4 to 7 form one little-endian word. In the low byte, bits 0-1 are busType 2 and
        // bits 2-3 Role 1; encoding 2 also sets bit 4 of mediaType, turning 86 into 96. AA is four
        // clock rate fields of 2, 20 is deriveClockFrom 4 in bits 19-21, and the last byte is the
        // untouched encoding.
        const char *word;
    } cases[] = {{1, "86 AA 20 01"}, {2, "96 AA 20 02"}};
    for (const auto &c : cases) {
        board_->product = &ct;
        board_->bus_type = 4;
        SetModeType(board_, 6);
        board_->second_flags = kSecondClockMaster;
        // The clock byte is cleared in each round because the update stores 2 in the record, as
        // checked at the end of the round.
        board_->boot_command[bootcmd::kClk] = 0;
        board_->boot_command[bootcmd::kEnc] = c.enc;
        Global.primary_master_source = 1;
        fake_.clear();
        UpdateBootCommandArea(board_);
        const Bytes w = boot_command_written();
        ASSERT_EQ(w.size(), 32u);
        EXPECT_EQ(kvfake::to_hex(Bytes(w.begin() + 4, w.begin() + 8)), kvfake::to_hex(hex(c.word)));
        EXPECT_EQ(w[21], 0x04);  // test_disable
        EXPECT_EQ(w[3], 6);
        // The record keeps its standard form.
        EXPECT_EQ(board_->boot_command[bootcmd::kClk], 2);
        EXPECT_EQ(board_->boot_command[bootcmd::kEnc], c.enc);
    }
    // A CT-bus board on a TD bus goes to mode 3 and sends the standard form.
    board_->bus_type = 3;
    // Without this the last write could still be the mode 6 area of the loop.
    fake_.clear();
    UpdateBootCommandArea(board_);
    EXPECT_EQ(boot_command_written().at(3), 3);
    EXPECT_EQ(boot_command_written().at(4), 2);
}

TEST_F(BootAreaTest, CtBusSecondaryMasterAndNetref) {
    const struct {
        uint16_t secondary, provider;
        uint8_t source;
        uint32_t bus;
        uint32_t word;
    } cases[] = {
        // secondary master, NETREF1 source: Role 2, deriveClockFrom 2; the
        // netref1 derive and CR bits (23-26) and netref2's (28-31) kept
        {3, 0xFFF0, 3, 4, 0xF790AA8A},
        // the Netref1 provider: provideNetref1, bits 23-26 cleared; no role,
        // so deriveClockFrom (19-21) kept
        {0xFFF0, 3, 1, 4, 0xF078AA82},
        // another board provides
        {0xFFF0, 7, 1, 4, 0xF038AA82},
        // on a TD bus: no busType, CRs 1, neither role nor Netref1
        {3, 3, 1, 3, 0xF7B85540},
    };
    for (const auto &c : cases) {
        // A board of its own, since the conversion is called directly and needs no driver; only
        // the id and the bus type are set.
        BoardRecord b{};
        b.board_id = 3;
        b.bus_type = c.bus;
        Global.secondary_master = c.secondary;
        Global.netref1_provider = c.provider;
        Global.secondary_master_source = c.source;
        uint8_t standard[32] = {}, copy[32] = {};
        standard[bootcmd::kBid] = copy[bootcmd::kBid] = 3;
        // Starting from all ones shows which bits the conversion writes: a field it leaves alone
        // stays ones, a field it clears turns to zero. In the second and third words only bit 22,
        // provideNetref1, differs: 0xF078 against 0xF038.
        kvrn::put_u32le(copy, 4, 0xFFFFFFFF);
        // A nonzero start value proves that byte 21 is cleared, also for the board on the TD bus.
        copy[21] = 9;
        EXPECT_EQ(Bootinfo2Bootinfo_for_ctbus(&b, standard, copy), 0);
        EXPECT_EQ(kvrn::get_u32le(copy, 4), c.word) << std::hex << c.secondary << " " << c.provider;
        EXPECT_EQ(copy[21], 0);
    }
}

TEST_F(BootAreaTest, CtBusPrint) {
    uint8_t a[32] = {};
    a[20] = 0x12;
    // The low byte 0x86 is 10 00 01 10 in bit pairs, which gives, from the low end, busType 2,
    // Role 1, mediaType 0 and tdBusCR 2. Bit 21 is the top bit of the three-bit deriveClockFrom,
    // hence 4.
    kvrn::put_u32le(a, 4, 0x00200086);
    testing::internal::CaptureStdout();
    PrintBootinfo_for_ctbus(a);
    const std::string out = testing::internal::GetCapturedStdout();
    // Finding the text at position 0 means that it opens the output, with nothing printed before
    // it.
    EXPECT_EQ(out.rfind("memtstflg         : 0x0\n", 0), 0u) << out;
    EXPECT_NE(out.find("busType           : 0x2\nRole              : 0x1\nmediaType         : 0x0\n"
                       "tdBusCR           : 0x2\ngroup1CR          : 0x0\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("deriveClockFrom   : 0x4\n"), std::string::npos);
    EXPECT_NE(out.find("board_id          : 0x12\n"), std::string::npos);
    EXPECT_NE(out.find("forceend          : 0x0\nThe size of BOOTINFO_FOR_CTBUS is 32\n"), std::string::npos);
}

// Under debug letter g a CT-bus board's area is shown in its bus form: the
// two rows of bytes sent, then the field by field print; a board of another
// mode shows only its two rows.
TEST_F(BootAreaTest, CtBusAreaDisplayEndsWithItsFields) {
    static const ProductInfo ct{.type_name = "C", .flags = 0x4000, .second_flags = 2};
    board_->product = &ct;
    board_->bus_type = 4;
    SetDebugFlag(DBIT(13));
    const struct {
        uint8_t mode;
        // The two headings name the same bytes 4 to 7: four bus bytes in mode 6, and clock, time
        // slots, signalling and encoding in mode 3.
        const char *header;
        bool fields;
    } cases[] = {
        {6, " tst pro ccm mod bs0 bs1 bs2 bs3 isd|", true},
        {3, " tst pro ccm mod clk nts sig enc isd|", false},
    };
    for (const auto &c : cases) {
        SetModeType(board_, c.mode);
        testing::internal::CaptureStdout();
        UpdateBootCommandArea(board_);
        const std::string out = testing::internal::GetCapturedStdout();
        const size_t header = out.find(c.header);
        ASSERT_NE(header, std::string::npos) << out;
        // The search starts at the heading, so a field print that came before the rows would not
        // count.
        const size_t fields = out.find("memtstflg         : 0x0\n", header);
        EXPECT_EQ(fields != std::string::npos, c.fields) << out;
        if (c.fields) {
            EXPECT_NE(out.find("modtype           : 0x6\n", fields), std::string::npos) << out;
        }
    }
}

TEST_F(BootAreaTest, StatusAreaIsReadBack) {
    // All fields are little-endian at fixed offsets, and each gets a value of its own, so that a
    // wrong offset or byte order shows up in the record.
    Bytes st(58, 0);
    kvrn::put_u32le(st.data(), 6, 0x01020304);
    kvrn::put_u16le(st.data(), 10, 0x0506);
    kvrn::put_u16le(st.data(), 14, 0x2000);
    kvrn::put_u32le(st.data(), 16, 0x104112);
    st[22] = 1;
    st[39] = '5';
    st[40] = 0x04;
    fake_.poke(kK + 0x1EC0, st);
    // Flag 0x200 is what lets the read happen; the last step clears it and expects no driver call.
    board_->flags = 0x200;
    ReadKindlerStatusArea(board_);
    const auto calls = fake_.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().cmd, kGpioReadMemory);
    EXPECT_EQ(calls.back().address(), kK + 0x1EC0);
    EXPECT_EQ(calls.back().count(), 58u);
    EXPECT_EQ(board_->firmware_version, 0x01020304u);
    EXPECT_EQ(board_->build, 0x0506);
    EXPECT_EQ(board_->piece_size, 0x2000);
    EXPECT_EQ(board_->network_channels, 30);
    EXPECT_EQ(board_->product_id, 0x104112u);
    EXPECT_EQ(board_->daughterboard_id, '5');
    EXPECT_EQ(board_->product_flags_byte, 0x04);
    // A buffer of 0 is reported; a board without a boot loader is not read.
    st[14] = st[15] = 0;
    // Byte 22 selects the channel count: 1 gave 30 above, 0 gives 24.
    st[22] = 0;
    fake_.poke(kK + 0x1EC0, st);
    capture_begin();
    ReadKindlerStatusArea(board_);
    capture_end();
    EXPECT_EQ(output_, "\nWARNING: download buffer size set to 0\n");
    EXPECT_EQ(board_->network_channels, 24);
    board_->flags = 0;
    fake_.clear();
    ReadKindlerStatusArea(board_);
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(BootAreaTest, ParameterAreaAndBaseTimeSlot) {
    static const ProductInfo zkm{.type_name = "Z", .flags = 0x200000};
    static const ProductInfo net_db{.type_name = "D", .flags = 0x8};
    const struct {
        const char *name;
        const ProductInfo *product;
        uint16_t base;
        bool linked;
        uint8_t nts, mode;
        // The first row is 4 * 4 + 2 = 18, made from the linked record's 4 in kVboards and its
        // slot 2, and it replaces the board's own 5. The modulo rows give 30 - 24 = 6 and 33 - 32
        // = 1.
        uint16_t expected;
        bool warned;
    } cases[] = {
        {"from the daughterboard record", &net_db, 5, true, 0, 2, 4 * 4 + 2, false},
        {"no linked record: kept", &net_db, 5, false, 0, 2, 5, false},
        {"zero is not valid", &zkm, 0, false, 0, 2, 1, true},
        {"zero in resource mode", &zkm, 0, false, 0, 1, 0, false},
        {"modulo 24", &zkm, 30, false, 0, 2, 6, false},
        {"modulo 32", &zkm, 33, false, 1, 2, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        board_->product = c.product;
        board_->base_time_slot = c.base;
        // This byte picks the modulus, 24 for 0 and 32 for 1.
        board_->status_copy[22] = c.nts;
        SetModeType(board_, c.mode);
        BoardRecord db{};
        kvrn::put_u16le(db.technology, tech::kVboards, 4);
        db.base_time_slot = 2;
        board_->daughterboard = c.linked ? &db : nullptr;
        fake_.clear();
        capture_begin();
        DoInitialZkmRouting(board_);
        capture_end();
        EXPECT_EQ(board_->base_time_slot, c.expected);
        // Compared with the flag in both directions, so an unwanted warning fails as well as a
        // missing one.
        EXPECT_EQ(printed("\nWARNING: Board 3: ZKMBaseTimeslot = 0 is not valid.  Base timeslot set to 1.\n"), c.warned)
            << output_;
        Bytes area(7, 0);
        kvrn::put_u16le(area.data(), 0, c.expected);
        // Compares the whole list, so exactly one write of seven bytes is accepted, with the slot
        // in the first two.
        EXPECT_EQ(writes_at(kK + 0x1E80), (std::vector<std::pair<uint32_t, Bytes>>{{kK + 0x1E80, area}}));
        // The linked record lives only for this round; the board must not keep a pointer to it.
        board_->daughterboard = nullptr;
    }
    // The basic-rate station mask and layer-2 access go in too.
    ASSERT_EQ(SetBriNetworkStations(board_, 0x0A), 0);
    ASSERT_EQ(SetBriLayer2Access(board_, 1), 0);
    // The area is written even for a board without a product record.
    board_->product = nullptr;
    board_->base_time_slot = 0;
    fake_.clear();
    DoInitialZkmRouting(board_);
    // Bytes 4 and 5 take the station mask and byte 6 the layer-2 access of 1.
    Bytes area = hex("0000 0000 0000 01");
    kvrn::put_u16le(area.data(), 4, GetBriNetworkStations(board_));
    // Guards the comparison below, which a mask of zero in both places would also pass.
    EXPECT_NE(GetBriNetworkStations(board_), 0);
    EXPECT_EQ(writes_at(kK + 0x1E80).at(0).second, area);
}

TEST_F(BootAreaTest, IsdnFirmwareNames) {
    // The product decides how the name begins: 0x80000 alone gives "is", the added 0x100000 gives
    // "tki", and second flag 0x1 gives "spis". Protocol names match in either case.
    static const ProductInfo spis{.type_name = "S", .flags = 0x80000, .second_flags = 0x1};
    static const ProductInfo tki{.type_name = "T", .flags = 0x180000};
    static const ProductInfo plain{.type_name = "P", .flags = 0x80000};
    const struct {
        const ProductInfo *product;
        const char *protocol, *firmware, *result;
        uint16_t error;
    } cases[] = {
        {&spis, "dass2", "", "spisdas2.fwl", 0},
        {&spis, "DPNSS", "", "spisdpns.fwl", 0},
        {&plain, "DASS2", "", "isdass2.fwl", 0},
        {&tki, "NI2", "", "tkini2.fwl", 0},
        {&plain, "", "", "", 0},
        {&plain, "ni2", "t1csp.fwl", "t1csp.fwl", 39},
        {&plain, "ni2", "t1.fwl", "t1.fwl", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.protocol);
        board_->product = c.product;
        // The same board serves all rows, so the 39 of one row would otherwise still be there in
        // the next.
        board_->error_code = 0;
        board_->boot_command[bootcmd::kIsd] = 0;
        ASSERT_EQ(SetIsdnProtocol(board_, c.protocol), 0);
        std::snprintf(board_->firmware_file, sizeof board_->firmware_file, "%s", c.firmware);
        capture_begin();
        CheckIsdnProtocol(board_);
        capture_end();
        EXPECT_STREQ(board_->firmware_file, c.result);
        EXPECT_EQ(board_->error_code, c.error);
        // The protocol byte becomes 2 only when the name was derived here; a firmware file already
        // chosen, or no protocol, leaves it 0.
        EXPECT_EQ(board_->boot_command[bootcmd::kIsd], c.firmware[0] || !c.protocol[0] ? 0 : 2);
        if (c.error) {
            EXPECT_TRUE(printed("\nSelected firmware t1csp.fwl incompatible with ISDN protocol ni2 for board 3."))
                << output_;
        }
    }
}

}  // namespace
