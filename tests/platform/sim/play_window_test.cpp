// kvsim's play window: how many buffers a playing voice channel asks for
// (virtual event 0x100D) ahead of need, paced and with pacing off. An open
// count command put after the play's messages is the barrier: kvsim answers
// a stream's messages in order, so every request it made for them comes
// before that answer.
#include "client.h"
#include "kvsim_process.h"

#include <gtest/gtest.h>
#include <temp_root.h>

namespace {

using kvsim::Bytes;

const char *kCatalogue = "device vcxxB1   1  vcbd infosize=968\n"
                         "device vcxxB1C1 2  vcch infosize=968 board=vcxxB1 channel=1\n"
                         "device vcxxB1C2 3  vcch infosize=968 board=vcxxB1 channel=2 pacing=off\n";

constexpr uint16_t kPlay = 0x1009, kMore = 0x100B, kAskMore = 0x100D;

// Requests for play data that come before the answer to an open count.
int asks_before_barrier(int fd, uint32_t handle) {
    if (simclient::send(fd, simclient::driver_command(handle, kvsim::kIdOpenCount), Bytes(4, 0)) != 0)
        return -1;
    int asks = 0;
    for (;;) {
        auto r = simclient::receive(fd, 10000);
        if (!r)
            return -1;
        if (r->ident() == kvsim::kIdOpenCount)
            return asks;
        if (r->msg_type() == kvsim::MT_VEVENT && r->ident() == kAskMore && r->handle() == handle)
            ++asks;
    }
}

// Starts a play of 8 kHz mu-law whose first buffer is empty: nothing is held,
// so the requests are the whole window whatever the pace has consumed.
bool start_play(int fd, uint32_t handle) {
    Bytes c = kvsim::make_ctl(handle, kvsim::MT_BULK, kPlay);
    kvsim::put_u8(c, kvsim::kOffCmd, 2);
    kvsim::put_u8(c, kvsim::kOffCmd + 4, 7);
    kvsim::put_u8(c, kvsim::kOffCmd + 5, 64);
    return simclient::send(fd, c) == 0;
}

TEST(KvsimPlayWindow, PacedAsksThreeAheadAndWithPacingOffEight) {
    // kvsim's paced steps a thousand times slower: no step of the pace falls
    // inside the test, so what the paced channel asks for is its window alone.
    std::optional<kvrn::test::EnvGuard> slow(std::in_place, std::initializer_list<std::string>{"KVRN_TIMESCALE=1000"});
    KvsimProcess sim{KVSIM_PATH, kCatalogue};
    slow.reset();
    ASSERT_TRUE(sim.ok()) << "kvsim did not start";
    struct Case {
        const char *channel;
        int window;  // requests for an empty start
        int refill;  // requests after one buffer is taken
    };
    // A paced play holds the buffer it is given, so that buffer fills the
    // window; with pacing off it is consumed at once and asked for again.
    const Case cases[] = {{"vcxxB1C1", 3, 0}, {"vcxxB1C2", 8, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        int fd = simclient::open_stream();
        ASSERT_GE(fd, 0);
        auto b = simclient::bind(fd, c.channel);
        ASSERT_EQ(b.ioctl_result, 0);
        ASSERT_TRUE(start_play(fd, b.handle));
        EXPECT_EQ(asks_before_barrier(fd, b.handle), c.window);
        ASSERT_EQ(simclient::send(fd, kvsim::make_ctl(b.handle, kvsim::MT_BULK, kMore), Bytes(4096, 0xFF)), 0);
        EXPECT_EQ(asks_before_barrier(fd, b.handle), c.refill);
        kv_close(fd);
    }
}

}  // namespace
