// Streams: the runtime thread calls a stream's retriever once per message,
// queues the block a retriever returns, and never calls a retriever again
// once its stream is deregistered.
#include "kql_fixture.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kqltest;

namespace {

constexpr long kLong = 200000;

// Messages on the test streams: byte 0 says what the retriever does.
enum : unsigned char { POST = 1, BLOCK = 2, BLOCK_LONG = 3, SLOW = 4, DEREG_SELF = 5, BLOCK_BAD = 6 };

std::atomic<int> g_dev{0};
std::atomic<bool> g_slow_started{false};
std::atomic<bool> g_slow_done{false};

EV_EBLK *test_retriever(int id) {
    unsigned char msg[64];
    int fd = _kq_getstreamfd(id);
    ssize_t n = recv(fd, msg, sizeof msg, MSG_DONTWAIT);
    Call c{0, id, n > 0 ? msg[0] : -1, n, 0, _kq_inhdlr(), std::this_thread::get_id(), {}};
    recorder().add(c);
    if (n <= 0)
        return nullptr;
    switch (msg[0]) {
    case POST: _kq_putevt(g_dev, 500 + msg[1], n - 2, msg + 2, 0); return nullptr;
    case BLOCK: {
        EV_EBLK *b = ev_getblk(0);
        b->ev_dev = static_cast<unsigned>(g_dev.load());
        b->ev_event = 600;
        b->ev_len = 3;
        std::memcpy(b->ev_data, "abc", 3);
        return b;
    }
    case BLOCK_LONG: {
        EV_EBLK *b = ev_getblk(0);
        b->ev_dev = static_cast<unsigned>(g_dev.load());
        b->ev_event = 601;
        b->ev_len = 40;
        b->ev_datap = malloc(40);
        std::memset(b->ev_datap, 'L', 40);
        return b;
    }
    case BLOCK_BAD: {  // says 40 bytes but gives no data block
        EV_EBLK *b = ev_getblk(0);
        b->ev_dev = static_cast<unsigned>(g_dev.load());
        b->ev_event = 603;
        b->ev_len = 40;
        return b;
    }
    case SLOW:
        g_slow_started = true;
        sleep_ms(60);
        g_slow_done = true;
        return nullptr;
    case DEREG_SELF: {
        _kq_putevt(g_dev, 602, 0, nullptr, _kq_streamdereg(id));
        // Until this call returns, the stream still answers its descriptor.
        int after = _kq_getstreamfd(id);
        _kq_putevt(g_dev, 604, sizeof after, &after, 0);
        return nullptr;
    }
    }
    return nullptr;
}

class Streams : public KqlTest {
protected:
    void SetUp() override {
        KqlTest::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv_), 0);
        g_dev = newdev();
        id_ = _kq_streamreg(sv_[0], sv_[0], test_retriever);
        ASSERT_GT(id_, 0);
    }
    void TearDown() override {
        if (id_ > 0)
            _kq_streamdereg(id_);
        close(sv_[0]);
        if (sv_[1] >= 0)
            close(sv_[1]);
        KqlTest::TearDown();
    }
    void send_msg(std::initializer_list<unsigned char> bytes) {
        std::vector<unsigned char> m(bytes);
        ASSERT_EQ(send(sv_[1], m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
    }
    int sv_[2] = {-1, -1};
    int id_ = -1;
};

TEST_F(Streams, RetrieverRunsOnTheRuntimeThreadOncePerMessage) {
    EXPECT_EQ(_kq_getstreamfd(id_), sv_[0]);
    for (unsigned char i = 0; i < 5; ++i)
        send_msg({POST, i, 'x', i});
    ASSERT_TRUE(recorder().wait_count(5));
    sleep_ms(30);
    auto calls = recorder().calls();
    ASSERT_EQ(calls.size(), 5u) << "one call per message, none when nothing waits";
    for (const Call &c : calls) {
        EXPECT_EQ(c.dev, id_) << "called with its stream id";
        EXPECT_EQ(c.type, POST);
        EXPECT_NE(c.tid, std::this_thread::get_id());
        EXPECT_EQ(c.tid, calls[0].tid) << "always the one runtime thread";
        EXPECT_EQ(c.inhdlr, 0);
    }
    for (unsigned char i = 0; i < 5; ++i) {
        long pairs[] = {1, g_dev, 500 + i};
        ASSERT_GE(_kq_oredscanevt(pairs, kLong), 0);
        ASSERT_EQ(kq_getevtlen(), 2);
        EXPECT_EQ(static_cast<unsigned char *>(kq_getevtdatap())[1], i);
    }
}

TEST_F(Streams, ReturnedBlocksAreQueuedWithErrorZero) {
    int id = _kq_addatomicmatchpair(g_dev, 600, 601);
    send_msg({BLOCK});
    send_msg({BLOCK_LONG});
    long pairs[] = {2, g_dev, 600, g_dev, 601};
    ASSERT_GE(_kq_oredscanevt(pairs, kLong), 0);
    EXPECT_EQ(kq_getevttype(), 600);
    EXPECT_EQ(kq_getevterr(), 0);
    EXPECT_EQ(std::string(static_cast<char *>(kq_getevtdatap()), 3), "abc");
    ASSERT_GE(_kq_oredscanevt(pairs, kLong), 0);
    EXPECT_EQ(kq_getevttype(), 601);
    ASSERT_EQ(kq_getevtlen(), 40);
    EXPECT_EQ(std::string(static_cast<char *>(kq_getevtdatap()), 40), std::string(40, 'L'));
    _kq_delatomicmatchpair(id);

    // A block that claims long data without a data pointer is queued empty.
    send_msg({BLOCK_BAD});
    long bad[] = {1, g_dev, 603};
    ASSERT_GE(_kq_oredscanevt(bad, kLong), 0);
    EXPECT_EQ(kq_getevtlen(), 0);
    EXPECT_EQ(kq_getevtdatap(), nullptr);
}

TEST_F(Streams, DeregistrationWaitsForTheCallInProgressAndStopsTheRetriever) {
    g_slow_started = false;
    g_slow_done = false;
    send_msg({SLOW});
    while (!g_slow_started)
        sleep_ms(1);
    ASSERT_EQ(_kq_streamdereg(id_), 0);
    EXPECT_TRUE(g_slow_done) << "deregistration returned while the retriever still ran";
    id_ = -1;
    size_t before = recorder().size();
    send_msg({POST, 1});
    send_msg({POST, 2});
    sleep_ms(40);
    EXPECT_EQ(recorder().size(), before);
    EXPECT_EQ(_kq_getstreamfd(-1), -1);
}

// A retriever that, like the voice library's, asks for its descriptor only
// once it runs, and is held back until another thread's deregistration has
// started and is waiting for it.
struct LateRetriever {
    std::atomic<bool> called{false};
    std::atomic<bool> dereg_started{false};
    std::atomic<bool> dereg_returned{false};
    std::atomic<int> fd_seen{-2};
    std::atomic<long> bytes_read{-2};
    std::atomic<bool> dereg_returned_during_call{false};
};
LateRetriever g_late;

EV_EBLK *late_retriever(int id) {
    g_late.called = true;
    while (!g_late.dereg_started)
        sleep_ms(1);
    sleep_ms(40);  // the deregistration has taken the stream out by now
    int fd = _kq_getstreamfd(id);
    g_late.fd_seen = fd;
    unsigned char msg[16];
    g_late.bytes_read = fd >= 0 ? recv(fd, msg, sizeof msg, MSG_DONTWAIT) : -1;
    g_late.dereg_returned_during_call = g_late.dereg_returned.load();
    return nullptr;
}

TEST_F(Streams, StreamStaysResolvableUntilTheRetrieverCallReturns) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    int id = _kq_streamreg(sv[0], sv[0], late_retriever);
    ASSERT_GT(id, 0);
    ASSERT_EQ(send(sv[1], "m", 1, 0), 1);
    while (!g_late.called)
        sleep_ms(1);
    g_late.dereg_started = true;
    EXPECT_EQ(_kq_streamdereg(id), 0);
    g_late.dereg_returned = true;
    EXPECT_EQ(g_late.fd_seen.load(), sv[0]) << "the retriever could not find its descriptor";
    EXPECT_EQ(g_late.bytes_read.load(), 1) << "the message it was called for stayed unread";
    EXPECT_FALSE(g_late.dereg_returned_during_call.load()) << "deregistration did not wait for the call";
    EXPECT_EQ(_kq_getstreamfd(id), -1) << "gone once the call has returned";
    EXPECT_EQ(_kq_streamdereg(id), -1) << "a second deregistration finds nothing";
    close(sv[0]);
    close(sv[1]);
}

