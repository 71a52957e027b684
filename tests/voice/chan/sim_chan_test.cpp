// Channel control against kvsim, the behavioural driver, run as its own
// process: the ring wait over call-status events that a control command
// raises, user events reaching a second process, caller ID set by a control
// command, speed and volume read back, R2 signals delivered to a collection,
// and the hook, detector and housekeeping commands answered by the board.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "kvos.h"
#include "kvsim_control.h"
#include "sim_fixture.h"
#include "vcxx_chan.h"
#include "vcxx_internal.h"

namespace {

using namespace std::chrono_literals;

// Runs channel calls from end to end, with kvsim as the driver and board. Each test opens one
// channel, starts blocking calls on a second thread, and uses control() to make the simulator
// raise the event or signal that the call waits for. settle() must come between the two, because
// something raised before the wait is armed could be missed. Results are then read back through
// other library calls instead of being checked message by message.
class SimChan : public vtest::Sim {
protected:
    int ch = -1;
    void SetUp() override {
        Sim::SetUp();
        ch = vc_open("vcxxB1C1", 0);
        ASSERT_GT(ch, 0) << std::strerror(errno);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when ch is not a valid device.
        if (ch > 0)
            vc_close(ch);
        Sim::TearDown();
    }
    // The search from position 0 makes this a prefix test: the reply has to begin with "ok".
    static void control(const std::string &cmd) { EXPECT_EQ(kvsim::control(cmd).rfind("ok", 0), 0u) << cmd; }
    // Waits until a call started on a thread has armed its wait.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
};

TEST_F(SimChan, RingWaitSurvivesOtherEventsAndGoesOffHook) {
    auto fut = std::async(std::launch::async, [&] { return vc_wtring(ch, 2, 1, 5); });
    settle();
    // Each event restarts the 5 s wait: three events 2 s apart outlast it.
    for (const char *e : {"lcon", "silon", "lcoff"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kvrn_scale_ms(2000)));
        control(std::string("cst vcxxB1C1 ") + e);
    }
    // A zero wait just polls: the time-out status means that the call is still running after 6 s
    // of events.
    ASSERT_EQ(fut.wait_for(0ms), std::future_status::timeout) << "no time-out between the events";
    control("cst vcxxB1C1 rings 2");
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    unsigned int lstat = 0xFF;
    ASSERT_EQ(vc_getlstat(ch, &lstat), 0);
    // Bit 0x08 is clear off-hook and set on-hook, so this shows that the ring wait really moved
    // the hook.
    EXPECT_EQ(lstat & 0x08, 0u) << "off-hook";
    EXPECT_EQ(ATVC_STATE(ch), CS_IDLE);
    EXPECT_EQ(vc_sethook(ch, KV_ONHOOK, 0), 0);
    ASSERT_EQ(vc_getlstat(ch, &lstat), 0);
    EXPECT_EQ(lstat & 0x08, 0x08u);
}

TEST_F(SimChan, RingWaitStoppedOrTimedOut) {
    // The limit of -1 waits without end, so the stop is what finishes the call.
    auto fut = std::async(std::launch::async, [&] { return vc_wtring(ch, 1, 1, -1); });
    settle();
    EXPECT_EQ(vc_stopch(ch, EV_STOPGETEVT), 0);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_WTRINGSTOP);
    EXPECT_EQ(vc_wtring(ch, 1, 0, 1), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_TIMEOUT);
}

