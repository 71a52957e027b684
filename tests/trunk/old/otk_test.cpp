// The old per-device driver family against the scripted driver: the exact
// TK_DRVCMD frames of the command call on the device's own node, its
// answers, the open and close of a node, and the events its fetcher posts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

#include "fake_session.h"
#include "otk_fixture.h"
#include "kvfake.h"
#include "kql.h"
#include "tki.h"
#include "tki_otk.h"

namespace {

using kvfake::Bytes;
using kvfake::hex;
using kvrn::test::Seen;
using otktest::answer;
using otktest::frame;
using otktest::OldDriver;
using otktest::OpenBoard;

// Opens a board on the scripted driver and checks three things in turn: the raw attribute queries
// the open issued, the values the ATDV calls then report from the answers, and the teardown. The
// handle must be 1 or more, since -1 is the failed open.
TEST_F(OldDriver, OpenQueriesTheAttributesInOrderAndFillsTheRecord) {
    int h = open_board();
    ASSERT_GE(h, 1);
    EXPECT_EQ(get_tag(h), TK_TKI);
    auto hist = drv.ioctl_history();
    ASSERT_EQ(hist.size(), 5u);
    // Attribute codes in the order the open asks for them. The two arrays run in parallel: query 2
    // comes fourth and is the one with an 81-byte area, while the other four get the least area of
    // 48.
    const uint8_t order[] = {1, 4, 6, 2, 3};
    const uint8_t area[] = {48, 48, 48, 81, 48};  // the name's 81 bytes exceed the least area
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(hist[i].node, "tkB1");
        EXPECT_EQ(hist[i].cmd, TK_IOC_ATTR);
        EXPECT_EQ(kvfake::to_hex(hist[i].bytes), kvfake::to_hex(attr_query(order[i], area[i]))) << "query " << i;
    }
    EXPECT_EQ(ATDV_DRVVER(h), 0x0301);
    EXPECT_EQ(ATDV_FEATURE(h), 128);
    EXPECT_EQ(ATDV_IRQNUM(h), 5);
    EXPECT_EQ(ATDV_LIBVER(h), 0x4050000);
    EXPECT_STREQ(ATDV_NAMEP(h), "tkB1");
    EXPECT_EQ(ATDV_SUBDEVS(h), 30);
    EXPECT_EQ(ATDV_TECH(h), 4);
    EXPECT_EQ(ATDV_TYPE(h), 1);
    EXPECT_EQ(ATDV_RAMADDR(h), -1);
    EXPECT_EQ(ATDV_LASTERR(h), 0);
    EXPECT_STREQ(ATDV_ERRMSGP(h), "No error");
    // Maps the handle to its device structure. The same lookup returns null once the handle is
    // closed, which the last line of this test relies on.
    DV_DEVSTRUCT *d = _vc_leftluggage(h);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dv_handle, h);
    EXPECT_EQ(d->dv_nstdattr, 12);
    EXPECT_EQ(tk_ioport(d), 0x2E0);
    EXPECT_EQ(tk_close(h), 0);
    // The fake driver has to see the node closed as well; a return of 0 from the close does not
    // show that by itself.
    EXPECT_TRUE(drv.wait_connections(0));
    EXPECT_EQ(_vc_leftluggage(h), nullptr);
}

// Attribute 3 carries the board type code, from which both the time slot count and the device type
// are derived. For example 0x20D4 gives 30 slots and type 1, 0x4100 gives -1 slots and type 2, and
// the unlisted code 0x1234 falls through to -1 and type 8. Note that 0x5000 reports 0 slots, which
// is distinct from -1.
TEST_F(OldDriver, BoardTypeCodeGivesTimeSlotsAndType) {
    struct Case {
        uint32_t code;
        long subdevs;
        long type;
    } cases[] = {
        {0x20D4, 30, 1}, {0x2064, 24, 1}, {0x4043, 24, 1}, {0x4100, -1, 2},
        {0x4143, -1, 2}, {0x5000, 0, 1},  {0x1234, -1, 8},
    };
    for (const Case &c : cases) {
        {
            // The scripted attributes are changed under mu and before the open, because the open
            // is what queries them; a board already open would keep its earlier values.
            std::lock_guard<std::mutex> g(mu);
            attrs[3] = kvfake::u32le(c.code);
        }
        int h = open_board();
        ASSERT_GE(h, 1) << std::hex << c.code;
        EXPECT_EQ(ATDV_SUBDEVS(h), c.subdevs) << std::hex << c.code;
        EXPECT_EQ(ATDV_TYPE(h), c.type) << std::hex << c.code;
        EXPECT_EQ(tk_close(h), 0);
    }
}

