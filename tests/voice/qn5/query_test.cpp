// The getters that ask the driver, against the scriptable fake: the exact
// command each sends, the answer it reads, and the failures (a refused
// ring-count query is a failure, not the count kept before it).
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <thread>
#include <vector>

// The fake's header first: the library's header defines message-type macros.
#include "kvfake.h"
#include "kvos.h"
#include "attr_fixture.h"

namespace {

using namespace std::chrono_literals;
using vcqn5test::HandDevice;

// Puts a hand-made device record on a real stream to the fake driver and checks both directions:
// the command a getter sends, and what it makes of the reply. Single queries go through ask, which
// runs the getter on a second thread while the test plays the driver. The record-filling tests
// install responders instead, because vc_setstdatr sends several commands in one call. Stream
// numbers, buffers and the open count live in the library's globals, so each StreamDevice sets
// them up for its test and restores the global control block at the end.
constexpr unsigned kHandle = 9;

// A hand-made channel on a stream to the fake driver, with the library's
// retriever decoding the answers.
struct StreamDevice {
    kvfake::FakeDriver drv;
    // Copied before the constructor body changes the stream fields. The destructor puts the whole
    // block back, which also undoes an open count set by a test.
    VC_GBLCTL saved_gbl = vc_gblctl;
    HandDevice d{kHandle};
    // The handle table receives bare pointers into these two vectors, so they must not be resized
    // and the handle must not be used after the fixture is gone.
    std::vector<unsigned char> cmdbufs = std::vector<unsigned char>(VC_NCMDBUFS * VC_CMDBUF_SZ);
    std::vector<unsigned char> udata = std::vector<unsigned char>(4096);
    int fd = -1;
    int sid = -1;

    StreamDevice() {
        // The transfer size is global to the process, so only the first fixture that finds it
        // unset chooses it.
        if (_vc_max_databuf_sz == 0) {
            EXPECT_EQ(_vc_setxferbufsz(2), 0);  // as the first open chooses it
        }
        fd = kv_open("/dev/kvln", O_RDWR);
        EXPECT_GE(fd, 0);
        sid = _kq_streamreg(fd, fd, _vc_evtretriever);
        EXPECT_GE(sid, 0);
        vc_gblctl.vc_strfd = fd;
        vc_gblctl.vc_strid = sid;
        vc_handle[kHandle].vc_cmdbufs = cmdbufs.data();
        vc_handle[kHandle].vc_udatap = udata.data();
        // The record starts as a channel. Tests that need a board, or an unfilled record,
        // overwrite these fields before the call.
        d.attr.devtype = DT_VCCH;
        d.attr.bdtype = 0x1100;
        d.attr.kx8sram[VC_KX8_PRODUCT] = 0x10;
    }
    ~StreamDevice() {
        // The stream is deregistered while its descriptor is still open, and the globals are
        // restored last, once nothing reads through that descriptor.
        _kq_streamdereg(sid);
        kv_close(fd);
        vc_gblctl = saved_gbl;
    }

