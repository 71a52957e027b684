// Forcing a channel idle: the stop, then the completion of what ran, with
// the wait registered before the stop and bounded by sync_tmout.
#include <chrono>
#include <future>
#include <thread>

#include "voice_fake.h"
#include "wire_shape.h"

#include "kql.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

class Idle : public ChannelFake {
protected:
    void state(uint16_t s) { answer_state(drv, s); }
    void stop_sent() {
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->ident(), MC_STOP);
    }
};

TEST_F(Idle, IdleAndStoppedChannelsReturnAtOnce) {
    for (uint16_t s : {uint16_t(CS_IDLE), uint16_t(CS_STOPD)}) {
        auto fut = std::async(std::launch::async, [&] { return vc_idlech(ch); });
        state(s);
        EXPECT_EQ(fut.get(), 0);
    }
    auto fut = std::async(std::launch::async, [&] { return vc_idlech(ch); });
    state(9);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM);
    EXPECT_FALSE(drv.next_message(50ms)) << "nothing is stopped";
}

// The completion that follows the stop at once is caught: the wait was
// registered before the stop went out.
TEST_F(Idle, PlayIsStoppedAndItsCompletionAwaited) {
    auto fut = std::async(std::launch::async, [&] { return vc_idlech(ch); });
    state(CS_PLAY);
    state(CS_PLAY);  // vc_stopch's own look
    stop_sent();
    _kq_putevt(ch, VCEV_PLAY, 0, nullptr, 0);
    state(CS_IDLE);
    EXPECT_EQ(fut.get(), 0);
    drv.discard();
    EXPECT_TRUE(events_before_sentinel().empty()) << "the completion was taken by the call";
}

// Another thread's synchronous collection waits for event 131 too: whichever
// of the two takes it, vc_idlech returns 0 (after sync_tmout with the
// channel idle when the other waiter took it) and the event is taken once.
TEST_F(Idle, ReturnsWhenAnotherWaiterTakesTheCompletion) {
    sync_tmout = 300;
    std::promise<void> armed;
    auto other = std::async(std::launch::async, [&] {
        int pair = _kq_addatomicmatchpair(ch, VCEV_GETDIG, VCEV_ERROR);
        armed.set_value();
        EV_EBLK eb;
        long w = _vc_sync(ch, 1, VCEV_GETDIG, VCEV_ERROR, 600, &eb);
        _kq_delatomicmatchpair(pair);
        return w >= 0 ? static_cast<long>(eb.ev_event) : w;
    });
    armed.get_future().wait();
    auto fut = std::async(std::launch::async, [&] { return vc_idlech(ch); });
    state(CS_GETDIGITS);
    state(CS_GETDIGITS);
    stop_sent();
    answer_states(drv, CS_IDLE);
    _kq_putevt(ch, VCEV_GETDIG, 0, nullptr, 0);
    EXPECT_EQ(fut.get(), 0);
    long took = other.get();
    EXPECT_TRUE(took == VCEV_GETDIG || took == -1) << took;
    sync_tmout = 10000;
    EXPECT_TRUE(events_before_sentinel().empty()) << "the completion was taken once";
}

TEST_F(Idle, AFailingStateQueryEndsTheDialWait) {
    sync_tmout = 300;
    auto fut = std::async(std::launch::async, [&] { return vc_idlech(ch); });
    state(CS_DIAL);
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    drv.send(m->conn, kvfake::error_reply(*m, 3));
    EXPECT_EQ(fut.get(), -1);
    sync_tmout = 10000;
}

}  // namespace
}  // namespace vtest
