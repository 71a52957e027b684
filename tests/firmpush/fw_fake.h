// A shared-memory board with a runtime firmware on the fake port driver:
// each message the host posts (0xFF at C+18) is taken and answered with the
// next scripted reply (header at VB0+0x1408, data at VB0+0x1440); a reply
// marked as following is posted when the host releases the one before
// (0 at C+17). The fixture gives a board record with its windows set.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "fp_fixture.h"
#include "fp_mailbox.h"
#include "fp_seams.h"
#include "gpio_fake.h"
#include "kvbytes.h"

struct FwReply {
    uint8_t command = 0;  // reply command (byte 14)
    uint16_t word10 = 0, word12 = 0;
    kvsim::Bytes data;  // up to 48 bytes
    bool follows = false;  // posted on the release of the reply before
};

// A shared-memory board 3 of one window at 0xD0000, its boot loader's area
// at 0xD6000 and control area after it.
inline constexpr uint32_t kMailboxBoard = 0xD0000, kMailboxK = 0xD6000, kMailboxC = kMailboxK + 0xEF;
inline BoardRecord *MakeMailboxBoard(uint32_t device_type) {
    BoardRecord *b = AllocateNewBoard();
    b->port = b->board_id = 3;
    b->id_name = "ID";
    SetBoardType(b, device_type);
    b->memory_base = b->vboard_windows[0] = kMailboxBoard;
    b->boot_area = kMailboxK;
    b->control_area = kMailboxC;
    b->segment_count = 1;
    return b;
}

class FirmwareTest : public FirmpushTest {
protected:
    static constexpr uint32_t kBoard = kMailboxBoard, kK = kMailboxK, kC = kMailboxC;

    void SetUp() override {
        FirmpushTest::SetUp();
        ASSERT_EQ(StartTick(), 0);
        board_ = MakeMailboxBoard(kDevPci);
        fake_.set_after_write([this](const GpioCall &c, GpioFake::Memory &m) { react(c, m); });
    }
    void TearDown() override {
        StopTick();
        FirmpushTest::TearDown();
    }
    void script(std::vector<FwReply> replies) { replies_.assign(replies.begin(), replies.end()); }
    // The headers of the messages the host sent, in order.
    std::vector<kvsim::Bytes> sent() {
        std::vector<kvsim::Bytes> s;
        for (const auto &c : fake_.calls())
            if (c.cmd == kGpioWriteMemory && c.address() == kBoard + 0x1400)
                s.push_back(c.data());
        return s;
    }
    std::string capture_begin() {
        testing::internal::CaptureStdout();
        return {};
    }
    void capture_end() { output_ = testing::internal::GetCapturedStdout(); }

    // A feature entry of 14 bytes.
    static kvsim::Bytes feature(uint32_t feat_id, uint8_t devnum, uint8_t fwlcnt, uint8_t effcnt) {
        kvsim::Bytes e(14, 0);
        kvrn::put_u32le(e.data(), 0, feat_id);
        e[8] = devnum;
        e[11] = fwlcnt;
        e[12] = effcnt;
        return e;
    }

    GpioFake fake_;
    BoardRecord *board_ = nullptr;

private:
    void post(GpioFake::Memory &m) {
        const FwReply r = replies_.front();
        replies_.pop_front();
        kvsim::Bytes h(8, 0);
        kvrn::put_u16le(h.data(), 2, r.word10);
        kvrn::put_u16le(h.data(), 4, r.word12);
        h[6] = r.command;
        for (size_t i = 0; i < 8; ++i)
            m[kBoard + 0x1408 + static_cast<uint32_t>(i)] = h[i];
        for (size_t i = 0; i < 48; ++i)
            m[kBoard + 0x1440 + static_cast<uint32_t>(i)] = i < r.data.size() ? r.data[i] : 0;
        m[kC] = 1;
        m[kC + 17] = 0xFF;
    }
    void react(const GpioCall &c, GpioFake::Memory &m) {
        if (c.address() == kC + 18 && c.data() == kvsim::Bytes{0xFF}) {
            m[kC + 18] = 0;
            if (!replies_.empty() && !replies_.front().follows)
                post(m);
        } else if (c.address() == kC + 17 && c.data() == kvsim::Bytes{0}) {
            if (!replies_.empty() && replies_.front().follows)
                post(m);
        }
    }
    std::deque<FwReply> replies_;
};
