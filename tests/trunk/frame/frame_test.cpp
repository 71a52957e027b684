// The frame against the scripted driver: the retriever's routing and the
// driver error conversion, the reply decoder of the generic messages and
// the parameter information, the reply destination's life, the generic
// messages' bytes and the send-and-wait.
#include <cerrno>
#include <cstring>
#include <thread>

#include "trunk_fake.h"

#include "kql.h"

namespace ttest {
namespace {

// These tests work the frame from both sides. On the receiving side a test injects a control block
// as if the driver had sent it, then collects the events posted ahead of a sentinel, so an empty
// list means the block was handled and posted nothing. On the sending side a test scripts the
// driver's answer, makes a library call and inspects the recorded message. `mark()` must be read
// before the step under test: the history keeps growing, so index `before` is then the first
// message that step sent. The block and hex dump tests at the end use no device.
class Frame : public BoardFake {
protected:
    size_t mark() { return drv.history().size(); }
};

// ---- retriever ----

struct ConvRow {
    uint16_t code;
    long err;
};

TEST_F(Frame, DriverErrorCodesReachTheDeviceConvertedAndSetItIdle) {
    // Several driver codes share one converted code: 2 and 26 give 2, 6 and 19 give 6, 7 and 20
    // give 7. The rows for 10 and 99 both expect 12.
    const ConvRow rows[] = {{1, 1},  {2, 2}, {26, 2}, {3, 3}, {4, 4}, {5, 5},   {6, 6},
                            {19, 6}, {7, 7}, {20, 7}, {8, 8}, {9, 9}, {10, 12}, {99, 12}};
    for (const ConvRow &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(ntk_conv_err(r.code), r.err);
        // Taken before the injection, because handling the error itself sends the idle request. A
        // later mark could already count that request, and `hist[before]` would then miss it.
        size_t before = mark();
        inject(kvfake::Ctl(reply_ctl(kBoard, 0x2002)).errcode(r.code));
        auto ev = events_before_sentinel(kBoard);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].dev, bd);
        EXPECT_EQ(ev[0].type, TKEV_ERREVT);
        EXPECT_EQ(ev[0].err, r.err);
        // One message more than before is asked for, so `hist[before]` is the idle request caused
        // by this row's error and not one left from an earlier row.
        auto hist = history(before + 1);
        ASSERT_GT(hist.size(), before);
        EXPECT_EQ(hist[before].ident(), MC_IDLESTATE);
        ASSERT_TRUE(hist[before].data);
        // The first data word of the idle request is the state, here 1.
        EXPECT_EQ(kvsim::get_u16le(*hist[before].data, 0), 1);
    }
}

TEST_F(Frame, MessagesNoDeviceTakesAreReportedOnTheStream) {
    struct Row {
        const char *what;
        Bytes ctl;
    };
    // The first two rows differ in how the handle fails to name a device: 3 has none bound to it,
    // 5000 lies beyond the table. The third row uses the board's own valid handle, so only its
    // message type 9 can be the reason for the report.
    const Row rows[] = {
        {"error for an unbound handle", kvfake::Ctl(reply_ctl(3, 0x2002)).errcode(2)},
        {"error for a handle past the table", kvfake::Ctl(reply_ctl(5000, 0x2002)).errcode(2)},
        {"unknown message type", kvfake::command(kBoard, 9, 0x1003)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        inject(r.ctl);
        auto ev = events_before_sentinel(kBoard);
        ASSERT_EQ(ev.size(), 1u);
        // The event carries the stream's own descriptor and not `bd`, even in the last row, where
        // the handle is that of an open board.
        EXPECT_EQ(ev[0].dev, ntk_gblctl.ntk_ddd);
        EXPECT_EQ(ev[0].type, TKEV_ERREVT);
        EXPECT_EQ(ev[0].err, ETK_SYSTEM);
    }
}

TEST_F(Frame, ForeignStreamIdIsCountedAndReported) {
    unsigned before = ntk_gblctl.ntk_foreign;
    int other = ntk_gblctl.ntk_ddd + 77;
    // The retriever is called directly with a descriptor that differs from the stream's. It must
    // hand back no event of its own, raise the counter by exactly one and post the error under the
    // descriptor it was given.
    EXPECT_EQ(_ntk_evtretriever(other), nullptr);
    EXPECT_EQ(ntk_gblctl.ntk_foreign, before + 1);
    auto ev = next_event(2000);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->dev, other);
    EXPECT_EQ(ev->type, TKEV_ERREVT);
    EXPECT_EQ(ev->err, ETK_BADDEV);
}

