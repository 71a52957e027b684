// ioctl on a node: I_STR and I_PUSH on the second connection, answers copied
// back, messages arriving meanwhile kept for getmsg, time-outs; and the
// fault injection of putmsg, ioctl and push.
#include "kvos.h"
#include "raw_peer.h"

#include <fcntl.h>
#include <future>
#include <sys/ioctl.h>
#include <thread>

using rawpeer::Bytes;
using rawpeer::Open;
using rawpeer::Peer;

namespace {

using Ioctls = rawpeer::Opened;

// The peer is played by the test's own thread, so kv_ioctl runs in another one: it blocks until an
// answer carrying the request's seq arrives.
TEST_F(Ioctls, StrTravelsOnTheSecondConnectionAndMessagesStayQueued) {
    // Larger than the 188 bytes sent, because the answer is copied back into the same buffer and
    // may be longer than the request.
    char buf[292] = {};
    for (int i = 0; i < 188; ++i)
        buf[i] = static_cast<char>(i);
    // The block is spread over the header: the request code I_STR goes in h.a, the command 0x1001
    // in h.b and the time-out 0 in h.c, while the 188 bytes travel as the data part.
    strioctl io{0x1001, 0, 188, buf};
    auto call = std::async(std::launch::async, [&] {
        int r = kv_ioctl(fd, I_STR, &io);
        // errno belongs to the thread that made the call, so it is read there and handed back with
        // the result.
        return std::make_pair(r, errno);
    });
    auto req = rawpeer::read_packet(o.ioctl);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->h.kind, kvwire::IOCTL);
    EXPECT_EQ(req->h.a, I_STR);
    EXPECT_EQ(req->h.b, 0x1001);
    EXPECT_EQ(req->h.c, 0);
    ASSERT_TRUE(req->data);
    EXPECT_EQ(req->data->size(), 188u);
    EXPECT_EQ((*req->data)[187], 187);
    // Nothing of it on the message connection; an event arrives there meanwhile.
    EXPECT_FALSE(rawpeer::read_packet(o.msg, 20));
    // Written before the answer, so the event already waits on the message connection while
    // kv_ioctl is still blocked on the other one.
    Bytes event(204, 0x5A);
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(event, Bytes{1, 2, 3, 4})));
    Bytes answer = *req->data;
    // The request carried 148 at this index, so a 42 in buf can only have come from the answer.
    answer[148] = 42;
    answer.resize(190, 0xEE);  // the driver may answer more than was sent
    ASSERT_TRUE(rawpeer::write_bytes(o.ioctl, rawpeer::answer_packet(req->h.seq, 0, 0, answer)));
    auto [r, e] = call.get();
    EXPECT_EQ(r, 0);
    // ic_len is rewritten from 188 to the length of the answer, and bytes 188 and 189 of buf now
    // hold 0xEE.
    EXPECT_EQ(io.ic_len, 190);
    EXPECT_EQ(buf[148], 42);
    EXPECT_EQ(static_cast<uint8_t>(buf[189]), 0xEE);
    // The event comes back intact from the next getmsg.
    char cb[252], db[64];
    strbuf cs{252, 0, cb}, ds{64, 0, db};
    int flags = 0;
    ASSERT_EQ(getmsg(fd, &cs, &ds, &flags), 0);
    EXPECT_EQ(Bytes(cb, cb + cs.len), event);
    EXPECT_EQ(Bytes(db, db + ds.len), (Bytes{1, 2, 3, 4}));
}

