// The ISDN event and reply decoders against the scripted driver: an incoming
// call with its numbers, every call-message row on an outgoing call, the
// line and data-link messages, the replies and their completions, the ring
// of received elements, the adapter's hook and the frame queue.
#include <atomic>
#include <cstring>
#include <thread>

#include "isdn_fake.h"

#include "kql.h"

namespace itest {
namespace {

constexpr CRN kCrn = 0x80000005u;  // the first call of handle 5
// Ids drawn from the line's own map have bit 15 set, while an id chosen by the firmware, such as
// 0x0405 below, has it clear. Scripted headers can name this constant because SetUp() and fresh()
// put the rotator back to 0, which makes it the id the next call() gets.
constexpr uint16_t kCallid = 0x8005;  // its first call id

// A test builds a header with hdr(), feeds it through event() as an unsolicited message or through
// reply() as the answer to a request, and collects what the decoder posted with events(). The way
// in matters as much as the code: message 218 posts CCEV_HOLDACK as an event but CCEV_HOLDCALL as
// a reply.
class Decoder : public IsdnFake {
protected:
    int ld = -1;
    void SetUp() override {
        IsdnFake::SetUp();
        ld = open_line("tkiB1T1");
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests can use ld
        // without checking it.
        ASSERT_GT(ld, 0);
        // The call-id rotator outlives the table: start each test from the first id.
        is_get_infop(ld)->lc_callid_rotator = 0;
        // Drops what opening the line sent to the driver, so that counts taken with isdn_sent()
        // start at the test's own requests.
        drv.discard();
    }
    // An outgoing call on the line with its call id mapped.
    CRN call() {
        CRN crn = static_cast<CRN>(is_get_next_crn(ld));
        unsigned short id = new_get_next_callid(ld);
        // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns a CRN.
        EXPECT_EQ(is_map_crn2callid(ld, crn, id), 0);
        return crn;
    }
    // Looks the call up anew on each use, because the decoder can free it. After the time-slot
    // error below the result is null.
    CALL_STRUCT_T *cs(CRN crn) { return is_get_crnp(ld, crn); }
    // Empties the line so the next call takes the first CRN and call id again.
    void fresh() {
        // Both steps are needed. With the list emptied but the rotator left running, the next call
        // would get a later id, and a scripted header with kCallid would no longer find it.
        is_clean_restart(ld);
        is_get_infop(ld)->lc_callid_rotator = 0;
    }
};

// The CRN sits little-endian in bytes 1 to 4 of the event data. Shorter data, such as the single
// byte of an unknown code, gives 0 instead of a read past the end.
uint32_t crn_of(const Seen &s) { return s.data.size() >= 5 ? kvsim::get_u32le(s.data, 1) : 0; }
// Bytes 9 to 12 hold the cause or status, so 13 bytes are the least that can be read. The same
// four bytes hold the value 3 in the offered event below.
uint32_t cause_of(const Seen &s) { return s.data.size() >= 13 ? kvsim::get_u32le(s.data, 9) : 0; }

using Ev = std::pair<long, long>;  // type, error

// Keeps the order of arrival, so comparing with a list checks the number and sequence of events as
// well as their types and errors.
std::vector<Ev> types(const std::vector<Seen> &ev) {
    std::vector<Ev> out;
    for (const Seen &s : ev)
        out.emplace_back(s.type, s.err);
    return out;
}

// An incoming call creates its own CRN, so call() is not used here. The numbers and the firmware's
// call id must be readable through the CRN once the event is posted.
TEST_F(Decoder, IncomingCallPostsOfferedWithItsNumbers) {
    // Bytes 2 and 3 of the header are the call id, 05 04 for 0x0405, and bytes 4 and 5 the length,
    // 12 00 for 18. The data starts with the element count 2. Element 6C has length 7, four
    // leading bytes and the digits 35 35 35, "555"; element 70 has length 6, two leading bytes and
    // "1234".
    event(kSlot1, kvfake::hex("05 07 05 04 12 00 03 81"),
          kvfake::hex("02 6C 07 00 01 00 00 35 35 35 70 06 00 01 31 32 33 34"));
    auto ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, CCEV_OFFERED);
    EXPECT_EQ(ev[0].err, 0);
    EXPECT_EQ(ev[0].dev, ld);
    // The expected data is 21 bytes: a zero, the CRN 0x80000005 in little-endian order, four bytes
    // of line device, then 12 bytes that begin with 3, the value of header byte 6.
    Bytes want = {0, 0x05, 0x00, 0x00, 0x80};
    Bytes h = kvfake::u32le(static_cast<uint32_t>(ld));
    want.insert(want.end(), h.begin(), h.end());
    Bytes rest = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(ev[0].data, want);
    char buf[32] = {};
    EXPECT_EQ(cc_GetANI(kCrn, buf), 0);
    EXPECT_STREQ(buf, "555");
    EXPECT_EQ(cc_GetDNIS(kCrn, buf), 0);
    EXPECT_STREQ(buf, "1234");
    // The message held no billing element, so the read fails with 963 although the call exists.
    EXPECT_EQ(cc_GetBilling(kCrn, buf), -1);
    EXPECT_EQ(cc_geterror(), 963);
    EXPECT_EQ(is_crn2callid(ld, kCrn), 0x0405);
    // The firmware's id (bit 15 clear) is no id of the line's map.
    EXPECT_EQ(new_release_callid(ld, 0x0405), 0);
    EXPECT_EQ(cc_LineDev2CRN(ld), static_cast<int>(kCrn));
}

// The cause value is 0x200 plus the byte of cause element 08: 01 08 01 10 is one element, code 08,
// length 1, value 0x10, which gives 0x210. The same number must come back from the event data, the
// line's last cause, the message text and the call's information.
TEST_F(Decoder, DisconnectCarriesTheCauseOfItsCauseElement) {
    CRN crn = call();
    event(kSlot1, hdr(2, kCallid, 4, 0x81), kvfake::hex("01 08 01 10"));
    auto ev = events();
    ASSERT_EQ(types(ev), (std::vector<Ev>{{CCEV_DISCONNECTED, 0x210}}));
    EXPECT_EQ(crn_of(ev[0]), crn);
    EXPECT_EQ(cause_of(ev[0]), 0x210u);
    EXPECT_EQ(cs(crn)->cs_state, 1);
    EXPECT_EQ(cc_CauseValue(ld), 0x210);
    char *text = nullptr;
    cc_ResultMsg(ld, static_cast<int>(ev[0].err), &text);
    EXPECT_STREQ(text, "Normal clearing");
    unsigned int cause = 0;
    EXPECT_EQ(cc_GetCallInfo(crn, 6, &cause), 0);
    EXPECT_EQ(cause, 0x210u);
}

// One scripted message and what it must bring. An empty data member means a message with no data
// part, and an empty want list means that nothing may be posted.
struct Row {
    const char *what;
    Bytes h;
    std::optional<Bytes> data;
    std::vector<Ev> want;
    int state;  // the call's state afterwards (-2: not looked at)
};

// The rows cover three ways to an error number: a cause element gives 0x200 plus its byte, a
// rejection without one gives plain 0x200, and a refused billing or number request gives 0x100
// plus its first data byte, so 5 becomes 0x105. The rows with id 0x9999 name no mapped call and
// end in 902.
TEST_F(Decoder, EveryMessageRowPostsItsEvents) {
    const Bytes cause = kvfake::hex("01 08 01 10");
    const std::vector<Row> rows = {
        {"progress", hdr(5, kCallid, 0, 0x81), {}, {{CCEV_PROGRESSING, 0}}, -1},
        {"rejection", hdr(6, kCallid, 4, 0x81), cause, {{CCEV_DISCONNECTED, 0x210}}, 4},
        {"rejection without cause", hdr(6, kCallid, 0, 0x81), {}, {{CCEV_DISCONNECTED, 0x200}}, 4},
        {"user info", hdr(7, kCallid, 0, 0x81), {}, {{CCEV_USRINFO, 0}}, -1},
        {"facility", hdr(8, kCallid, 0, 0x81), {}, {{CCEV_FACILITY, 0}}, -1},
        {"facility ack", hdr(9, kCallid, 0, 0x81), {}, {{CCEV_FACILITY_ACK, 0}}, -1},
        {"facility rej", hdr(10, kCallid, 0, 0x81), {}, {{CCEV_FACILITY_REJ, 0}}, -1},
        {"message 11", hdr(11, kCallid, 0, 0x81), {}, {{CCEV_MSG11, 0}}, -1},
        {"notify", hdr(12, kCallid, 0, 0x81), {}, {{CCEV_NOTIFY, 0}}, -1},
        {"cleared", hdr(14, kCallid, 0, 0x81), {}, {{CCEV_DROPCALL, 0}}, -1},
        {"info", hdr(15, kCallid, 0, 0x81), {}, {{CCEV_CALLINFO, 0}}, -1},
        {"alert", hdr(32, kCallid, 0, 0x81), {}, {{CCEV_ALERTING, 0}}, -1},
        {"connect", hdr(33, kCallid, 0, 0x81), {}, {{CCEV_CONNECTED, 0}}, 0},
        {"setup ack", hdr(34, kCallid, 0, 0x81), {}, {{CCEV_SETUP_ACK, 0}}, -1},
        {"connect ack", hdr(35, kCallid, 0, 0x81), {}, {{CCEV_ANSWERED, 0}}, 0},
        {"proceeding", hdr(36, kCallid, 0, 0x81), {}, {{CCEV_PROCEEDING, 0}}, -1},
        {"status", hdr(43, kCallid, 0, 0x81), {}, {{CCEV_STATUS, 0}}, -1},
        {"status enquiry", hdr(46, kCallid, 0, 0x81), {}, {{CCEV_STATUS_ENQUIRY, 0}}, -1},
        {"transit", hdr(205, kCallid, 0, 0x81), {}, {{CCEV_TRANSIT, 0}}, -1},
        {"message 206", hdr(206, kCallid, 0, 0x81), {}, {{CCEV_MSG206, 0}}, -1},
        {"transfer ack", hdr(207, kCallid, 0, 0x81), {}, {{CCEV_TRANSFERACK, 0}}, -1},
        {"message 208", hdr(208, kCallid, 0, 0x81), {}, {{CCEV_MSG208, 0}}, -1},
        {"message 211", hdr(211, kCallid, 0, 0x81), {}, {{CCEV_MSG211, 0}}, -1},
        {"retrieve rej", hdr(214, kCallid, 0, 0x81), {}, {{CCEV_RETRIEVEREJ, 0}}, -1},
        {"retrieve ack", hdr(215, kCallid, 0, 0x81), {}, {{CCEV_RETRIEVEACK, 0}}, -1},
        {"retrieve", hdr(216, kCallid, 0, 0x81), {}, {{CCEV_RETRIEVECALL, 0}}, 0},
        {"hold rej", hdr(217, kCallid, 0, 0x81), {}, {{CCEV_HOLDREJ, 0}}, -1},
        {"hold ack", hdr(218, kCallid, 0, 0x81), {}, {{CCEV_HOLDACK, 0}}, -1},
        {"hold", hdr(219, kCallid, 0, 0x81), {}, {{CCEV_HOLDCALL, 0}}, 0},
        {"more digits", hdr(227, kCallid, 0, 0x81), {}, {{CCEV_MOREDIGITS, 0}}, -1},
        {"alert ack", hdr(234, kCallid, 0, 0x81), {}, {{CCEV_ACCEPT, 0}}, -1},
        {"dialing", hdr(64, kCallid, 0, 0), {}, {{CCEV_DIALING, 0}}, -2},
        {"billing set", hdr(235, kCallid, 1, 0x81), Bytes{0}, {{CCEV_SETBILLING, 0}}, -2},
        {"billing refused", hdr(235, kCallid, 1, 0x81), Bytes{5}, {{CCEV_TASKFAIL, 0x105}}, -2},
        {"calling number", hdr(241, kCallid, 8, 0x81), kvfake::hex("00 00 00 00 00 39 38 37"), {{CCEV_REQANI, 0}}, -2},
        {"calling number refused", hdr(241, kCallid, 1, 0x81), Bytes{3}, {{CCEV_TASKFAIL, 0x103}}, -2},
        {"unknown call", hdr(33, 0x9999, 0, 0x81), {}, {{CCEV_TASKFAIL, 902}}, -2},
        {"unknown call, cause row", hdr(7, 0x9999, 0, 0x81), {}, {{CCEV_TASKFAIL, 902}}, -2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        CRN crn = call();
        // A mark to compare against: a row that expects -1 says that the message leaves the call's
        // state alone, and a row that expects 0 or 4 says that the decoder wrote it.
        cs(crn)->cs_state = -1;
        event(kSlot1, r.h, r.data);
        auto ev = events();
        EXPECT_EQ(types(ev), r.want);
        // An event with 902 has no call to name, so its CRN is not compared. Reading want[0]
        // relies on each row of this table expecting at least one event; a row with an empty list
        // needs another check here.
        if (!ev.empty() && r.want[0].second != 902) {
            EXPECT_EQ(crn_of(ev[0]), crn);
        }
        if (r.state != -2) {
            EXPECT_EQ(cs(crn)->cs_state, r.state);
        }
        // The rows share kCallid, so each must start from an empty line with the rotator at 0.
        fresh();
    }
}

// These messages belong to the line, so no call is made. For codes 8, 12 and 15 the last header
// byte picks the event: 0x01 is the null reference and 0x81 the global one. D-channel states 2 and
// 1 become 454 and 453, while 9 passes through as it is. For code 246 with data, the sixth byte
// decides: 1 posts CCEV_SETCHANSTATE and 8 posts CCEV_SERVICE.
TEST_F(Decoder, LineMessagesPostTheirEvents) {
    const std::vector<Row> rows = {
        {"D channel up", hdr(240, 2, 2, 0), Bytes{3, 4}, {{CCEV_D_CHAN_STATUS, 454}}, -2},
        {"D channel down", hdr(240, 1, 2, 0), Bytes{3, 4}, {{CCEV_D_CHAN_STATUS, 453}}, -2},
        {"D channel other", hdr(240, 9, 2, 0), Bytes{3, 4}, {{CCEV_D_CHAN_STATUS, 9}}, -2},
        {"queue clear", hdr(60, 3, 0, 0), {}, {{CCEV_L2QCLEAR, 3}}, -2},
        {"queue warning", hdr(61, 0, 0, 0), {}, {{CCEV_L2QWARNING, 0}}, -2},
        {"queue overflow", hdr(62, 0, 0, 0), {}, {{CCEV_L2QOVERFLOW, 0}}, -2},
        {"call reject", hdr(63, 0, 0, 0), {}, {{CCEV_CALLREJECT, 0}}, -2},
        {"frame sent", hdr(220, 5, 0, 0), {}, {{220, 0x105}}, -2},
        {"minimum digits", hdr(228, 0, 0, 0), {}, {{228, 0}}, -2},
        {"timer", hdr(47, 0, 12, 0), Bytes(12, 1), {{CCEV_TIMER, 0}}, -2},
        {"global facility ack", hdr(9, 0, 0, 0), {}, {{CCEV_FACILITY_ACK, 0}}, -2},
        {"global transit", hdr(205, 0, 0, 0), {}, {{CCEV_TRANSIT, 0}}, -2},
        {"facility, null reference", hdr(8, 0, 0, 0x01), {}, {{CCEV_FACILITYNULL, 0}}, -2},
        {"facility, global", hdr(8, 0, 0, 0x81), {}, {{CCEV_FACILITYGLOBAL, 0}}, -2},
        {"notify, null reference", hdr(12, 0, 0, 0x01), {}, {{CCEV_NOTIFYNULL, 0}}, -2},
        {"notify, global", hdr(12, 0, 0, 0x81), {}, {{CCEV_NOTIFYGLOBAL, 0}}, -2},
        {"info, null reference", hdr(15, 0, 0, 0x01), {}, {{CCEV_INFONULL, 0}}, -2},
        {"info, global", hdr(15, 0, 0, 0x81), {}, {{CCEV_INFOGLOBAL, 0}}, -2},
        {"status of the line", hdr(43, 0, 0, 0x81), {}, {{CCEV_STATUS, 0}}, -2},
        {"status enquiry of the line", hdr(46, 0, 0, 0x81), {}, {{CCEV_STATUS_ENQUIRY, 0}}, -2},
        {"terminal registered", hdr(169, 0, 6, 0), Bytes(6, 2), {{CCEV_RCVTERMREG_ACK, 0}}, -2},
        {"terminal not registered", hdr(168, 0x0300, 0, 0), {}, {{CCEV_RCVTERMREG_NACK, 0}}, -2},
        {"terminal registration", hdr(179, 0, 24, 0), Bytes(24, 4), {{CCEV_TERM_REGISTER, 0}}, -2},
        {"maintenance", hdr(246, 0, 6, 0), Bytes{0, 0, 0, 0, 0, 1}, {{CCEV_SETCHANSTATE, 0}}, -2},
        {"service", hdr(246, 0, 6, 0), Bytes{0, 0, 0, 0, 0, 8}, {{CCEV_SERVICE, 0}}, -2},
        {"restart not pending", hdr(138, 0, 0, 0), {}, {}, -2},
        {"unblock", hdr(245, 0, 0, 0), {}, {}, -2},
        {"message 197", hdr(197, 0, 0, 0), {}, {}, -2},
        {"trace block", hdr(238, 0, 0, 0), {}, {}, -2},
        {"unknown code", hdr(99, 0, 0, 0), {}, {{CCEV_ISDNMSG, 0}}, -2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        event(kSlot1, r.h, r.data);
        EXPECT_EQ(types(events()), r.want);
    }
}

// The layout depends on the message. The D-channel event uses the call layout with 0xFFFFFFFF for
// the missing CRN and puts its two data bytes at 13 and 14. An unknown code carries just the code
// byte, and the timer event passes on the first 10 of 12 bytes.
TEST_F(Decoder, EventDataOfLineMessages) {
    event(kSlot1, hdr(240, 2, 2, 0), Bytes{3, 4});
    event(kSlot1, hdr(99, 0, 0, 0));
    event(kSlot1, hdr(47, 0, 12, 0), Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    auto ev = events();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].data[0], 1);
    EXPECT_EQ(crn_of(ev[0]), 0xFFFFFFFFu);
    EXPECT_EQ(cause_of(ev[0]), 454u);
    EXPECT_EQ(ev[0].data[13], 3);
    EXPECT_EQ(ev[0].data[14], 4);
    EXPECT_EQ(ev[1].data, Bytes{99});
    EXPECT_EQ(ev[2].data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(Decoder, NonCallMessageIsKeptAndClampedToItsBlock) {
    // Each byte holds its own index, so a value found in the block tells where it was copied from.
    // Bytes 3 and 4 become nSapi and nCes, and the data starts at byte 5, which leaves 12 - 5 = 7
    // bytes.
    Bytes d(12, 0);
    for (int i = 0; i < 12; ++i)
        d[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    event(kSlot1, hdr(15, 0, 12, 0x01), d);
    ASSERT_EQ(types(events()), (std::vector<Ev>{{CCEV_INFONULL, 0}}));
    // A reference into the line's own record, so the later checks see what the following messages
    // wrote. They must come after events(), when those messages have been decoded.
    const NONCRN_BLK &b = is_get_infop(ld)->lpNonCrnBlk;
    EXPECT_EQ(b.nSapi, 3);
    EXPECT_EQ(b.nCes, 4);
    EXPECT_EQ(b.length, 7);
    EXPECT_EQ(b.data[0], 5);
    EXPECT_EQ(b.data[6], 11);
    // A data part longer than the block keeps 260 bytes; a short one none.
    event(kSlot1, hdr(15, 0, 400, 0x01), Bytes(400, 0x77));
    event(kSlot1, hdr(15, 0, 3, 0x01), Bytes(3, 0x55));
    events();
    // The short message came after the long one, so 0 also shows that the earlier length does not
    // linger. The long one is then sent alone to see the clamp: 400 - 5 = 395 bytes are cut to
    // NONCRN_DATA_MAX.
    EXPECT_EQ(b.length, 0);
    event(kSlot1, hdr(15, 0, 400, 0x01), Bytes(400, 0x77));
    events();
    EXPECT_EQ(b.length, NONCRN_DATA_MAX);
}

// Data byte 0x11 gives error 0x100 + 0x11 = 273. This error takes the call away: its record is
// gone, the CRN no longer leads to a line (962), and the first entry of the call-id map is free
// again.
TEST_F(Decoder, ErrorWithTimeSlotInUseFreesTheCall) {
    CRN crn = call();
    event(kSlot1, hdr(243, kCallid, 1, 0x81), Bytes{0x11});
    auto ev = events();
    ASSERT_EQ(types(ev), (std::vector<Ev>{{CCEV_TASKFAIL, 273}}));
    EXPECT_EQ(cs(crn), nullptr);
    int dev = 0;
    EXPECT_EQ(cc_CRN2LineDev(crn, &dev), -1);
    EXPECT_EQ(cc_geterror(), 962);
    EXPECT_EQ(is_get_infop(ld)->lc_callid_map[0], 0);
}

// Message 138 as an event completes a restart when the line has one pending; the line table above
// shows that it posts nothing otherwise. Two calls are made so that the whole list has to go, not
// just its head.
TEST_F(Decoder, RestartEmptiesThePendingLine) {
    call();
    call();
    is_get_infop(ld)->restart = 1;
    event(kSlot1, hdr(138, 0, 0, 0));
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_RESTART, 0}}));
    EXPECT_EQ(is_get_infop(ld)->lc_crn_list, nullptr);
    EXPECT_EQ(is_restart(ld), 0);
    EXPECT_EQ(is_LineDev2CRN0(ld), -1);
}

// The same code 138 arriving as a reply means that the restart failed, with error 974. With
// restart at 1 the decoder also sends message 226, whose single data byte names the aborted
// request, 138.
TEST_F(Decoder, AbandonedRestartIsAbortedUnlessTheLineCloses) {
    is_get_infop(ld)->restart = 1;
    reply(kSlot1, hdr(138, 0, 0, 0));
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_TASKFAIL, 974}}));
    auto sent = isdn_sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent_hdr(sent[0]), hdr(226, 0, 1, 1));
    EXPECT_EQ(*sent[0].data, Bytes{138});
    EXPECT_EQ(kvsim::get_u16le(*sent[0].ctl, 18), 0);  // nothing awaited
    // With restart at 3 the failure is still posted, but no abort follows. The two replies
    // together bring one event, and the count of sent messages stays at 1 because isdn_sent()
    // still includes the first abort.
    is_get_infop(ld)->restart = 3;
    reply(kSlot1, hdr(138, 0, 0, 0));
    reply(kSlot1, hdr(224, 0, 0, 0));
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_TASKFAIL, 974}}));
    EXPECT_EQ(isdn_sent(1).size(), 1u);
    // Puts the line back to no pending restart before the fixture is torn down.
    is_get_infop(ld)->restart = 0;
}

