// Several application threads wait on their own matches while others post,
// register and deregister: no event is lost, duplicated or misrouted.
#include "kql_fixture.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace kqltest;

namespace {

constexpr long kLong = 200000;

class Concurrency : public KqlTest {};

struct Tagged {
    int worker;
    int seq;
};

TEST_F(Concurrency, WaitersWithTheirOwnMatchesGetExactlyTheirEvents) {
    constexpr int kWorkers = 6;
    constexpr int kPerWorker = 300;
    int devs[kWorkers];
    int ids[kWorkers];
    for (int w = 0; w < kWorkers; ++w) {
        devs[w] = newdev(w);
        ids[w] = _kq_addatomicmatchpair(devs[w], 129, 137);
        ASSERT_GT(ids[w], 0);
    }
    enable(-1, -1, logging_handler<1>);

    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            long pairs[] = {2, devs[w], 129, devs[w], 137};
            for (int k = 0; k < kPerWorker; ++k) {
                if (_kq_oredscanevt(pairs, kLong) < 0) {
                    bad++;
                    return;
                }
                Tagged t{};
                if (kq_getevtlen() != sizeof t || kq_getevtdev() != devs[w]) {
                    bad++;
                    continue;
                }
                std::memcpy(&t, kq_getevtdatap(), sizeof t);
                if (t.worker != w || t.seq != k || kq_getevterr() != (k % 2 ? 3 : 0))
                    bad++;
                _kq_remevt();
            }
        });
    }
    // Two posters share the work, so posts for one device come from
    // different threads; each device's events are still posted in order.
    std::vector<std::thread> posters;
    for (int p = 0; p < 2; ++p) {
        posters.emplace_back([&, p] {
            for (int k = 0; k < kPerWorker; ++k)
                for (int w = p; w < kWorkers; w += 2) {
                    Tagged t{w, k};
                    _kq_putevt(devs[w], k % 2 ? 137 : 129, sizeof t, &t, k % 2 ? 3 : 0);
                }
        });
    }
    for (auto &t : posters)
        t.join();
    for (auto &t : workers)
        t.join();
    EXPECT_EQ(bad, 0);
    sleep_ms(20);
    EXPECT_EQ(recorder().size(), 0u) << "a caught event reached the catch-all handler";
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(_kq_delatomicmatchpair(ids[w]), 0);
}

// Request and reply over a stream: a waiter sends, the runtime thread's
// retriever reads the reply and posts it, the waiter's match takes it.
int g_pp[2] = {-1, -1};
std::atomic<int> g_ppdev{0};

EV_EBLK *reply_retriever(int id) {
    int v;
    ssize_t n = recv(_kq_getstreamfd(id), &v, sizeof v, MSG_DONTWAIT);
    if (n == sizeof v)
        _kq_putevt(g_ppdev, 0x2004, sizeof v, &v, 0);
    return nullptr;
}

TEST_F(Concurrency, RoundTripsThroughTheRuntimeThreadAreQuick) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, g_pp), 0);
    g_ppdev = newdev();
    int sid = _kq_streamreg(g_pp[0], g_pp[0], reply_retriever);
    ASSERT_GT(sid, 0);
    // The "board": echoes each request back on the stream.
    std::thread board([] {
        int v;
        while (recv(g_pp[1], &v, sizeof v, 0) == sizeof v)
            send(g_pp[1], &v, sizeof v, 0);
    });
    constexpr int kTrips = 2000;
    auto t0 = Clock::now();
    int wrong = 0;
    for (int i = 0; i < kTrips; ++i) {
        int id = _kq_addatomicmatchpair(g_ppdev, 0x2004, 0x20F0);
        send(g_pp[0], &i, sizeof i, 0);
        long pairs[] = {2, g_ppdev, 0x2004, g_ppdev, 0x20F0};
        if (_kq_oredscanevt(pairs, kLong) < 0 || kq_getevtlen() != sizeof i ||
            std::memcmp(kq_getevtdatap(), &i, sizeof i) != 0)
            ++wrong;
        _kq_remevt();
        _kq_delatomicmatchpair(id);
    }
    long ms = elapsed_ms(t0);
    EXPECT_EQ(wrong, 0);
    RecordProperty("round_trip_us", std::to_string(ms * 1000 / kTrips));
    std::printf("%d round trips in %ld ms\n", kTrips, ms);
    EXPECT_LT(ms, 20000);
    shutdown(g_pp[1], SHUT_RDWR);
    board.join();
    EXPECT_EQ(_kq_streamdereg(sid), 0);
    close(g_pp[0]);
    close(g_pp[1]);
}

// Streams come and go while messages flow; deregistration must never leave a
// retriever running on a stream that its owner is about to close.
std::atomic<int> g_gone[4];  // the last stream id each thread deregistered
std::atomic<int> g_after_dereg{0};

template <int N> EV_EBLK *churn_retriever(int id) {
    if (g_gone[N].load() == id)
        g_after_dereg++;
    char b[16];
    (void)recv(_kq_getstreamfd(id), b, sizeof b, MSG_DONTWAIT);
    return nullptr;
}

