// A CCM board on the fake port driver: its status port shows the kind of
// the byte it has waiting, the waiting byte is read at the acknowledge port,
// every framed message the host ends is acknowledged and a read or an
// immediate status or download-information command is answered with the
// next scripted reply. Tests read back the messages the board took.
#pragma once

#include <deque>
#include <vector>

#include "fp_boardio.h"
#include "gpio_fake.h"

class CcmBoardFake {
public:
    explicit CcmBoardFake(GpioFake &fake, uint16_t base = 0x300) : fake_(fake), base_(base) {
        fake_.set_port_reader([this](uint32_t port) { return read_port(port); });
        fake_.set_override([this](const GpioCall &c) { return take(c); });
    }

    // Further replies, each framed as start, data bytes, end.
    void reply(const kvsim::Bytes &r) { replies_.push_back(r); }
    // Raw (kind, byte) pairs the board sends as they are.
    void send_raw(uint8_t kind, uint8_t byte) { out_.push_back({kind, byte}); }
    void set_ack(uint8_t a) { ack_ = a; }
    void set_status_bits(uint8_t bits) { extra_ = bits; }
    // The messages the host framed, in order (data bytes only).
    std::vector<kvsim::Bytes> messages;
    // The ports the host read, in order.
    std::vector<uint32_t> reads;

private:
    struct Byte {
        uint8_t kind, value;
    };

    void queue_reply() {
        if (replies_.empty())
            return;
        out_.push_back({ccm::kKindControl, 0x00});
        for (uint8_t b : replies_.front())
            out_.push_back({ccm::kKindData, b});
        out_.push_back({ccm::kKindControl, 0xFF});
        replies_.pop_front();
    }

    uint8_t read_port(uint32_t port) {
        reads.push_back(port);
        if (port == base_)
            return static_cast<uint8_t>(extra_ | (out_.empty() ? 0 : ccm::kByteWaiting | out_.front().kind));
        if (port == base_ + CCMAckPortOffset && !out_.empty()) {
            const uint8_t v = out_.front().value;
            out_.pop_front();
            return v;
        }
        return 0;
    }

    std::optional<kvsim::IoctlAnswer> take(const GpioCall &c) {
        if (c.cmd == kGpioWriteCcm && c.address() == base_) {
            const auto d = c.data();
            current_.insert(current_.end(), d.begin(), d.end());
        } else if (c.cmd == kGpioWritePort && c.address() == base_ + ccm::kControl) {
            if (c.data()[0] == 0x00)
                current_.clear();
            if (c.data()[0] == 0xFF) {
                messages.push_back(current_);
                out_.push_back({ccm::kKindAck, ack_});
                if (!current_.empty() && current_[0] == 0x04)
                    queue_reply();
            }
        } else if (c.cmd == kGpioWritePort && c.address() == base_ + ccm::kCommand) {
            const uint8_t v = c.data()[0];
            if (v == ccm::kCmdGetStatus || v == ccm::kCmdGetDownloadInfo)
                queue_reply();
        }
        return std::nullopt;
    }

    GpioFake &fake_;
    uint16_t base_;
    std::deque<Byte> out_;
    std::deque<kvsim::Bytes> replies_;
    kvsim::Bytes current_;
    uint8_t ack_ = 0, extra_ = 0;
};
