// The boot pass of every good board on the fake port driver: reset, boot
// image and boot command area, start, the acknowledge and the status area,
// in that order; then the boards named and the bus settings derived.
#include <gtest/gtest.h>

#include "fp_busset.h"
#include "fp_discovery.h"
#include "fp_options.h"
#include "fp_product.h"
#include "fp_settings.h"
#include "fw_fake.h"
#include "fwl_files.h"

using kvsim::Bytes;

namespace {

class LoadBoardsTest : public FirmwareTest {
protected:
    void SetUp() override {
        FirmwareTest::SetUp();
        board_->flags = 0x200;
        board_->pci_device_type = 1654;
        // The boot loader starts on the release at +0xFE: it fills its
        // status area and posts its acknowledge.
        fake_.set_after_write([this](const GpioCall &c, GpioFake::Memory &m) {
            if (c.address() != kBoard + 0xFE || c.data() != Bytes{1} || silent_)
                return;
            for (size_t i = 0; i < status_.size(); ++i)
                m[kK + 0x1EC0 + static_cast<uint32_t>(i)] = status_[i];
            for (uint32_t i = 0; i < 16; ++i)
                m[kK + 0x1F10 + i] = 0;
            m[kC + 17] = 0xF0;
        });
        board_->extension_pass = board_->runtime_pass = 2;
        fwlfiles::write(root_.path("usr/kelvarin/data/kindler.bin"), fwlfiles::boot_file(0x400));
        status_.assign(58, 0);
        kvrn::put_u16le(status_.data(), 14, 0x2000);
        kvrn::put_u32le(status_.data(), 16, 0x106001);
    }
    // Index of the first call matching (of count bytes when given), or -1.
    int first(int cmd, uint32_t address, uint32_t count = 0) {
        const auto calls = fake_.calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].cmd == cmd && calls[i].address() == address && (count == 0 || calls[i].count() == count))
                return static_cast<int>(i);
        return -1;
    }
    Bytes status_;
    bool silent_ = false;
};

TEST_F(LoadBoardsTest, StartsNamesAndDerives) {
    ASSERT_EQ(SetCountryCode(nullptr, "US"), 0);
    EXPECT_EQ(LoadBoards(0, 1), 0);
    const int reset = first(kGpioWriteMemory, kBoard + 0xFF), boot = first(kGpioWriteMemory, kK + 0x1EA0),
              start = first(kGpioWriteMemory, kBoard + 0xFE), release = first(kGpioWriteMemory, kC + 17, 1),
              status = first(kGpioReadMemory, kK + 0x1EC0);
    ASSERT_GE(reset, 0);
    EXPECT_LT(reset, boot);
    EXPECT_LT(boot, start);
    EXPECT_LT(start, release);
    EXPECT_LT(release, status);
    // The boot image went in before the start, around the boot command area.
    const int image = first(kGpioWriteMemory, kK, 224), rest = first(kGpioWriteMemory, kK + 0x100, 0x400 - 256);
    ASSERT_GE(image, 0);
    EXPECT_LT(reset, image);
    EXPECT_LT(image, rest);
    EXPECT_LT(rest, start);
    EXPECT_EQ(fake_.calls()[status].count(), 58u);
    EXPECT_EQ(board_->error_code, 0);
    EXPECT_EQ(board_->piece_size, 0x2000);
    // Named from its status area: the conferencing product on the CT bus.
    EXPECT_EQ(board_->product_id, 0x106001u);
    ASSERT_NE(board_->board_name, nullptr);
    EXPECT_EQ(std::string(board_->board_name).rfind("PCN/", 0), 0u) << board_->board_name;
    EXPECT_EQ(GetGlobalBusType(), 3u);
    EXPECT_EQ(GetModeType(board_), 6);
    EXPECT_EQ(board_->boot_command[bootcmd::kEnc], 1);  // US default
}

TEST_F(LoadBoardsTest, BoardsLeftOutAndSilentBootLoader) {
    BoardRecord *failed = AllocateNewBoard();
    *failed = *board_;
    failed->index = 2;
    failed->board_id = 9;
    failed->error_code = 8;
    BoardRecord *no_loader = AllocateNewBoard();
    *no_loader = *board_;
    no_loader->index = 3;
    no_loader->board_id = 10;
    no_loader->flags = 0;
    silent_ = true;
    AckNakWaitSecs = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadBoards(0, 1), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the good board with a boot loader was started; it never answered.
    EXPECT_NE(out.find("KINDLER not responding on board 3"), std::string::npos) << out;
    EXPECT_EQ(board_->error_code, 24);
    EXPECT_EQ(board_->error_block[1], 3);
    EXPECT_EQ(failed->error_code, 8);
    EXPECT_EQ(first(kGpioReadMemory, kK + 0x1EC0), -1);
    int boot_writes = 0;
    for (const auto &c : fake_.calls())
        boot_writes += c.cmd == kGpioWriteMemory && c.address() == kK + 0x1EA0;
    EXPECT_EQ(boot_writes, 1);
}

}  // namespace
