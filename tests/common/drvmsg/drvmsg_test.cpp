// The shared driver framing on its own, against the fake driver: the exact
// header bytes it builds (checked against the driver side's independent
// layout), the bind exchange and its refusals, the put's retry policy, the
// drop of an oversized message, the time units of a context and the bounds
// of a reply destination.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>

// The driver side first: its layout names the message types as an enum that
// the macros of the shared layout would otherwise rewrite.
#include "kvfake.h"

#include "kvdrvmsg.h"

namespace {

namespace drvmsg = kvrn::drvmsg;
using kvfake::Bytes;

// Compares the bytes that the drvmsg calls build with those from the fake driver's own builder,
// first on bare buffers and then over a stream opened on the fake driver, where both the results
// returned and the messages received are checked. The fixture opens that stream and fills the
// context that bind and put work with, while read_one takes the descriptor alone. The last tests
// check unit conversion and bounded stores on local values. first_part cuts a command buffer,
// which is longer than the control part, down to the KV_DRVCMD_SZ bytes that are compared.
Bytes first_part(const unsigned char *p, size_t n = KV_DRVCMD_SZ) { return Bytes(p, p + n); }

// ---- header and reply list: byte for byte as the driver reads them ----

struct HeaderCase {
    int msgtype;
    int ident;
    uint32_t handle;
    int nreplies;
    int proto;
};

TEST(DrvmsgHeader, MatchesTheDriversLayout) {
    // The last row has a handle and a protocol value whose bytes all differ, so a swapped byte
    // order or a field cut short changes the compared text.
    const HeaderCase cases[] = {
        {MT_DRVCMD, MC_BIND, KV_BADHANDLE, 0, 0},
        {MT_DRVCMD, MC_OPENCNT, 17, 1, 0},
        {MT_FWCMD, MC_BDMSG, 4, 2, 1},
        {MT_BULK, 0x100B, 0x12345678u, 12, 0xBEEF},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.ident);
        unsigned char cmd[KV_DRVCMD_BUFSZ];
        std::memset(cmd, 0xEE, sizeof cmd);  // stale bytes of an earlier command
        drvmsg::put_header(cmd, c.msgtype, c.ident, c.handle, c.nreplies, c.proto);
        Bytes want = kvfake::command(c.handle, static_cast<uint16_t>(c.msgtype), static_cast<uint16_t>(c.ident),
                                     static_cast<uint16_t>(c.nreplies))
                         .protocol(static_cast<uint16_t>(c.proto));
        EXPECT_EQ(kvfake::to_hex(first_part(cmd)), kvfake::to_hex(want));
        EXPECT_EQ(cmd[KV_DRVCMD_SZ], 0xEE) << "only the control part is cleared";
    }
}

TEST(DrvmsgHeader, ReplyEntriesAtTheirOffsets) {
    unsigned char cmd[KV_DRVCMD_BUFSZ];
    drvmsg::put_header(cmd, MT_FWCMD, 7, 5, 2, 0);
    // The two entries differ in kind and numbers, so one written at the other's offset would show.
    drvmsg::set_reply(cmd, 0, RL_KIND_LONG, 23, 1);
    drvmsg::set_reply(cmd, 1, RL_KIND, 9, 0);
    Bytes want = kvfake::command(5, MT_FWCMD, 7, 2).entry(0, RL_KIND_LONG, 23, 1).entry(1, RL_KIND, 9, 0);
    EXPECT_EQ(kvfake::to_hex(first_part(cmd)), kvfake::to_hex(want));
}

// ---- against the fake driver ----

class DrvmsgStream : public ::testing::Test {
protected:
    // A fixture member lives from before SetUp until after TearDown, so the fake driver is there
    // for both kv_open and kv_close.
    kvfake::FakeDriver drv;
    drvmsg::Context ctx;
    std::mutex lock;

    void SetUp() override {
        ctx.strfd = kv_open("/dev/kvln", O_RDWR);
        ASSERT_GE(ctx.strfd, 0);
        // The context holds only a pointer to the mutex, which must therefore outlive every put
        // made through ctx.
        ctx.put_lock = &lock;
        ctx.retry = {3, 0};
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp fails, and strfd is negative then.
        if (ctx.strfd >= 0)
            kv_close(ctx.strfd);
    }
};