// Every refused query fails the open, the port query too (a half-filled
// record is no success), and the node is closed again.
TEST_F(OldDriver, RefusedQueryFailsTheOpenAndClosesTheNode) {
    // Same order as the open's own queries, so the refusal moves from the first query to the last,
    // where the other four attributes can already have been answered.
    for (int which : {1, 4, 6, 2, 3}) {
        {
            std::lock_guard<std::mutex> g(mu);
            refuse_attr = which;
        }
        EXPECT_EQ(open_board(), -1) << "attribute " << which;
        // The caller got -1 and has no handle to close, so the open itself must have released the
        // node.
        EXPECT_TRUE(drv.wait_connections(0)) << "attribute " << which;
    }
}

TEST_F(OldDriver, CloseOfAnUnknownHandleIsRefused) {
    int h = open_board();
    ASSERT_GE(h, 1);
    // The first close makes the handle unknown. errno is cleared after it, so the EINVAL below can
    // only stem from the second close.
    ASSERT_EQ(otk_close(h), 0);
    errno = 0;
    EXPECT_EQ(otk_close(h), -1);
    EXPECT_EQ(errno, EINVAL);
}

// A device the layer could not deregister keeps its node and its
// structure: it still takes commands.
TEST_F(OpenBoard, FailedDeregistrationKeepsTheNodeAndTheDevice) {
    ASSERT_EQ(_kq_deregdev(h), 0);  // the runtime lets go first: the layer's deregistration fails
    EXPECT_EQ(otk_close(h), -1);
    EXPECT_EQ(_vc_leftluggage(h), d);
    EXPECT_EQ(drv.connections(), 1);
    unsigned char b = 0;
    TK_REPLY r[1] = {{0, 137}};
    // tk_sndcmd blocks until the driver answers, so it runs on its own thread while this one plays
    // the driver through take(). The reply is status command 137 with first byte 00, which counts
    // as success.
    std::thread t([&] { EXPECT_EQ(tk_sndcmd(d, 10, 7, &b, 1, 1, r, 0, -1), 0); });
    take({0, 0, answer(frame(92, {}), 137, hex("00"))}, 10);
    t.join();
}