// ---- reply decoder ----

struct ReplyRow {
    const char *what;
    uint16_t ident;
    int datalen;  // -1: no data part
    uint16_t proto;
    long type;  // 0: nothing posted
    long err;
};

TEST_F(Frame, GenericRepliesPostTheirEvents) {
    // Lengths are matched exactly for some messages: an open count of 4 bytes is accepted, while 5
    // gives error 11 just as a short state does. Short device information and short talker bits
    // are different, since they are dropped without an event.
    const ReplyRow rows[] = {
        {"unbind", MC_UNBIND, -1, 0, MC_UNBIND, 0},
        {"event mask", MC_EVTMASK, -1, 0, MC_EVTMASK, 0},
        {"send event", MC_SENDEVT, -1, 0, MC_SENDEVT, 0},
        {"state", MC_CURSTATE, 8, 0, MC_CURSTATE, 0},
        {"state, short", MC_CURSTATE, 4, 0, TKEV_ERREVT, 11},
        {"device information", MC_DEVINFO, 968, 0, MC_DEVINFO, 0},
        {"device information, short", MC_DEVINFO, 900, 0, 0, 0},
        {"open count", MC_OPENCNT, 4, 0, MC_OPENCNT, 0},
        {"open count, long", MC_OPENCNT, 5, 0, TKEV_ERREVT, 11},
        {"talker bits, short", 0x200C, 2, 1, 0, 0},
        {"parameter information, short", 0x2008, 7, 0, TKEV_ERREVT, 11},
        {"device message of protocol 0", 0x2002, -1, 0, TKEV_ERREVT, 11},
        {"unknown identifier", 0x1234, -1, 0, TKEV_ERREVT, 11},
    };
    for (const ReplyRow &r : rows) {
        SCOPED_TRACE(r.what);
        // An absent data part and an empty one are different messages to the stream, so a length
        // of -1 leaves the optional unset instead of making a block of zero bytes.
        std::optional<Bytes> data;
        if (r.datalen >= 0)
            data = Bytes(static_cast<size_t>(r.datalen), 0);
        inject(reply_ctl(kBoard, r.ident, r.proto), data);
        auto ev = events_before_sentinel(kBoard);
        // A row of type 0 must post nothing, and the loop has to move on here because `ev[0]` does
        // not exist.
        if (!r.type) {
            EXPECT_TRUE(ev.empty());
            continue;
        }
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].dev, bd);
        EXPECT_EQ(ev[0].type, r.type);
        EXPECT_EQ(ev[0].err, r.err);
    }
}

TEST_F(Frame, ReplyForAHandleNotBoundIsDropped) {
    // An ordinary reply for an unbound handle vanishes silently, whereas a driver error for such a
    // handle is reported on the stream. The sentinel goes to the bound board, so it arrives even
    // though this reply does not.
    inject(reply_ctl(kSlot2, MC_EVTMASK));
    EXPECT_TRUE(events_before_sentinel(kBoard).empty());
}

struct ParmRow {
    uint8_t parmid;
    uint8_t cmdid;
    long type;
    Bytes data;  // of the posted event
    bool idled;  // the device was set idle first
};

TEST_F(Frame, ParameterInformationRows) {
    // An error event carries the byte that was not understood. With a known parameter that is the
    // second byte, so 0/2 gives {2}; with an unknown parameter it is the first, so 200/1 gives
    // {200}. Parameter 3 has a gap: 0, 2 and 3 are accepted but 1 is an error. Only 4/7 also sets
    // the device idle.
    const ParmRow rows[] = {
        {0, 0, 0x20A1, {}, false},       {0, 1, 0x20A0, {}, false},           {0, 2, TKEV_ERREVT, {2}, false},
        {1, 0, 0x20A3, {}, false},       {1, 1, 0x20A2, {}, false},           {2, 0, 0x20A5, {}, false},
        {2, 1, 0x20A4, {}, false},       {3, 0, 0x20A8, {}, false},           {3, 1, TKEV_ERREVT, {1}, false},
        {3, 2, 0x20A6, {}, false},       {3, 3, 0x20A7, {}, false},           {3, 4, TKEV_ERREVT, {4}, false},
        {4, 0, 0x20AA, {}, false},       {4, 1, 0x20A9, {}, false},           {4, 7, TKEV_ERREVT, {7}, true},
        {5, 0, TKEV_ERREVT, {5}, false}, {200, 1, TKEV_ERREVT, {200}, false},
    };
    for (const ParmRow &r : rows) {
        SCOPED_TRACE(::testing::Message() << int(r.parmid) << "/" << int(r.cmdid));
        size_t before = mark();
        // The block has the full eight bytes, as seven are refused as too short. The bytes after
        // the first two are the same in every row, so the expected event depends on those two
        // alone.
        Bytes d = {r.parmid, r.cmdid, 1, 0, 0x34, 0x12, 0, 0};
        inject(reply_ctl(kBoard, 0x2008), d);
        auto ev = events_before_sentinel(kBoard);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].type, r.type);
        EXPECT_EQ(ev[0].data, r.data);
        EXPECT_EQ(ev[0].err, r.type == TKEV_ERREVT ? ETK_SYSTEM : 0);
        // An extra message is requested only where an idle request is due. The other rows ask for
        // no more than was there already, so they do not wait for a message that must not come.
        EXPECT_EQ(history(before + (r.idled ? 1 : 0)).size() > before, r.idled);
    }
}