// The driver's result is returned as it stands, even the positive 3; errno is compared only for
// the result -1.
TEST_F(Ioctls, ResultAndErrnoComeFromTheDriver) {
    struct Case {
        int result, err;
    } cases[] = {{0, 0}, {-1, EINVAL}, {-1, 0}, {3, 0}};
    for (const auto &c : cases) {
        char buf[8] = {};
        strioctl io{7, -1, 8, buf};
        auto call = std::async(std::launch::async, [&] {
            // A value no driver answer here uses: in the case {-1, 0} it must be overwritten with
            // 0, which shows that errno is copied from the answer even when it is zero.
            errno = 12345;
            int r = kv_ioctl(fd, I_STR, &io);
            return std::make_pair(r, errno);
        });
        auto req = rawpeer::read_packet(o.ioctl);
        ASSERT_TRUE(req);
        EXPECT_EQ(req->h.c, -1);
        ASSERT_TRUE(rawpeer::write_bytes(o.ioctl, rawpeer::answer_packet(req->h.seq, c.result, c.err, {})));
        auto [r, e] = call.get();
        EXPECT_EQ(r, c.result);
        if (c.result == -1) {
            EXPECT_EQ(e, c.err);
        }
        // The answers carry no bytes, so ic_len drops from 8 to 0.
        EXPECT_EQ(io.ic_len, 0);
    }
}

TEST_F(Ioctls, TimeOutGivesEtimeAndTheLateAnswerIsDropped) {
    kvrn::test::EnvGuard scale({"KVRN_TIMESCALE=0.05"});  // 1 second becomes 50 ms
    char buf[4] = {1, 2, 3, 4};
    strioctl io{9, 1, 4, buf};
    errno = 0;
    EXPECT_EQ(kv_ioctl(fd, I_STR, &io), -1);
    EXPECT_EQ(errno, ETIME);
    // The request went out before the time-out, so it can still be read here, and its seq is what
    // makes the answer below a late one.
    auto late = rawpeer::read_packet(o.ioctl);
    ASSERT_TRUE(late);
    ASSERT_TRUE(rawpeer::write_bytes(o.ioctl, rawpeer::answer_packet(late->h.seq, 0, 0, Bytes{9, 9, 9, 9})));
    // The next ioctl gets its own answer, not the late one.
    strioctl io2{10, 1, 4, buf};
    // The late answer is first in line on the connection, so kv_ioctl has to skip it by its seq
    // and go on waiting. The scale still holds, which leaves the peer about 50 ms to reply.
    auto call = std::async(std::launch::async, [&] { return kv_ioctl(fd, I_STR, &io2); });
    auto req = rawpeer::read_packet(o.ioctl);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->h.b, 10);
    ASSERT_TRUE(rawpeer::write_bytes(o.ioctl, rawpeer::answer_packet(req->h.seq, 0, 0, Bytes{7})));
    EXPECT_EQ(call.get(), 0);
    // Taking the late answer by mistake would give a length of 4 and a first byte of 9.
    EXPECT_EQ(io2.ic_len, 1);
    EXPECT_EQ(buf[0], 7);
}

TEST_F(Ioctls, PushSendsTheModuleName) {
    auto call = std::async(std::launch::async, [&] { return kv_ioctl(fd, I_PUSH, "knqp"); });
    auto req = rawpeer::read_packet(o.ioctl);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->h.a, I_PUSH);
    // The name travels as the data part without its terminating NUL: four bytes for "knqp".
    EXPECT_EQ(req->data, (Bytes{'k', 'n', 'q', 'p'}));
    ASSERT_TRUE(rawpeer::write_bytes(o.ioctl, rawpeer::answer_packet(req->h.seq, 0, 0, {})));
    EXPECT_EQ(call.get(), 0);
}

