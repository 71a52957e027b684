// A channel against the scripted driver for the operations that claim it:
// the state test-and-set, the termination records, the operation's command.
#pragma once

#include <chrono>
#include <thread>

#include "voice_fake.h"
#include "wire_shape.h"

namespace vtest {

class ChannelOp : public ChannelFake {
protected:
    VC_EXTATTR *attr() { return static_cast<VC_EXTATTR *>(_kq_claim(ch, VC_KEY_EXTATTR)); }
    // The claim of the channel for state want, answered with the state found.
    void claim(uint16_t want, uint16_t prev = CS_IDLE) {
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        ASSERT_EQ(m->ident(), MC_STATE);
        ASSERT_TRUE(m->data);
        EXPECT_EQ(kvsim::get_u16le(*m->data, 2), want);
        Bytes found(8, 0);
        kvsim::put_u16le(found, 4, prev);
        drv.send(m->conn, kvfake::reply(*m, MC_STATE, {}, found));
    }
    void terms() {
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kv_cmd(), 20) << "the termination records first";
    }
    // True once the channel was given back (an idle-state message) after
    // the firmware command kv_cmd of a message ident.
    bool given_back_after(uint8_t kv_cmd, uint16_t ident = MC_CHCMD) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 200; ++i) {
            bool after = false;
            for (auto &x : drv.history()) {
                if (x.ident() == ident && x.kv_cmd() == kv_cmd)
                    after = true;
                else if (after && x.ident() == MC_IDLESTATE)
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

}  // namespace vtest