// ---- generic messages ----

TEST_F(Frame, StateSendsBothStatesAndReadsThePreviousOne) {
    drv.on_message(Mt().id(MC_CURSTATE), [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_CURSTATE, {}, kvfake::hex("00 00 00 00 07 00 00 00"))};
    });
    // A starting value the reply does not contain shows that the call really wrote the result. The
    // previous state is the word at offset 4 of the answer, which is 7.
    unsigned short prev = 0xFFFF;
    size_t before = mark();
    ASSERT_EQ(_ntk_state(bd, 3, 4, &prev), 0);
    EXPECT_EQ(prev, 7);
    EXPECT_EQ(ATDV_LASTERR(bd), 0);
    auto m = history(before + 1)[before];
    EXPECT_EQ(m.ident(), MC_CURSTATE);
    // The block lists no expected replies, yet the call still waits for the answer and reads it.
    EXPECT_EQ(kvsim::get_u16le(*m.ctl, 18), 0);
    EXPECT_EQ(*m.data, kvfake::hex("03 00 04 00 00 00 00 00"));
}

TEST_F(Frame, TalkerBitsAreADeviceProtocolQuery) {
    drv.on_message(Mt().id(0x200C), [](const kvfake::Message &m) {
        // The highest and the lowest bit are both set, so a result cut to 16 bits would not
        // compare equal.
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x200C, {}, kvfake::u32le(0x80000001u))};
    });
    unsigned bits = 0;
    size_t before = mark();
    ASSERT_EQ(_ntk_getatibits(bd, &bits), 0);
    EXPECT_EQ(bits, 0x80000001u);
    auto m = history(before + 1)[before];
    // The protocol word at 118 is 1 here, while the state query leaves its reply count at 0 and
    // this one lists a single reply, whose identifier stands at 24.
    EXPECT_EQ(kvsim::get_u16le(*m.ctl, 118), 1);
    EXPECT_EQ(kvsim::get_u16le(*m.ctl, 18), 1);
    EXPECT_EQ(kvsim::get_u16le(*m.ctl, 24), 0x200C);
    EXPECT_EQ(m.data->size(), 4u);
}

struct SendEvtRow {
    short len;
    unsigned short flags;
    bool sent;
};

TEST_F(Frame, UserEventsAreCheckedBeforeAnythingIsSent) {
    // A length from 0 to 256 is accepted, with 257 and -1 just outside. The flags need at least
    // one of the two low bits: 4 and 0 have neither and are refused, while 7 passes and goes out
    // as 7 & 3 = 3.
    const SendEvtRow rows[] = {{257, 1, false}, {-1, 1, false}, {4, 4, false}, {4, 0, false},
                               {256, 1, true},  {0, 2, true},   {3, 7, true}};
    unsigned char payload[256];
    for (int i = 0; i < 256; ++i)
        payload[i] = static_cast<unsigned char>(i);
    for (const SendEvtRow &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.len << "/" << r.flags);
        size_t before = mark();
        int rc = tk_sendevt(bd, 0x7777, payload, r.len, r.flags);
        if (!r.sent) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(ATDV_LASTERR(bd), ETK_PARAMERR);
            // The history is compared at once, without waiting, because a refused call must not
            // have put anything on the stream.
            EXPECT_EQ(mark(), before);
            continue;
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(ATDV_LASTERR(bd), 0);
        auto m = history(before + 1)[before];
        EXPECT_EQ(m.ident(), MC_SENDEVT);
        EXPECT_EQ(kvsim::get_u16le(*m.ctl, 24), MC_SENDEVT);
        // The layout is fixed whatever the payload length: 4 bytes of event type, 256 of payload,
        // the length at 260 and the flags at 262, which makes 264.
        ASSERT_EQ(m.data->size(), 264u);
        EXPECT_EQ(kvsim::get_u32le(*m.data, 0), 0x7777u);
        EXPECT_EQ(std::memcmp(m.data->data() + 4, payload, static_cast<size_t>(r.len)), 0);
        // Unused payload space must be zero, so that no leftover memory reaches the driver. For a
        // length of 256 the loop starts at 260 and checks nothing.
        for (size_t i = 4 + static_cast<size_t>(r.len); i < 260; ++i)
            ASSERT_EQ((*m.data)[i], 0) << i;
        EXPECT_EQ(kvsim::get_u16le(*m.data, 260), static_cast<uint16_t>(r.len));
        EXPECT_EQ(kvsim::get_u16le(*m.data, 262), r.flags & 3);
    }
}

