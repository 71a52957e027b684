// putmsg and getmsg on a node: the packet on the wire for each combination of
// parts, truncation that keeps the rest, absent versus empty parts, hangup
// and malformed input.
#include "kvos.h"
#include "raw_peer.h"

#include <fcntl.h>
#include <thread>

using rawpeer::Bytes;
using rawpeer::Open;
using rawpeer::Peer;

namespace {

using Messages = rawpeer::Opened;

// The form of a STREAMS message part as given to putmsg: absent (NULL or
// len -1), empty, or bytes.
struct PartForm {
    enum Kind { Null, MinusOne, Empty, Some } kind;
    // The part that must reach the peer. Both absent forms give nullopt, while Empty gives a part
    // of length 0, which is a different thing on the wire.
    std::optional<Bytes> expect() const {
        if (kind == Null || kind == MinusOne)
            return std::nullopt;
        return kind == Empty ? Bytes{} : Bytes{0x11, 0x22, 0x33};
    }
};

TEST_F(Messages, PutmsgSendsExactlyThePartsGiven) {
    using K = PartForm::Kind;
    // Four forms for each part make 16 pairs. The 4 pairs with both parts absent send nothing; the
    // other 12 send one packet each.
    const PartForm forms[] = {{K::Null}, {K::MinusOne}, {K::Empty}, {K::Some}};
    char bytes[] = {0x11, 0x22, 0x33};
    for (auto c : forms) {
        for (auto d : forms) {
            // Fills the caller's strbuf and returns its address, or returns null without touching
            // it, because a null pointer is itself one of the forms under test.
            auto make = [&](const PartForm &s, strbuf &sb) -> strbuf * {
                if (s.kind == K::Null)
                    return nullptr;
                // The first field, maxlen, stays 0: putmsg goes by len and does not use it.
                sb = {0, s.kind == K::MinusOne ? -1 : s.kind == K::Empty ? 0 : 3, bytes};
                return &sb;
            };
            strbuf cs, ds;
            strbuf *cp = make(c, cs), *dp = make(d, ds);
            ASSERT_EQ(putmsg(fd, cp, dp, 0), 0);
            if (!c.expect() && !d.expect()) {
                // Nothing to send: nothing goes out.
                EXPECT_FALSE(rawpeer::read_packet(o.msg, 50));
                continue;
            }
            auto pk = rawpeer::read_packet(o.msg);
            ASSERT_TRUE(pk);
            EXPECT_EQ(pk->h.kind, kvwire::MSG);
            // Comparing the optionals keeps absent and empty apart: for Empty/Some the control
            // part must be present with 0 bytes and the data part must hold 3.
            EXPECT_EQ(pk->ctl, c.expect()) << int(c.kind) << "/" << int(d.kind);
            EXPECT_EQ(pk->data, d.expect()) << int(c.kind) << "/" << int(d.kind);
        }
    }
}

TEST_F(Messages, GetmsgTellsAbsentFromEmpty) {
    struct Case {
        std::optional<Bytes> ctl, data;
    } cases[] = {
        {std::nullopt, Bytes{1, 2}},
        {Bytes{}, std::nullopt},
        {Bytes{9}, Bytes{}},
        {Bytes{}, Bytes{}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(c.ctl, c.data)));
        char cb[16], db[16];
        // The lengths start at 99, so a -1 or 0 found afterwards must have been written by getmsg.
        strbuf cs{16, 99, cb}, ds{16, 99, db};
        int flags = 0;
        ASSERT_EQ(getmsg(fd, &cs, &ds, &flags), 0);
        EXPECT_EQ(cs.len, c.ctl ? static_cast<int>(c.ctl->size()) : -1);
        EXPECT_EQ(ds.len, c.data ? static_cast<int>(c.data->size()) : -1);
        if (c.ctl && !c.ctl->empty()) {
            EXPECT_EQ(Bytes(cb, cb + cs.len), *c.ctl);
        }
        if (c.data && !c.data->empty()) {
            EXPECT_EQ(Bytes(db, db + ds.len), *c.data);
        }
        EXPECT_EQ(flags, 0);
    }
}