TEST_F(Streams, RetrieverMayDeregisterItsOwnStream) {
    int id = _kq_addatomicmatchpair(g_dev, 602, 602);
    send_msg({DEREG_SELF});
    send_msg({POST, 9});
    long pairs[] = {1, g_dev, 602};
    ASSERT_GE(_kq_oredscanevt(pairs, kLong), 0);
    EXPECT_EQ(kq_getevterr(), 0) << "deregistration from inside the retriever succeeds";
    long fd_pairs[] = {1, g_dev, 604};
    ASSERT_GE(_kq_oredscanevt(fd_pairs, kLong), 0);
    int after = -2;
    ASSERT_EQ(kq_getevtlen(), static_cast<long>(sizeof after));
    std::memcpy(&after, kq_getevtdatap(), sizeof after);
    EXPECT_EQ(after, sv_[0]) << "resolvable until the retriever has returned";
    // The event may arrive before the retriever has returned: give it time.
    for (int i = 0; i < 1000 && _kq_getstreamfd(id_) != -1; ++i)
        sleep_ms(1);
    EXPECT_EQ(_kq_getstreamfd(id_), -1) << "and no longer once it has";
    sleep_ms(30);
    EXPECT_EQ(recorder().size(), 1u) << "no call after the stream went";
    EXPECT_EQ(_kq_streamdereg(id_), -1);
    id_ = -1;
    _kq_delatomicmatchpair(id);
}