TEST_F(SimChan, UserEventReachesASecondProcess) {
    std::string cmd = std::string(EVENT_PEER_BIN) + " vcxxB1C1";
    FILE *peer = popen(cmd.c_str(), "r");
    ASSERT_NE(peer, nullptr);
    char line[128] = {};
    // Blocks until the peer has opened the channel. An event sent earlier could reach nobody.
    ASSERT_NE(fgets(line, sizeof line, peer), nullptr);
    EXPECT_STREQ(line, "ready\n");
    char data[] = "hello";
    EXPECT_EQ(vc_sendevt(ch, 0x4242, data, 5, EVFL_SENDALL), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    // Does not hang if the event is lost: the peer gives up after 5 s and prints "none", which
    // fails the comparison.
    ASSERT_NE(fgets(line, sizeof line, peer), nullptr);
    EXPECT_STREQ(line, "event 4242 hello\n");
    // pclose returns the peer's exit status, which is 0 just when it printed an event.
    EXPECT_EQ(pclose(peer), 0);
    EXPECT_EQ(kq_waitevt(100), -1) << "the sender gets no copy";
}

TEST_F(SimChan, CallerIdSetByTheBoardIsClassified) {
    // Only a number gives success. The other three fail with a code for the reason, and two of
    // them still leave a letter in the buffer.
    struct Case {
        const char *data;
        int result, lasterr;
        const char *out;
    } cases[] = {
        {"5551234567", 0, 0, "5551234567"},
        {"outofarea", -1, EVC_CLIDOOA, "O"},
        {"private", -1, EVC_CLIDBLK, "P"},
        {"none", -1, EVC_CLIDINFO, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        // Set before the ring, since the call fetches the caller ID once the ring has come.
        control(std::string("callerid vcxxB1C1 ") + c.data);
        unsigned char buf[80] = {};
        auto fut = std::async(std::launch::async, [&] { return vc_wtcallid(ch, 1, 5, buf); });
        settle();
        control("cst vcxxB1C1 rings 1");
        EXPECT_EQ(fut.get(), c.result);
        EXPECT_EQ(ATDV_LASTERR(ch), c.lasterr);
        EXPECT_STREQ(reinterpret_cast<char *>(buf), c.out);
    }
    control("callerid vcxxB1C1 777");
    unsigned char buf[80] = {};
    EXPECT_EQ(vc_gtcallid(ch, buf), 0);
    EXPECT_STREQ(reinterpret_cast<char *>(buf), "777");
    EXPECT_EQ(vc_gtextcallid(ch, CLIDINFO_GENERAL, buf), 0);
    // The general form puts a type byte and a length byte before the text: 0x80, then 3 for "777".
    EXPECT_EQ(buf[0], 0x80);
    EXPECT_EQ(buf[1], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf + 2)), "777");
    // A letter among the digits is refused by the simulator itself, with a reply that begins with
    // "error".
    EXPECT_NE(kvsim::control("callerid vcxxB1C1 12a").rfind("error", 0), std::string::npos);
}

TEST_F(SimChan, SpeedAndVolumeReadBack) {
    EXPECT_EQ(vc_adjsv(ch, SV_SPEEDTBL, SV_ABSPOS, -2), 0);
    EXPECT_EQ(vc_adjsv(ch, SV_VOLUMETBL, SV_ABSPOS, 3), 0);
    int vol = 0, speed = 0;
    EXPECT_EQ(vc_getcursv(ch, &vol, &speed), 0);
    EXPECT_EQ(speed, -2);
    EXPECT_EQ(vol, 3);
    // The relative step applies to both tables at once: speed -2 becomes -1 and volume 3 becomes
    // 4.
    EXPECT_EQ(vc_adjsv(ch, SV_SPEEDTBL | SV_VOLUMETBL, SV_RELCURPOS, 1), 0);
    EXPECT_EQ(vc_getcursv(ch, &vol, &speed), 0);
    EXPECT_EQ(speed, -1);
    EXPECT_EQ(vol, 4);
    // Digit 0 with SV_NORMAL acts at once instead of adding a condition. It resets the speed to 0
    // and leaves the volume at 4.
    EXPECT_EQ(vc_addspddig(ch, 0, SV_NORMAL), 0);
    EXPECT_EQ(vc_getcursv(ch, &vol, &speed), 0);
    EXPECT_EQ(speed, 0);
    EXPECT_EQ(vol, 4);

    VC_SVMT t{};
    for (int i = 0; i < 10; ++i)
        t.increase[i] = static_cast<signed char>(2 * i);
    // The increases run from 0 to 18 and the decreases stay 0, so the table differs from the
    // default that is restored below.
    t.origin = 1;
    EXPECT_EQ(vc_setsvmt(ch, SV_VOLUMETBL, &t, 0), 0);
    VC_SVMT back{};
    EXPECT_EQ(vc_getsvmt(ch, SV_VOLUMETBL, &back), 0);
    EXPECT_EQ(std::memcmp(&t, &back, sizeof t), 0);
    EXPECT_EQ(vc_setsvmt(ch, SV_VOLUMETBL, nullptr, SV_SETDEFAULT), 0);
    EXPECT_EQ(vc_getsvmt(ch, SV_VOLUMETBL, &back), 0);
    EXPECT_NE(std::memcmp(&t, &back, sizeof t), 0);

    // Exactly 20 conditions fill the board, so the next one must fail, and after clearing it must
    // fit.
    VC_SVCB conds[20];
    for (int i = 0; i < 20; ++i)
        conds[i] = VC_SVCB{0x11, 1, static_cast<unsigned char>('0' + i % 10), 0};
    EXPECT_EQ(vc_setsvcond(ch, 20, conds), 0);
    EXPECT_EQ(vc_addvoldig(ch, '5', 2), -1) << "the board holds at most 20";
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SVADJBLKS);
    EXPECT_EQ(vc_clrsvcond(ch), 0);
    EXPECT_EQ(vc_addvoldig(ch, '5', 2), 0);
}