// Two messages are queued first, so that leftovers of the first can be told from the start of the
// second.
TEST_F(Messages, TruncatedMessageKeepsTheRestForTheNextGetmsg) {
    Bytes ctl(204), data(300);
    for (size_t i = 0; i < ctl.size(); ++i)
        ctl[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(255 - i % 256);
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(ctl, data)));
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(Bytes{0xAB}, std::nullopt)));

    char cb[256], db[512];
    strbuf cs{100, 0, cb}, ds{200, 0, db};
    int flags = 0;
    // 100 of 204 control bytes and 200 of 300 data bytes fit, so both flags are set, with 104 and
    // 100 bytes left over.
    EXPECT_EQ(getmsg(fd, &cs, &ds, &flags), MORECTL | MOREDATA);
    EXPECT_EQ(cs.len, 100);
    EXPECT_EQ(ds.len, 200);
    EXPECT_EQ(Bytes(cb, cb + 100), Bytes(ctl.begin(), ctl.begin() + 100));
    // The rest of the control part, and still more data.
    cs.maxlen = 256;
    ds.maxlen = 50;
    // The 104 control bytes now fit, but only 50 of the 100 data bytes do, so MOREDATA stands
    // alone.
    EXPECT_EQ(getmsg(fd, &cs, &ds, &flags), MOREDATA);
    EXPECT_EQ(cs.len, 104);
    EXPECT_EQ(Bytes(cb, cb + 104), Bytes(ctl.begin() + 100, ctl.end()));
    EXPECT_EQ(Bytes(db, db + 50), Bytes(data.begin() + 200, data.begin() + 250));
    // Only data is left: the control part is now absent.
    ds.maxlen = 512;
    EXPECT_EQ(getmsg(fd, &cs, &ds, &flags), 0);
    // A used-up part reads as -1, not 0, even though the message it came from did have one.
    EXPECT_EQ(cs.len, -1);
    EXPECT_EQ(ds.len, 50);
    EXPECT_EQ(Bytes(db, db + 50), Bytes(data.begin() + 250, data.end()));
    // Then the next message, whole.
    EXPECT_EQ(getmsg(fd, &cs, &ds, &flags), 0);
    EXPECT_EQ(cs.len, 1);
    EXPECT_EQ(static_cast<uint8_t>(cb[0]), 0xAB);
    EXPECT_EQ(ds.len, -1);
}

TEST_F(Messages, PartWithoutBufferStaysQueued) {
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(Bytes{1, 2, 3}, Bytes{4, 5})));
    char db[8], cb[8];
    strbuf ds{8, 0, db};
    int flags = 0;
    // Data only: the control part is left for later.
    EXPECT_EQ(getmsg(fd, nullptr, &ds, &flags), MORECTL);
    EXPECT_EQ(ds.len, 2);
    strbuf cs{8, 0, cb};
    // A value getmsg has to replace: the data was taken by the first call, so the second must
    // report it absent with -1.
    ds.len = 77;
    EXPECT_EQ(getmsg(fd, &cs, &ds, &flags), 0);
    EXPECT_EQ(cs.len, 3);
    EXPECT_EQ(ds.len, -1);
    EXPECT_EQ(Bytes(cb, cb + 3), (Bytes{1, 2, 3}));
}

TEST_F(Messages, HighPriorityFlagTravels) {
    strbuf c{0, 1, const_cast<char *>("h")};
    ASSERT_EQ(putmsg(fd, &c, nullptr, RS_HIPRI), 0);
    auto pk = rawpeer::read_packet(o.msg);
    ASSERT_TRUE(pk);
    // The priority travels in the header's flags, and in the other direction getmsg hands it back
    // through its flags argument.
    EXPECT_EQ(pk->h.flags, RS_HIPRI);
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(Bytes{7}, std::nullopt, RS_HIPRI)));
    char cb[4];
    strbuf cs{4, 0, cb};
    // With 0 the caller accepts a message of either priority; on return the variable tells which
    // kind came.
    int flags = 0;
    ASSERT_EQ(getmsg(fd, &cs, nullptr, &flags), 0);
    EXPECT_EQ(flags, RS_HIPRI);
}

TEST_F(Messages, BadArgumentsAreRefusedAndSendNothing) {
    char b[4] = {};
    strbuf ok{0, 1, b};
    // The length exceeds the limit by one while b holds 4 bytes, so the check has to come before
    // the copy.
    strbuf huge{0, kvwire::kMaxPart + 1, b};
    strbuf nobuf{0, 3, nullptr};
    struct Case {
        const char *what;
        int fd;
        const strbuf *ctl;
        const strbuf *data;
        int flags;
        int err;
    } cases[] = {
        {"not a node", 0, &ok, nullptr, 0, ENOSTR},
        {"bad flags", fd, &ok, nullptr, 4, EINVAL},
        {"hipri without control", fd, nullptr, &ok, RS_HIPRI, EINVAL},
        {"control too long", fd, &huge, nullptr, 0, ERANGE},
        {"data too long", fd, &ok, &huge, 0, ERANGE},
        {"no buffer", fd, &nobuf, nullptr, 0, EFAULT},
    };
    for (const auto &c : cases) {
        errno = 0;
        // In the case of the oversized data part the control part is valid, yet it must not go out
        // alone: a message is sent whole or not at all.
        EXPECT_EQ(putmsg(c.fd, c.ctl, c.data, c.flags), -1) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
    }
    EXPECT_FALSE(rawpeer::read_packet(o.msg, 50));

    int flags = 0, bad = 3;
    strbuf cs{4, 0, b};
    strbuf nob{4, 0, nullptr};
    // No message is queued and fd was opened without O_NONBLOCK, so the bad calls on it must be
    // refused before they start to wait; otherwise the test would hang.
    EXPECT_EQ(getmsg(0, &cs, nullptr, &flags), -1);
    EXPECT_EQ(errno, ENOSTR);
    EXPECT_EQ(getmsg(fd, &cs, nullptr, &bad), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(getmsg(fd, &cs, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(getmsg(fd, &nob, nullptr, &flags), -1);
    EXPECT_EQ(errno, EFAULT);
}

TEST_F(Messages, MalformedPacketIsReportedAndTheNextOneStillReads) {
    Bytes garbage = rawpeer::msg_packet(Bytes{1, 2}, std::nullopt);
    garbage.push_back(0);  // one byte more than the header says
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, garbage));
    // The socket is SEQPACKET, which keeps packet borders, so a bad packet is taken off whole and
    // cannot shift the start of the next.
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, Bytes{1, 2, 3}));  // shorter than a header
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(Bytes{5}, Bytes{6})));
    char cb[8], db[8];
    strbuf cs{8, 0, cb}, ds{8, 0, db};
    int flags = 0;
    // Each bad packet costs one failed getmsg, so two failures come before the good message.
    EXPECT_EQ(getmsg(fd, &cs, &ds, &flags), -1);
    EXPECT_EQ(errno, EBADMSG);
    EXPECT_EQ(getmsg(fd, &cs, &ds, &flags), -1);
    EXPECT_EQ(errno, EBADMSG);
    ASSERT_EQ(getmsg(fd, &cs, &ds, &flags), 0);
    EXPECT_EQ(cs.len, 1);
    EXPECT_EQ(cb[0], 5);
    EXPECT_EQ(ds.len, 1);
}