    // Answers the next command with the reply the responder builds.
    std::optional<kvfake::Message> take() { return drv.expect_message(2000ms); }
};

// Builds the 32-byte reply block with its 16-bit fields low byte first: a data value of 253
// becomes 253, 0 at bytes 2 and 3, and a bcnt of 4 becomes 4, 0 at bytes 4 and 5. Bytes past 6
// stay zero.
kvfake::Bytes reply_area(unsigned cmd, unsigned lstat, unsigned data, unsigned bcnt, unsigned sub) {
    kvfake::Bytes r(32, 0);
    r[0] = static_cast<uint8_t>(cmd);
    r[1] = static_cast<uint8_t>(lstat);
    r[2] = static_cast<uint8_t>(data);
    r[3] = static_cast<uint8_t>(data >> 8);
    r[4] = static_cast<uint8_t>(bcnt);
    r[5] = static_cast<uint8_t>(bcnt >> 8);
    r[6] = static_cast<uint8_t>(sub);
    return r;
}

// Calls getter on another thread, answers its one command with answer, and
// returns what the getter returned.
template <typename Answer>
long ask(StreamDevice &s, long (*getter)(int), Answer answer, std::optional<kvfake::Message> *seen = nullptr) {
    long result = -99;
    std::thread t([&] { result = getter(s.d.dev); });
    auto m = s.take();
    if (m) {
        if (seen)
            *seen = m;
        for (const kvfake::Out &o : answer(*m))
            s.drv.send(m->conn, o);
    }
    t.join();
    return result;
}

TEST(DriverGetters, RingCountQueryAndItsRefusal) {
    StreamDevice s;
    // The stored count differs from the driver's 5, so an answer taken from the record would be
    // noticed.
    s.d.attr.ringcnt = 2;
    std::optional<kvfake::Message> m;
    long r = ask(
        s, ATVC_RINGCNT,
        [](const kvfake::Message &q) {
            // The count sits at byte 4, low byte first, so these eight bytes read as 5. The
            // request carries the same block with that field zero.
            kvfake::Bytes data = {0, 0, 1, 0, 5, 0, 0, 0};
            return std::vector<kvfake::Out>{kvfake::reply(q, MC_RINGCNT, {}, data)};
        },
        &m);
    EXPECT_EQ(r, 5);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->handle(), kHandle);
    EXPECT_EQ(m->msg_type(), MT_DRVCMD);
    EXPECT_EQ(m->ident(), MC_RINGCNT);
    EXPECT_EQ(m->nreplies(), 1);
    EXPECT_EQ(m->reply_kind(0), RL_KIND);
    EXPECT_EQ(m->reply_ident(0), MC_RINGCNT);
    ASSERT_TRUE(m->ctl);
    EXPECT_EQ(m->ctl->size(), static_cast<size_t>(KV_DRVCMD_SZ));
    ASSERT_TRUE(m->data);
    EXPECT_EQ(*m->data, (kvfake::Bytes{0, 0, 1, 0, 0, 0, 0, 0}));

    // The driver refuses: the getter fails instead of answering the old count.
    r = ask(s, ATVC_RINGCNT,
            [](const kvfake::Message &q) { return std::vector<kvfake::Out>{kvfake::error_reply(q, 5)}; });
    EXPECT_EQ(r, -1);
    // The first query stored its 5 in the record and the refusal leaves it there, so the return
    // value is the only sign that the second query failed.
    EXPECT_EQ(s.d.attr.ringcnt, 5);
    // The refusal also puts the channel back to idle.
    auto idle = s.take();
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->ident(), MC_IDLESTATE);
}

TEST(DriverGetters, DigitCountAsksTheFirmwareAndClearsTheLastError) {
    StreamDevice s;
    std::optional<kvfake::Message> m;
    long r = ask(
        s, ATVC_BUFDIGS,
        [](const kvfake::Message &q) {
            // The digit count travels in the bcnt field, not in the data field, which is zero
            // here.
            return std::vector<kvfake::Out>{kvfake::reply(q, MC_CHCMD, reply_area(KV_RPTBUF, 0, 0, 4, 0))};
        },
        &m);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(s.d.attr.lasterr, 0u);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg_type(), MT_FWCMD);
    EXPECT_EQ(m->ident(), MC_CHCMD);
    EXPECT_EQ(m->protocol(), 0);
    EXPECT_EQ(m->kv_cmd(), 18);
    EXPECT_EQ(m->reply_ident(0), KV_RPTBUF);
    EXPECT_FALSE(m->data) << "no data part";

    // A late reply after the call is over writes nowhere.
    s.drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, reply_area(KV_RPTBUF, 0, 0, 9, 0)));
    // The pause keeps the stream and its buffers alive while the late reply can still be
    // delivered.
    std::this_thread::sleep_for(20ms);
}