// The command frames as the node receives them.
TEST_F(OpenBoard, CommandFramesByteForByte) {
    // One call of tk_sndcmd and the frame it must produce. The middle fields are its arguments in
    // call order, with buffer size and reply count taken from the two containers; sent is the
    // whole expected frame, header and any data.
    struct Case {
        const char *what;
        int ioctlcmd;
        int msgcmd;
        Bytes data;
        std::vector<TK_REPLY> replies;
        unsigned short flags;
        int tmo;
        Bytes sent;
    };
    // A reply entry takes four bytes, two little-endian 16-bit values: {0, 137} becomes 00 00 89
    // 00. Entries start at offset 6, so the second is at 10, the third at 14 and the fourth at 18.
    const Bytes r137 = hex("00 00 89 00"), r0 = hex("00 00 00 00");
    Bytes sixty(60);
    for (size_t i = 0; i < sixty.size(); ++i)
        sixty[i] = static_cast<uint8_t>(i + 1);
    // The 3c at offset 46 is the data area length, raised from the least 48 to 60 to fit the data;
    // the 3c at offset 50 is the timeout of 60 that a tmo of -1 turns into. The 60 data bytes
    // follow the 92-byte header.
    Bytes sixty_sent =
        frame(92, {{5, {2}}, {6, r137}, {10, r0}, {46, hex("3c 00 00 00")}, {50, hex("3c 00")}, {74, {0x21}}});
    sixty_sent.insert(sixty_sent.end(), sixty.begin(), sixty.end());
    // Offset 5 holds the reply count and 74 the message command. A given timeout goes out as it
    // is: 30 is 1e 00 and 500 is f4 01. Data follows the header for commands 0x12 and 0x21 and for
    // the stored value, but not for 0x75 or the value read through ioctl 10, although both callers
    // pass a buffer. That read also sets flag 02 at offset 2, while the store leaves the caller's
    // 0x10 unchanged.
    const Case cases[] = {
        {"firmware command with data, completing at once",
         7,
         0x12,
         hex("01 02 03"),
         {{0, 137}, {0, 0}, {0, 160}},
         0,
         -1,
         frame(95,
               {{5, {3}},
                {6, r137},
                {10, r0},
                {14, hex("00 00 a0 00")},
                {46, hex("30 00 00 00")},
                {50, hex("3c 00")},
                {74, {0x12}},
                {92, hex("01 02 03")}})},
        {"firmware command waiting for its completion",
         7,
         0x75,
         hex("09 09"),
         {{0, 137}, {0, 0}, {0x38, 160}, {0, 0x75}},
         0,
         30,
         frame(92,
               {{5, {4}},
                {6, r137},
                {10, r0},
                {14, hex("38 00 a0 00")},
                {18, hex("00 00 75 00")},
                {46, hex("30 00 00 00")},
                {50, hex("1e 00")},
                {74, {0x75}}})},
        {"data area of 60 bytes", 7, 0x21, sixty, {{0, 137}, {0, 0}}, 0, -1, sixty_sent},
        {"driver-local value stored, caller's flags kept",
         9,
         3,
         hex("05"),
         {{0, 137}},
         0x10,
         500,
         frame(93,
               {{2, hex("10 00")},
                {5, {1}},
                {6, r137},
                {46, hex("30 00 00 00")},
                {50, hex("f4 01")},
                {74, {3}},
                {92, {5}}})},
        {"driver-local value read, no reply listed",
         10,
         6,
         hex("00"),
         {},
         0,
         -1,
         frame(92, {{2, hex("02 00")}, {46, hex("30 00 00 00")}, {50, hex("3c 00")}, {74, {6}}})},
        {"no data at all",
         7,
         0x13,
         {},
         {{0, 137}, {0, 0}},
         0,
         -1,
         frame(92, {{5, {2}}, {6, r137}, {10, r0}, {46, hex("30 00 00 00")}, {50, hex("3c 00")}, {74, {0x13}}})},
    };
    for (const Case &c : cases) {
        // Working copies, because the call takes writable pointers and the table is const.
        Bytes buf = c.data;
        auto replies = c.replies;
        std::thread t([&] {
            EXPECT_EQ(tk_sndcmd(d, c.ioctlcmd, c.msgcmd, buf.empty() ? nullptr : buf.data(),
                                static_cast<int>(buf.size()), static_cast<int>(replies.size()),
                                replies.empty() ? nullptr : replies.data(), c.flags, c.tmo),
                      0)
                << c.what;
        });
        // Answers with success and no reply bytes, and returns the frame the node received. The
        // thread must be joined before this round ends, since it uses buf and replies by
        // reference.
        Bytes got = take({0, 0, {}}, c.ioctlcmd);
        t.join();
        EXPECT_EQ(kvfake::to_hex(got), kvfake::to_hex(c.sent)) << c.what;
    }
    EXPECT_EQ(tk_close(h), 0);
}