TEST_F(Streams, HoldStopsReadingUntilReleased) {
    ASSERT_EQ(kq_hold(), 0);
    ASSERT_EQ(kq_hold(), 0);
    send_msg({POST, 1});
    sleep_ms(30);
    EXPECT_EQ(recorder().size(), 0u);
    ASSERT_EQ(kq_release(), 0);
    sleep_ms(30);
    EXPECT_EQ(recorder().size(), 0u) << "holds nest";
    ASSERT_EQ(kq_release(), 0);
    EXPECT_TRUE(recorder().wait_count(1));
    EXPECT_EQ(kq_release(), -1) << "release without hold";
}

TEST_F(Streams, HungUpStreamIsNotPolledForEver) {
    send_msg({POST, 1});
    ASSERT_TRUE(recorder().wait_count(1));
    close(sv_[1]);
    sv_[1] = -1;
    sleep_ms(50);
    // One more call lets the retriever see the end; then the stream rests.
    EXPECT_LE(recorder().size(), 3u);
    EXPECT_GE(recorder().size(), 2u);
}

TEST_F(Streams, BadRegistrationsFail) {
    EXPECT_EQ(_kq_streamreg(-1, -1, test_retriever), -1);
    EXPECT_EQ(_kq_streamreg(sv_[0], sv_[0], nullptr), -1);
    EXPECT_EQ(_kq_streamdereg(0x7ffffff0), -1);
    EXPECT_EQ(_kq_getstreamfd(0x7ffffff0), -1);
    int d = newdev();
    EXPECT_NE(d, id_) << "stream ids and descriptors never collide";
}

}  // namespace

namespace {

// A child forked while the runtime thread runs gets a runtime thread of its
// own as soon as it needs one, for the streams it inherited too.
TEST_F(Streams, ForkedChildServesItsStreams) {
    send_msg({POST, 1});
    // Its event means the retriever is done with the recorder's lock, which
    // the child must not inherit held.
    long first[] = {1, g_dev, 501};
    ASSERT_GE(_kq_oredscanevt(first, kLong), 0);
    ASSERT_EQ(kq_hold(), 0);  // the parent must not read the child's message
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (kq_release() != 0)
            _exit(2);
        unsigned char m[] = {POST, 7};
        if (send(sv_[1], m, sizeof m, 0) != sizeof m)
            _exit(3);
        long pairs[] = {1, g_dev, 507};
        _exit(_kq_oredscanevt(pairs, 200000) >= 0 ? 0 : 4);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(kq_release(), 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's own runtime thread is unaffected.
    send_msg({POST, 2});
    EXPECT_TRUE(recorder().wait_count(2));
}

}  // namespace

namespace {

// Every lock of the runtime is usable in a forked child: registering,
// claiming and deregistering devices there must not hang.
TEST(Fork, ChildRegistersDevices) {
    int before = _kq_regdev(40);
    ASSERT_GT(before, 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(10);  // a hang fails the test instead of stalling it
        int d = _kq_regdev(41);
        if (d <= 0 || kq_claimdev(d) != 41)
            _exit(2);
        static int word = 129;
        if (_kq_deposit(d, 129, &word) != 0 || _kq_claim(d, 129) != &word)
            _exit(3);
        if (_kq_deregdev(d) != 0 || _kq_deregdev(before) != 0)
            _exit(4);
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(kq_claimdev(before), 40) << "the parent keeps its device";
    EXPECT_EQ(_kq_deregdev(before), 0);
}

}  // namespace