TEST_F(SimChan, R2SignalsReachTheCollection) {
    // Zeroed and larger than the five signals asked for, so the result can be read as a string.
    char dest[8] = {};
    char src[] = "ab";
    auto fut = std::async(std::launch::async, [&] { return vc_getr2mf(ch, src, 2, nullptr, 0, dest, 5, 0); });
    settle();
    EXPECT_EQ(ATVC_STATE(ch), 14);
    // The second channel has no collection running, so the simulator refuses the signal.
    EXPECT_NE(kvsim::control("r2 vcxxB1C2 1").rfind("error", 0), std::string::npos) << "not collecting";
    // Seven signals are delivered but the call asked for five, so "67" must not reach dest.
    control("r2 vcxxB1C1 1234567");
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(std::string(dest), "12345");
    EXPECT_EQ(ATVC_STATE(ch), CS_IDLE);
}

TEST_F(SimChan, ChannelCommandsAreAnswered) {
    EXPECT_EQ(vc_setevtmsk(ch, 0x41), 0);
    unsigned char mask[VC_EVTMASK_SZ];
    EXPECT_EQ(vc_getevtmsk(ch, mask), 0);
    EXPECT_EQ(vc_setdigtyp(ch, 0x1 | 0x8 | 0x2), 0) << "MF detection on the board's daughterboard";
    EXPECT_EQ(vc_clrdigbuf(ch), 0);
    EXPECT_EQ(vc_rearm(ch), 0);
    EXPECT_EQ(_vc_bdreset(ch), 0);
    unsigned char stop[16] = {1, 2, 3};
    EXPECT_EQ(_vc_setstop(ch, stop), 0);
    EXPECT_EQ(vc_sethook(ch, KV_OFFHOOK, EV_ASYNC), 0);
    // The asynchronous call returned without its result, so the completion has to be collected as
    // an event.
    EXPECT_NE(kq_waitevt(5000), -1);
    EXPECT_EQ(kq_getevttype(), VCEV_SETHOOK);
    _kq_remevt();
    // The three calls below take the board device, not the channel.
    int bd = vc_open("vcxxB1", 0);
    ASSERT_GT(bd, 0);
    unsigned char prog[10] = {};
    EXPECT_EQ(_vc_dbdnld(bd, prog, sizeof prog), 0);
    EXPECT_EQ(_vc_dbstart(bd, 16), 0);
    EXPECT_EQ(_vc_dbstop(bd, 16), 0);
    EXPECT_EQ(vc_close(bd), 0);
}

}  // namespace