TEST_F(Decoder, FirmwareErrorAndForeignMessages) {
    // The last argument is the firmware's error, and it wins over the message code. No call is
    // mapped here, so a decoder that looked up the call id first would post 902 instead of 7.
    event(kSlot1, hdr(33, kCallid, 0, 0x81), std::nullopt, 7);
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_TASKFAIL, 7}}));
    // Unbound handles, also those past the device table, post nothing.
    event(77, hdr(99, 0, 0, 0));
    event(4096, hdr(99, 0, 0, 0));
    EXPECT_TRUE(events().empty());
}

// A user-information element, code 7E, is held until the application reads it, and a later one
// does not overwrite it. The newcomer's loss is reported as CCEV_USRINFO_NOTREADY with 772.
TEST_F(Decoder, UserInfoWhileThePreviousIsUnreadIsNotReady) {
    CRN crn = call();
    Bytes uui = kvfake::hex("01 7E 03 04 61 62");
    event(kSlot1, hdr(33, kCallid, 6, 0x81), uui);
    event(kSlot1, hdr(33, kCallid, 6, 0x81), kvfake::hex("01 7E 03 04 63 64"));
    event(kSlot1, hdr(7, kCallid, 6, 0x81), uui);
    event(kSlot1, hdr(227, kCallid, 6, 0x81), uui);
    // Four messages bring six events. Both connects still post CCEV_CONNECTED although the second
    // one's element is refused. The list has no CCEV_MOREDIGITS, which message 227 posts in the
    // row table when it comes without data.
    EXPECT_EQ(types(events()),
              (std::vector<Ev>{{CCEV_CONNECTED, 0},
                               {CCEV_CONNECTED, 0},
                               {CCEV_USRINFO_NOTREADY, 772},
                               {CCEV_USRINFO_NOTREADY, 772},
                               {CCEV_USRINFO, 0},
                               {CCEV_USRINFO_NOTREADY, 772}}));
    UUI_BLK b{};
    EXPECT_EQ(cc_GetCallInfo(crn, 7, &b), 0);
    // The length 3 counts the protocol byte 4 together with the two characters 61 62. Reading the
    // block consumes it, so the second read fails with 963.
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.protocol, 4);
    EXPECT_EQ(b.data[0], 'a');  // the first message's data
    EXPECT_EQ(cc_GetCallInfo(crn, 7, &b), -1);
    EXPECT_EQ(cc_geterror(), 963);
}

