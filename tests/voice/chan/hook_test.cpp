// Hook switch and ring wait against the scripted driver: the hook command
// and its completion, the refusals before anything is sent, a busy channel,
// and the ring wait over other call-status events up to the rings or a stop.
#include <chrono>

#include "chan_fixture.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

// Exercises the hook switch and the ring wait, with helpers that act as driver and board. A hook
// change first claims the channel and then sends the command described by hook_shape, which ends
// on the matching completion or on KV_ERROR. A ring wait sends its setup messages, reads
// call-status events until the rings or a stop come, and on request continues with the same hook
// exchange, so hook_answered serves both. The answers of answer_rings must be installed before the
// wait starts.
Shape hook_shape(bool off) {
    return {MT_FWCMD,
            MC_CHCMD,
            1,
            2,
            {{RL_KIND_LONG, static_cast<uint16_t>(off ? KV_OFFHOOKC : KV_ONHOOKC), 1}, {RL_KIND, KV_ERROR, 0}},
            {{164, static_cast<uint8_t>(off ? 4 : 3)}, {167, 255}},
            std::nullopt};
}

class Hook : public ChanCtl {
protected:
    // The ring count and its driver message answered as the driver keeps it.
    void answer_rings() {
        // The rings command gets no reply at all.
        drv.on_message(Mt().type(MT_FWCMD).id(MC_CHCMD).cmd(5),
                       [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
        drv.on_message(Mt().type(MT_DRVCMD).id(MC_RINGCNT), [](const kvfake::Message &m) {
            Bytes d(8, 0);
            // The answer returns the low 16 bits of the count found at offset 4 of the request,
            // again at offset 4.
            kvsim::put_u16le(d, 4, static_cast<uint16_t>(kvsim::get_u32le(*m.data, 4)));
            return std::vector<kvfake::Out>{kvfake::reply(m, MC_RINGCNT, {}, d)};
        });
    }
    void cst(uint16_t transition, uint16_t bcnt = 0) {
        kvfake::Ctl c = kvfake::command(kChan, MT_EVENT, MC_CHCMD);
        c.reply_area(area(6, 0, transition, bcnt));
        inject(c);
    }
    void hook_answered(bool off) {
        // The claim comes before the command, so it has to be answered first or the command would
        // not be sent.
        claim(CS_HOOK);
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        expect_shape(*m, hook_shape(off), "hook");
        drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, area(off ? KV_OFFHOOKC : KV_ONHOOKC)));
    }
};

TEST_F(Hook, SynchronousAndAsynchronousChanges) {
    auto fut = run([&] { return vc_sethook(ch, KV_OFFHOOK, 0); });
    hook_answered(true);
    EXPECT_EQ(fut.get(), 0);

    fut = run([&] { return vc_sethook(ch, KV_ONHOOK, EV_ASYNC); });
    claim(CS_HOOK);
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    // The completion has not been sent yet, so a call that waited for it would hang here.
    EXPECT_EQ(fut.get(), 0) << "returns once sent";
    expect_shape(*m, hook_shape(false), "on-hook");
    drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, area(KV_ONHOOKC)));
    auto e = next_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, VCEV_SETHOOK);
    // A successful change posts four zero bytes with the event.
    EXPECT_EQ(e->data, (Bytes{0, 0, 0, 0}));
}

TEST_F(Hook, RefusedBeforeSendingOrBusy) {
    errno = 0;
    EXPECT_EQ(vc_sethook(ch, 2, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    expect_nothing_sent();
    int bd = open("vcxxB1");
    std::this_thread::sleep_for(100ms);
    mark();
    EXPECT_EQ(vc_sethook(bd, KV_OFFHOOK, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    expect_nothing_sent();

    mark();
    auto fut = run([&] { return vc_sethook(ch, KV_OFFHOOK, 0); });
    // The claim finds the channel playing and fails, so no hook command may follow.
    claim(CS_HOOK, CS_PLAY);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(drv.history().size(), mark_ + 1) << "the play is left alone";
}

TEST_F(Hook, ErrorReplyGivesTheChannelBack) {
    auto fut = run([&] { return vc_sethook(ch, KV_OFFHOOK, 0); });
    claim(CS_HOOK);
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    // Timed from just before the reply, to tell an early end by the error from the scaled 5 s
    // limit.
    auto t0 = std::chrono::steady_clock::now();
    drv.send(m->conn, kvfake::error_reply(*m, 3));
    EXPECT_EQ(fut.get(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kvrn_scale_ms(5000)))
        << "ended by the error event, not the time-out";
    // The failed call must still release its claim, or later calls would find the channel busy.
    EXPECT_TRUE(given_back_after(4));
}

TEST_F(Hook, RingWaitSurvivesOtherEventsAndGoesOffHook) {
    answer_rings();
    auto fut = run([&] { return vc_wtring(ch, 2, 1, 5); });
    auto s = sent(4);  // rings command, ring count, driver mask, enable word
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s[0].kv_cmd(), 5);
    EXPECT_EQ(s[0].cmd_byte(1), 2);
    EXPECT_EQ(s[2].ident(), MC_EVTMASK);
    EXPECT_EQ(kvsim::get_u16le(*s[3].ctl, 165), 0x1137u);
    // Three pauses of 3 s make 9 s, more than the 5 s limit of the wait. The call survives because
    // each event starts the limit again.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kvrn_scale_ms(3000)));
        cst(13);  // loop current on: read and dropped
    }
    cst(2, 0x01);
    // The rings alone do not finish the call: with the third argument 1 it goes off-hook first and
    // returns after that completion.
    hook_answered(true);
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    EXPECT_TRUE(vc_handle[kChan].vc_flags & VCH_RINGSEEN);
}

TEST_F(Hook, RingWaitEndsOnAStopOrATimeOut) {
    answer_rings();
    // A value that is neither 0 nor a report byte used here, so the check for 0 proves that the
    // stopped call wrote it.
    unsigned char bcnt = 0xEE;
    auto fut = run([&] { return _vc_wtringEx(ch, 1, 1, -1, &bcnt); });
    sent(4);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(vc_stopch(ch, EV_STOPGETEVT), 0);
    // The stop that makes vc_getevt succeed makes the ring wait fail, with a code of its own.
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_WTRINGSTOP);
    EXPECT_EQ(bcnt, 0);

    mark();
    // Can run on the test thread, because the answers installed above still serve it and the limit
    // of 1 s ends it.
    EXPECT_EQ(vc_wtring(ch, 1, 0, 1), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_TIMEOUT);

    // Rings without going off-hook hand on their report byte.
    mark();
    fut = run([&] { return _vc_wtringEx(ch, 1, 0, -1, &bcnt); });
    sent(2);
    std::this_thread::sleep_for(50ms);
    // The low byte of the data word is handed on: 0x0105 gives 0x05.
    cst(2, 0x0105);
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(bcnt, 0x05);
}

}  // namespace
}  // namespace vtest
