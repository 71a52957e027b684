// The Corvelcard boards on the fake port driver: retried register writes,
// the port check, the window maps and the locate's window-code writes.
#include <gtest/gtest.h>

#include <map>

#include "fp_corvel.h"
#include "fp_fixture.h"
#include "gpio_fake.h"

namespace {

// Models each port as a byte register: a write is kept in regs_ and read back from there, so code
// that changes single bits and checks the result can run against it. A port listed in deaf_ keeps
// its old value, though the write is still recorded.
class CorvelTest : public FirmpushTest {
protected:
    void SetUp() override {
        FirmpushTest::SetUp();
        fake_.set_port_reader([this](uint32_t port) { return read(port); });
        fake_.set_override([this](const GpioCall &c) -> std::optional<kvsim::IoctlAnswer> {
            if (c.cmd == kGpioWritePort && !deaf_.count(c.address()))
                regs_[c.address()] = c.data().at(0);
            return std::nullopt;
        });
    }
    // With verify_ set, 2E2 answers FF to a written FF and 1F to other values, which
    // CVCD_VerifyPort accepts. A register that just gives back what was written fails that check.
    uint8_t read(uint32_t port) {
        if (port == 0x2E2 && verify_)
            return regs_[port] == 0xFF ? 0xFF : 0x1F;
        return regs_.count(port) ? regs_[port] : 0;
    }
    std::vector<std::pair<uint32_t, uint8_t>> writes() { return fake_.port_writes(); }

    // The maps are declared before fake_, whose callbacks use them, so they outlive it.
    std::map<uint32_t, uint8_t> regs_;
    std::map<uint32_t, bool> deaf_;
    bool verify_ = false;
    GpioFake fake_;
};

using Writes = std::vector<std::pair<uint32_t, uint8_t>>;

TEST_F(CorvelTest, WritesKeepTheOtherBitsAndAreRetried) {
    regs_[0x2E0] = 0x0F;
    CVCD_MapBoardIn(0x2E0);
    EXPECT_EQ(writes(), (Writes{{0x2E0, 0x2F}}));
    fake_.clear();
    // The register keeps its 2F, so bit 80 never reads back as set, and the error comes after 12
    // writes.
    deaf_[0x2E0] = true;
    testing::internal::CaptureStdout();
    CVCD_SetHardReset(0x2E0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nERROR: port 2e0 not responsive! [data = 80, mask = 80]\n");
    EXPECT_EQ(writes().size(), 12u);
}

TEST_F(CorvelTest, PortCheck) {
    verify_ = true;
    EXPECT_EQ(CVCD_VerifyPort(0x2E0), 0);
    verify_ = false;
    EXPECT_EQ(CVCD_VerifyPort(0x2E0), -1);
}

TEST_F(CorvelTest, SegmentCountAndVersion) {
    const struct {
        uint8_t status;
        int segments, hp;
    } cases[] = {{0x01, 1, 0}, {0x41, 2, 0}, {0xC0, 3, 1}, {0x80, 4, 1}};
    for (const auto &c : cases) {
        regs_[0x2E1] = c.status;
        EXPECT_EQ(CVCD_GetNumSegments(0x2E0), c.segments) << int(c.status);
        EXPECT_EQ(CVCD_IsHpVersion(0x2E0), c.hp) << int(c.status);
    }
}

TEST_F(CorvelTest, LocateWritesTheWindowCode) {
    regs_[0x2E1] = 0x41;  // two segments, not the HP version
    uint32_t segments[4] = {0xD200, 0, 0, 0};
    EXPECT_EQ(CVCD_LocateBoard(0x2E0, segments), 0);
    // The second window follows 8K on: D200 + 0200 paragraphs. The board has two segments, so the
    // third entry stays 0.
    EXPECT_EQ(segments[1], 0xD400u);
    EXPECT_EQ(segments[2], 0u);
    // 9 is 1001 in binary: the high bit goes to base + 3 as 01, and the low bits 001 go to base +
    // 2 shifted left by five, as 20.
    EXPECT_EQ(writes(), (Writes{{0x2E3, 0x01}, {0x2E2, 0x20}}));  // code 9: high bit, low three bits
    fake_.clear();
    // No window starts at D100, and the locate refuses it before it writes to a port.
    segments[0] = 0xD100;
    EXPECT_EQ(CVCD_LocateBoard(0x2E0, segments), -1);
    EXPECT_TRUE(writes().empty());
}

TEST_F(CorvelTest, MapsAndTheirDump) {
    EXPECT_EQ(CVCD_GetAddressMap(0, 0), nullptr);
    // The windows start in column 1, even in the map for a single segment, so column 3 is the
    // third window.
    EXPECT_EQ(CVCD_GetAddressMap(1, 1)[15][1], 0xDE00);
    EXPECT_EQ(CVCD_GetAddressMap(3, 1)[4][3], 0xD000);
    EXPECT_EQ(CVCD_GetAddressMap(2, 1)[14][1], 0xC800);
    EXPECT_EQ(CVCD_GetAddressMap(2, 0)[15][1], 0xBA00);
    testing::internal::CaptureStdout();
    CVCD_DumpAddressMap(3, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "\tA0000\t\tuses A0000-A5FFF\n");
    // Adjoining windows are joined: two of 8K make AC000-AFFFF, and the third stands apart at
    // D0000.
    EXPECT_NE(out.find("\tAC000\t\tuses AC000-AFFFF and D0000-D1FFF\n"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    CVCD_DumpAddressMap(0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No valid memory mapping table available");
}

// The swap remembers the last board. The first call has none to map out and writes once; the
// second clears 2E0 before it sets 300, so the two are not mapped in together.
TEST_F(CorvelTest, SwapMapsOutTheBoardBefore) {
    CVCD_SwapInBoard(0x2E0);
    CVCD_SwapInBoard(0x300);
    EXPECT_EQ(writes(), (Writes{{0x2E0, 0x20}, {0x2E0, 0x00}, {0x300, 0x20}}));
}

}  // namespace