// As replies, these codes finish a request of the application. A disconnect becomes CCEV_TASKFAIL
// with the cause 0x210 instead of CCEV_DISCONNECTED, and a hold acknowledgement becomes
// CCEV_HOLDCALL. One refused configuration posts two events in a fixed order, 243 and then 162,
// both with 0x100 + 5.
TEST_F(Decoder, RepliesCompleteTheirRequests) {
    const Bytes cause22 = kvfake::hex("01 08 01 22");
    const std::vector<Row> rows = {
        {"disconnect", hdr(2, kCallid, 4, 0x81), kvfake::hex("01 08 01 10"), {{CCEV_TASKFAIL, 0x210}}, 1},
        {"rejection", hdr(6, kCallid, 4, 0x81), kvfake::hex("01 08 01 10"), {{CCEV_TASKFAIL, 0x210}}, 4},
        {"hold ack", hdr(218, kCallid, 0, 0x81), {}, {{CCEV_HOLDCALL, 0}}, 0},
        {"hold rej", hdr(217, kCallid, 4, 0x81), cause22, {{CCEV_TASKFAIL, 0x222}}, 0},
        {"retrieve rej", hdr(214, kCallid, 4, 0x81), cause22, {{CCEV_TASKFAIL, 0}}, 0},
        {"retrieve ack", hdr(215, kCallid, 0, 0x81), {}, {{CCEV_RETRIEVECALL, 0}}, 0},
        {"cleared", hdr(14, kCallid, 0, 0x81), {}, {{CCEV_DROPCALL, 0}}, -1},
        {"block", hdr(244, 0, 0, 1), {}, {{244, 0}}, -2},
        {"set config refused", hdr(162, 5, 0, 0), {}, {{243, 0x105}, {162, 0x105}}, -2},
        {"tone stopped", hdr(172, 0, 0, 0), {}, {{CCEV_STOPTONE, 0}}, -2},
        {"tone not played", hdr(173, 2, 0, 0), {}, {{CCEV_PLAYTONEFAIL, 0x102}}, -2},
        {"tone redefined", hdr(174, 0, 0, 0), {}, {{CCEV_TONEREDEFINE, 0}}, -2},
        {"no destination", hdr(253, 0, 4, 0), Bytes{0, 0, 1, 2}, {}, -2},
        {"unknown code", hdr(99, 0, 0, 0), {}, {{CCEV_ISDNMSG, 0}}, -2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        CRN crn = call();
        reply(kSlot1, r.h, r.data);
        EXPECT_EQ(types(events()), r.want);
        if (r.state != -2) {
            EXPECT_EQ(cs(crn)->cs_state, r.state);
        }
        fresh();
    }
    // Clears the stored error first, so that the 0x222 read below can come only from the refused
    // hold that follows and not from a row of the loop.
    EXPECT_EQ(ntk_set_lasterr(ld, 0), 0);
    CRN crn = call();
    reply(kSlot1, hdr(217, kCallid, 4, 0x81), cause22);
    events();
    EXPECT_EQ(cc_CauseValue(ld), 0x222);
    (void)crn;
}

// The reply has no data part, and its channel state comes from the high byte of 0x0200, to be
// found at data byte 13. The event has 3 data bytes, which are copied to the front. Both results
// are filled up with zeros to 22 bytes.
TEST_F(Decoder, ChannelStateCompletionsCarry22ZeroPaddedBytes) {
    reply(kSlot1, hdr(246, 0x0200, 0, 1));  // status 0, channel state 2
    event(kSlot1, hdr(246, 0, 3, 1), Bytes{1, 2, 3});  // a short data part
    auto ev = events();
    ASSERT_EQ(ev.size(), 2u);
    ASSERT_EQ(ev[0].data.size(), 22u);
    EXPECT_EQ(ev[0].data[13], 2);
    EXPECT_EQ(ev[0].data[21], 0);
    EXPECT_EQ(ev[1].data, (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The second reply carries the same id after the first one has freed it. It must post
// CCEV_RELEASECALLFAIL with 902 and not act on an id that no longer has a call.
TEST_F(Decoder, ReleaseAckFreesTheCallAndItsId) {
    CRN crn = call();
    reply(kSlot1, hdr(232, kCallid, 0, 0x81));
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_RELEASECALL, 0}}));
    int dev = 0;
    EXPECT_EQ(cc_CRN2LineDev(crn, &dev), -1);
    EXPECT_EQ(is_get_infop(ld)->lc_callid_map[0], 0);
    reply(kSlot1, hdr(232, kCallid, 0, 0x81));
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_RELEASECALLFAIL, 902}}));
}