TEST(DriverGetters, ToneIdReadsTheBoardAnswer) {
    StreamDevice s;
    // The getter looks at the product code before it sends: 0x80 lets the query through, while
    // 0x61 is refused with EVC_BADPROD in the table further down.
    s.d.attr.kx8sram[VC_KX8_PRODUCT] = 0x80;
    std::optional<kvfake::Message> m;
    long r = ask(
        s, ATVC_TONEID,
        [](const kvfake::Message &q) {
            // The reply goes out under 0x107, the first of the two reply idents the command lists.
            // Its byte 6 holds 23 where the command had 21, and the tone id is in the data field.
            return std::vector<kvfake::Out>{
                kvfake::reply(q, MC_BDMSG, reply_area(1, 0, 253, 0, 23), std::nullopt, 0x107)};
        },
        &m);
    EXPECT_EQ(r, 253);
    EXPECT_EQ(s.d.attr.lasterr, 0u);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ident(), MC_BDMSG);
    EXPECT_EQ(m->protocol(), 1);
    EXPECT_EQ(m->kv_cmd(), 1);
    EXPECT_EQ(m->cmd_byte(6), 21);
    EXPECT_EQ(m->nreplies(), 2);
    EXPECT_EQ(m->reply_ident(0), 0x107);
    EXPECT_EQ(m->reply_ident(1), 0x117);
}

// Each row's set function edits a record that the fixture has already filled in as a channel, so a
// row states only the condition that makes the getter refuse.
struct RefusalCase {
    const char *name;
    long (*getter)(int);
    void (*set)(VC_EXTATTR &);
    unsigned lasterr;
};

const RefusalCase kRefusals[] = {
    {"digit count on a board", ATVC_BUFDIGS, [](VC_EXTATTR &a) { a.devtype = DT_VCBD; }, EVC_BADPARM},
    {"tone id on a board", ATVC_TONEID, [](VC_EXTATTR &a) { a.devtype = DT_VCBD; }, EVC_BADPARM},
    {"tone id without the product bits", ATVC_TONEID, [](VC_EXTATTR &a) { a.kx8sram[VC_KX8_PRODUCT] = 0x61; },
     EVC_BADPROD},
};

TEST(DriverGetters, RefusedBeforeAnythingIsSent) {
    for (const RefusalCase &c : kRefusals) {
        SCOPED_TRACE(c.name);
        StreamDevice s;
        c.set(s.d.attr);
        // No driver answer is needed, so the getter runs on the test's own thread. The short wait
        // that follows then confirms that no command was left on the stream.
        EXPECT_EQ(c.getter(s.d.dev), -1);
        EXPECT_EQ(s.d.attr.lasterr, c.lasterr);
        EXPECT_FALSE(s.drv.next_message(50ms));
    }
}

struct LineCase {
    unsigned status;
    long linest;
    long hookst;
};

// Hook state depends on bit 0x08 alone: 0x08 reads as on-hook, and 0xF7, which has all the other
// bits of the byte set, still reads as off-hook. The line status is the byte unchanged.
const LineCase kLines[] = {{0x08, 0x08, KV_ONHOOK}, {0x00, 0x00, KV_OFFHOOK}, {0xF7, 0xF7, KV_OFFHOOK}};

TEST(DriverGetters, LineAndHookStatus) {
    for (const LineCase &c : kLines) {
        SCOPED_TRACE(c.status);
        StreamDevice s;
        auto answer = [&c](const kvfake::Message &q) {
            // The line status is read from byte 1 of the block.
            kvfake::Bytes data = {0, static_cast<uint8_t>(c.status), 0, 0, 0, 0, 0, 0};
            return std::vector<kvfake::Out>{kvfake::reply(q, MC_LINESTAT, {}, data)};
        };
        // Both getters query the driver for themselves, so each needs its own answered command.
        EXPECT_EQ(ask(s, ATVC_LINEST, answer), c.linest);
        EXPECT_EQ(ask(s, ATVC_HOOKST, answer), c.hookst);
    }
}