TEST_F(Messages, HangupReadsAsEndAndWritesFail) {
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(Bytes{1}, std::nullopt)));
    ::close(o.msg);
    o.msg = -1;
    char cb[8];
    // Both parts may share cb because no data bytes arrive in this test. The 5 in ds.len must be
    // overwritten.
    strbuf cs{8, 0, cb}, ds{8, 5, cb};
    int flags = 0;
    // What was queued before the hangup is still read.
    ASSERT_EQ(getmsg(fd, &cs, &ds, &flags), 0);
    EXPECT_EQ(cs.len, 1);
    // The end is no error: the call returns 0 with both lengths 0, where an absent part would have
    // given -1.
    EXPECT_EQ(getmsg(fd, &cs, &ds, &flags), 0);
    EXPECT_EQ(cs.len, 0);
    EXPECT_EQ(ds.len, 0);
    strbuf c{0, 1, cb};
    errno = 0;
    EXPECT_EQ(putmsg(fd, &c, nullptr, 0), -1);
    // Writing after the hangup gives the same errno as an ioctl cut off by one.
    EXPECT_EQ(errno, ENXIO);
}

TEST_F(Messages, NonBlockingOpenGivesEagain) {
    // The fixture's descriptor blocks on an empty queue, so this test needs an open of its own.
    int nfd = kv_open("/dev/kvln", O_RDWR | O_NONBLOCK);
    ASSERT_GE(nfd, 0);
    Open o2;
    // kv_open has already returned by now: the listening socket holds both connections and their
    // first packets until the peer accepts them.
    ASSERT_TRUE(peer.accept_open(o2));
    char cb[8];
    strbuf cs{8, 0, cb};
    int flags = 0;
    EXPECT_EQ(getmsg(nfd, &cs, nullptr, &flags), -1);
    EXPECT_EQ(errno, EAGAIN);
    // TearDown closes only the fixture's fd.
    kv_close(nfd);
}

TEST_F(Messages, ConcurrentWritersNeverInterleave) {
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            // Both parts are filled with the writer's number, so a packet mixed from two writers
            // would hold foreign bytes.
            Bytes ctl(204, static_cast<uint8_t>(t)), data(1000, static_cast<uint8_t>(t));
            strbuf c{0, 204, reinterpret_cast<char *>(ctl.data())}, d{0, 1000, reinterpret_cast<char *>(data.data())};
            for (int i = 0; i < kEach; ++i)
                ASSERT_EQ(putmsg(fd, &c, &d, 0), 0);
        });
    int count[kThreads] = {};
    // The reading goes on while the writers run: 4 x 200 messages of 1204 bytes are close to a
    // megabyte, so a writer may have to wait until the peer makes room.
    for (int i = 0; i < kThreads * kEach; ++i) {
        auto pk = rawpeer::read_packet(o.msg);
        ASSERT_TRUE(pk);
        ASSERT_TRUE(pk->ctl && pk->data);
        uint8_t t = (*pk->ctl)[0];
        // Checked before t is used as an index into count.
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(*pk->ctl, Bytes(204, t));
        EXPECT_EQ(*pk->data, Bytes(1000, t));
        ++count[t];
    }
    for (auto &t : ts)
        t.join();
    // The total of 800 could also be reached with one message lost and another doubled; 200 from
    // each writer rules that out between writers.
    for (int c : count)
        EXPECT_EQ(c, kEach);
}

}  // namespace
