// Handlers: where and in which order they run in each mode, holds, and a
// handler that waits for a reply the runtime thread itself must read.
#include "kql_fixture.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace kqltest;

namespace {

// Checks which thread runs a handler, in what order, and what keeps it from running. In mode 1 the
// runtime thread calls handlers as events arrive; in mode 0 they run inside the caller's
// kq_waitevt. Handlers copy the current event into the shared recorder, and in mode 1 a case must
// wait for the expected count before it reads the calls. That a handler did not run can only be
// checked after a short sleep, since there is no call to wait for.
constexpr long kLong = 200000;

class Handlers : public KqlTest {};

TEST_F(Handlers, ModeOneRunsHandlersOnTheRuntimeThreadWithTheEventCurrent) {
    int d = newdev();
    enable(d, 134, logging_handler<1>);
    EXPECT_EQ(_kq_inhdlr(), 0);
    // The data contains zero bytes, so its length is passed explicitly here and again in the
    // comparison below.
    ASSERT_EQ(_kq_putevt(d, 134, 4, const_cast<char *>("\x01\x00\x02\x00"), 21), 0);
    ASSERT_TRUE(recorder().wait_count(1));
    Call c = recorder().calls()[0];
    EXPECT_NE(c.tid, std::this_thread::get_id());
    EXPECT_NE(c.inhdlr, 0);
    EXPECT_EQ(c.dev, d);
    EXPECT_EQ(c.type, 134);
    EXPECT_EQ(c.len, 4);
    EXPECT_EQ(c.err, 21);
    EXPECT_EQ(c.data, std::string("\x01\x00\x02\x00", 4));
    EXPECT_EQ(_kq_inhdlr(), 0);
    EXPECT_EQ(kq_waitevt(1000), -1) << "a handled event is not left for a plain wait";
}

TEST_F(Handlers, OrderIsExactThenDeviceThenTypeAndCatchAllOnlyAlone) {
    int d = newdev(), other = newdev();
    // Enabled in an order unlike the calling order.
    enable(-1, -1, logging_handler<9>);
    enable(-1, 77, logging_handler<4>);
    enable(d, -1, logging_handler<3>);
    enable(d, 77, logging_handler<1>);
    enable(d, 77, logging_handler<2>);
    struct Case {
        long dev;
        long type;
        std::vector<int> want;
    };
    // Device d with type 77 matches every registration, yet handler 9 stays silent because others
    // matched. Type 78 on d reaches only the device handler 3, and type 78 on the other device
    // matches nothing specific, which leaves it to 9. Handlers 1 and 2 share a key and run in the
    // order they were enabled.
    const Case cases[] = {
        {d, 77, {1, 2, 3, 4}},
        {d, 78, {3}},
        {other, 77, {4}},
        {other, 78, {9}},
    };
    for (const Case &c : cases) {
        recorder().clear();
        ASSERT_EQ(_kq_putevt(static_cast<int>(c.dev), c.type, 0, nullptr, 0), 0);
        ASSERT_TRUE(recorder().wait_count(c.want.size()));
        // wait_count returns as soon as enough calls are in; the pause gives a surplus call time
        // to show up.
        sleep_ms(10);
        EXPECT_EQ(tags(recorder().calls()), c.want) << "dev " << (c.dev == d ? "d" : "other") << " type " << c.type;
    }
}

TEST_F(Handlers, DisabledHandlerIsNotCalled) {
    int d = newdev();
    enable(d, 79, logging_handler<1>);
    enable(d, 79, logging_handler<2>);
    ASSERT_EQ(kq_dishdlr(d, 79, logging_handler<1>), 0);
    // One enabling can be undone once; a second attempt finds nothing and fails.
    EXPECT_EQ(kq_dishdlr(d, 79, logging_handler<1>), -1);
    ASSERT_EQ(_kq_putevt(d, 79, 0, nullptr, 0), 0);
    ASSERT_TRUE(recorder().wait_count(1));
    sleep_ms(10);
    EXPECT_EQ(tags(recorder().calls()), std::vector<int>{2});
    EXPECT_EQ(kq_enbhdlr(d, 79, logging_handler<2>), -1) << "enabled twice";
    EXPECT_EQ(kq_enbhdlr(d, 79, nullptr), -1);
}

TEST_F(Handlers, PollModeRunsHandlersOnlyInsideTheWaitOnTheCallersThread) {
    int d = newdev();
    // Switched before the post, or the runtime thread could run the handler first.
    set_mode(0);
    int mode = -1;
    ASSERT_EQ(kq_getparm(0, KQ_PARM_MODE, &mode), 0);
    EXPECT_EQ(mode, 0);
    enable(d, 135, logging_handler<1>);
    ASSERT_EQ(_kq_putevt(d, 135, 2, const_cast<char *>("hk"), 0), 0);
    ASSERT_EQ(_kq_putevt(d, 136, 0, nullptr, 0), 0);  // no handler
    // Gives the runtime thread a chance to take the event, which it must not do in this mode.
    sleep_ms(30);
    EXPECT_EQ(recorder().size(), 0u);

    // One wait handles one event: it takes 135, runs its handler on this thread and returns,
    // leaving 136 for the next wait.
    EXPECT_GE(kq_waitevt(kLong), 0);
    ASSERT_EQ(recorder().size(), 1u);
    Call c = recorder().calls()[0];
    EXPECT_EQ(c.tid, std::this_thread::get_id());
    EXPECT_NE(c.inhdlr, 0);
    EXPECT_EQ(c.data, "hk");
    EXPECT_EQ(kq_getevttype(), 135) << "the wait's event is current after it";
    EXPECT_EQ(_kq_inhdlr(), 0);

    // An event without a handler ends a wait as well, and the recorder stays at one call.
    EXPECT_GE(kq_waitevt(kLong), 0);
    EXPECT_EQ(kq_getevttype(), 136);
    EXPECT_EQ(recorder().size(), 1u);
}

TEST_F(Handlers, BackToModeOneTheRuntimeThreadTakesWhatPollModeLeft) {
    int d = newdev();
    set_mode(0);
    enable(d, 137, logging_handler<1>);
    ASSERT_EQ(_kq_putevt(d, 137, 0, nullptr, 0), 0);
    sleep_ms(20);
    EXPECT_EQ(recorder().size(), 0u);
    // Nothing is posted after this, so the mode change itself has to get the waiting event
    // handled.
    set_mode(1);
    ASSERT_TRUE(recorder().wait_count(1));
    EXPECT_NE(recorder().calls()[0].tid, std::this_thread::get_id());
}

TEST_F(Handlers, ModeParameterRefusesOtherDevicesParametersAndValues) {
    int v = 1;
    int bad = 2;
    EXPECT_EQ(kq_getparm(0, KQ_PARM_MODE, &v), 0);
    EXPECT_EQ(v, 1) << "mode 1 is the default";
    EXPECT_EQ(kq_getparm(1, KQ_PARM_MODE, &v), -1);
    EXPECT_EQ(kq_getparm(0, 3, &v), -1);
    EXPECT_EQ(kq_getparm(0, KQ_PARM_MODE, nullptr), -1);
    EXPECT_EQ(kq_setparm(0, KQ_PARM_MODE, &bad), -1);
    EXPECT_EQ(kq_setparm(0, 1, &v), -1);
    // Reads the mode again to show that the refused calls above left it unchanged.
    EXPECT_EQ(kq_getparm(0, KQ_PARM_MODE, &v), 0);
    EXPECT_EQ(v, 1);
}

// Pairs a hold call with the release that undoes it, so the three pairs go through the same steps.
struct HoldPair {
    const char *name;
    int (*hold)(void);
    int (*release)(void);
};

TEST_F(Handlers, HoldsNestAndKeepEventsFromHandlersUntilTheLastRelease) {
    const HoldPair pairs[] = {
        {"ev_holdevt", ev_holdevt, ev_relevt},
        {"_kq_holdall", _kq_holdall, _kq_relseall},
        {"kq_hold", kq_hold, kq_release},
    };
    for (const HoldPair &p : pairs) {
        // A new device for each row keeps handlers enabled by earlier rows from matching, which
        // would add calls to the count.
        int d = newdev();
        enable(d, 80, logging_handler<1>);
        recorder().clear();
        ASSERT_EQ(p.hold(), 0) << p.name;
        ASSERT_EQ(p.hold(), 0) << p.name;
        // The two events differ only in their error, 0 and 1, which later shows their order.
        ASSERT_EQ(_kq_putevt(d, 80, 0, nullptr, 0), 0);
        ASSERT_EQ(_kq_putevt(d, 80, 0, nullptr, 1), 0);
        sleep_ms(20);
        EXPECT_EQ(recorder().size(), 0u) << p.name;
        // Two holds are open, so this release leaves one and the events stay back; the next
        // release lets both through.
        ASSERT_EQ(p.release(), 0) << p.name;
        sleep_ms(20);
        EXPECT_EQ(recorder().size(), 0u) << p.name << " released once of twice";
        ASSERT_EQ(p.release(), 0) << p.name;
        ASSERT_TRUE(recorder().wait_count(2)) << p.name;
        auto calls = recorder().calls();
        EXPECT_EQ(calls[0].err, 0) << p.name << ": held events keep their order";
        EXPECT_EQ(calls[1].err, 1) << p.name;
        EXPECT_EQ(p.release(), -1) << p.name << ": release without hold";
    }
}

TEST_F(Handlers, HeldEventsStayAvailableToAScan) {
    int d = newdev();
    enable(d, 81, logging_handler<1>);
    // Held before the post, otherwise the runtime thread could run the handler before the scan
    // gets to the event.
    ASSERT_EQ(_kq_holdall(), 0);
    ASSERT_EQ(_kq_putevt(d, 81, 0, nullptr, 0), 0);
    long pairs[] = {1, d, 81};
    EXPECT_GE(_kq_oredscanevt(pairs, kLong), 0);
    ASSERT_EQ(_kq_relseall(), 0);
    sleep_ms(20);
    EXPECT_EQ(recorder().size(), 0u) << "the scan took it";
}

// A handler on the runtime thread sends a request on a stream and waits for
// the reply, which only the runtime thread can read: the wait must keep the
// stream serviced instead of deadlocking.
int g_sv[2] = {-1, -1};
// Atomic because the test thread sets it while the retriever and the handler read it on the
// runtime thread.
std::atomic<int> g_replydev{0};

// Reads without blocking, so a call with nothing to read cannot stall the runtime thread. It posts
// the bytes itself as event 700 and returns null instead of an event block.
EV_EBLK *echo_retriever(int id) {
    unsigned char b[8];
    ssize_t n = recv(_kq_getstreamfd(id), b, sizeof b, MSG_DONTWAIT);
    if (n > 0)
        _kq_putevt(g_replydev, 700, n, b, 0);
    return nullptr;
}

long handler_sends_and_waits(void) {
    // Taken first, because the wait below replaces the handler's current event.
    Call c = current_call(1);
    // Registered before the request goes out, so the pair is in place however soon the reply
    // arrives.
    int pid = _kq_addatomicmatchpair(g_replydev, 700, 701);
    unsigned char req = 0x42;
    send(g_sv[1], &req, 1, 0);
    long pairs[] = {2, g_replydev, 700, g_replydev, 701};
    long r = _kq_oredscanevt(pairs, 200000);
    c.data =
        r >= 0 && kq_getevtlen() == 1 ? std::string(1, *static_cast<char *>(kq_getevtdatap())) : std::string("timeout");
    _kq_remevt();
    _kq_delatomicmatchpair(pid);
    c.type = kq_getevttype();  // 0: the handler's event was dropped by the wait above
    recorder().add(c);
    return 0;
}

TEST_F(Handlers, HandlerCanWaitForAReplyTheRuntimeThreadReads) {
    // No separate peer answers. The handler writes 0x42 to one end, the retriever reads it at the
    // other and posts it back as the reply, so the recorded data is "B".
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, g_sv), 0);
    g_replydev = newdev();
    int sid = _kq_streamreg(g_sv[0], g_sv[0], echo_retriever);
    ASSERT_GT(sid, 0);
    int d = newdev();
    enable(d, 90, handler_sends_and_waits);
    ASSERT_EQ(_kq_putevt(d, 90, 0, nullptr, 0), 0);
    ASSERT_TRUE(recorder().wait_count(1, 5000));
    Call c = recorder().calls()[0];
    EXPECT_EQ(c.data, "B");
    EXPECT_NE(c.tid, std::this_thread::get_id());
    // Deregistered before the sockets are closed, so the runtime does not go on using a closed
    // descriptor.
    EXPECT_EQ(_kq_streamdereg(sid), 0);
    close(g_sv[0]);
    close(g_sv[1]);
}

TEST_F(Handlers, PlainWaitInModeOneTakesEventsWithoutHandlers) {
    int d = newdev();
    enable(d, 82, logging_handler<1>);
    // The device has a handler, but for type 82 only, so 83 is left for the plain wait.
    ASSERT_EQ(_kq_putevt(d, 83, 0, nullptr, 6), 0);
    EXPECT_GE(kq_waitevt(kLong), 0);
    EXPECT_EQ(kq_getevttype(), 83);
    EXPECT_EQ(kq_getevterr(), 6);
    EXPECT_EQ(recorder().size(), 0u);
}

}  // namespace