TEST_F(Frame, RingEchoIsADeviceCommandWithoutAnswer) {
    // The driver stays silent, so the call can return 0 only if it does not wait for a reply.
    drv.on_message(Mt().id(0x2002), [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    size_t before = mark();
    ASSERT_EQ(ntk_echo(bd, 0x42), 0);
    auto m = history(before + 1)[before];
    EXPECT_EQ(m.msg_type(), MT_FWCMD);
    EXPECT_EQ(kvsim::get_u16le(*m.ctl, 118), 1);
    EXPECT_EQ(kvfake::to_hex(Bytes(m.ctl->begin() + 164, m.ctl->begin() + 172)),
              kvfake::to_hex(kvfake::hex("02 42 00 00 00 00 9c 00")));
    EXPECT_FALSE(m.data);
}

// ---- send and wait; the reply destination ----

TEST_F(Frame, LateReplyAfterATimeOutWritesNothing) {
    drv.on_message(Mt().id(MC_OPENCNT), [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    unsigned count = 0xAAAA;
    EXPECT_EQ(_ntk_getopencnt(bd, &count), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), ETK_TMOERR);
    // The reply comes after the caller has given up. It is still posted as an ordinary event, but
    // its value 99 must not reach `count`: in real use that variable may be gone by then, so the
    // destination has to be withdrawn at the time out.
    inject(reply_ctl(kBoard, MC_OPENCNT), kvfake::u32le(99));
    auto ev = events_before_sentinel(kBoard);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, MC_OPENCNT);
    EXPECT_EQ(count, 0xAAAAu);
}

TEST_F(Frame, ErrorEventFailsTheWaitingCall) {
    drv.on_message(Mt().id(MC_OPENCNT),
                   [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::error_reply(m, 2)}; });
    unsigned count = 5;
    EXPECT_EQ(_ntk_getopencnt(bd, &count), -1);
    // A failed call leaves the caller's variable alone. The last error is the same as after a time
    // out, so the code alone does not tell the two cases apart.
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(ATDV_LASTERR(bd), ETK_TMOERR);  // the error event's code, set by the runtime
}

// The driver's refusal gives the device back before the waiting caller
// wakes: its idle request is on the stream before anything the woken
// caller sends next, in every one of many runs.
TEST_F(Frame, RefusalGivesTheDeviceBackBeforeTheCallerWakes) {
    drv.on_message(Mt().id(MC_OPENCNT),
                   [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::error_reply(m, 2)}; });
    size_t before = mark();
    constexpr int kRuns = 300;
    for (int i = 0; i < kRuns; ++i) {
        unsigned count = 0;
        ASSERT_EQ(_ntk_getopencnt(bd, &count), -1) << i;
        ASSERT_EQ(ATDV_LASTERR(bd), ETK_TMOERR) << i;
    }
    // Each run adds two messages, the query and the idle request, so 300 runs add 600.
    auto h = history(before + 2 * kRuns);
    ASSERT_EQ(h.size(), before + 2 * kRuns);
    for (int i = 0; i < kRuns; ++i) {
        ASSERT_EQ(h[before + 2 * i].ident(), MC_OPENCNT) << i;
        // If the idle request were sent after the caller woke, the next run's query could take
        // this odd position.
        ASSERT_EQ(h[before + 2 * i + 1].ident(), MC_IDLESTATE) << i;
    }
}

