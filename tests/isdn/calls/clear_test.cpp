// Clear-down, restart, hold and retrieve and the free-form messages against
// the scripted driver: each sends its exact message, waits for what its
// mode says and gives the call back only when the firmware confirms it;
// messages beyond their block are refused before anything is sent.
#include <cstring>

#include "calls.h"

#include "kql.h"

namespace itest {
namespace {

using ClearDown = Calls;

TEST_F(ClearDown, DropCallSendsItsCauseAndKeepsTheCall) {
    CRN crn = placed();
    mark();
    echo(2, 14);
    ASSERT_EQ(cc_DropCall(crn, 16, 0), 0);
    auto m = sent(2, 1);
    ASSERT_EQ(m.size(), 1u);
    // The call id 0x8005 travels low byte first, as 05 80; 4 is the length of the data and 0x81
    // the header's last byte.
    EXPECT_EQ(sent_hdr(m[0]), hdr(2, 0x8005, 4, 0x81));
    // One counted element: 08, its length 1, and the cause 16 as 0x10.
    EXPECT_EQ(data_of(m[0]), kvfake::hex("01 08 01 10"));
    // An expected-reply code is 0x500 plus the message code: 0x50E is the scripted 14, 0x5F3 is
    // 243, the firmware's error event.
    EXPECT_EQ(entries(m[0]), (std::vector<uint16_t>{0x50E, 0x5F3}));
    int dev = -1;
    EXPECT_EQ(cc_CRN2LineDev(crn, &dev), 0);
    EXPECT_EQ(cc_DropCall(crn, 16, EV_ASYNC), 0);
    // Both drops lie behind the same mark, so back() is the asynchronous one; it names its two
    // expected replies as well.
    EXPECT_EQ(sent(2, 2).back().nreplies(), 2);
}

TEST_F(ClearDown, ReleaseGivesTheCallBackOnTheFirmwaresWord) {
    CRN crn = placed();
    mark();
    // 232 is the confirmation, 0x5E8 in the list of expected replies below; without it the release
    // fails and the call stays.
    echo(233, 232);
    ASSERT_EQ(cc_ReleaseCall(crn), 0);
    auto m = sent(233, 1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(sent_hdr(m[0]), hdr(233, 0x8005, 4, 0x81));
    EXPECT_EQ(data_of(m[0]), kvfake::hex("01 08 01 10"));
    EXPECT_EQ(entries(m[0]), (std::vector<uint16_t>{0x5E8, 0x5F3, 0x58A}));
    int dev = -1;
    // The CRN must be dead as soon as the synchronous release returns, for a lookup and for a
    // command alike.
    EXPECT_EQ(cc_CRN2LineDev(crn, &dev), -1);
    EXPECT_EQ(cc_geterror(), E_ISBADCRN);
    EXPECT_EQ(cc_DropCall(crn, 16, 0), -1);
    EXPECT_EQ(cc_geterror(), E_ISBADCRN);
    // The asynchronous release: the outcome comes as the event.
    crn = placed();
    ASSERT_EQ(cc_ReleaseCallEx(crn, EV_ASYNC), 0);
    kvrn::test::events_until(CCEV_RELEASECALL);
    EXPECT_EQ(cc_CRN2LineDev(crn, &dev), -1);
}

// A waiter woken by the release's event finds the call gone at that very
// moment, in every one of many runs: the decoder releases the CRN before
// it posts.
TEST_F(ClearDown, CrnIsGoneWhenTheReleaseEventWakesItsWaiter) {
    // One script serves all the runs, since it answers each 233 on the call id that the message
    // itself carries.
    echo(233, 232);
    for (int i = 0; i < 300; ++i) {
        CRN crn = placed();
        ASSERT_EQ(cc_ReleaseCallEx(crn, EV_ASYNC), 0) << i;
        // Other events may come first and are skipped. A failed wait ends the loop, and the assert
        // below then shows the last type seen, or 0 if there was none.
        long type = 0;
        while (type != CCEV_RELEASECALL && kq_waitevt(20000) != -1)
            type = kq_getevttype();
        ASSERT_EQ(type, CCEV_RELEASECALL) << i;
        int dev = 0;
        ASSERT_EQ(cc_CRN2LineDev(crn, &dev), -1) << i;
        ASSERT_EQ(cc_geterror(), E_ISBADCRN) << i;
        // The line's own lookup must agree with the refusal above: no call record may be left
        // under this CRN.
        ASSERT_EQ(is_get_crnp(ld, crn), nullptr) << i;
    }
}

TEST_F(ClearDown, ReleaseWithoutConfirmationTimesOutAndKeepsTheCall) {
    CRN crn = placed();
    // Nothing is scripted for 233, so the wait runs out with error 2. The firmware has not let go
    // of the call, hence the CRN must still resolve.
    EXPECT_EQ(cc_ReleaseCall(crn), -1);
    EXPECT_EQ(cc_geterror(), 2);
    int dev = -1;
    EXPECT_EQ(cc_CRN2LineDev(crn, &dev), 0);
}

TEST_F(ClearDown, RestartIsRefusedWhileOneIsPending) {
    placed();
    mark();
    // A reply list with nothing in it keeps the firmware silent, which holds the first restart
    // pending while the second one is tried.
    respond(224, [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    ASSERT_EQ(cc_Restart(ld, EV_ASYNC), 0);
    EXPECT_EQ(cc_Restart(ld, EV_ASYNC), -1);
    EXPECT_EQ(cc_geterror(), E_ISRESTART);
    auto m = sent(224, 1);
    ASSERT_EQ(m.size(), 1u);
    // A restart concerns the line and not one call: the call id and the length are 0, and E0 is
    // the code 224.
    EXPECT_EQ(sent_hdr(m[0]), kvfake::hex("05 07 00 00 00 00 E0 01"));
    EXPECT_FALSE(m[0].data.has_value());
    EXPECT_EQ(entries(m[0]), (std::vector<uint16_t>{0x5F3, 0x5E0}));
    EXPECT_EQ(isdn_since().size(), 1u);  // the second restart sent nothing
    // The firmware's restart empties the line and ends the pending state.
    event(kSlot1, hdr(224, 0, 0, 0x01));
    bool restarted = false;
    for (const Seen &s : events())
        restarted = restarted || s.type == CCEV_RESTART;
    EXPECT_TRUE(restarted);
    // The call placed at the start goes with the restart, although nobody released it.
    EXPECT_EQ(is_get_infop(ld)->lc_crn_list, nullptr);
    respond(224, [](const kvfake::Message &) {
        return std::vector<kvfake::Out>{unsolicited(kSlot1, hdr(224, 0, 0, 0x01))};
    });
    // This one succeeds only because the event above ended the pending state; the scripted 224
    // then completes the synchronous wait.
    EXPECT_EQ(cc_Restart(ld, 0), 0);
    EXPECT_EQ(is_restart(ld), 0);
}

TEST_F(ClearDown, HoldAndRetrieveSendTheirMessages) {
    CRN crn = placed();
    // One row is one command. A row without a reply gets silence from the driver, which suits
    // those that return as soon as they have sent; their list of expected replies is empty.
    struct Row {
        const char *what;
        uint8_t code;
        std::optional<uint8_t> reply;
        std::optional<Bytes> rdata;
        std::function<int()> call;
        Bytes data;
        std::vector<uint16_t> entries;
        int result;
        int err;
    };
    // A message without elements still has one data byte, the element count 0.
    const Bytes none = Bytes{0};
    const Bytes cause = kvfake::hex("01 08 01 11");
    // 0x5DA and 0x5D9 are 218 and 217, the two replies scripted for a hold; retrieve waits for 215
    // and 214 in the same way.
    const std::vector<uint16_t> hold = {0x5DA, 0x5D9, 0x58A, 0x502, 0x5F3};
    // The refused hold reports 0x211, which is 0x200 plus the cause 0x11 taken from the reply's
    // element 08.
    const std::vector<Row> rows = {
        {"hold", 219, 218, {}, [&] { return cc_HoldCall(crn, 0); }, none, hold, 0, 0},
        {"hold refused", 219, 217, cause, [&] { return cc_HoldCall(crn, 0); }, none, hold, -1, 0x211},
        {"hold, async", 219, {}, {}, [&] { return cc_HoldCall(crn, EV_ASYNC); }, none, {}, 0, 0},
        {"retrieve",
         216,
         215,
         {},
         [&] { return cc_RetrieveCall(crn, 0); },
         none,
         {0x5D7, 0x5D6, 0x58A, 0x502, 0x5F3},
         0,
         0},
        {"hold ack", 218, {}, {}, [&] { return cc_HoldAck(crn); }, none, {}, 0, 0},
        {"hold rej", 217, {}, {}, [&] { return cc_HoldRej(crn, 0x11); }, cause, {}, 0, 170},
        {"retrieve ack", 215, {}, {}, [&] { return cc_RetrieveAck(crn); }, none, {}, 0, 170},
        {"retrieve rej", 214, {}, {}, [&] { return cc_RetrieveRej(crn, 0x11); }, cause, {}, 0, 170},
    };
    // The rows share one CRN and run in order, so a refused hold must leave the call fit for the
    // rows after it.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        mark();
        if (r.reply)
            echo(r.code, *r.reply, r.rdata);
        else
            respond(r.code, [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
        // Cleared so that the error seen afterwards is this row's own. Some commands leave 170
        // behind although they return 0, and the table pins that too.
        cc_seterror(0);
        EXPECT_EQ(r.call(), r.result);
        EXPECT_EQ(cc_geterror(), r.err);
        auto m = sent(r.code, 1);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(sent_hdr(m[0]), hdr(r.code, 0x8005, static_cast<uint16_t>(r.data.size()), 0x81));
        EXPECT_EQ(data_of(m[0]), r.data);
        EXPECT_EQ(entries(m[0]), r.entries);
        // Takes this row's events off the queue before the next row starts.
        events();
    }
}

TEST_F(ClearDown, SndMsgSendsTheCallersElementsWithinAnIeBlock) {
    CRN crn = placed();
    IE_BLK ie{};
    ie.length = 3;
    ie.data[0] = 0x1C;
    ie.data[1] = 1;
    ie.data[2] = 0x91;
    IE_BLK big{};
    // One byte past the capacity, the smallest length that must be refused.
    big.length = IE_BLK_CAPACITY + 1;
    struct Row {
        const char *what;
        int type;
        IE_BLK *blk;
        int result;
        int err;
        uint8_t code;
        Bytes data;
    };
    // The type is not always the code on the wire: 33 goes out as 46 and 16 as 212. The caller's
    // bytes follow a count byte of 0, so they are not counted, and a null block leaves that byte
    // alone.
    const Row rows[] = {
        {"status enquiry", 33, &ie, 0, 170, 46, kvfake::hex("00 1C 01 91")},
        {"mapped code", 16, &ie, 0, 170, 212, kvfake::hex("00 1C 01 91")},
        {"no block", 15, nullptr, 0, 170, 15, Bytes{0}},
        {"unknown type", 13, &ie, -1, E_ISBADPAR, 0, {}},
        {"beyond an IE_BLK", 7, &big, -1, E_ISBADPAR, 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        mark();
        // The error is checked after a success as well: a message that went out leaves 170.
        EXPECT_EQ(cc_SndMsg(crn, r.type, r.blk), r.result);
        EXPECT_EQ(cc_geterror(), r.err);
        if (r.result != 0)
            continue;
        auto m = sent(r.code, 1);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(sent_hdr(m[0]), hdr(r.code, 0x8005, static_cast<uint16_t>(r.data.size()), 0x81));
        EXPECT_EQ(data_of(m[0]), r.data);
    }
    EXPECT_EQ(isdn_since().size(), 0u);  // the refused ones sent nothing
}

TEST_F(ClearDown, NonCallMessagesGoOnTheBoardLineWithinTheirBlock) {
    NONCRN_BLK b{};
    b.nSapi = 0x100;  // only the low byte is sent
    b.nCes = 1;
    b.length = 4;
    std::memcpy(b.data, "\x1C\x02\x91\xA1", 4);
    NONCRN_BLK big{};
    big.length = NONCRN_DATA_MAX + 1;
    struct Row {
        const char *what;
        int dev;
        int crntype;
        int type;
        NONCRN_BLK *blk;
        int err;
        Bytes hdr;
    };
    // The reference type shows in the header's last byte: 1 gives 0 and 0 gives 0x80. Here too
    // type 33 goes out as 46. An err of 0 marks the rows that must succeed.
    const Row rows[] = {
        {"null reference", bl, 1, 8, &b, 0, hdr(8, 0, 9, 0)},
        {"global reference", bl, 0, 33, &b, 0, hdr(46, 0, 9, 0x80)},
        {"time-slot line", ld, 1, 8, &b, 775, {}},
        {"unknown type", bl, 1, 7, &b, E_ISBADPAR, {}},
        {"no block", bl, 1, 8, nullptr, E_ISBADPAR, {}},
        {"beyond its block", bl, 1, 8, &big, E_ISBADPAR, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        mark();
        EXPECT_EQ(cc_SndNonCallMsg(r.dev, r.crntype, r.type, r.blk), r.err ? -1 : 0);
        if (r.err) {
            EXPECT_EQ(cc_geterror(), r.err);
            EXPECT_EQ(isdn_since().size(), 0u);
            continue;
        }
        // Byte 6 of the 8-byte header is the message code, so the expected header also says which
        // message to look for.
        auto m = sent(r.hdr[6], 1);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(sent_hdr(m[0]), r.hdr);
        // One counted element, 0F with length 2, holds the low byte of nSapi (0x100 gives 00) and
        // nCes 1. The caller's four bytes follow uncounted: 1 + 4 + 4 make the length 9.
        EXPECT_EQ(data_of(m[0]), kvfake::hex("01 0F 02 00 01 1C 02 91 A1"));
    }
}

TEST_F(ClearDown, AClaimedRecordStartsWithAnEmptyNonCallBlock) {
    LD_CC_INFO_T *r = is_get_infop(ld);
    // Dirties the block in the open record, so that a reopened line which did not clear it would
    // hand out 0x5A bytes.
    std::memset(&r->lpNonCrnBlk, 0x5A, sizeof r->lpNonCrnBlk);
    cc_Close(ld);
    lines.erase(lines.begin());
    ld = open_line("tkiB1T1");
    ASSERT_GT(ld, 0);
    NONCRN_BLK got;
    // The different fill shows that the command writes the whole block and does not merely leave
    // it alone.
    std::memset(&got, 0x11, sizeof got);
    ASSERT_EQ(cc_GetNonCallMsg(ld, &got), 0);
    const NONCRN_BLK zero{};
    EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0);
    // A stored message reads the same twice.
    event(kSlot1, hdr(15, 0, 7, 0x01), kvfake::hex("00 00 00 03 04 1C 01"));
    events();
    NONCRN_BLK again{};
    ASSERT_EQ(cc_GetNonCallMsg(ld, &got), 0);
    ASSERT_EQ(cc_GetNonCallMsg(ld, &again), 0);
    EXPECT_EQ(std::memcmp(&got, &again, sizeof got), 0);
    // Of the seven data bytes the fourth, 3, becomes nSapi; the two behind the fifth, 1C 01, are
    // the message itself, hence length 2.
    EXPECT_EQ(got.nSapi, 3);
    EXPECT_EQ(got.length, 2);
    // Pins the layout: a field added or padded differently would change the size that callers rely
    // on.
    EXPECT_EQ(sizeof(NONCRN_BLK), 270u);
    EXPECT_EQ(cc_GetNonCallMsg(ld, nullptr), -1);
    EXPECT_EQ(cc_geterror(), E_ISNULLPTR);
}

TEST_F(ClearDown, PutEvtHasTheFirmwareHandTheEventBack) {
    // The reply's call id bytes 00 90, low byte first, spell the event 0x9000.
    respond(226, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{answer(m, 140, 0x00, 0x90)}; });
    ASSERT_EQ(cc_PutEvt(ld, 0x9000), 0);
    auto m = sent(226, 1);
    ASSERT_EQ(m.size(), 1u);
    // The event number rides in the call id field, and the one data byte, 8C, is 140, the code
    // under which the firmware sends it back.
    EXPECT_EQ(sent_hdr(m[0]), kvfake::hex("05 07 00 90 01 00 E2 01"));
    EXPECT_EQ(data_of(m[0]), Bytes{0x8C});
    kvrn::test::events_until(0x9000);
    // A failed send says nothing of a restart: the pending bit stays.
    is_get_infop(ld)->restart = 1;
    int fd = ntk_gblctl.ntk_fd;
    // A descriptor of -1 makes the send itself fail. It is put back before the checks, so the rest
    // of the test has its driver again.
    ntk_gblctl.ntk_fd = -1;
    int r = cc_PutEvt(ld, 0x9000);
    ntk_gblctl.ntk_fd = fd;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(is_get_infop(ld)->restart, 1);
    is_get_infop(ld)->restart = 0;
}

}  // namespace
}  // namespace itest
