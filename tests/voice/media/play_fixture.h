// A channel against the scripted driver for plays and records: the start of
// an operation (claim, terminations, command), the board's data requests and
// record data, and the completions.
#pragma once

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "channel_op.h"
#include "temp_root.h"
#include "wave_bytes.h"

namespace vtest {

constexpr unsigned kPlaySize = 128;

class PlayFake : public ChannelOp {
protected:
    kvrn::test::TempRoot root;
    unsigned saved_playbuf = 0;
    void SetUp() override {
        ChannelOp::SetUp();
        saved_playbuf = _vc_playbuf_sz;
        _vc_playbuf_sz = kPlaySize;
    }
    void TearDown() override {
        _vc_playbuf_sz = saved_playbuf;
        ChannelOp::TearDown();
    }
    std::string path(const std::string &name) { return root.str() + "/" + name; }
    void write_file(const std::string &name, const WaveBytes &b) {
        int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
        ::close(fd);
    }
    WaveBytes read_file(const std::string &name) {
        WaveBytes b;
        int fd = ::open(path(name).c_str(), O_RDONLY);
        unsigned char c[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, c, sizeof c)) > 0)
            b.insert(b.end(), c, c + n);
        if (fd >= 0)
            ::close(fd);
        return b;
    }
    // The claim for want and the terminations; then the operation's command.
    std::optional<kvfake::Message> started(uint16_t want) {
        claim(want);
        terms();
        return drv.expect_message();
    }
    // The board asks for more data; the next bulk message the library sends.
    std::optional<kvfake::Message> more() {
        drv.send(kvfake::event(kChan, MT_VIRTEVENT, MC_BUFFMT));
        return drv.expect_message();
    }
    // A play or record completion with a termination word and a final count.
    void complete(const kvfake::Message &cmd, uint16_t ident, uint8_t kv, uint16_t term, uint32_t count = 0) {
        Bytes a = area(kv, 0, 0, 0, term);
        a.resize(16, 0);
        kvsim::put_u32le(a, 12, count);
        drv.send(cmd.conn, kvfake::reply(cmd, ident, a, std::nullopt, kv));
    }
    void record_data(const Bytes &b, uint16_t ident = MC_MOREDATA) {
        drv.send(kvfake::event(kChan, MT_BULK, ident, {}, b));
    }
};

}  // namespace vtest
