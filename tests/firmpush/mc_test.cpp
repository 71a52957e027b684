// Micro Channel boards on the fake port driver: the option-select registers
// of each slot behind the setup port, the boards found by card id with their
// segments and interrupts, excluded kinds, and the register updates of the
// window, reset and interrupt operations.
#include <gtest/gtest.h>

#include <map>

#include "fp_discovery.h"
#include "fp_fixture.h"
#include "fp_mc.h"
#include "fp_options.h"
#include "gpio_fake.h"

using kvsim::Bytes;

namespace {

// Simulates the option registers of Micro Channel slots behind the port requests of the fake
// driver. Writing slot + 7 to port 0x96 selects a slot, so 10 selects slot 3, and a value below 8
// selects none. Ports 0x100 to 0x104 then reach that slot's registers in regs_, and reads without
// a selected card give 0xFF. Tests place cards with card(), run the discovery or a register
// operation, and check the board records or regs_ afterwards.
class McTest : public FirmpushTest {
protected:
    void SetUp() override {
        FirmpushTest::SetUp();
        fake_.set_override([this](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
            kvsim::IoctlAnswer a{0, 0, c.bytes};
            if (c.cmd == kGpioWritePort) {
                const uint8_t v = c.data().at(0);
                if (c.address() == 0x96)
                    setup_ = v >= 8 ? v - 7 : 0;
                else if (setup_ && c.address() >= 0x100 && c.address() <= 0x104)
                    regs_[setup_][c.address()] = v;
                return a;
            }
            if (c.cmd == kGpioReadPort) {
                // Byte 8 is the first data byte after address and count. The count() test comes
                // first so that reading an empty slot doesn't create a card there.
                a.bytes.at(8) = setup_ && regs_.count(setup_) ? regs_[setup_][c.address()] : 0xFF;
                return a;
            }
            // Everything but port requests is left to the fake.
            return std::nullopt;
        });
    }
    void card(uint16_t slot, uint16_t id, uint8_t option, uint8_t seg_low, uint8_t seg_high) {
        // The id is split low byte first, and the two segment bytes hold the segment shifted right
        // by 4: 0xD400 is stored as 0x0D40, so 0x40 and 0x0D.
        regs_[slot] = {{0x100, id & 0xFF}, {0x101, id >> 8}, {0x102, option}, {0x103, seg_low}, {0x104, seg_high}};
    }
    GpioFake fake_;
    std::map<uint16_t, std::map<uint32_t, uint8_t>> regs_;
    uint16_t setup_ = 0;
};

TEST_F(McTest, BoardsByCardId) {
    card(2, kMcVoiceCardId, 0x51, 0x40, 0x0D);  // irq code 5: 7; segment D400
    card(5, kMcRecognitionCardId, 0x20, 0x00, 0x0C);
    card(6, 0x1234, 0, 0, 0);
    card(7, kMcVoiceCardId, 0x60, 0xE0, 0x0E);
    testing::internal::CaptureStdout();
    // Four cards are present but only three count, as id 0x1234 is neither of the known kinds.
    EXPECT_EQ(FindMicroChannelBoards(), 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nConfiguring CorvelCards at IRQ - 7\n"), std::string::npos) << out;
    BoardRecord *v1 = FindBoardRecord(2), *rec = FindBoardRecord(5), *v2 = FindBoardRecord(7);
    ASSERT_TRUE(v1 && rec && v2);
    EXPECT_EQ(FindBoardRecord(6), nullptr);
    EXPECT_EQ(v1->device_type, kDevMicroChannel);
    EXPECT_EQ(v1->slot, 2);
    EXPECT_EQ(v1->mc_words[0], kMcVoiceCardId);
    EXPECT_EQ(v1->base_time_slot, 21);
    EXPECT_EQ(v2->base_time_slot, 5);  // (21 + 8) mod 24
    EXPECT_EQ(v1->segment_count, 2);
    // Segments of a board follow each other in steps of 0x200.
    EXPECT_EQ(v1->segment_list[0], 0xD400u);
    EXPECT_EQ(v1->segment_list[1], 0xD600u);
    EXPECT_EQ(v1->segment_list[2], 0xD800u);
    EXPECT_EQ(v2->segment_list[0], 0xEE00u);
    EXPECT_EQ(v1->extension_pass, 2u);
    EXPECT_EQ(v1->runtime_pass, 2u);
    EXPECT_EQ(v1->flags & 0x1200, 0x1200u);
    EXPECT_EQ(rec->flags & 0x1200, 0x200u);
    // The first board of a kind gives the interrupt of all of its kind.
    EXPECT_EQ(v1->interrupt, 7);
    EXPECT_EQ(v2->interrupt, 7);
    // Slot 7 was set to 0x60 but takes over the 0x50 of slot 2, the interrupt bits of 0x51.
    EXPECT_EQ(v2->mc_words[1], 0x50);
    // With the interrupt flag the later kinds reuse the first one's.
    EXPECT_EQ(rec->interrupt, 7);
    // The recognition board shares interrupt 7, yet its own option bits stay 0x20.
    EXPECT_EQ(rec->mc_words[1], 0x20);
    EXPECT_EQ(rec->technology[tech::kFeatCount], 1);
    EXPECT_EQ(rec->technology[tech::kFeatures], '1');
    EXPECT_STREQ(rec->firmware_name, "MR4");
    EXPECT_EQ(MC_GetIrqNum(), 7);

    // A recognition board given other firmware starts at time slot 17.
    std::snprintf(rec->firmware_file, sizeof rec->firmware_file, "C:\\FW\\OTHER.FWL");
    testing::internal::CaptureStdout();
    ConfigureMicroChannelBoards();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rec->base_time_slot, 17);
}

TEST_F(McTest, ExcludedKindsAndMachineKind) {
    card(2, kMcVoiceCardId, 0x51, 0x40, 0x0D);
    card(5, kMcRecognitionCardId, 0x20, 0x00, 0x0C);
    // 'V' leaves out the recognition card of slot 5, so the one board found is the voice card of
    // slot 2.
    ExcludeMicroChannelBoards('V');
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindMicroChannelBoards(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(FindBoardRecord(5), nullptr);
    EXPECT_EQ(chkps2(), 0);
    ForceMCAbus = 1;
    EXPECT_EQ(chkps2(), 1);
    // ForceATbus wins when both are set.
    ForceATbus = 1;
    EXPECT_EQ(chkps2(), 0);
}

TEST_F(McTest, OptionRegisterUpdates) {
    card(3, kMcVoiceCardId, 0x58, 0, 0);
    const struct {
        const char *name;
        void (*op)(uint16_t);
        uint8_t result;
    } cases[] = {
        {"map in", MC_MapInBoard, 0x5B},
        {"map out", MC_MapBoardOut, 0x58},
        {"set reset", MC_SetHardReset, 0xDA},
        {"clear reset (bit 3)", MC_ClearHardReset, 0x52},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from 0x5A: mapping in sets bit 0 (0x5B), mapping out clears bit 1
        // (0x58), and setting reset adds bit 7 (0xDA). The other bits must survive.
        regs_[3][0x102] = 0x5A;
        fake_.clear();
        c.op(3);
        EXPECT_EQ(regs_[3][0x102], c.result);
        // Read and write, each framed by the setup and enable ports.
        const std::vector<std::pair<uint32_t, uint8_t>> writes = {
            {0x96, 10}, {0x96, 0}, {0x94, 0xFF}, {0x96, 10}, {0x102, c.result}, {0x96, 0}, {0x94, 0xFF}};
        EXPECT_EQ(fake_.port_writes(), writes);
    }
    MC_LocateBoard(3, 0xD400);
    EXPECT_EQ(regs_[3][0x103], 0x40);
    EXPECT_EQ(regs_[3][0x104], 0x0D);
    BoardRecord b{};
    b.device_type = kDevMicroChannel;
    b.slot = 3;
    // The interrupt bits come from the board record, not from the card.
    b.mc_words[1] = 0x50;
    EnableMCbusInterrupts(&b);
    EXPECT_EQ(regs_[3][0x102], 0x57);
    // For a board of another bus the call must do nothing, even with a slot filled in.
    b.device_type = kDevQlx;
    fake_.clear();
    EnableMCbusInterrupts(&b);
    EXPECT_TRUE(fake_.calls().empty());
}

}  // namespace
