// Bus time-slot switching, board routing, device information and DSP
// resources of a voice channel, byte for byte against the scripted driver.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>

#include "voice_fake.h"
#include "wire_shape.h"

#include "kql.h"
#include "tlg.h"

namespace vtest {
namespace {

using kvfake::Out;
using Outs = std::vector<Out>;
using namespace std::chrono_literals;

// Runs the switching, routing, information and resource calls and compares each message with a
// shape built from the command, sub-command and arguments. exchange() ties the parts together: it
// starts the call, checks its message against the shape, feeds back the scripted answer and
// returns the call's result. The tests then look at the last error and the caller's records. Tests
// that shorten sync_tmout or plant an errorcode put them back before they end. The trace test at
// the end needs no device and reads captured trace lines instead.
constexpr uint8_t kChanNo = 1;  // ATVC_CHNUM of the first channel

// The kinds of awaited answer carry the command in the high byte: command 3 with sub-command 16
// gives 0x0310 and 0x0307, plus the fixed 0x900. Slot and word are split low byte first, so word
// 0xBEEF is 0xEF at 168 and 0xBE at 169.
Shape sh_shape(uint8_t kv_cmd, uint8_t sub, uint16_t slot, uint16_t word) {
    uint16_t base = static_cast<uint16_t>(kv_cmd << 8);
    Shape s{
        MT_FWCMD,
        MC_BDMSG,
        1,
        3,
        {{0x20, static_cast<uint16_t>(base + sub), 0}, {0x20, static_cast<uint16_t>(base + 7), 0}, {0x20, 0x900, 0}},
        {{164, kv_cmd},
         {165, static_cast<uint8_t>(slot)},
         {166, static_cast<uint8_t>(slot >> 8)},
         {168, static_cast<uint8_t>(word)},
         {169, static_cast<uint8_t>(word >> 8)},
         {170, sub},
         {171, kChanNo}},
        std::nullopt};
    s.protocol = 1;
    return s;
}

// The switching handler's answer to m: status lstat, data word data.
Answer sh_answer(uint8_t lstat = 0, uint16_t data = 0) {
    // The values are captured by copy because the handler runs after sh_answer() has returned.
    // Command and sub-command are echoed from the message, so one answer serves both the vc_ and
    // the ag_ calls.
    return [=](const kvfake::Message &m) {
        return Outs{kvfake::reply(m, 0, area(m.kv_cmd(), lstat, data, 0, m.cmd_byte(6)))};
    };
}

class Switch : public ChannelFake {
protected:
    int slot = 37;
    // Points at the slot member, so a test changes the slot by assigning to it, and the calls that
    // read a slot write their result there.
    SC_TSINFO ts{1, &slot};
    VC_ECRCT ecr{4, 1};
};

TEST_F(Switch, EachCallSendsItsCommandAndSubCommand) {
    // A call that takes no slot or no word must send zero in that place. vc_listenecr and
    // vc_listenecrex share sub-command 28 and differ in the word, 0 against 1.
    struct Case {
        const char *what;
        std::function<int()> call;
        uint8_t kv_cmd, sub;
        uint16_t slot, word;
    } cases[] = {
        {"vc_listen", [this] { return vc_listen(ch, &ts); }, 3, 16, 37, 0},
        {"vc_unlisten", [this] { return vc_unlisten(ch); }, 3, 17, 0, 0},
        {"vc_getxmitslot", [this] { return vc_getxmitslot(ch, &ts); }, 3, 253, 0, 0},
        {"vc_assignxmitslot", [this] { return vc_assignxmitslot(ch, &ts, 0xBEEF); }, 3, 254, 37, 0xBEEF},
        {"vc_unassignxmitslot", [this] { return vc_unassignxmitslot(ch, 0); }, 3, 255, 0, 0},
        {"vc_listenecr", [this] { return vc_listenecr(ch, &ts); }, 3, 28, 37, 0},
        {"vc_listenecrex", [this] { return vc_listenecrex(ch, &ts, &ecr); }, 3, 28, 37, 1},
        {"vc_unlistenecr", [this] { return vc_unlistenecr(ch); }, 3, 29, 0, 0},
        {"vc_getxmitslotecr", [this] { return vc_getxmitslotecr(ch, &ts); }, 3, 250, 0, 0},
        {"vc_assignxmitslotecr", [this] { return vc_assignxmitslotecr(ch, &ts, 7); }, 3, 251, 37, 7},
        {"vc_unassignxmitslotecr", [this] { return vc_unassignxmitslotecr(ch, 0x1234); }, 3, 252, 0, 0x1234},
        {"ag_listen", [this] { return ag_listen(ch, &ts); }, 4, 16, 37, 0},
        {"ag_unlisten", [this] { return ag_unlisten(ch); }, 4, 17, 0, 0},
        {"ag_getxmitslot", [this] { return ag_getxmitslot(ch, &ts); }, 4, 253, 0, 0},
        {"ag_assignxmitslot", [this] { return ag_assignxmitslot(ch, &ts, 2); }, 4, 254, 37, 2},
        {"ag_unassignxmitslot", [this] { return ag_unassignxmitslot(ch, 3); }, 4, 255, 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bool reads = c.sub == 253 || c.sub == 250;
        // Starting from -1 makes a partial write visible: storing just 16 bits would leave
        // 0xFFFF0025 where 0x25 is expected.
        slot = reads ? -1 : 37;  // a read clears the upper 16 bits
        EXPECT_EQ(
            exchange(
                drv, [&] { return c.call(); }, sh_shape(c.kv_cmd, c.sub, c.slot, c.word), c.what, sh_answer(0, 0x25)),
            0);
        EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM) << "switching leaves the last error as it was";
        if (reads) {
            EXPECT_EQ(slot, 0x25) << "the answer's slot, zero-extended";
        }
    }
}

TEST_F(Switch, RefusedBeforeAnythingIsSent) {
    int bd = open("vcxxB1");
    ASSERT_GT(bd, 0);
    // Waits for the messages of the channel's open and the one of the board's open, then drops
    // them, so that the check after the loop sees nothing but what the refused calls sent.
    history(kChannelOpenMessages + 1);
    drv.discard();
    int big = 2048, wraps = 0x10000 + 2047, none = 5;
    // at2048 is wrong in both slot and count, and the expected EVC_BADPARM shows that the slot is
    // looked at first. two holds the valid slot 5, so its count is what gets reported. zero has no
    // array at all and still gets the count's error, while no_array, with a count of 1, gets
    // EVC_BADPARM.
    SC_TSINFO at2048{2, &big}, two{2, &none}, zero{0, nullptr}, no_array{1, nullptr};
    // Lengths of 1 and 9 are refused, where the fixture's record with length 4 is accepted.
    VC_ECRCT short_ct{1, 0}, long_ct{9, 0};
    SC_TSINFO wrapped{1, &wraps};
    struct Case {
        const char *what;
        std::function<int()> call;
        int dev, lasterr;
    } cases[] = {
        {"slot 2048 before the count", [&] { return vc_listen(ch, &at2048); }, ch, EVC_BADPARM},
        {"two slots", [&] { return vc_listen(ch, &two); }, ch, EVC_SH_BADEXTTS},
        {"no slots, array unread", [&] { return vc_getxmitslot(ch, &zero); }, ch, EVC_SH_BADEXTTS},
        {"no list", [&] { return vc_listen(ch, nullptr); }, ch, EVC_BADPARM},
        {"no array", [&] { return ag_getxmitslot(ch, &no_array); }, ch, EVC_BADPARM},
        {"ct_length 1", [&] { return vc_listenecrex(ch, &ts, &short_ct); }, ch, EVC_BADPARM},
        {"ct_length 9", [&] { return vc_listenecrex(ch, &ts, &long_ct); }, ch, EVC_BADPARM},
        {"no echo-cancel record", [&] { return vc_listenecrex(ch, &ts, nullptr); }, ch, EVC_BADPARM},
        {"a board", [&] { return vc_listen(bd, &ts); }, bd, EVC_BADPARM},
        {"information of a board",
         [&] {
             CT_DEVINFO d;
             return vc_getctinfo(bd, &d);
         },
         bd, EVC_BADPARM},
        {"no information record", [&] { return vc_getctinfo(ch, nullptr); }, ch, EVC_BADPARM},
        {"no resource status word", [&] { return vc_GetRscStatus(ch, 1, nullptr); }, ch, EVC_BADPARM},
        {"route on a channel", [&] { return vc_route(ch, 2, 7); }, ch, EVC_BADPARM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(ATDV_LASTERR(c.dev), c.lasterr);
    }
    // One check covers all the cases above, and it has to come before the wrapped slot below,
    // which does send a message.
    EXPECT_FALSE(drv.next_message(50ms));
    // A slot number is checked as the 16 bits the board gets: 0x107FF is 2047.
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_listen(ch, &wrapped); }, sh_shape(3, 16, 2047, 0), "wrapped", sh_answer()),
              0);
}

