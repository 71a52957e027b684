// A voice channel on the scripted driver with its echo-canceller device:
// "cspB1C1" is bound to the second channel's handle, so the csp device opens
// like a channel and its commands go to handle kChan2.
#pragma once

// The fake first: its headers come before the voice library's macros.
#include "voice_fake.h"

#include "hushline.h"
#include "kql.h"
#include "tlg.h"

namespace ectest {

inline constexpr uint32_t kCsp = vtest::kChan2;

class EchoFake : public vtest::ChannelFake {
protected:
    void SetUp() override {
        vtest::ChannelFake::SetUp();
        drv.bind_names({{"vcxxB1", vtest::kBoard}, {"vcxxB1C1", vtest::kChan}, {"cspB1C1", kCsp}, {"vcxxB9C9", 2048}});
        TlgTestCapture(1);
        TlgTestClear();
    }
    void TearDown() override {
        TlgTestCapture(0);
        vtest::ChannelFake::TearDown();
    }
    // The csp descriptor deposited on the channel, 0 when unpaired.
    int paired() const { return static_cast<int>(reinterpret_cast<intptr_t>(_kq_claim(ch, VC_KEY_ECPAIR))); }
    // Pairs the channel (through ec_rearm) and drops the messages of the
    // csp open; returns the csp descriptor.
    int pair();
    // Trace texts captured since the last clear, without module and label.
    std::vector<std::string> trace_texts() const;
};

}  // namespace ectest
