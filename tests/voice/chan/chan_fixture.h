// A channel against the scripted driver for the channel-control calls: the
// messages a call sent since a mark, the channel's device record, and a call
// run on a thread while the test answers its messages.
#pragma once

#include <future>

#include "channel_op.h"
#include "vcxx_chan.h"

namespace vtest {

class ChanCtl : public ChannelOp {
protected:
    size_t mark_ = 0;
    void SetUp() override {
        ChannelOp::SetUp();
        mark();
    }
    void mark() { mark_ = drv.history().size(); }
    VC_DEVSTRUCT *devrec() { return vc_handle[kChan].vc_devp; }
    // The n messages sent since the mark (waiting for them up to 2 s).
    std::vector<kvfake::Message> sent(size_t n) {
        auto h = history(mark_ + n);
        return std::vector<kvfake::Message>(h.begin() + static_cast<long>(std::min(mark_, h.size())), h.end());
    }
    // Nothing was sent since the mark (after a short wait).
    void expect_nothing_sent() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(drv.history().size(), mark_) << "nothing is sent";
    }
    template <class F> std::future<int> run(F f) { return std::async(std::launch::async, f); }
};

// The channel command with kv_cmd cmd (fw_msg_ident 7) that no rule takes.
inline std::optional<kvfake::Message> expect_chcmd(kvfake::FakeDriver &drv, uint8_t cmd) {
    auto m = drv.expect_message();
    if (m) {
        EXPECT_EQ(m->ident(), MC_CHCMD);
        EXPECT_EQ(m->kv_cmd(), cmd);
    }
    return m;
}

}  // namespace vtest