TEST_F(Ioctls, BadRequestsFailWithoutReachingTheDriver) {
    char buf[4];
    // buf has only 4 bytes, so the oversized block must be refused by its length, before any byte
    // is copied from it.
    strioctl neg{1, 0, -1, buf}, nobuf{1, 0, 4, nullptr}, big{1, 0, kvwire::kMaxPart + 1, buf};
    struct Case {
        const char *what;
        unsigned long req;
        void *arg;
        int err;
    } cases[] = {
        {"negative length", I_STR, &neg, EINVAL},
        {"no buffer", I_STR, &nobuf, EFAULT},
        {"too long", I_STR, &big, EINVAL},
        {"null block", I_STR, nullptr, EFAULT},
        {"module name too long", I_PUSH, const_cast<char *>("toolongname"), EINVAL},
        {"empty module name", I_PUSH, const_cast<char *>(""), EINVAL},
        {"other request", FIONREAD, buf, EINVAL},
    };
    for (const auto &c : cases) {
        errno = 0;
        EXPECT_EQ(kv_ioctl(fd, c.req, c.arg), -1) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
    }
    // One look after the loop covers all the cases, since a packet sent by any of them would still
    // be queued here.
    EXPECT_FALSE(rawpeer::read_packet(o.ioctl, 50));
    // A descriptor that is no node goes to the system.
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    int avail = -1;
    // The request refused on the node above succeeds on a pipe; the empty pipe turns avail from -1
    // into 0.
    EXPECT_EQ(kv_ioctl(pipefd[0], FIONREAD, &avail), 0);
    EXPECT_EQ(avail, 0);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
}

TEST_F(Ioctls, DriverHangupDuringIoctlFails) {
    char buf[4] = {};
    // With the time-out -1 the call waits without limit, so the hangup is what has to end it.
    strioctl io{1, -1, 4, buf};
    auto call = std::async(std::launch::async, [&] {
        int r = kv_ioctl(fd, I_STR, &io);
        return std::make_pair(r, errno);
    });
    // Taking the request first makes sure that the call has been sent and awaits its answer when
    // the connection closes.
    ASSERT_TRUE(rawpeer::read_packet(o.ioctl));
    ::close(o.ioctl);
    // Keeps the destructor of Open from closing the same number again, which might by then belong
    // to another descriptor.
    o.ioctl = -1;
    auto [r, e] = call.get();
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e, ENXIO);
}

TEST_F(Ioctls, InjectedFaultsFailTheNextCallsOnly) {
    // putmsg: two failures with the chosen errno, then the message goes out.
    kv_fail_putmsg(2, EAGAIN);
    strbuf c{0, 1, const_cast<char *>("m")};
    for (int i = 0; i < 2; ++i) {
        errno = 0;
        EXPECT_EQ(putmsg(fd, &c, nullptr, 0), -1);
        EXPECT_EQ(errno, EAGAIN);
    }
    EXPECT_FALSE(rawpeer::read_packet(o.msg, 20));
    EXPECT_EQ(putmsg(fd, &c, nullptr, 0), 0);
    EXPECT_TRUE(rawpeer::read_packet(o.msg));

    // ioctl and push: the driver never sees the failed calls.
    char buf[4] = {};
    strioctl io{1, 0, 4, buf};
    kv_fail_ioctl(1, EIO);
    // No second thread is needed: the injected fault returns before anything is sent, so there is
    // no answer to wait for.
    EXPECT_EQ(kv_ioctl(fd, I_STR, &io), -1);
    EXPECT_EQ(errno, EIO);
    kv_fail_push(1, ENXIO);
    EXPECT_EQ(kv_ioctl(fd, I_PUSH, "knqp"), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_FALSE(rawpeer::read_packet(o.ioctl, 20));
    // A push fault does not touch I_STR and the reverse.
    kv_fail_push(1, ENXIO);
    auto call = std::async(std::launch::async, [&] { return kv_ioctl(fd, I_STR, &io); });
    auto req = rawpeer::read_packet(o.ioctl);
    ASSERT_TRUE(req);
    ASSERT_TRUE(rawpeer::write_bytes(o.ioctl, rawpeer::answer_packet(req->h.seq, 0, 0, {})));
    EXPECT_EQ(call.get(), 0);
    // No push has used up the fault set above. The setting names no descriptor, so left alone it
    // could fail the first push of a later test in the same process.
    kv_fail_push(0, 0);
}

}  // namespace