// What the answer makes of the call: result, last error, errno and what
// lands in the caller's buffer (never more than its size).
TEST_F(OpenBoard, AnswersGiveResultLastErrorAndBoundedData) {
    // reply_cmd selects how the driver answers: from 0 up, a reply frame is built from that
    // command and reply_data; -1 sends the answer in a as it stands, which the failed ioctl needs.
    struct Case {
        const char *what;
        kvfake::IoctlAnswer a;  // bytes: reply command and data behind the header
        int reply_cmd;
        Bytes reply_data;
        int bufsize;
        int rc;
        long lasterr;
        int err;
        Bytes buf;  // the caller's buffer after the call (bufsize bytes, then 0xEE guards)
        const char *text;
    };
    // For status replies the first data byte decides: a1 gives -1 and last error 161, 00 gives
    // success. That byte is also copied to the caller's buffer. For command 0x83 a first byte of
    // 05 is plain data, so the call succeeds. A failed ioctl gives last error 11, keeps the
    // driver's errno and leaves the buffer alone. The second case expects last error 0 right after
    // the first set 161, so a successful call resets it.
    const Case cases[] = {
        {"status reply refusing", {}, 137, hex("a1"), 1, -1, 161, 0, hex("a1 ee ee ee"), "Invalid message"},
        {"status reply succeeding with data", {}, 0, hex("00 11 22 33"), 4, 0, 0, 0, hex("00 11 22 33"), "No error"},
        {"other reply: its first byte is data", {}, 0x83, hex("05 06"), 2, 0, 0, 0, hex("05 06 ee ee"), "No error"},
        {"long reply into a 1-byte field",
         {},
         0x83,
         hex("01 02 03 04 05 06 07 08"),
         1,
         0,
         0,
         0,
         hex("01 ee ee ee"),
         "No error"},
        {"long reply into a 2-byte field",
         {},
         0x83,
         hex("01 02 03 04 05 06 07 08"),
         2,
         0,
         0,
         0,
         hex("01 02 ee ee"),
         "No error"},
        {"unknown firmware code", {}, 137, hex("99"), 1, -1, 0x99, 0, hex("99 ee ee ee"), "Unknown error"},
        // A driver that ignores the data-area length writes into the frame
        // no further than it can hold.
        {"reply longer than the data area", {}, 0x83, Bytes(300, 7), 4, 0, 0, 0, hex("07 07 07 07"), "No error"},
        {"failed ioctl", {-1, EIO, {}}, -1, {}, 1, -1, 11, EIO, hex("00 ee ee ee"), "System error - check errno"},
    };
    for (const Case &c : cases) {
        // Bytes past bufsize keep the 0xEE fill, so a copy that runs beyond a 1-byte or 2-byte
        // field shows up in the comparison.
        Bytes buf(4, 0xEE);
        buf[0] = 0;
        TK_REPLY replies[2] = {{0, 137}, {0, 0}};
        int rc = 0, err = 0;
        std::thread t([&] {
            // errno belongs to the thread, so it is cleared and read on the thread that makes the
            // call and handed over through err.
            errno = 0;
            rc = tk_sndcmd(d, 10, 7, buf.data(), c.bufsize, 2, replies, 0, -1);
            err = errno;
        });
        // The two steps are taken separately here, since the reply is built from the request that
        // arrived and so cannot be prepared beforehand.
        auto io = drv.next_ioctl();
        ASSERT_TRUE(io) << c.what;
        kvfake::IoctlAnswer a = c.a;
        if (c.reply_cmd >= 0)
            a.bytes = answer(io->bytes, static_cast<uint8_t>(c.reply_cmd), c.reply_data);
        drv.answer_ioctl(*io, a);
        t.join();
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(ATDV_LASTERR(h), c.lasterr) << c.what;
        // errno is compared for the failed ioctl alone; in the other cases nothing is claimed
        // about it.
        if (c.err) {
            EXPECT_EQ(err, c.err) << c.what;
        }
        EXPECT_EQ(kvfake::to_hex(buf), kvfake::to_hex(c.buf)) << c.what;
        EXPECT_STREQ(ATDV_ERRMSGP(h), c.text) << c.what;
    }
    EXPECT_EQ(tk_close(h), 0);
}

// A call the frame cannot carry is refused before anything is sent: more
// replies than the header's ten entries, or data without a buffer.
TEST_F(OpenBoard, CallTheFrameCannotCarryIsRefused) {
    // Eleven real entries, so the first case is refused for its count and not for a missing array.
    // Ten entries of four bytes from offset 6 end at 46, where the data area length begins.
    TK_REPLY replies[11] = {};
    unsigned char b[4] = {};
    struct Case {
        const char *what;
        void *buf;
        int size;
        int repcnt;
    } cases[] = {
        {"eleven replies", b, 4, 11},
        {"negative reply count", b, 4, -1},
        {"negative size", b, -1, 1},
        {"data without a buffer", nullptr, 4, 1},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(tk_sndcmd(d, 7, 0x12, c.buf, c.size, c.repcnt, replies, 0, -1), -1) << c.what;
        EXPECT_EQ(errno, EINVAL) << c.what;
    }
    // One wait after the loop covers the four calls: a frame sent by any of them would still be
    // queued here. No thread is needed above, as a refused call returns without an answer.
    EXPECT_FALSE(drv.next_ioctl(std::chrono::milliseconds(100)));
    EXPECT_EQ(tk_close(h), 0);
}