// Identifiers 0x2009 and 0x200B are posted under their own number. The other two replies both end
// in CCEV_TASKFAIL with 11, so four replies bring four events.
TEST_F(Decoder, ReplyIdentifiersBesidesDeviceReplies) {
    reply(kSlot1, Bytes(8, 0), std::nullopt, 0x2009, 0);
    reply(kSlot1, Bytes(8, 0), std::nullopt, 0x200B, 0);
    reply(kSlot1, Bytes(8, 0), kvfake::hex("01 02 03"), 0x200A, 0);
    reply(kSlot1, hdr(99, 0, 0, 0), std::nullopt, 0x2002, 0);  // not the firmware protocol
    EXPECT_EQ(types(events()), (std::vector<Ev>{{0x2009, 0}, {0x200B, 0}, {CCEV_TASKFAIL, 11}, {CCEV_TASKFAIL, 11}}));
}

TEST_F(Decoder, RingModeNumbersTheKeptElements) {
    // A ring of two places: the third message has to overwrite what the first one left.
    ASSERT_EQ(cc_SetParm(ld, RECEIVE_INFO_BUF, 2), 0);
    call();
    // No counted element, then two raw bytes kept.
    for (int i = 0; i < 3; ++i)
        event(kSlot1, hdr(5, kCallid, 3, 0x81), Bytes{0, 0x1E, static_cast<uint8_t>(0x80 + i)});
    auto ev = events();
    ASSERT_EQ(ev.size(), 3u);
    // The low bits give the place in the ring, and the number above them grows by 0x400 with each
    // message, over a set bit 15. The first and third both use place 0, as 0x8400 and 0x8C00, and
    // the higher part lets the reader tell them apart.
    const uint32_t want[] = {0x8400, 0x8801, 0x8C00};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(kvsim::get_u32le(ev[i].data, 15), want[i]) << i;
    IE_BLK ie{};
    // Place 0 now belongs to the third message, so the first event's number is stale and the read
    // fails with 978 instead of returning the newer bytes.
    EXPECT_EQ(cc_GetSigInfo(&ie, U_IES, ev[0].data.data()), -1);
    EXPECT_EQ(cc_geterror(), 978);
    ASSERT_EQ(cc_GetSigInfo(&ie, U_IES, ev[2].data.data()), 0);
    EXPECT_EQ(ie.length, 2);
    EXPECT_EQ(ie.data[1], 0x82);
    ASSERT_EQ(cc_GetSigInfo(&ie, U_IES, ev[1].data.data()), 0);  // read again until overwritten
    EXPECT_EQ(ie.data[1], 0x81);
    // With the ring on, elements are reached through the number in an event; the plain read of the
    // line is refused with 976.
    EXPECT_EQ(cc_GetInfoElem(ld, &ie), -1);
    EXPECT_EQ(cc_geterror(), 976);
    unsigned int n = 0;
    EXPECT_EQ(cc_GetParm(ld, RECEIVE_INFO_BUF, &n), 0);
    EXPECT_EQ(n, 2u);
}