TEST_F(Frame, FailedPutIsNotWaitedFor) {
    kv_fail_putmsg(1, EAGAIN);
    auto t0 = std::chrono::steady_clock::now();
    unsigned count = 0;
    EXPECT_EQ(_ntk_getopencnt(bd, &count), -1);
    // The short limit shows that the call came back without sitting out the reply time. The error
    // is ETK_SYSTEM and not ETK_TMOERR for the same reason.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
    EXPECT_EQ(ATDV_LASTERR(bd), ETK_SYSTEM);
}

TEST_F(Frame, AsynchronousSendReturnsAtOnceAndLeavesTheEventBlock) {
    drv.on_message(Mt().id(MC_EVTMASK), [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    unsigned char *cmd = ntk_getfreecmd(MT_DRVCMD, MC_EVTMASK, kBoard, 0, 0);
    EV_EBLK eb;
    // The event block is filled with a pattern, so a write to its first byte would show. An
    // asynchronous send has no event to deliver through it.
    std::memset(&eb, 0x5A, sizeof eb);
    size_t before = mark();
    EXPECT_EQ(
        _ntk_send_sync(ntk_gblctl.ntk_fd, cmd, 204, nullptr, 0, bd, 0, MC_EVTMASK, TKEV_ERREVT, 5, &eb, 0, EV_ASYNC),
        0);
    // The command block still belongs to the caller after the send, which therefore gives it back
    // itself.
    ntk_putfreecmd(cmd);
    EXPECT_EQ(reinterpret_cast<unsigned char *>(&eb)[0], 0x5A);
    EXPECT_EQ(history(before + 1).size(), before + 1);
}

TEST_F(Frame, WaitGivesTheThreadItsCurrentEventBack) {
    // A current event of the caller's own survives a synchronous call that times out.
    _kq_putevt(bd, 0x7001, 0, nullptr, 0);
    // Waiting makes the posted event the thread's current one. The synchronous call below waits on
    // the same queue and has to restore this event afterwards, or the caller would lose the data
    // it was still reading.
    ASSERT_NE(kq_waitevt(2000), -1);
    ASSERT_EQ(kq_getevttype(), 0x7001);
    drv.on_message(Mt().id(MC_OPENCNT), [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    unsigned count = 0;
    EXPECT_EQ(_ntk_getopencnt(bd, &count), -1);
    EXPECT_EQ(kq_getevttype(), 0x7001);
    _kq_remevt();
}

// ---- command blocks ----

TEST(Blocks, HeaderOfEveryBlock) {
    unsigned char *b = ntk_getfreecmd(2, 0x2002, 0x1234, 2, 1);
    ASSERT_NE(b, nullptr);
    Bytes got(b, b + 204);
    // Starting from zeros makes the comparison cover the whole block: apart from the words set
    // below, every byte must be zero.
    Bytes want(204, 0);
    kvsim::put_u32le(want, 0, 0x1234);
    kvsim::put_u16le(want, 8, 2);
    kvsim::put_u16le(want, 10, 1);
    kvsim::put_u32le(want, 12, 60000000);
    kvsim::put_u16le(want, 18, 2);
    kvsim::put_u16le(want, 118, 1);
    kvsim::put_u16le(want, 120, 0x2002);
    EXPECT_EQ(kvfake::to_hex(got), kvfake::to_hex(want));
    // Null is accepted by the initialiser and by both release calls, so callers may pass on a
    // failed allocation unchecked.
    ntk_initfreecmd(nullptr, 1, 1, 1, 1, 1);
    ntk_putfreecmd(b);
    ntk_putfreecmd(nullptr);
    EXPECT_EQ(ntk_putfreebuf(nullptr), 0);
}

TEST(Hexdump, SixteenBytesGiveOneFullLineAndAnEmptyOne) {
    unsigned char b[16];
    // The values run from 0x2E to 0x3D to cover the change in the text column: 0x2E and 0x2F both
    // appear as dots, and from 0x30 on the characters stand for themselves.
    for (int i = 0; i < 16; ++i)
        b[i] = static_cast<unsigned char>(0x2E + i);
    ::testing::internal::CaptureStderr();
    hexdump_stderr(b, 16);
    std::string out = ::testing::internal::GetCapturedStderr();
    // Sixteen bytes take 16 * 3 = 48 columns, and 12 spaces bring the text to column 60. A length
    // that is a multiple of 16 is followed by a line of 60 spaces.
    std::string want = "Hex Dump: 16 bytes\n"
                       "2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D " +
        std::string(12, ' ') + "..0123456789:;<=\n" + std::string(60, ' ') + "\n";
    EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace ttest