// The abort sends the header only and leaves the last error alone.
TEST_F(OpenBoard, AbortSendsTheAbortCommandAndKeepsTheLastError) {
    // The first command is refused on purpose, so that the last error is a recognisable 0xa7
    // before the abort. An ordinary successful command would reset it to 0, and that is the
    // difference checked after the abort.
    TK_REPLY replies[2] = {{0, 137}, {0, 0}};
    unsigned char b = 0;
    std::thread t1([&] { EXPECT_EQ(tk_sndcmd(d, 7, 0x12, &b, 1, 2, replies, 0, -1), -1); });
    auto io = drv.next_ioctl();
    ASSERT_TRUE(io);
    drv.answer_ioctl(*io, {0, 0, answer(io->bytes, 137, hex("a7"))});
    t1.join();
    ASSERT_EQ(ATDV_LASTERR(h), 0xa7);

    std::thread t2([&] { tk_sndabort(h); });
    Bytes got = take({0, 0, {}});
    t2.join();
    // The reply count is 2 though one entry is written out: the second is {0, 0}, the same as the
    // zeros around it. Length 48 and timeout 60 are the values of a command without data and with
    // a tmo of -1.
    EXPECT_EQ(
        kvfake::to_hex(got),
        kvfake::to_hex(frame(
            92, {{5, {2}}, {6, hex("00 00 89 00")}, {46, hex("30 00 00 00")}, {50, hex("3c 00")}, {74, {0xFE}}})));
    EXPECT_EQ(ATDV_LASTERR(h), 0xa7);
    tk_sndabort(9999);  // not registered: nothing sent
    EXPECT_FALSE(drv.next_ioctl(std::chrono::milliseconds(100)));
    EXPECT_EQ(tk_close(h), 0);
}

// The blocked signals of a thread, from the system's view of it.
sigset_t blocked_of(long tid) {
    // Read through /proc because pthread_sigmask reports the calling thread's mask only, and the
    // thread of interest is blocked in its command. If the file cannot be opened, the returned set
    // is empty.
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    sigset_t s;
    sigemptyset(&s);
    while (std::getline(f, line)) {
        if (line.rfind("SigBlk:", 0) != 0)
            continue;
        // The mask is hexadecimal with signal n at bit n-1, so signal 10 is 0x200. substr(7) skips
        // the label, and stoull skips the white space after it.
        unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        for (int i = 1; i < 64; ++i)
            if (mask & (1ULL << (i - 1)))
                sigaddset(&s, i);
    }
    return s;
}

// The listed signals are held while the driver works on the command, the
// polling signal never; afterwards the mask is as before.
TEST_F(OpenBoard, ListedSignalsAreHeldDuringTheCommandButNotThePollingSignal) {
    // The first byte is the count, the signal numbers follow. 22 is listed but must stay
    // unblocked, and so must the system's own SIGPOLL.
    const unsigned char list[] = {3, SIGUSR1, 22, SIGUSR2};
    tk_setexpsig(reinterpret_cast<TK_SIGINFO *>(const_cast<unsigned char *>(list)));
    // Stored by the sending thread before it issues the command, so it is valid once next_ioctl
    // has delivered the frame.
    std::atomic<long> tid{0};
    std::thread t([&] {
        tid = syscall(SYS_gettid);
        unsigned char b = 0;
        TK_REPLY r[1] = {{0, 137}};
        EXPECT_EQ(tk_sndcmd(d, 10, 7, &b, 1, 1, r, 0, -1), 0);
        sigset_t now;
        // With a null new set the call changes nothing and just returns the current mask; it has
        // to run on the sending thread.
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        EXPECT_FALSE(sigismember(&now, SIGUSR1));
        EXPECT_FALSE(sigismember(&now, SIGUSR2));
    });
    auto io = drv.next_ioctl();
    ASSERT_TRUE(io);
    // Must come between receiving the command and answering it: after the answer the call restores
    // the mask and there is nothing left to observe.
    sigset_t during = blocked_of(tid);
    drv.answer_ioctl(*io, {0, 0, answer(io->bytes, 0, hex("00"))});
    t.join();
    // Clears the list so that later commands do not hold these signals.
    tk_setexpsig(nullptr);
    EXPECT_TRUE(sigismember(&during, SIGUSR1));
    EXPECT_TRUE(sigismember(&during, SIGUSR2));
    EXPECT_FALSE(sigismember(&during, 22));
    EXPECT_FALSE(sigismember(&during, SIGPOLL));
    EXPECT_EQ(tk_close(h), 0);
}