TEST_F(DrvmsgStream, BindAnswersTheHandleOrTheRefusal) {
    drv.bind_names({{"vcxxB1C1", 5}});
    struct strioctl io {};
    // Starts at a value no outcome expects, so the 0 checked below must have been written by bind.
    unsigned fwerr = 99;
    EXPECT_EQ(drvmsg::bind(ctx, &io, "vcxxB1C1", &fwerr), 5);
    EXPECT_EQ(fwerr, 0u);
    EXPECT_EQ(io.ic_dp, nullptr) << "the block is freed and not left in the caller's ioctl";
    auto sent = drv.ioctl_history();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, MC_BIND);
    EXPECT_EQ(sent[0].bytes.size(), static_cast<size_t>(KVD_BIND_LEN));
    EXPECT_EQ(kvsim::get_u32le(sent[0].bytes, KVD_HANDLE), KV_BADHANDLE);
    // The length counts the terminating NUL: vcxxB1C1 has 8 characters, which makes 9.
    EXPECT_EQ(kvsim::get_u32le(sent[0].bytes, KVD_BIND_NAMELEN), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(sent[0].bytes.data()) + KVD_BIND_NAME), "vcxxB1C1");

    // errno is cleared and fwerr is still 0 from the bind that succeeded, so both values checked
    // below come from this refusal.
    errno = 0;
    EXPECT_EQ(drvmsg::bind(ctx, &io, "vcxxB9C9", &fwerr), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_NE(fwerr, 0u) << "the driver's code comes back";
}

TEST_F(DrvmsgStream, OverlongNameIsRefusedWithoutAnIoctl) {
    struct strioctl io {};
    // This is the shortest name that is too long: it fills the name field exactly, and one
    // character fewer would leave a byte for the NUL.
    std::string name(KVD_BIND_LEN - KVD_BIND_NAME, 'x');  // no room for the NUL
    errno = 0;
    EXPECT_EQ(drvmsg::bind(ctx, &io, name.c_str()), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(drv.ioctl_history().empty());
}

TEST_F(DrvmsgStream, PutRetriesAsThePolicySays) {
    // The first refusals attempts fail with err; rc and errors are what put must return, and
    // delivered is the number of messages that reach the driver. The policy allows three attempts:
    // with {2, EAGAIN} the third gets through, giving rc 0, 2 errors and one message, while {5,
    // EAGAIN} gives up after the third with rc -1, 3 errors and none.
    struct Case {
        int refusals;
        int err;
        int rc;
        int errors;
        size_t delivered;
    };
    // A hung-up stream (ENXIO) is not tried again.
    const Case cases[] = {{0, EAGAIN, 0, 0, 1}, {2, EAGAIN, 0, 2, 1}, {3, EAGAIN, -1, 3, 0},
                          {5, EAGAIN, -1, 3, 0}, {2, ENXIO, -1, 1, 0}};
    unsigned char cmd[KV_DRVCMD_BUFSZ];
    drvmsg::put_header(cmd, MT_DRVCMD, MC_OPENCNT, 5, 0, 0);
    // Counts the deliveries over all cases; the history must be just as long in the end, which
    // shows that no refused attempt left a message behind.
    size_t seen = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusals);
        kv_fail_putmsg(c.refusals, c.err);
        drvmsg::PutResult r = drvmsg::put(ctx, cmd, KV_DRVCMD_SZ, nullptr, 0);
        // The injection is ended after each case, since one like {5, EAGAIN} makes three attempts
        // and so does not use up its refusals.
        kv_fail_putmsg(0, 0);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.errors, c.errors);
        for (size_t i = 0; i < c.delivered; ++i) {
            auto m = drv.expect_message();
            ASSERT_TRUE(m);
            EXPECT_EQ(kvfake::to_hex(*m->ctl), kvfake::to_hex(first_part(cmd)));
            EXPECT_FALSE(m->data) << "no data part was given";
            ++seen;
        }
    }
    EXPECT_EQ(drv.history().size(), seen);
}