TEST_F(Switch, HandlerRefusalsBecomeTheLastError) {
    // A non-zero status is reported with 16 added: 81 becomes 97 and 99 becomes 115. The last two
    // answers have status 0 and sub-command 7 instead, and the fourth area value alone tells them
    // apart: 0 for a blocking command, 1 for one that is not supported.
    struct Case {
        const char *what;
        Answer answer;
        int lasterr;
    } cases[] = {
        {"status 81 plus 16", sh_answer(81), 97},
        {"already disconnected", sh_answer(99), 115},
        {"blocking command", [](const kvfake::Message &m) { return Outs{kvfake::reply(m, 0, area(3, 0, 0, 0, 7))}; },
         EVC_SH_CMDBLOCK},
        {"not supported", [](const kvfake::Message &m) { return Outs{kvfake::reply(m, 0, area(3, 0, 0, 1, 7))}; },
         EVC_SH_BADCMD},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exchange(
                      drv, [&] { return vc_unlisten(ch); }, sh_shape(3, 17, 0, 0), c.what, c.answer),
                  -1);
        EXPECT_EQ(ATDV_LASTERR(ch), c.lasterr);
    }
}

class Route : public BoardFake {};

// The flags fit one bit for each side and state: 1 for receive on, 2 for receive off, 4 for
// transmit on, 8 for transmit off. Slot 7 on both sides gives 1 + 4 = 5, both off gives 2 + 8 =
// 10, and receive 3 with transmit off gives 1 + 8 = 9. A side given as 0 sets no bit, and a side
// switched off sends slot 0.
Shape route_shape(uint8_t channel, uint8_t flags, uint8_t rx, uint8_t tx) {
    Shape s{MT_FWCMD,
            MC_BDMSG,
            1,
            2,
            {{0x20, 0x3007, 0}, {0x20, 0x3008, 0}},
            {{164, 48}, {165, rx}, {167, flags}, {168, tx}, {170, 7}, {171, channel}},
            std::nullopt};
    s.protocol = 1;
    s.handle = kBoard;
    return s;
}