// Unsolicited messages on the node as events of the device.
TEST_F(OpenBoard, MessagesBecomeEvents) {
    // data is what the driver sends behind the header, with nullopt for no data part at all; type
    // and seen are the event expected from it.
    struct Case {
        const char *what;
        uint8_t cmd;
        std::optional<Bytes> data;
        long type;
        Bytes seen;
    };
    // Reference pattern of the data test, a single bit moving up through eight bytes. The event
    // carries 00 when it comes back intact, and ff when one byte differs (81 for 80) or the data
    // is short.
    const Bytes walk = hex("01 02 04 08 10 20 40 80");
    const Bytes twelve = hex("01 02 03 04 05 06 07 08 09 0a 0b 0c");
    // The three signalling commands share event 0x204D and differ in its two data bytes. Commands
    // without an event of their own, 0x21 and 0x45, use the command value as event type. In this
    // table the commands with bit 0x40 set never pass on received data: 0x62 and 0x45 arrive with
    // some and it is dropped.
    const Case cases[] = {
        {"signalling 0x50", 0x50, std::nullopt, 0x204D, hex("40 04")},
        {"signalling 0x53", 0x53, std::nullopt, 0x204D, hex("88 00")},
        {"signalling 0x74", 0x74, std::nullopt, 0x204D, hex("00 10")},
        {"pulse dial done, data dropped", 0x62, hex("01 02 03"), 0x204C, {}},
        {"wink done", 0x75, std::nullopt, 0x204F, {}},
        {"communication test done", 0xF0, std::nullopt, 0x204A, {}},
        {"data test passed", 0x80, walk, 0x204B, hex("00")},
        {"data test failed", 0x80, hex("01 02 04 08 10 20 40 81"), 0x204B, hex("ff")},
        {"data test short: fails", 0x80, hex("01 02 04"), 0x204B, hex("ff")},
        {"diagnostics, 12 bytes", 0x83, twelve, 0x204E, twelve},
        {"diagnostics, 8 bytes", 0x83, walk, 0x204E, walk},
        {"0x01 with data", 0x01, hex("aa bb"), 0x2048, hex("aa bb")},
        {"0x88 with data", 0x88, hex("01"), 0x2049, hex("01")},
        {"0x06 with data", 0x06, hex("02 03"), 0x2050, hex("02 03")},
        {"other, data kept", 0x21, hex("09"), 0x21, hex("09")},
        {"other, no data by its bit", 0x45, hex("09"), 0x45, {}},
    };
    for (const Case &c : cases) {
        // An incoming message has its command at byte 77 of the 92-byte header, unlike the frames
        // sent, which carry it at 74.
        Bytes ctl(92, 0);
        ctl[77] = c.cmd;
        ASSERT_TRUE(drv.send(kvfake::Out{ctl, c.data, 0})) << c.what;
        // Each event is collected before the next message goes out, so a missing or extra event is
        // charged to the right case.
        std::optional<Seen> s = kvrn::test::next_event(2000);
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(s->dev, h) << c.what;
        EXPECT_EQ(s->type, c.type) << c.what;
        EXPECT_EQ(kvfake::to_hex(s->data), kvfake::to_hex(c.seen)) << c.what;
    }
    EXPECT_EQ(tk_close(h), 0);
}

// A malformed message posts nothing; the next good one still arrives.
TEST_F(OpenBoard, MalformedMessagesPostNothing) {
    Bytes ctl(92, 0);
    ctl[77] = 0x01;
    // 50 bytes end before the command byte at 77, so the message cannot even be identified.
    ASSERT_TRUE(drv.send(kvfake::Out{Bytes(50, 0), hex("01"), 0}));  // short header
    // Command 0x01 is one that carries data, so a header without a data part is incomplete.
    ASSERT_TRUE(drv.send(kvfake::Out{ctl, std::nullopt, 0}));  // variable data missing
    ctl[77] = 0xF0;
    ASSERT_TRUE(drv.send(kvfake::Out{ctl, std::nullopt, 0}));
    // The good message doubles as a marker: had either malformed one posted an event, it would be
    // first in the queue and its type would not be 0x204A. This avoids waiting for a timeout to
    // show that nothing came.
    std::optional<Seen> s = kvrn::test::next_event(2000);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type, 0x204A);
    EXPECT_EQ(tk_close(h), 0);
}

}  // namespace
