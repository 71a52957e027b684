// A voice channel on the scripted driver for the tone-learning tests: every
// template command is answered (a chosen template creation refused), tone
// reports are injected as the board sends them, and a request runs on its
// own thread while the test feeds it.
#pragma once

#include <atomic>
#include <future>
#include <vector>

#include "kql.h"
#include "tonestudy.h"
#include "voice_fake.h"

namespace lmtest {

using vtest::Bytes;

// One template command the board received: sub 16 create, 17 delete, 18
// events; id the template's; flags the event byte of sub 18.
struct ToneCmd {
    int sub, id, flags;
    Bytes data;
    bool operator==(const ToneCmd &o) const { return sub == o.sub && id == o.id && flags == o.flags; }
};

// What the channel's current event was when a request returned.
struct Outcome {
    int result;
    long lasterr, type, dev, len, err;
};

class Study : public vtest::ChannelFake {
protected:
    std::atomic<int> refuse_create{0};  // template id whose creation fails

    void SetUp() override;
    void TearDown() override;

public:
    // A tone report of template id, as the board's tone-on event.
    void report(uint16_t id, uint16_t f1, uint16_t f2, uint16_t on, uint16_t off, int times = 1,
                uint32_t handle = vtest::kChan);
    // The template commands received since the last call.
    std::vector<ToneCmd> tone_commands();
    size_t seen = 0;

protected:
    std::future<Outcome> learn(LM_PARM parm, LM_DESC *desc, LM_DESC *known = nullptr, unsigned short cls = 0,
                               TN_INFO *work = nullptr);
    std::future<Outcome> classify(LM_PARM parm, unsigned short *cls);
};

LM_PARM parm_with(unsigned short tolerance_type = 0);

}  // namespace lmtest