TEST_F(Route, FlagsAndSlots) {
    // The reply names kind 0x3008 itself, the second of the two kinds that route_shape() lists.
    Answer routed = [](const kvfake::Message &m) {
        return Outs{kvfake::reply(m, 0, area(48, 0, 1), std::nullopt, 0x3008)};
    };
    struct Case {
        const char *what;
        std::function<int()> call;
        Shape shape;
    } cases[] = {
        {"route off", [&] { return vc_route(bd, 2, -1); }, route_shape(2, 10, 0, 0)},
        {"route on 7", [&] { return vc_route(bd, 2, 7); }, route_shape(2, 5, 7, 7)},
        {"both sides alone", [&] { return vc_routerxtx(bd, 1, 0, 0); }, route_shape(1, 0, 0, 0)},
        {"rx 3, tx off", [&] { return vc_routerxtx(bd, 1, 3, -1); }, route_shape(1, 9, 3, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exchange(drv, c.call, c.shape, c.what, routed), 0);
        EXPECT_EQ(ATDV_LASTERR(bd), 0);
    }
    // Channel 5, slot 33 and slot -2 are out of range, whereas slot -1 means off and 0 leaves a
    // side alone.
    for (auto call : {std::function<int()>([&] { return vc_route(bd, 5, 7); }),
                      std::function<int()>([&] { return vc_route(bd, 1, 33); }),
                      std::function<int()>([&] { return vc_routerxtx(bd, 1, -2, 0); })}) {
        // Cleared for each call, so that EINVAL cannot be left over from the one before.
        errno = 0;
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    }
    EXPECT_FALSE(drv.next_message(50ms));
}

Bytes devinfo_answer() {
    // The 46 bytes run from 0xA0 to 0xCD without a repeat, so a record cut at the wrong offset
    // cannot compare equal.
    Bytes b(46);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(0xA0 + i);
    return b;
}

// The three record types are slices of the same 46-byte answer: CT_DEVINFO is bytes 0 to 15,
// FEATURE_TABLE the 30 bytes from 16 on, and CTEX_DEVINFO the whole. Calls for different records
// therefore send the same message, with sub-command 18.
TEST_F(Switch, InformationRecordsAreCutFromOneAnswer) {
    Answer info = [](const kvfake::Message &m) {
        return Outs{kvfake::reply(m, 0, area(m.kv_cmd(), 0, 0, 0, 18), devinfo_answer())};
    };
    const Bytes all = devinfo_answer();
    CT_DEVINFO ct{};
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_getctinfo(ch, &ct); }, sh_shape(3, 18, 0, 0), "vc_getctinfo", info),
              0);
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t *>(&ct), reinterpret_cast<uint8_t *>(&ct) + 16),
              Bytes(all.begin(), all.begin() + 16));
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM) << "success leaves EVC_SYSTEM";
    CT_DEVINFO ag{};
    EXPECT_EQ(exchange(
                  drv, [&] { return ag_getctinfo(ch, &ag); }, sh_shape(4, 18, 0, 0), "ag_getctinfo", info),
              0);
    // The first four answer bytes, A0 A1 A2 A3, read as a little-endian number.
    EXPECT_EQ(ag.ct_prodid, 0xA3A2A1A0u);
    FEATURE_TABLE ft{};
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_getfeaturelist(ch, &ft); }, sh_shape(3, 18, 0, 0), "features", info),
              0);
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t *>(&ft), reinterpret_cast<uint8_t *>(&ft) + 30),
              Bytes(all.begin() + 16, all.end()));
    CTEX_DEVINFO ex{};
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_getctexinfo(ch, &ex); }, sh_shape(3, 18, 0, 0), "ctex", info),
              0);
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t *>(&ex), reinterpret_cast<uint8_t *>(&ex) + 46), all);
}

