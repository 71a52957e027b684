// The call set-up commands against the scripted driver: the exact set-up
// message with its elements and the line's pending ones, the outcomes of a
// synchronous call, arming a line for an incoming call, alerting,
// answering, acknowledging, the calling number and the network's call
// reference; bad input is refused before anything is sent.
#include <cerrno>
#include <cstring>
#include <string>

#include "calls.h"

#include "kql.h"

namespace itest {
namespace {

using CallSetup = Calls;

// The set-up for 5551234 without a block: count 2, then element 18 with four bytes, then element
// 70 with length 9, which is two bytes FF FF for the type and plan not given and seven digits.
// Altogether 1 + 6 + 11 = 18 bytes, the 12 00 in the header.
const Bytes kSetupData = kvfake::hex("02 18 04 01 03 01 07 70 09 FF FF 35 35 35 31 32 33 34");

// True when no CRN and no call id is taken. A bit left in either map after a refused or failed
// command means that something was not given back.
bool maps_empty(int ld) {
    const LD_CC_INFO_T *r = is_get_infop(ld);
    for (int i = 0; i < 4; ++i)
        if (r->lc_crn_map[i] || r->lc_callid_map[i])
            return false;
    return true;
}

// Empties the line: the next call takes the first CRN and call id again.
void fresh(int ld) {
    // Tests whose scripted replies spell out call id 0x8005 depend on this; without it the next
    // call would carry another id and the reply would miss it.
    is_clean_restart(ld);
    is_get_infop(ld)->lc_callid_rotator = 0;
}

TEST_F(CallSetup, MakeCallSendsTheSetupAndTakesTheNextCrn) {
    CRN crn = 0;
    ASSERT_EQ(cc_MakeCall(ld, &crn, const_cast<char *>("5551234"), nullptr, 0, EV_ASYNC), 0);
    EXPECT_EQ(crn, kCrn1);
    CRN second = 0;
    // The first call is still up, so the second must get a CRN and a call id of its own.
    ASSERT_EQ(cc_MakeCall(ld, &second, const_cast<char *>("5551234"), nullptr, 0, EV_ASYNC), 0);
    EXPECT_EQ(second, kCrn2);
    auto m = sent(4, 2);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(sent_hdr(m[0]), kvfake::hex("05 07 05 80 12 00 04 81"));
    EXPECT_EQ(data_of(m[0]), kSetupData);
    // An asynchronous call has nothing to wait for, so it names no expected replies.
    EXPECT_EQ(m[0].nreplies(), 0);
    EXPECT_EQ(sent_hdr(m[1]), kvfake::hex("05 07 05 84 12 00 04 81"));
    // CRN and call id step alike here, from 0x80 to 0x84 in the top byte, but they are separate
    // numbers: an incoming call pairs kCrn1 with 0x0405.
    EXPECT_EQ(is_crn2callid(ld, kCrn2), 0x8405);
}

TEST_F(CallSetup, PendingElementsGoOutOnceBehindTheBuiltOnes) {
    IE_BLK ie{};
    // Three elements, 20 bytes in all, of 5, 3 and 12 bytes including their two-byte heads.
    const Bytes user = kvfake::hex("1C 03 91 A1 02 27 01 80 7D 0A 01 02 03 04 05 06 07 08 09 0A");
    ie.length = static_cast<short>(user.size());
    std::memcpy(ie.data, user.data(), user.size());
    ASSERT_EQ(cc_SetInfoElem(ld, &ie), 0);
    CRN crn = 0;
    ASSERT_EQ(cc_MakeCall(ld, &crn, const_cast<char *>("5551234"), nullptr, 0, EV_ASYNC), 0);
    ASSERT_EQ(cc_MakeCall(ld, &crn, const_cast<char *>("5551234"), nullptr, 0, EV_ASYNC), 0);
    auto m = sent(4, 2);
    ASSERT_EQ(m.size(), 2u);
    Bytes want = kSetupData;
    want.insert(want.end(), user.begin(), user.end());
    EXPECT_EQ(data_of(m[0]), want);  // count byte 2: the user's elements are not counted
    // The length field does take in the user's bytes, though the count byte does not: 18 + 20 =
    // 38.
    EXPECT_EQ(kvsim::get_u16le(*m[0].ctl, 168), want.size());
    // The first call used up the pending elements, so the second is the plain set-up again.
    EXPECT_EQ(data_of(m[1]), kSetupData);
}

TEST_F(CallSetup, SetInfoElemTakesWhatFitsAndRefusesTheRest) {
    IE_BLK ie{};
    struct Row {
        short length;
        bool null;
        int result;
        int err;
        uint32_t pending;  // afterwards
    };
    const Row rows[] = {
        {0, false, -1, E_ISBADPAR, 0}, {-5, false, -1, E_ISBADPAR, 0},
        {10, true, -1, E_ISBADPAR, 0}, {IE_BLK_CAPACITY + 1, false, -1, E_ISBADPAR, 0},
        {250, false, 0, 0, 250},       {22, false, -1, E_ISMAXLEN, 250},  // 250 + 22 reaches 272
        {21, false, 0, 0, 271},
    };
    // The order of the rows matters, since the pending bytes add up on one line: 250 are taken, 22
    // more are refused and change nothing, and 21 bring the total to 271, the most that fits.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.length);
        ie.length = r.length;
        cc_seterror(0);
        EXPECT_EQ(cc_SetInfoElem(ld, r.null ? nullptr : &ie), r.result);
        EXPECT_EQ(cc_geterror(), r.err);
        // The first four bytes of lc_ie hold the number of pending bytes, low byte first.
        EXPECT_EQ(kvsim::get_u32le(Bytes(is_get_infop(ld)->lc_ie, is_get_infop(ld)->lc_ie + 4), 0), r.pending);
    }
}

// One reply of the firmware and what it must leave behind: crn is the value the caller's variable
// ends with, and call_kept says whether kCrn1 still resolves.
struct Outcome {
    const char *what;
    std::function<std::vector<kvfake::Out>(const kvfake::Message &)> answer;
    int result;
    CRN crn;
    int err;
    bool call_kept;
};

TEST_F(CallSetup, SynchronousMakeCallMapsItsOutcome) {
    // The error's base tells its source: 0x211 is 0x200 plus the cause 0x11 from the refusal, and
    // 0x122 is 0x100 plus the byte 0x22 of the error event 243. A refused call keeps its CRN for
    // the application to release; after the firmware error it is gone and the variable reads 0.
    const std::vector<Outcome> rows = {
        {"connected", [](const kvfake::Message &m) { return std::vector<kvfake::Out>{answer(m, 33, 0x05, 0x80)}; }, 0,
         kCrn1, 0, true},
        {"refused with a cause",
         [](const kvfake::Message &m) {
             return std::vector<kvfake::Out>{answer(m, 6, 0x05, 0x80, kvfake::hex("01 08 01 11"))};
         },
         -1, kCrn1, 0x211, true},
        // The call holds no cause: the error event's own error, the call gone.
        {"firmware error",
         [](const kvfake::Message &m) { return std::vector<kvfake::Out>{answer(m, 243, 0x05, 0x80, Bytes{0x22})}; }, -1,
         0, 0x122, false},
    };
    for (const Outcome &r : rows) {
        SCOPED_TRACE(r.what);
        // The replies above are written for call id 0x8005 (05 80), so each row must start from
        // the first id.
        fresh(ld);
        mark();
        respond(4, r.answer);
        // A value no call would get, so that a CRN left unwritten shows up.
        CRN crn = 0xDEAD;
        cc_seterror(0);
        EXPECT_EQ(cc_MakeCall(ld, &crn, const_cast<char *>("5551234"), nullptr, 5, 0), r.result);
        EXPECT_EQ(crn, r.crn);
        if (r.result != 0) {
            EXPECT_EQ(cc_geterror(), r.err);
        }
        int dev = -1;
        EXPECT_EQ(cc_CRN2LineDev(kCrn1, &dev) == 0, r.call_kept);
        auto m = sent(4, 1);
        ASSERT_EQ(m.size(), 1u);
        // The wait ends on any of these: 0x521 is 33, the connect, 0x506 is 6, the refusal, and
        // 0x5F3 is 243, the firmware's error.
        EXPECT_EQ(entries(m[0]), (std::vector<uint16_t>{0x58A, 0x502, 0x506, 0x5F3, 0x521}));
    }
}

TEST_F(CallSetup, SilenceTimesOutAndAbortsTheFirmwareSide) {
    CRN crn = 0;
    // Nothing answers code 4 here, so the time-out of 1 runs out.
    EXPECT_EQ(cc_MakeCall(ld, &crn, const_cast<char *>("5551234"), nullptr, 1, 0), -1);
    EXPECT_EQ(cc_geterror(), 2);
    EXPECT_EQ(crn, kCrn1);  // kept for the application to release
    auto abort = sent(226, 1);
    ASSERT_EQ(abort.size(), 1u);
    // The abort, E2 or 226, goes out on the call's own id. Its data byte 8A is 138, the same code
    // as the 0x58A among the replies that a synchronous call waits for.
    EXPECT_EQ(sent_hdr(abort[0]), kvfake::hex("05 07 05 80 01 00 E2 81"));
    EXPECT_EQ(data_of(abort[0]), Bytes{0x8A});
    int dev = -1;
    EXPECT_EQ(cc_CRN2LineDev(kCrn1, &dev), 0);
}

TEST_F(CallSetup, ASendThatNeverLeftGivesItsCallIdBack) {
    int fd = ntk_gblctl.ntk_fd;
    // With a descriptor of -1 the send fails after the call has taken its numbers. The real one is
    // restored before the checks.
    ntk_gblctl.ntk_fd = -1;
    CRN crn = 0xDEAD;
    int r = cc_MakeCall(ld, &crn, const_cast<char *>("5551234"), nullptr, 0, EV_ASYNC);
    ntk_gblctl.ntk_fd = fd;
    EXPECT_EQ(r, -1);
    // The variable is cleared as well, so the caller is not left with a CRN that names nothing.
    EXPECT_EQ(crn, 0u);
    EXPECT_TRUE(maps_empty(ld));
}

TEST_F(CallSetup, MakeCallRefusesBadInputBeforeSending) {
    MAKECALL_BLK open_end{};
    // Digits up to the last byte leave no room for the closing zero, so reading on would run past
    // the field.
    std::memset(open_end.origination_phone_number, '5', sizeof open_end.origination_phone_number);
    // The called number's length byte counts two bytes ahead of the digits: 253 + 2 = 255 just
    // fits, while 254 would need 256.
    std::string longest(253, '7');
    std::string too_long(254, '7');
    struct Row {
        const char *what;
        int dev;
        const char *number;
        MAKECALL_BLK *blk;
        int timeout;
        unsigned mode;
        int err;
    };
    const Row rows[] = {
        {"no number", ld, nullptr, nullptr, 0, EV_ASYNC, E_ISBADPAR},
        {"254 digits", ld, too_long.c_str(), nullptr, 0, EV_ASYNC, E_ISBADPAR},
        {"number without its zero", ld, "1", &open_end, 0, EV_ASYNC, E_ISBADPAR},
        {"bad time-out", ld, "1", nullptr, -3, 0, E_ISBADPAR},
        {"unknown mode", ld, "1", nullptr, 0, 3, E_ISBADPAR},
        {"board device", bl, "1", nullptr, 0, EV_ASYNC, 775},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        CRN crn = 0xDEAD;
        EXPECT_EQ(cc_MakeCall(r.dev, &crn, const_cast<char *>(r.number), r.blk, r.timeout, r.mode), -1);
        EXPECT_EQ(cc_geterror(), r.err);
        // Every refusal clears the caller's CRN and takes neither a CRN nor a call id.
        EXPECT_EQ(crn, 0u);
        EXPECT_TRUE(maps_empty(ld));
    }
    // No mark was set since SetUp(), so this covers all the rows at once.
    EXPECT_EQ(sent(4).size(), 0u);
    CRN crn = 0;
    ASSERT_EQ(cc_MakeCall(ld, &crn, const_cast<char *>(longest.c_str()), nullptr, 0, EV_ASYNC), 0);
    auto m = sent(4, 1);
    ASSERT_EQ(m.size(), 1u);
    Bytes d = data_of(m[0]);
    // The count byte, the six bytes of element 18, the two-byte head of element 70 and its 255
    // bytes.
    ASSERT_EQ(d.size(), 1u + 6 + 2 + 255);
    EXPECT_EQ(d[8], 255);  // the called number's length byte
}

MAKECALL_BLK none() {
    MAKECALL_BLK b;
    // Bytes of 0xFF stand for values not given, and their elements or bytes stay out of the
    // message. The pointers need a real null, as a filled one would be followed.
    std::memset(&b, 0xFF, sizeof b);
    b.usrinfo_bufp = nullptr;
    b.nsfc_bufp = nullptr;
    return b;
}

TEST_F(CallSetup, TheDescriptionBuildsItsElements) {
    UUI_BLK uui{};
    // The length counts the protocol byte: 4 is the protocol and three bytes of information, sent
    // as 7E 04 04 41 00 42.
    uui.length = 4;
    uui.protocol = 4;
    uui.data[0] = 'A';
    uui.data[1] = 0;  // a zero byte inside the information goes out as it is
    uui.data[2] = 'B';
    MAKECALL_BLK full = none();
    full.BC_xfer_cap = 8;
    full.BC_xfer_mode = 0;
    full.BC_xfer_rate = 0x10;
    full.usrinfo_layer1_protocol = 1;
    full.usr_rate = 5;
    full.destination_number_type = 2;
    full.destination_number_plan = 1;
    full.facility_feature_service = 1;
    full.facility_coding_value = 3;
    full.origination_number_type = 0;
    full.origination_number_plan = 1;
    std::strcpy(full.origination_phone_number, "5551234");
    full.origination_sub_number_type = 0x80;
    full.origination_sub_number_plan = 0;
    std::strcpy(full.origination_sub_phone_number, "12");
    full.destination_sub_number_type = 0x80;
    full.destination_sub_number_plan = 0;
    std::strcpy(full.destination_sub_phone_number, "34");
    full.usrinfo_bufp = &uui;
    // usr_rate stays at 0xFF, so the bearer element shrinks from five bytes to four. Zeros in the
    // capability and the mode do not drop it.
    MAKECALL_BLK layer1 = none();
    layer1.BC_xfer_cap = 0;
    layer1.BC_xfer_mode = 0;
    layer1.BC_xfer_rate = 0x10;
    layer1.usrinfo_layer1_protocol = 2;
    MAKECALL_BLK zeros = none();
    // When all three bearer values are zero the element is left out altogether, and so is the
    // facility element when both its values are zero.
    zeros.BC_xfer_cap = zeros.BC_xfer_mode = zeros.BC_xfer_rate = 0;
    zeros.facility_feature_service = zeros.facility_coding_value = 0;
    struct Row {
        const char *what;
        MAKECALL_BLK *blk;
        Bytes data;
    };
    // The elements go out in rising order of their identifiers, whatever the order in which the
    // block was filled, and the first byte counts them: 8 for the full block, 3 and 2 for the
    // others.
    const Row rows[] = {
        {"every element", &full,
         kvfake::hex("08 04 05 08 00 10 01 05 18 04 01 03 01 07 20 03 00 01 03 6C 0B 00 01 00 00 35 35 35 31 32 33 34 "
                     "6D 04 80 00 31 32 70 03 02 01 39 71 04 80 00 33 34 7E 04 04 41 00 42")},
        {"bearer without user rate", &layer1, kvfake::hex("03 04 04 00 00 10 02 18 04 01 03 01 07 70 03 FF FF 39")},
        {"zero bearer and facility", &zeros, kvfake::hex("02 18 04 01 03 01 07 70 03 FF FF 39")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        fresh(ld);
        mark();
        CRN crn = 0;
        ASSERT_EQ(cc_MakeCall(ld, &crn, const_cast<char *>("9"), r.blk, 0, EV_ASYNC), 0);
        auto m = sent(4, 1);
        ASSERT_EQ(m.size(), 1u);
        // Compared as hex text, so that a mismatch prints bytes that can be read against the
        // table.
        EXPECT_EQ(kvfake::to_hex(data_of(m[0])), kvfake::to_hex(r.data));
    }
}

TEST_F(CallSetup, WaitCallArmsTheLineForOneCall) {
    // The unblock is confirmed and a call offered right behind it, code 3 on the firmware's own
    // call id 0x0405, so the synchronous wait meets both in turn.
    respond(245, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{answer(m, 245), unsolicited(kSlot1, hdr(3, 0x0405, 0, 0x81))};
    });
    CRN crn = 0;
    ASSERT_EQ(cc_WaitCall(ld, &crn, nullptr, -1, 0), 0);
    EXPECT_EQ(crn, kCrn1);
    auto m = sent(245, 1);
    ASSERT_EQ(m.size(), 1u);
    // No call exists yet, so the call id is 0; F5 is 245.
    EXPECT_EQ(sent_hdr(m[0]), kvfake::hex("05 07 00 00 00 00 F5 01"));
    EXPECT_FALSE(m[0].data.has_value());
    EXPECT_EQ(entries(m[0]), (std::vector<uint16_t>{0x5F5, 0x503, 0x58A}));
    // The confirmation 0x5F5 is of kind 8, as the wait goes on after it; the two entries that end
    // the wait are of kind 32. In the asynchronous form 0x5F5 ends the wait and is of kind 32
    // itself.
    EXPECT_EQ(kinds(m[0]), (std::vector<uint16_t>{8, 32, 32}));
    EXPECT_EQ(sent(244, 1).size(), 1u);  // blocked again after the call
    // The synchronous wait has used up the offer, so the application must not get it a second time
    // as an event.
    for (const Seen &s : events())
        EXPECT_NE(s.type, CCEV_OFFERED);
    // The CRN is chosen on this side and tied to the id that the firmware gave.
    EXPECT_EQ(is_crn2callid(ld, kCrn1), 0x0405);
}

TEST_F(CallSetup, AsynchronousWaitCallReturnsOnTheUnblock) {
    CRN crn = 0;
    ASSERT_EQ(cc_WaitCall(ld, &crn, nullptr, -1, EV_ASYNC), 0);
    auto m = sent(245, 1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(entries(m[0]), (std::vector<uint16_t>{0x5F5}));
    EXPECT_EQ(kinds(m[0]), (std::vector<uint16_t>{32}));
    // Still 0 after the return: the command keeps the variable's address and fills it when the
    // call is offered, so the variable must live until then.
    EXPECT_EQ(crn, 0u);
    event(kSlot1, hdr(3, 0x0405, 0, 0x81));
    bool offered = false;
    for (const Seen &s : events())
        offered = offered || s.type == CCEV_OFFERED;
    EXPECT_TRUE(offered);
    EXPECT_EQ(crn, kCrn1);
}

TEST_F(CallSetup, WaitCallTimeOutAbortsAndFreesItsCrn) {
    // Silence instead of a confirmation, so that the time-out of 1 ends the wait.
    respond(245, [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    CRN crn = 0;
    EXPECT_EQ(cc_WaitCall(ld, &crn, nullptr, 1, 0), -1);
    EXPECT_EQ(cc_geterror(), 2);
    auto abort = sent(226, 1);
    ASSERT_EQ(abort.size(), 1u);
    // The abort carries call id 0, as there is no call to name, and the same data byte 8A as for
    // an outgoing call.
    EXPECT_EQ(sent_hdr(abort[0]), kvfake::hex("05 07 00 00 01 00 E2 01"));
    EXPECT_EQ(data_of(abort[0]), Bytes{0x8A});
    // Unlike an outgoing call that timed out, this one keeps nothing: the CRN set aside for the
    // expected call goes back, and no call structure stays stored for the line.
    EXPECT_TRUE(maps_empty(ld));
    EXPECT_EQ(_kq_claim(ld, KQ_KEY_CALLSTRUCT), nullptr);
}

TEST_F(CallSetup, AcceptAndAnswerWaitForTheirCompletion) {
    CRN crn = placed();
    struct Row {
        const char *what;
        uint8_t code;
        uint8_t reply;
        std::optional<Bytes> rdata;
        std::function<int()> call;
        std::vector<uint16_t> entries;
        int result;
        int err;
        long drain;  // the completion an asynchronous row leaves to the application
    };
    // An asynchronous accept names the same replies as a synchronous one, while an asynchronous
    // answer names none. The refused answer gives 0x105: 0x100 plus the data byte 5 of the error
    // event 243.
    const std::vector<Row> rows = {
        {"accept", 32, 234, {}, [&] { return cc_AcceptCall(crn, 2, 0); }, {0x5EA, 0x502, 0x5F3}, 0, 0, 0},
        {"accept, async",
         32,
         234,
         {},
         [&] { return cc_AcceptCall(crn, 2, EV_ASYNC); },
         {0x5EA, 0x502, 0x5F3},
         0,
         0,
         CCEV_ACCEPT},
        {"answer", 33, 35, {}, [&] { return cc_AnswerCall(crn, 0, 0); }, {0x523, 0x502, 0x5F3, 0x58A}, 0, 0, 0},
        {"answer, async", 33, 35, {}, [&] { return cc_AnswerCall(crn, 0, EV_ASYNC); }, {}, 0, 0, CCEV_ANSWERED},
        {"answer refused",
         33,
         243,
         Bytes{5},
         [&] { return cc_AnswerCall(crn, 0, 0); },
         {0x523, 0x502, 0x5F3, 0x58A},
         -1,
         0x105,
         0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        mark();
        // Scripted anew for each row, because code 33 is answered by 35 in one row and by 243 in
        // another.
        echo(r.code, r.reply, r.rdata);
        cc_seterror(0);
        EXPECT_EQ(r.call(), r.result);
        EXPECT_EQ(cc_geterror(), r.err);
        auto m = sent(r.code, 1);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(sent_hdr(m[0]), hdr(r.code, 0x8005, 1, 0x81));
        // The lone byte is an element count of 0; the 2 passed to cc_AcceptCall does not appear in
        // the message.
        EXPECT_EQ(data_of(m[0]), Bytes{0});
        EXPECT_EQ(entries(m[0]), r.entries);
        // The completion of an asynchronous one comes before the next row.
        if (r.drain)
            kvrn::test::events_until(r.drain);
    }
}

TEST_F(CallSetup, AcknowledgeAndProgressOnlySend) {
    CRN crn = placed();
    mark();
    ASSERT_EQ(cc_CallAck(crn, 0, CALL_PROCEEDING), 0);
    ASSERT_EQ(cc_CallProgress(crn, 0x108), 0);
    // Both errors are cleared first, since the refusal must set errno and leave the library's own
    // error untouched.
    cc_seterror(0);
    errno = 0;
    EXPECT_EQ(cc_CallAck(crn, 0, 35), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(cc_geterror(), 0);
    auto ack = sent(36, 1);
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(sent_hdr(ack[0]), hdr(36, 0x8005, 7, 0x01));
    // One element of six bytes behind the count gives the 7 in the header.
    EXPECT_EQ(data_of(ack[0]), kvfake::hex("01 18 04 01 03 00 00"));
    auto progress = sent(5, 1);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(sent_hdr(progress[0]), hdr(5, 0x8005, 4, 0x81));
    // Only the low byte of 0x108 goes out, as 08.
    EXPECT_EQ(data_of(progress[0]), kvfake::hex("01 1E 01 08"));
    EXPECT_EQ(isdn_since().size(), 2u);  // the refused one sent nothing
}

TEST_F(CallSetup, MoreDigitsFailWithTheCompletionsCause) {
    CRN crn = placed();
    echo(227, 243, Bytes{7});
    EXPECT_EQ(cc_GetMoreDigits(crn, 3, 5, 0), -1);
    // 0x100 plus the data byte 7 of the error event.
    EXPECT_EQ(cc_geterror(), 0x107);
    auto m = sent(227, 1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(sent_hdr(m[0]), hdr(227, 0x8005, 1, 0x01));
    // The message carries only the number of digits wanted; the 5 passed after it is not sent.
    EXPECT_EQ(data_of(m[0]), Bytes{3});
}

TEST_F(CallSetup, ReqANIKeepsTheNumberAndEndsItsRedirect) {
    CRN crn = placed();
    // The first byte is 0 for success, and the digits start behind the first five bytes.
    echo(242, 241, Bytes{0, 0, 0, 0, 0, '5', '5', '5'});
    char ani[32] = {};
    ASSERT_EQ(cc_ReqANI(crn, ani, 1, 0), 0);
    EXPECT_STREQ(ani, "555");
    CALL_STRUCT_T *cs = is_get_crnp(ld, crn);
    EXPECT_STREQ(cs->cs_anibuf, "555");
    // cs_ani_dest points at the caller's buffer during the request. Left set, it would let a later
    // number be written to a buffer that may no longer exist.
    EXPECT_EQ(cs->cs_ani_dest, nullptr);
    auto m = sent(242, 1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(sent_hdr(m[0]), hdr(242, 0x8005, 1, 0x81));
    EXPECT_EQ(data_of(m[0]), Bytes{1});
    EXPECT_EQ(entries(m[0]), (std::vector<uint16_t>{0x5F1, 0x502, 0x5F3, 0x58A}));
    // Known now: nothing is sent, and an asynchronous request still gets its event.
    char again[32] = {};
    ASSERT_EQ(cc_ReqANI(crn, again, 2, EV_ASYNC), 0);
    EXPECT_STREQ(again, "555");
    // The mark has not moved, so the one message counted is that of the first request.
    EXPECT_EQ(sent(242).size(), 1u);
    auto ev = events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, CCEV_REQANI);
    EXPECT_EQ(ev[0].data.size(), 13u);
    // A refusal ends the redirect too.
    cs->cs_anibuf[0] = 0;
    // With cs_anibuf emptied the number counts as unknown and the request goes out again. A first
    // byte other than 0, here 4, makes the reply a refusal.
    echo(242, 241, Bytes{4});
    EXPECT_EQ(cc_ReqANI(crn, ani, 1, EV_ASYNC), 0);
    kvrn::test::events_until(CCEV_TASKFAIL);
    EXPECT_EQ(cs->cs_ani_dest, nullptr);
    EXPECT_EQ(cc_ReqANI(crn, ani, 5, 0), -1);
    EXPECT_EQ(cc_geterror(), E_ISBADPAR);
    EXPECT_EQ(cc_ReqANI(crn, nullptr, 1, 0), -1);
    EXPECT_EQ(cc_geterror(), E_ISNULLPTR);
}

TEST_F(CallSetup, NetCRVStoresTheReplysValue) {
    CRN crn = placed();
    // The first byte 0 means success; the value follows low byte first, so 34 12 is 0x1234.
    echo(170, 45, Bytes{0, 0x34, 0x12});
    unsigned int crv = 99;
    ASSERT_EQ(cc_GetNetCRV(crn, &crv), 0);
    EXPECT_EQ(crv, 0x1234u);
    EXPECT_EQ(cc_geterror(), 170);  // set first, left by success
    auto m = sent(170, 1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(sent_hdr(m[0]), hdr(170, 0x8005, 0, 0x81));
    // A first byte of 3 is a failure and gives the error 0x100 + 3. The caller's variable is
    // cleared, so the 0x1234 of the earlier request cannot pass for an answer.
    echo(170, 45, Bytes{3});
    EXPECT_EQ(cc_GetNetCRV(crn, &crv), -1);
    EXPECT_EQ(cc_geterror(), 0x103);
    EXPECT_EQ(crv, 0u);
}

}  // namespace
}  // namespace itest