TEST(DriverGetters, StateOfTheChannel) {
    StreamDevice s;
    std::optional<kvfake::Message> m;
    long r = ask(
        s, ATVC_STATE,
        [](const kvfake::Message &q) {
            // The state is read from byte 4, the same place as the ring count in its own reply.
            kvfake::Bytes data = {0, 0, 0, 0, CS_PLAY, 0, 0, 0};
            return std::vector<kvfake::Out>{kvfake::reply(q, MC_STATE, {}, data)};
        },
        &m);
    EXPECT_EQ(r, CS_PLAY);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ident(), MC_STATE);
}

}  // namespace

namespace {

// A board's 968-byte information block with the fields the record takes.
kvfake::Bytes board_info(unsigned subdevs) {
    kvfake::Bytes b(VC_DEVINFO_SZ, 0);
    // Writes the value low byte first whatever the host's byte order: 0x1001 is stored as 01 10 00
    // 00.
    auto put32 = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[off + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(&b[4], "vcxxB3", 6);
    put32(72, 0x00123456);  // physical address
    put32(80, 0x1001);  // type word: a board, bit 0x01 set
    put32(84, 0x0304);  // firmware version
    b[88] = static_cast<uint8_t>(subdevs);
    b[90] = 5;  // interrupt
    // The name slots are 32 bytes each from byte 124 and must end by byte 476. Index 10 fills 444
    // to 475 and is the last that fits, so a board of 13 subdevices carries 11 names while byte 88
    // still says 13.
    for (unsigned i = 0; i < subdevs && 124 + 32 * i + 32 <= 476; ++i) {
        std::string n = "vcxxB3C" + std::to_string(i + 1);
        std::memcpy(&b[124 + 32 * i], n.data(), n.size());
    }
    // Each byte holds its own offset modulo 256, so byte 476 holds 220. A copy taken from the
    // wrong offset would therefore fail the comparison with kx8sram.
    for (size_t i = 476; i < VC_DEVINFO_SZ; ++i)
        b[i] = static_cast<uint8_t>(i);
    // Written after the fill, which would otherwise replace it.
    b[476 + VC_KX8_PRODUCT] = 0x90;  // product code, block byte 961
    return b;
}

struct StdatrCase {
    unsigned subdevs;
    unsigned names;
};

TEST(SetStdAttr, BoardRecordFromTheInformationBlock) {
    // The rows are an ordinary board, one without subdevices, and one with more subdevices than
    // name slots, where the channel count stays 13 though only 11 names are kept.
    for (const StdatrCase c : {StdatrCase{4, 4}, StdatrCase{0, 0}, StdatrCase{13, 11}}) {
        SCOPED_TRACE(c.subdevs);
        StreamDevice s;
        // The type fields are cleared so that the values checked later can only come from the
        // information block.
        s.d.attr.devtype = 0;
        s.d.attr.bdtype = 0;
        s.d.attr.lasterr = 77;
        const kvfake::Bytes info = board_info(c.subdevs);
        // Responders answer by content rather than by turn, so the call can run on this thread and
        // the test need not know the order of its queries.
        s.drv.on_message({.ident = MC_DEVINFO}, [&](const kvfake::Message &q) {
            return std::vector<kvfake::Out>{kvfake::reply(q, MC_DEVINFO, {}, info)};
        });
        // The daughterboard query is refused: the mask reads -1.
        s.drv.on_message({.kv_cmd = FLN_ID},
                         [](const kvfake::Message &q) { return std::vector<kvfake::Out>{kvfake::error_reply(q, 5)}; });
        // A refused query is followed by a command that puts the device back to idle. The empty
        // list means it is consumed without a reply.
        s.drv.on_message({.ident = MC_IDLESTATE}, [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
        ASSERT_EQ(vc_setstdatr(&s.d.rec), 0);
        const int dev = s.d.dev;
        EXPECT_EQ(ATVC_DEVTYPE(dev), DT_VCBD);
        EXPECT_EQ(ATVC_NUMCHAN(dev), static_cast<long>(c.subdevs));
        EXPECT_EQ(vc_subdevs(dev), static_cast<long>(c.subdevs));
        EXPECT_EQ(ATVC_CHNUM(dev), 0);
        EXPECT_EQ(vc_type(dev), TYP_BOARD);
        EXPECT_EQ(vc_feature(dev), 3);
        EXPECT_EQ(vc_drvver(dev), 1);
        EXPECT_EQ(vc_libver(dev), VC_LIBVER);
        EXPECT_EQ(vc_tech(dev), 2);
        EXPECT_EQ(vc_irqnum(dev), 5);
        // The expected value is the physical address without its low four bits, cut to 16 bits:
        // 0x123456 becomes 0x12345 and then 0x2345.
        EXPECT_EQ(vc_ramaddr(dev), 0x2345);
        EXPECT_EQ(ATVC_PHYADDR(dev), 0x123456);
        EXPECT_EQ(ATVC_FWVER(dev), 0x0304);
        EXPECT_EQ(ATVC_BDTYPE(dev), 0x1001);
        EXPECT_EQ(ATVC_PRODUCT(dev), 0x90);
        // A refused daughterboard query costs only this value; vc_setstdatr has still answered 0.
        EXPECT_EQ(ATVC_DBMASK(dev), -1);
        EXPECT_NE(vc_lasterr(dev), 77) << "the record's last error starts afresh";
        EXPECT_STREQ(vc_namep(dev), "vcxxB3");
        EXPECT_STREQ(ATVC_BDNAMEP(dev), "vcxxB3");
        EXPECT_EQ(std::memcmp(s.d.attr.kx8sram, &info[476], sizeof s.d.attr.kx8sram), 0);
        char **names = ATVC_CHNAMES(dev);
        ASSERT_NE(names, nullptr);
        for (unsigned i = 0; i < VC_MAXCHNAMES; ++i) {
            if (i < c.names) {
                EXPECT_STREQ(names[i], ("vcxxB3C" + std::to_string(i + 1)).c_str());
            } else {
                // Slots past the last name must be null, including all of them on a board with no
                // subdevices.
                EXPECT_EQ(names[i], nullptr) << i;
            }
        }
    }
}

TEST(SetStdAttr, UnreadableInformationLeavesTheRecordAsItWas) {
    StreamDevice s;
    s.d.attr.lasterr = 77;
    s.d.attr.devtype = 0;
    s.drv.on_message({.ident = MC_DEVINFO},
                     [](const kvfake::Message &q) { return std::vector<kvfake::Out>{kvfake::error_reply(q, 5)}; });
    s.drv.on_message({.ident = MC_IDLESTATE}, [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    // The information block is the one query whose refusal fails the call, and the type, driver
    // version and channel count are then still zero.
    EXPECT_EQ(vc_setstdatr(&s.d.rec), -1);
    EXPECT_EQ(s.d.attr.devtype, 0u);
    EXPECT_EQ(s.d.attr.drvver, 0u);
    EXPECT_EQ(s.d.attr.numchan, 0u);
    EXPECT_EQ(vc_setstdatr(nullptr), -1);
}

}  // namespace

namespace {

// A channel's block carries two names: its own at byte 4 and its board's at byte 36. The second is
// what leads vc_setstdatr to open the board for the daughterboard query.
kvfake::Bytes channel_info() {
    kvfake::Bytes b(VC_DEVINFO_SZ, 0);
    std::memcpy(&b[4], "vcxxB3C2", 8);
    std::memcpy(&b[36], "vcxxB3", 6);
    b[68] = 2;  // channel number
    b[80] = 0x00;
    b[81] = 0x11;  // type word 0x1100: a channel
    b[485] = 0x90;
    return b;
}

struct ChannelCase {
    const char *name;
    bool board_known;
    long dbmask;
};

TEST(SetStdAttr, ChannelRecordAndItsBoardsDaughterboardBits) {
    for (const ChannelCase c :
         {ChannelCase{"board opens, its query is refused", true, -1}, ChannelCase{"board does not open", false, 0}}) {
        SCOPED_TRACE(c.name);
        StreamDevice s;
        // The hand-made channel counts as the one open device, so the nested
        // open of its board shares the stream.
        vc_gblctl.vc_opencnt = 1;
        s.d.attr.devtype = 0;
        constexpr uint32_t kBoard = 3;
        // Only a bound name can be opened. Without the binding the nested open fails, which is the
        // second case.
        if (c.board_known)
            s.drv.bind_names({{"vcxxB3", kBoard}});
        const kvfake::Bytes chan = channel_info();
        const kvfake::Bytes board = board_info(2);
        s.drv.on_message({.ident = MC_DEVINFO}, [&](const kvfake::Message &q) {
            // Channel and board send the same command, so the handle decides which block goes
            // back.
            return std::vector<kvfake::Out>{kvfake::reply(q, MC_DEVINFO, {}, q.handle() == kBoard ? board : chan)};
        });
        s.drv.on_message({.kv_cmd = FLN_ID},
                         [](const kvfake::Message &q) { return std::vector<kvfake::Out>{kvfake::error_reply(q, 5)}; });
        s.drv.on_message({.ident = MC_OPENCNT}, [](const kvfake::Message &q) {
            return std::vector<kvfake::Out>{kvfake::reply(q, MC_OPENCNT, {}, kvfake::u32le(2))};
        });
        s.drv.on_message({.ident = MC_UNBIND}, [](const kvfake::Message &q) {
            return std::vector<kvfake::Out>{kvfake::reply(q, MC_UNBIND)};
        });
        s.drv.on_message({.ident = MC_IDLESTATE}, [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });

        ASSERT_EQ(vc_setstdatr(&s.d.rec), 0);
        const int dev = s.d.dev;
        EXPECT_EQ(ATVC_DEVTYPE(dev), DT_VCCH);
        EXPECT_EQ(ATVC_NUMCHAN(dev), 0);
        EXPECT_EQ(vc_subdevs(dev), 0);
        EXPECT_EQ(vc_type(dev), TYP_CHANNEL);
        EXPECT_EQ(ATVC_CHNUM(dev), 2);
        EXPECT_STREQ(ATVC_BDNAMEP(dev), "vcxxB3");
        EXPECT_STREQ(vc_namep(dev), "vcxxB3C2");
        char **names = ATVC_CHNAMES(dev);
        ASSERT_NE(names, nullptr);
        for (int i = 0; i < VC_MAXCHNAMES; ++i)
            EXPECT_EQ(names[i], nullptr) << i;
        // The two failures stay distinguishable: -1 when the board was opened but refused the
        // query, 0 when it could not be opened. Neither makes vc_setstdatr fail.
        EXPECT_EQ(ATVC_DBMASK(dev), c.dbmask);
        // The board was opened only for the query and is closed again.
        EXPECT_EQ(vc_handle[kBoard].vc_flags, 0u);
        // The count is back at the one channel, so the nested open and close balanced, or the open
        // never happened.
        EXPECT_EQ(vc_gblctl.vc_opencnt, 1);
        bool unbound = false;
        for (const kvfake::Message &m : s.drv.history())
            if (m.ident() == MC_UNBIND && m.handle() == kBoard)
                unbound = true;
        // The driver's history shows that the board was really released there, and that no unbind
        // was sent for a board that never opened.
        EXPECT_EQ(unbound, c.board_known);
    }
}

}  // namespace
