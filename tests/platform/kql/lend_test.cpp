// Borrowed streams: a waiting application thread that took its stream reads
// it itself, one retriever call per message on its own thread; what it reads
// for other devices reaches their waiters and handlers as before, in order;
// every case where the stream cannot be lent leaves the wait to the runtime
// thread; a time-out, a deregistration or a hold while it is lent end or
// pause the borrower's reading without losing a message.
#include "kql_fixture.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kqltest;

namespace {

constexpr long kLong = 200000;

// Messages: {slot, type} posts type on device g_devs[slot]; {kSlow} blocks
// the retriever until g_slow_go; {kFail} posts nothing.
constexpr unsigned char kSlow = 0xEE;
std::atomic<int> g_devs[3];
std::atomic<bool> g_slow_in{false};
std::atomic<bool> g_slow_go{false};

EV_EBLK *lend_retriever(int id) {
    unsigned char msg[8];
    ssize_t n = recv(_kq_getstreamfd(id), msg, sizeof msg, MSG_DONTWAIT);
    recorder().add(Call{0, id, n > 1 ? msg[1] : -1, n, 0, _kq_inhdlr(), std::this_thread::get_id(), {}});
    if (n == 1 && msg[0] == kSlow) {
        g_slow_in = true;
        while (!g_slow_go)
            sleep_ms(1);
        return nullptr;
    }
    if (n >= 2 && msg[0] < 3)
        _kq_putevt(g_devs[msg[0]], msg[1], 0, nullptr, 0);
    return nullptr;
}

class Lend : public KqlTest {
protected:
    void SetUp() override {
        KqlTest::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv_), 0);
        for (auto &d : g_devs)
            d = newdev();
        id_ = _kq_streamreg(sv_[0], sv_[0], lend_retriever);
        ASSERT_GT(id_, 0);
        g_slow_in = false;
        g_slow_go = false;
    }
    void TearDown() override {
        g_slow_go = true;
        if (id_ > 0)
            _kq_streamdereg(id_);
        close(sv_[0]);
        if (sv_[1] >= 0)
            close(sv_[1]);
        KqlTest::TearDown();
    }
    // The runtime thread reads a first message of each device: from then on
    // the stream is known to serve them.
    void introduce() {
        for (unsigned char slot = 0; slot < 3; ++slot) {
            send_msg({slot, 1});
            ASSERT_GE(wait_evt(slot, 1), 0);
        }
        // The runtime thread's id, from a handler it runs.
        enable(g_devs[0], 2, logging_handler<9>);
        recorder().clear();
        _kq_putevt(g_devs[0], 2, 0, nullptr, 0);
        ASSERT_TRUE(recorder().wait_count(1));
        runtime_tid_ = recorder().calls()[0].tid;
        ASSERT_NE(runtime_tid_, std::this_thread::get_id());
        recorder().clear();
    }
    // Returns once the runtime thread has run a handler, so it is out of any
    // retriever call it was in: the stream can be lent again.
    void settle() {
        size_t n = recorder().size();
        _kq_putevt(g_devs[0], 2, 0, nullptr, 0);
        ASSERT_TRUE(recorder().wait_count(n + 1));
    }
    void send_msg(std::initializer_list<unsigned char> bytes) {
        std::vector<unsigned char> m(bytes);
        ASSERT_EQ(send(sv_[1], m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
    }
    // An ored scan for one event of device slot.
    static long wait_evt(int slot, long type, long timeout = kLong) {
        long pairs[] = {1, g_devs[slot], type};
        return _kq_oredscanevt(pairs, timeout);
    }
    static std::thread::id reader_of(long type) {
        for (const Call &c : recorder().calls())
            if (c.type == type && c.tag == 0)
                return c.tid;
        return {};
    }
    int sv_[2] = {-1, -1};
    int id_ = -1;
    std::thread::id runtime_tid_;
};

TEST_F(Lend, TheWaiterReadsItsOwnAnswer) {
    introduce();
    int m = _kq_addatomicmatchpair(g_devs[0], 41, 42);
    std::thread sender([&] {
        sleep_ms(10);
        send_msg({0, 41});
    });
    ASSERT_GE(wait_evt(0, 41), 0);
    sender.join();
    _kq_delatomicmatchpair(m);
    EXPECT_EQ(kq_getevttype(), 41);
    EXPECT_EQ(reader_of(41), std::this_thread::get_id()) << "the answer was read on the waiting thread";
    EXPECT_EQ(recorder().calls()[0].dev, id_) << "the retriever is called with its stream id";
    // Given back after the wait, the stream is the runtime thread's again.
    send_msg({1, 43});
    ASSERT_TRUE(recorder().wait_count(2));
    EXPECT_EQ(reader_of(43), runtime_tid_);
    settle();
    // A kq_waitsync on a match list borrows as well.
    KQ_MATCH entry{g_devs[2], 44, nullptr, {0, 0}, nullptr};
    KQ_MATCH *list = &entry;
    ASSERT_EQ(_kq_addatomicmatch(&list), 0);
    std::thread sender2([&] {
        sleep_ms(10);
        send_msg({2, 44});
    });
    EV_EBLK eb;
    ASSERT_GE(kq_waitsync(&list, &eb, 0, kLong), 0);
    sender2.join();
    _kq_delatomicmatch(&list);
    EXPECT_EQ(eb.ev_event, 44u);
    EXPECT_EQ(reader_of(44), std::this_thread::get_id());
}

// The registration of the match, before the command goes out, takes the
// stream: the runtime thread never reads the answer, the wait does; the
// deletion gives it back.
TEST_F(Lend, TheMatchRegistrationTakesTheStreamBeforeTheSend) {
    introduce();
    int m = _kq_addatomicmatchpair(g_devs[0], 45, 46);
    send_msg({0, 45});
    sleep_ms(20);
    EXPECT_EQ(recorder().size(), 0u) << "the runtime thread read a lent stream";
    ASSERT_GE(wait_evt(0, 45), 0);
    EXPECT_EQ(reader_of(45), std::this_thread::get_id());
    send_msg({1, 47});  // after the wait, before the deletion: still lent
    _kq_delatomicmatchpair(m);
    ASSERT_TRUE(recorder().wait_count(2));
    EXPECT_EQ(reader_of(47), runtime_tid_) << "given back with a message queued";
}

// A thread that registers a match and never comes to wait does not keep the
// stream from the runtime thread for long.
TEST_F(Lend, ABorrowerThatDoesNotWaitLosesTheStream) {
    introduce();
    int m = _kq_addatomicmatchpair(g_devs[0], 48, 49);
    enable(g_devs[1], 48, logging_handler<1>);
    send_msg({1, 48});
    ASSERT_TRUE(recorder().wait_count(2, 5000)) << "the stream stayed lent";
    EXPECT_EQ(reader_of(48), runtime_tid_);
    _kq_delatomicmatchpair(m);
    // Its later wait is an ordinary one.
    send_msg({0, 49});
    ASSERT_GE(wait_evt(0, 49), 0);
}

// Every case where the stream cannot be lent: the wait is the ordinary one
// and the runtime thread reads the answer.
TEST_F(Lend, CasesThatCannotBorrowLeaveTheReadingToTheRuntimeThread) {
    // No stream known for the device yet: its first message.
    send_msg({0, 50});
    ASSERT_GE(wait_evt(0, 50), 0);
    EXPECT_NE(reader_of(50), std::this_thread::get_id()) << "no stream known";
    introduce();

    // kq_hold in force when the wait starts.
    ASSERT_EQ(kq_hold(), 0);
    send_msg({0, 51});
    std::thread releaser([] {
        sleep_ms(20);
        kq_release();
    });
    ASSERT_GE(wait_evt(0, 51), 0);
    releaser.join();
    EXPECT_EQ(reader_of(51), runtime_tid_) << "kq_hold";

    // The runtime thread is inside a retriever call of the stream.
    send_msg({kSlow});
    while (!g_slow_in)
        sleep_ms(1);
    send_msg({0, 52});
    std::thread go([] {
        sleep_ms(20);
        g_slow_go = true;
    });
    ASSERT_GE(wait_evt(0, 52), 0);
    go.join();
    EXPECT_EQ(reader_of(52), runtime_tid_) << "the runtime thread was inside its retriever";

    // Another thread has it: that thread reads this wait's answer too.
    settle();
    std::thread::id other_tid;
    std::atomic<bool> other_waiting{false};
    std::thread other([&] {
        other_tid = std::this_thread::get_id();
        other_waiting = true;
        EXPECT_GE(wait_evt(2, 54), 0);
    });
    while (!other_waiting)
        sleep_ms(1);
    sleep_ms(20);  // the other wait has lent the stream by now (or reads it soon)
    send_msg({1, 53});
    ASSERT_GE(wait_evt(1, 53), 0);
    send_msg({2, 54});
    other.join();
    EXPECT_NE(reader_of(53), std::this_thread::get_id()) << "lent to another thread";
    EXPECT_EQ(reader_of(54), other_tid);
}

TEST_F(Lend, AWaitOnTheRuntimeThreadReadsAsBefore) {
    introduce();
    static std::atomic<long> got{-9};
    got = -9;
    enable(g_devs[1], 60, [] {
        got = wait_evt(0, 61);
        return 0L;
    });
    send_msg({1, 60});
    send_msg({0, 61});
    while (got == -9)
        sleep_ms(1);
    EXPECT_GE(got.load(), 0);
    EXPECT_EQ(reader_of(61), runtime_tid_);
}

// A wait for the next event of any device reads the process's only stream.
TEST_F(Lend, AWaitForAnyEventReadsTheOnlyStream) {
    introduce();
    std::thread sender([&] {
        sleep_ms(10);
        send_msg({2, 63});
    });
    ASSERT_GE(kq_waitevt(kLong), 0);
    sender.join();
    EXPECT_EQ(kq_getevttype(), 63);
    EXPECT_EQ(reader_of(63), std::this_thread::get_id());
}

TEST_F(Lend, AnAnswerTheRuntimeThreadReadFirstIsTaken) {
    introduce();
    send_msg({0, 62});
    ASSERT_TRUE(recorder().wait_count(1));
    ASSERT_GE(wait_evt(0, 62), 0);
    EXPECT_EQ(reader_of(62), runtime_tid_);
    EXPECT_EQ(recorder().size(), 1u) << "one read of the one message";
}

// While the waiter waits for its own answer it reads other devices'
// messages too: their handlers run on the runtime thread, their waiters
// wake, in the order the messages came.
TEST_F(Lend, OtherDevicesMessagesReachHandlersAndWaitersInOrder) {
    introduce();
    enable(g_devs[1], -1, logging_handler<1>);
    std::atomic<long> other_got{-9};
    std::thread waiter([&] { other_got = wait_evt(2, 71, kLong); });
    int m = _kq_addatomicmatchpair(g_devs[0], 79, 78);
    std::thread sender([&] {
        sleep_ms(20);
        for (unsigned char b : {70, 71, 72, 73})
            send_msg({static_cast<unsigned char>(b == 71 ? 2 : 1), b});
        send_msg({0, 79});
    });
    ASSERT_GE(wait_evt(0, 79), 0);
    sender.join();
    _kq_delatomicmatchpair(m);
    waiter.join();
    EXPECT_GE(other_got.load(), 0) << "the other device's waiter got its event";
    ASSERT_TRUE(recorder().wait_count(5 + 3));
    std::vector<long> handled;
    for (const Call &c : recorder().calls())
        if (c.tag == 1) {
            handled.push_back(c.type);
            EXPECT_EQ(c.tid, runtime_tid_) << "handlers stay on the runtime thread";
        }
    EXPECT_EQ(handled, (std::vector<long>{70, 72, 73}));
    // One of the two waits borrowed the stream and read the first message.
    EXPECT_NE(reader_of(70), runtime_tid_);
}

TEST_F(Lend, MessagesLeftWhenGivenBackGoToTheRuntimeThreadInOrder) {
    introduce();
    enable(g_devs[1], -1, logging_handler<1>);
    ASSERT_EQ(kq_hold(), 0);
    send_msg({0, 80});
    send_msg({1, 81});
    send_msg({1, 82});
    // Held: the wait cannot read; released from inside it, it borrows
    // nothing (it started under the hold) and the runtime thread reads all.
    std::thread releaser([] {
        sleep_ms(10);
        kq_release();
    });
    ASSERT_GE(wait_evt(0, 80), 0);
    releaser.join();
    ASSERT_TRUE(recorder().wait_count(3 + 2));
    recorder().clear();
    // Now one wait reads its answer and leaves two messages behind.
    std::thread sender([&] {
        sleep_ms(10);
        send_msg({0, 83});
        send_msg({1, 84});
        send_msg({1, 85});
    });
    ASSERT_GE(wait_evt(0, 83), 0);
    sender.join();
    ASSERT_TRUE(recorder().wait_count(3 + 2));
    std::vector<long> handled;
    for (const Call &c : recorder().calls())
        if (c.tag == 1)
            handled.push_back(c.type);
    EXPECT_EQ(handled, (std::vector<long>{84, 85}));
    EXPECT_EQ(reader_of(83), std::this_thread::get_id());
}

TEST_F(Lend, ATimeOutWhileBorrowingEndsTheWaitAndKeepsLaterMessages) {
    introduce();
    auto t0 = Clock::now();
    EXPECT_EQ(wait_evt(0, 90, 500), -1);
    EXPECT_LT(elapsed_ms(t0), 5000);
    EXPECT_EQ(kq_getevttype(), 0) << "no event after a time-out";
    // Given back at the time-out: the runtime thread reads what comes next.
    send_msg({0, 91});
    ASSERT_TRUE(recorder().wait_count(1));
    EXPECT_EQ(reader_of(91), runtime_tid_);
    ASSERT_GE(wait_evt(0, 91), 0);
}

TEST_F(Lend, APostOfAnotherThreadWakesTheBorrower) {
    introduce();
    std::thread poster([&] {
        sleep_ms(20);
        _kq_putevt(g_devs[0], 93, 0, nullptr, 0);
    });
    EXPECT_GE(wait_evt(0, 93), 0);
    poster.join();
}

TEST_F(Lend, DeregisteredWhileLentTheWaitGoesOn) {
    introduce();
    std::thread other([&] {
        sleep_ms(20);
        EXPECT_EQ(_kq_streamdereg(id_), 0);
        send_msg({0, 95});  // nobody reads it: the stream is gone
        sleep_ms(20);
        _kq_putevt(g_devs[0], 94, 0, nullptr, 0);
    });
    long pairs[] = {2, g_devs[0], 94, g_devs[0], 95};
    long got = _kq_oredscanevt(pairs, kLong);
    other.join();
    EXPECT_GE(got, 0);
    EXPECT_EQ(kq_getevttype(), 94) << "the wait ended with the event another thread posted";
    EXPECT_EQ(recorder().size(), 0u) << "no call of a deregistered stream";
    id_ = -1;
}

TEST_F(Lend, DeregistrationWaitsForTheBorrowersCall) {
    introduce();
    std::atomic<bool> dereg_done{false};
    std::thread other([&] {
        while (!g_slow_in)
            sleep_ms(1);
        EXPECT_EQ(_kq_streamdereg(id_), 0);
        dereg_done = true;
        _kq_putevt(g_devs[0], 96, 0, nullptr, 0);
    });
    std::thread release([&] {
        while (!g_slow_in)
            sleep_ms(1);
        sleep_ms(30);
        EXPECT_FALSE(dereg_done.load()) << "deregistration returned while the borrower's call ran";
        g_slow_go = true;
    });
    std::thread sender([&] {
        sleep_ms(20);
        send_msg({kSlow});
    });
    EXPECT_GE(wait_evt(0, 96), 0);
    sender.join();
    other.join();
    release.join();
    EXPECT_TRUE(dereg_done.load());
    EXPECT_EQ(reader_of(-1), std::this_thread::get_id()) << "the slow message was read by the borrower";
    id_ = -1;
}

TEST_F(Lend, AHoldTakenWhileLentStopsTheBorrowerUntilReleased) {
    introduce();
    std::thread holder([&] {
        sleep_ms(20);
        kq_hold();
        send_msg({0, 97});
        sleep_ms(30);
        EXPECT_EQ(recorder().size(), 0u) << "nothing read under kq_hold";
        kq_release();
    });
    EXPECT_GE(wait_evt(0, 97), 0) << "the release wakes the borrower, which reads";
    holder.join();
    EXPECT_EQ(reader_of(97), std::this_thread::get_id());
}

// The runtime thread saw two streams readable in one wait and is held up in
// the first one's retriever; meanwhile a waiter borrows the second, reads
// its message and gives it back. What the runtime thread saw of the second
// is stale by then: it must not call the retriever for a message that is
// gone (a blocking read would stall the runtime thread), and the stream
// must stay in its set for the next message.
TEST_F(Lend, AStreamReadByABorrowerSinceTheRuntimeThreadSawItIsNotReadAgain) {
    introduce();
    int sb[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sb), 0);
    int second = _kq_streamreg(sb[0], sb[0], lend_retriever);
    ASSERT_GT(second, 0);
    auto send_b = [&](std::initializer_list<unsigned char> bytes) {
        std::vector<unsigned char> m(bytes);
        ASSERT_EQ(send(sb[1], m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
    };
    // Device 1's events now come on the second stream.
    send_b({1, 5});
    ASSERT_GE(wait_evt(1, 5), 0);
    settle();
    recorder().clear();
    // Both readable before the runtime thread looks: under kq_hold it waits
    // on its wake descriptor alone, then one wait reports both. The kernel
    // may report the second first, and then the runtime thread simply reads
    // it before it is held up: that round is taken again.
    bool set_up = false;
    for (unsigned char type = 100; type < 120 && !set_up; ++type) {
        g_slow_in = false;
        g_slow_go = false;
        recorder().clear();
        ASSERT_EQ(kq_hold(), 0);
        send_msg({kSlow});
        send_b({1, type});
        ASSERT_EQ(kq_release(), 0);
        for (int i = 0; i < 100000 && !g_slow_in; ++i)
            sleep_ms(1);
        ASSERT_TRUE(g_slow_in.load());
        ASSERT_GE(wait_evt(1, type), 0);
        set_up = reader_of(type) == std::this_thread::get_id();
        g_slow_go = true;
        settle();
    }
    ASSERT_TRUE(set_up) << "the runtime thread always read the second stream before the first";
    for (const Call &c : recorder().calls()) {
        if (c.tag == 0) {
            EXPECT_GT(c.len, 0) << "a retriever call found nothing to read";
        }
    }
    size_t n = recorder().size();
    send_b({1, 91});
    ASSERT_TRUE(recorder().wait_count(n + 1)) << "the second stream left the runtime thread's set";
    EXPECT_EQ(reader_of(91), runtime_tid_);
    _kq_streamdereg(second);
    close(sb[0]);
    close(sb[1]);
}

// A lent stream stays in the runtime thread's epoll set, disarmed; a hang-up
// of its peer meanwhile must not make the runtime thread's wait return again
// and again, and once given back the retriever gets its last call.
TEST_F(Lend, AHangUpWhileLentDoesNotKeepTheRuntimeThreadBusy) {
    introduce();
    auto cpu_ms = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    int m = _kq_addatomicmatchpair(g_devs[0], 98, 99);
    close(sv_[1]);
    sv_[1] = -1;
    double before = cpu_ms();
    sleep_ms(60);
    EXPECT_LT(cpu_ms() - before, 30.0) << "the runtime thread spins on the hung-up lent stream";
    _kq_delatomicmatchpair(m);
    ASSERT_TRUE(recorder().wait_count(1));
    EXPECT_EQ(recorder().calls()[0].len, 0) << "the last call sees the hang-up";
    EXPECT_EQ(recorder().calls()[0].tid, runtime_tid_);
}

}  // namespace