// Atomic because the hook can run on another thread while the test polls the counter.
std::atomic<int> g_hook_calls;
std::atomic<unsigned> g_hook_type;
int hook(int, unsigned int type, int len, void *, int) {
    // The type is stored before the count goes up, so a test that sees a count above 0 also sees
    // the type that belongs to it.
    g_hook_type = type;
    ++g_hook_calls;
    return len;
}

TEST_F(Decoder, HookTakesEventsFromTheApplication) {
    call();
    g_hook_calls = 0;
    cc_WorkingUnderUC(hook);
    event(kSlot1, hdr(32, kCallid, 0, 0x81));
    // Waits up to 400 times 5 ms, two seconds, for the hook to be called. events() cannot serve
    // for the wait, since the hook keeps the event from the application.
    for (int i = 0; i < 400 && g_hook_calls == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Removed before the checks, because the hook is set for the process and not for the line: a
    // failed fatal check would otherwise leave it in place for later tests.
    cc_WorkingUnderUC(nullptr);
    EXPECT_EQ(g_hook_calls, 1);
    EXPECT_EQ(g_hook_type, static_cast<unsigned>(CCEV_ALERTING));
    // Nothing reached the application while the hook was installed.
    EXPECT_TRUE(events().empty());
    event(kSlot1, hdr(32, kCallid, 0, 0x81));
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_ALERTING, 0}}));
}

