// Driver housekeeping against the scripted driver: the board reset, which
// forgets the recorded error code, and the stop set-up's 16-byte block.
#include "voice_fake.h"
#include "wire_shape.h"

#include "vcxx_chan.h"

namespace vtest {
namespace {

// Sends a board reset and a stop set-up on an open channel, each answered with a reply of its own
// message kind, and checks the message, the result and the last error. The attribute record
// claimed from the event runtime is where the reset's effect on the error code is seen.
class Housekeeping : public ChannelFake {
protected:
    VC_EXTATTR *attr() { return static_cast<VC_EXTATTR *>(_kq_claim(ch, VC_KEY_EXTATTR)); }
};

TEST_F(Housekeeping, ResetAndStopBlockAreSentAndAwaited) {
    // A non-zero code is planted so that the clearing by the reset is visible.
    attr()->errorcode = 44;
    Shape reset{MT_DRVCMD, MC_BDRESET, 1, 1, {{RL_KIND, MC_BDRESET, 0}}, {}, std::nullopt};
    int r = exchange(
        drv, [&] { return _vc_bdreset(ch); }, reset, "reset",
        [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::reply(m, MC_BDRESET)}; });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(attr()->errorcode, 0u);

    unsigned char block[16];
    // Sixteen different bytes, 0xF0 to 0xFF, make a shifted or shortened block fail the
    // comparison.
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<unsigned char>(0xF0 + i);
    Shape stop{MT_DRVCMD, MC_SETSTOP, 1, 1, {{RL_KIND, MC_SETSTOP, 0}}, {}, Bytes(block, block + 16)};
    r = exchange(
        drv, [&] { return _vc_setstop(ch, block); }, stop, "stop set-up",
        [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::reply(m, MC_SETSTOP)}; });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(_vc_setstop(ch, nullptr), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_EQ(_vc_bdreset(99999), -1);
}

}  // namespace
}  // namespace vtest