TEST_F(Switch, ALateInformationAnswerWritesNothing) {
    // Shortens the wait for an answer so that the call gives up quickly; the usual 10000 is
    // restored below.
    sync_tmout = 200;
    CTEX_DEVINFO ex{};
    auto fut = std::async(std::launch::async, [&] { return vc_getctexinfo(ch, &ex); });
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    // The result is collected before the answer is sent, which is what makes the answer late. The
    // record ex is still alive here, so a stray write would show in it.
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_TIMEOUT);
    drv.send(m->conn, kvfake::reply(*m, 0, area(3, 0, 0, 0, 18), devinfo_answer()));
    // Makes sure the late answer has been handled before the record is compared; without this the
    // check could pass too early.
    events_before_sentinel();
    sync_tmout = 10000;
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t *>(&ex), reinterpret_cast<uint8_t *>(&ex) + 46), Bytes(46, 0));
}

// Same layout as the switching shape under command 80, which is 0x50 and gives kinds 0x5001 to
// 0x5004 and 0x5007. The channel byte stays 0 except for vc_getdsprs, which sends the channel
// number.
Shape rsc_shape(uint8_t sub, uint16_t id, uint8_t chan = 0) {
    Shape s{MT_FWCMD,
            MC_BDMSG,
            1,
            2,
            {{0x20, static_cast<uint16_t>(0x5000 + sub), 0}, {0x20, 0x5007, 0}},
            {{164, 80}, {165, static_cast<uint8_t>(id)}, {166, static_cast<uint8_t>(id >> 8)}, {170, sub}, {171, chan}},
            std::nullopt};
    s.protocol = 1;
    return s;
}

Answer rsc_answer(uint8_t lstat, uint16_t bcnt = 0, std::optional<Bytes> data = std::nullopt) {
    // What the status means depends on the call: a refusal code for assign, the returned value for
    // vc_GetRscStatus and the DSP count for vc_getdsprs.
    return [=](const kvfake::Message &m) {
        return Outs{kvfake::reply(m, 0, area(80, lstat, 0, bcnt, m.cmd_byte(6)), data)};
    };
}

TEST_F(Switch, ResourceCalls) {
    // Only the low 16 bits of the id travel.
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_assignresource(ch, 0x12345); }, rsc_shape(2, 0x2345), "assign", rsc_answer(0)),
              0);
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_assignresource(ch, 3); }, rsc_shape(2, 3), "assign refused", rsc_answer(13)),
              -1);
    // Refusal codes are not shifted by one fixed amount: 13 is reported as 19 here, and 14 as 21
    // in the next test.
    EXPECT_EQ(ATDV_LASTERR(ch), 19) << "No resource available to assign";
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_unassignresource(ch, 3); }, rsc_shape(3, 3), "unassign", rsc_answer(0)),
              0);
    unsigned status = 0;
    // A status of 3 is no failure for this call; it returns 0 and hands the 3 to the caller.
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_GetRscStatus(ch, 4, &status); }, rsc_shape(1, 4), "status", rsc_answer(3)),
              0);
    EXPECT_EQ(status, 3u);
    Bytes usage(48);
    for (size_t i = 0; i < usage.size(); ++i)
        usage[i] = static_cast<uint8_t>(i + 1);
    unsigned char buf[48] = {};
    unsigned total = 0, ndsp = 0;
    // One answer fills three outputs: the 48 data bytes go to buf, the fourth area value 9 to
    // total and the status 2 to ndsp.
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_getdsprs(ch, 5, buf, &total, &ndsp); }, rsc_shape(4, 5, kChanNo), "usage",
                  rsc_answer(2, 9, usage)),
              0);
    EXPECT_EQ(Bytes(buf, buf + 48), usage);
    EXPECT_EQ(total, 9u);
    EXPECT_EQ(ndsp, 2u);
}