// The low byte of the header's second field is the sapi and the high byte the ces, so 0x0201 gives
// 1 and 2. A frame that does not fit posts CCEV_L2NOBFFR and is not queued, which is why the third
// read finds nothing (963).
TEST_F(Decoder, FramesComeBackInOrderOnce) {
    event(kSlot1, hdr(221, 0x0201, 3, 0), Bytes{1, 2, 3});
    event(kSlot1, hdr(221, 0x0403, 2, 0), Bytes{4, 5});
    event(kSlot1, hdr(221, 0, 300, 0), Bytes(300, 9));  // longer than an L2_BLK holds
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_L2FRAME, 0}, {CCEV_L2FRAME, 0}, {CCEV_L2NOBFFR, 0}}));
    L2_BLK b{};
    ASSERT_EQ(cc_GetFrame(ld, &b), 0);
    EXPECT_EQ(b.sapi, 1);
    EXPECT_EQ(b.ces, 2);
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.data[2], 3);
    ASSERT_EQ(cc_GetFrame(ld, &b), 0);
    EXPECT_EQ(b.sapi, 3);
    EXPECT_EQ(b.length, 2);
    EXPECT_EQ(cc_GetFrame(ld, &b), -1);
    EXPECT_EQ(cc_geterror(), 963);
    EXPECT_EQ(cc_GetFrame(ld, nullptr), -1);
    EXPECT_EQ(cc_geterror(), 902);
}

TEST_F(Decoder, HeaderLengthBeyondTheBytesReceivedReadsOnlyThoseReceived) {
    CRN crn = call();
    // The header claims 200 bytes; 4 arrived: the cause element is read, nothing kept.
    event(kSlot1, hdr(2, kCallid, 200, 0x81), kvfake::hex("01 08 01 10"));
    // The cause comes out of the 4 bytes that arrived. The first four bytes of lc_rie stay 0,
    // which shows that the claimed 200 bytes were not stored.
    EXPECT_EQ(types(events()), (std::vector<Ev>{{CCEV_DISCONNECTED, 0x210}}));
    EXPECT_EQ(kvsim::get_u32le(Bytes(is_get_infop(ld)->lc_rie, is_get_infop(ld)->lc_rie + 4), 0), 0u);
    (void)crn;
}

}  // namespace
}  // namespace itest