TEST_F(DrvmsgStream, OversizedMessageIsDroppedAndTheNextOneReadWhole) {
    unsigned char cmd[KV_DRVCMD_BUFSZ];
    drvmsg::put_header(cmd, MT_DRVCMD, MC_OPENCNT, 5, 1, 0);
    ASSERT_EQ(drvmsg::put(ctx, cmd, KV_DRVCMD_SZ, nullptr, 0).rc, 0);
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    // 3000 bytes cannot fit the 64-byte data buffer below, while the 4 bytes of the second reply
    // can. Both replies are queued before the first read, so the second read would meet any
    // remains of the big one.
    Bytes big(3000, 0x5A);
    drv.send(m->conn, kvfake::reply(*m, MC_OPENCNT, {}, big));
    drv.send(m->conn, kvfake::reply(*m, MC_OPENCNT, {}, kvfake::u32le(7)));

    unsigned char cb[KV_DRVCMD_INMAX];
    unsigned char db[64];
    struct strbuf c {
        sizeof cb, 0, reinterpret_cast<char *>(cb)
    };
    struct strbuf d {
        sizeof db, 0, reinterpret_cast<char *>(db)
    };
    EXPECT_EQ(drvmsg::read_one(ctx.strfd, &c, &d), drvmsg::ReadResult::Dropped);
    // The lengths are reset so that the 4 checked below is set by the second read.
    c.len = d.len = 0;
    ASSERT_EQ(drvmsg::read_one(ctx.strfd, &c, &d), drvmsg::ReadResult::Message);
    EXPECT_EQ(d.len, 4);
    EXPECT_EQ(kvrn::get_u32le(db, 0), 7u);
    unsigned char padded[KV_DRVCMD_BUFSZ];
    drvmsg::View v = drvmsg::make_view(&c, &d, padded);
    EXPECT_EQ(v.ident(), static_cast<unsigned>(MC_OPENCNT));
    EXPECT_EQ(v.msgtype(), static_cast<unsigned>(MT_REPLY));
    // The value 7 was sent low byte first, so byte 0 holds it.
    EXPECT_EQ(v.byte(0), 7u);
    EXPECT_EQ(v.byte(4), 0u) << "past what arrived";
}

TEST(DrvmsgRead, FailedReadOfAClosedDescriptor) {
    unsigned char cb[KV_DRVCMD_INMAX];
    struct strbuf c {
        sizeof cb, 0, reinterpret_cast<char *>(cb)
    };
    EXPECT_EQ(drvmsg::read_one(-1, &c, nullptr), drvmsg::ReadResult::Failed);
}

// ---- time units ----

TEST(DrvmsgTime, ContextUnitsBecomeMilliseconds) {
    // Seconds are multiplied by 1000, so 10 s gives 10000, and milliseconds pass unchanged.
    // kNoLimit must come through unscaled even in seconds, or callers could no longer recognise
    // it.
    struct Case {
        long t;
        drvmsg::TimeUnit u;
        long ms;
    };
    const Case cases[] = {
        {10, drvmsg::TimeUnit::s, 10000},
        {10, drvmsg::TimeUnit::ms, 10},
        {0, drvmsg::TimeUnit::s, 0},
        {drvmsg::kNoLimit, drvmsg::TimeUnit::s, drvmsg::kNoLimit},
    };
    for (const Case &c : cases)
        EXPECT_EQ(drvmsg::to_ms(c.t, c.u), c.ms) << c.t;
}

// ---- reply destination ----

TEST(DrvmsgDest, StoresStayWithinTheDestination) {
    // A store keeps only the bytes that fall between off and size: with size 8 and off 6, the four
    // bytes offered leave "ab" in places 6 and 7. At off 8, or with size 0, nothing is written,
    // yet the store still returns true.
    struct Case {
        size_t size;
        size_t off;
        size_t len;
        const char *after;  // the 8 bytes of the place after the store
    };
    const Case cases[] = {
        {8, 0, 4, "abcd...."}, {8, 6, 4, "......ab"}, {8, 8, 4, "........"},
        {4, 0, 8, "abcd...."}, {0, 0, 8, "........"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.off) + "/" + std::to_string(c.len));
        // The place is 8 characters long whatever size the case gives, so with a size of 4 a store
        // that ran too far would show in the text instead of leaving the array.
        char place[9] = "........";
        drvmsg::Dest d;
        drvmsg::dest_set(d, place, c.size);
        EXPECT_TRUE(drvmsg::dest_store(d, c.off, "abcdefgh", c.len));
        EXPECT_STREQ(place, c.after);
    }
}

TEST(DrvmsgDest, NothingIsStoredOnceCleared) {
    char place[5] = "....";
    drvmsg::Dest d;
    EXPECT_FALSE(drvmsg::dest_isset(d));
    drvmsg::dest_set(d, place, 4);
    EXPECT_TRUE(drvmsg::dest_isset(d));
    drvmsg::dest_clear(d);
    // False means that there is no destination, unlike the true of a store that was cut down to
    // nothing.
    EXPECT_FALSE(drvmsg::dest_store(d, 0, "abcd", 4));
    EXPECT_STREQ(place, "....");
}

}  // namespace