TEST_F(Concurrency, RegisterAndDeregisterWhileMessagesFlow) {
    KQ_RETRIEVER fns[4] = {churn_retriever<0>, churn_retriever<1>, churn_retriever<2>, churn_retriever<3>};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                int sv[2];
                if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0)
                    return;
                int id = _kq_streamreg(sv[0], sv[0], fns[t]);
                for (int m = 0; m < 5; ++m)
                    send(sv[1], "ping", 4, 0);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                _kq_streamdereg(id);
                g_gone[t] = id;
                close(sv[0]);
                close(sv[1]);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(g_after_dereg, 0);
}

}  // namespace

namespace {

std::atomic<int> g_handled{0};
long counting_handler(void) {
    g_handled++;
    return 0;
}

// Many threads post events for a handler in mode 1: each post from an
// application thread must wake the runtime thread, and no wake may be lost
// while the runtime thread is going back to sleep.
TEST_F(Concurrency, HandlerEventsPostedFromManyThreadsAreAllDelivered) {
    constexpr int kThreads = 4;
    constexpr int kEach = 3000;
    int d = newdev();
    g_handled = 0;
    enable(d, 0x77, counting_handler);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([d] {
            for (int i = 0; i < kEach; ++i) {
                _kq_putevt(d, 0x77, 0, nullptr, 0);
                if (i % 16 == 0)
                    std::this_thread::yield();
            }
        });
    for (auto &t : posters)
        t.join();
    auto t0 = Clock::now();
    while (g_handled < kThreads * kEach && elapsed_ms(t0) < 5000)
        sleep_ms(1);
    EXPECT_EQ(g_handled, kThreads * kEach);
    // And the runtime thread still answers after the storm.
    ASSERT_EQ(_kq_putevt(d, 0x77, 0, nullptr, 0), 0);
    t0 = Clock::now();
    while (g_handled < kThreads * kEach + 1 && elapsed_ms(t0) < 2000)
        sleep_ms(1);
    EXPECT_EQ(g_handled, kThreads * kEach + 1);
}

}  // namespace

namespace {

std::atomic<int> g_bg_handled{0};
std::atomic<int> g_fg_in_handler{0};
std::atomic<int> g_fgdev{0};
long background_handler(void) {
    if (kq_getevtdev() == g_fgdev)
        g_fg_in_handler++;
    else
        g_bg_handled++;
    return 0;
}

// The trunk library's send-and-wait: poll mode for the duration, a match
// list, all handlers held around the scan, the current event saved and
// restored. Meanwhile other devices' events keep arriving for a catch-all
// handler; each must be handled once mode 1 is back, and none of the
// waiter's own events may reach it.
TEST_F(Concurrency, PollModeSendAndWaitAmidHandlerTraffic) {
    constexpr int kRounds = 300;
    constexpr int kBackground = 2000;
    int fg = newdev(), bg = newdev();
    g_fgdev = fg;
    g_bg_handled = 0;
    g_fg_in_handler = 0;
    enable(-1, -1, background_handler);
    std::atomic<bool> stop{false};
    std::thread background([&] {
        for (int i = 0; i < kBackground; ++i) {
            _kq_putevt(bg, 0x1011, sizeof i, &i, 0);
            if (i % 8 == 0)
                std::this_thread::yield();
        }
    });
    std::atomic<int> reply_for{-1};
    std::thread board([&] {
        int last = -1;
        while (!stop) {
            int k = reply_for.load();
            if (k == last) {
                std::this_thread::yield();
                continue;
            }
            last = k;
            _kq_putevt(fg, k % 5 ? 0x1003 : 0x20F0, sizeof k, &k, k % 5 ? 0 : 11);
        }
    });
    int bad = 0;
    for (int k = 0; k < kRounds; ++k) {
        KQ_MATCH err{fg, 0x20F0, nullptr, {0, 0}, nullptr};
        KQ_MATCH done{fg, 0x1003, &err, {0, 0}, nullptr};
        KQ_MATCH *list = &done;
        void *saved = _kq_current();
        ASSERT_EQ(_kq_addatomicmatch(&list), 0);
        int old = -1, zero = 0;
        ASSERT_EQ(kq_getparm(0, KQ_PARM_MODE, &old), 0);
        if (old == 1) {
            ASSERT_EQ(kq_setparm(0, KQ_PARM_MODE, &zero), 0);
        }
        reply_for = k;
        long pairs[] = {2, fg, 0x1003, fg, 0x20F0};
        ASSERT_EQ(_kq_holdall(), 0);
        long r = _kq_oredscanevt(pairs, 200000);
        ASSERT_EQ(_kq_relseall(), 0);
        int got = -1;
        if (r < 0 || kq_getevtlen() != sizeof got)
            ++bad;
        else
            std::memcpy(&got, kq_getevtdatap(), sizeof got);
        if (got != k || kq_getevterr() != (k % 5 ? 0 : 11))
            ++bad;
        _kq_remevt();
        ASSERT_EQ(_kq_delatomicmatch(&list), 0);
        ASSERT_EQ(_kq_setcurrent(saved), 0);
        if (old == 1) {
            ASSERT_EQ(kq_setparm(0, KQ_PARM_MODE, &old), 0);
        }
    }
    stop = true;
    board.join();
    background.join();
    auto t0 = Clock::now();
    while (g_bg_handled < kBackground && elapsed_ms(t0) < 5000)
        sleep_ms(1);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(g_bg_handled, kBackground);
    EXPECT_EQ(g_fg_in_handler, 0);
}

}  // namespace