// A transfer error waiting in errorcode for a running play's completion is
// not taken by a resource answer, and a time-out reports the code of the
// last resource answer.
TEST_F(Switch, ResourceCodesLeaveATransferErrorForItsCompletion) {
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(ch, VC_KEY_EXTATTR));
    // Stands for a transfer error that is still waiting to be reported. It must survive both the
    // refusal and the time-out below.
    attr->errorcode = EVC_BADTPT;
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_assignresource(ch, 3); }, rsc_shape(2, 3), "refused", rsc_answer(14)),
              -1);
    EXPECT_EQ(ATDV_LASTERR(ch), 21);
    EXPECT_EQ(attr->errorcode, unsigned(EVC_BADTPT));
    sync_tmout = 200;
    unsigned status = 0;
    auto fut = std::async(std::launch::async, [&] { return vc_GetRscStatus(ch, 1, &status); });
    // The message is taken and left unanswered, so the call can end only by timing out.
    ASSERT_TRUE(drv.expect_message());
    EXPECT_EQ(fut.get(), -1);
    sync_tmout = 10000;
    EXPECT_EQ(ATDV_LASTERR(ch), 21) << "the last resource answer's code";
    EXPECT_EQ(attr->errorcode, unsigned(EVC_BADTPT));
    // Removes the planted code before the fixture is torn down.
    attr->errorcode = 0;
}

}  // namespace
}  // namespace vtest

namespace vtest {
namespace {

// The assign and release calls and vc_getctexinfo trace their entry and exit
// under the Internal labels, every other switching call under the External
// ones. Each case fails before anything is sent (no device).
TEST(SwitchTrace, EntryAndExitLabels) {
    // Descriptor -1 makes every call fail at once, so the trace holds both its entry and its exit
    // with -1. The scope text picks the label, as in Internal_Entry and Internal_Exit.
    struct Case {
        const char *fn;
        std::function<int()> call;
        const char *scope;
    } cases[] = {
        {"vc_assignxmitslot", [] { return vc_assignxmitslot(-1, nullptr, 0); }, "Internal"},
        {"vc_unassignxmitslot", [] { return vc_unassignxmitslot(-1, 0); }, "Internal"},
        {"vc_assignxmitslotecr", [] { return vc_assignxmitslotecr(-1, nullptr, 0); }, "Internal"},
        {"vc_unassignxmitslotecr", [] { return vc_unassignxmitslotecr(-1, 0); }, "Internal"},
        {"ag_assignxmitslot", [] { return ag_assignxmitslot(-1, nullptr, 0); }, "Internal"},
        {"ag_unassignxmitslot", [] { return ag_unassignxmitslot(-1, 0); }, "Internal"},
        {"vc_getctexinfo", [] { return vc_getctexinfo(-1, nullptr); }, "Internal"},
        {"vc_listen", [] { return vc_listen(-1, nullptr); }, "External"},
        {"vc_getctinfo", [] { return vc_getctinfo(-1, nullptr); }, "External"},
    };
    TlgTestCapture(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fn);
        // Clearing for each case keeps the lines of an earlier call from satisfying this one.
        TlgTestClear();
        EXPECT_EQ(c.call(), -1);
        std::vector<std::string> lines;
        for (int i = 0; i < TlgTestLineCount(); ++i)
            lines.emplace_back(TlgTestLine(i));
        std::string enter = std::string("libvcxx.so|-1|") + c.scope + "_Entry|" + c.fn + "() Enter";
        std::string exit = std::string("libvcxx.so|-1|") + c.scope + "_Exit|" + c.fn + "() Return -1";
        // Whole lines are compared, so library name, descriptor, label and function name must all
        // match exactly.
        EXPECT_NE(std::find(lines.begin(), lines.end(), enter), lines.end()) << enter;
        EXPECT_NE(std::find(lines.begin(), lines.end(), exit), lines.end()) << exit;
    }
    // Capture is global to the trace library, so it is switched off again for the tests that
    // follow.
    TlgTestCapture(0);
}

}  // namespace
}  // namespace vtest
