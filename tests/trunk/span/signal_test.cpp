// Trunk signalling on shared-stream devices: the exact sub-commands and
// parameter records each call sends, in order, and the refusals that send
// nothing.
#include <cerrno>
#include <cstring>

#include "signal_fixture.h"

namespace ttest {
namespace {

// Checks the trunk signalling calls by comparing what reaches the driver with literal expected
// messages. A table covers the return value, steps and error of plain calls; some of the tests
// after it read raw control bytes at fixed offsets, which a table row does not show. Those tests
// take the length of the driver's history first and index from it, so earlier messages do not
// shift their checks. Where the content of an answer matters, the test sets answer_area or a
// message handler before making the call.
TEST_F(Signal, CallsSendTheirSteps) {
    // A row holds a name, the call, its return value, the expected steps and, for a refusal, the
    // error; a closing true stands on the rows refused through the board handle. Alarm masks
    // travel byte-swapped in the sub-command but not in the record: 0x1234 goes as 0x3412 beside
    // 0x1234. Setting a mask removes 0xFFFF first and then adds, so the order of steps matters.
    // Line bits put the affected bits in the high nibble and their values in the low one: for 3,
    // set gives 0xF3, add 0x33, remove 0x30.
    const std::vector<CallRow> rows = {
        {"signalling events added",
         [](int, int t) { return tk_setevtmsk(t, TKG_SIGEVT, 0x1011, TKA_ADDMSK); },
         0,
         {sub(54, 0x011)}},
        {"signalling events set",
         [](int, int t) { return tk_setevtmsk(t, TKG_SIGEVT, 0x0011, TKA_SETMSK); },
         0,
         {sub(52, 0xFFFF), sub(54, 0x001)}},
        {"no complete pair removed", [](int, int t) { return tk_setevtmsk(t, TKG_SIGEVT, 0x0100, TKA_SUBMSK); }, 0, {}},
        {"signalling events removed",
         [](int, int t) { return tk_setevtmsk(t, TKG_SIGEVT, 0x8000, TKA_SUBMSK); },
         0,
         {sub(52, 0x008)}},
        {"alarm events added",
         [](int b, int) { return tk_setevtmsk(b, TKG_T1ERREVT, 0x1234, TKA_ADDMSK); },
         0,
         {sub(56, 0x3412), parm(3, 2, 0, 0x1234)}},
        {"alarm events set",
         [](int b, int) { return tk_setevtmsk(b, TKG_T1ERREVT, 0x1234, TKA_SETMSK); },
         0,
         {sub(55, 0xFFFF), parm(3, 3, 0, 0xFFFF), sub(56, 0x3412), parm(3, 2, 0, 0x1234)}},
        {"alarm events removed",
         [](int b, int) { return tk_setevtmsk(b, TKG_T1ERREVT, 0x0001, TKA_SUBMSK); },
         0,
         {sub(55, 0x0100), parm(3, 3, 0, 1)}},
        {"no alarm events removed", [](int b, int) { return tk_setevtmsk(b, TKG_T1ERREVT, 0, TKA_SUBMSK); }, 0, {}},
        {"pulse digits on",
         [](int, int t) { return tk_setevtmsk(t, TKG_PDIGEVT, 0, TKA_SETMSK); },
         0,
         {sub(43), parm(4, 1, 1, 1)}},
        {"pulse digits off",
         [](int, int t) { return tk_setevtmsk(t, TKG_PDIGEVT, 0, TKA_SUBMSK); },
         0,
         {sub(42), parm(4, 1, 1, 0)}},
        {"pulse digits added",
         [](int, int t) { return tk_setevtmsk(t, TKG_PDIGEVT, 0, TKA_ADDMSK); },
         -1,
         {},
         ETK_BADGLOB},
        {"unknown class", [](int, int t) { return tk_setevtmsk(t, 9, 0, TKA_SETMSK); }, -1, {}, ETK_BADGLOB},
        {"alarm events of a slot",
         [](int, int t) { return tk_setevtmsk(t, TKG_T1ERREVT, 1, TKA_ADDMSK); },
         -1,
         {},
         ETK_INVBD},
        {"signalling events of a board",
         [](int b, int) { return tk_setevtmsk(b, TKG_SIGEVT, 1, TKA_ADDMSK); },
         -1,
         {},
         ETK_INVTS,
         true},
        {"idle on", [](int, int t) { return tk_setidle(t, 1); }, 0, {sub(37), parm(0, 1, 1, 1)}},
        {"idle off", [](int, int t) { return tk_setidle(t, 0); }, 0, {sub(35), parm(0, 1, 1, 0)}},
        {"idle state 2", [](int, int t) { return tk_setidle(t, 2); }, -1, {}, ETK_SYSTEM},
        {"transparent", [](int, int t) { return tk_setsigmod(t, 1); }, 0, {sub(28), parm(2, 1, 1, 1)}},
        {"insertion", [](int, int t) { return tk_setsigmod(t, 0); }, 0, {sub(30), parm(2, 1, 1, 0)}},
        {"bits set", [](int, int t) { return tk_settssig(t, 3, TKA_SETMSK); }, 0, {sub(39, 0xF3)}},
        {"bits added", [](int, int t) { return tk_settssig(t, 3, TKA_ADDMSK); }, 0, {sub(39, 0x33)}},
        {"bits removed", [](int, int t) { return tk_settssig(t, 3, TKA_SUBMSK); }, 0, {sub(39, 0x30)}},
        {"bits by an unknown action", [](int, int t) { return tk_settssig(t, 3, 7); }, -1, {}, ETK_BADGLOB},
        {"bits at once", [](int, int t) { return tk_settssigsim(t, 0xA5); }, 0, {sub(39, 0xA5)}},
        {"bits of a board", [](int b, int) { return tk_settssigsim(b, 1); }, -1, {}, ETK_INVTS, true},
        {"tone on", [](int, int t) { return tk_xmittone(t, 1); }, 0, {sub(41)}},
        {"tone off", [](int, int t) { return tk_xmittone(t, 0); }, 0, {sub(40)}},
        {"wink", [](int, int t) { return tk_xmitwink(t, 2); }, 0, {sub(64)}},
        {"wink with a negative time", [](int, int t) { return tk_xmitwink(t, -1); }, -1, {}, ETK_BADGLOB},
        {"multi-task with a negative time", [](int, int t) { return tk_mtfcn(t, 2, -1); }, -1, {}, ETK_BADVAL},
        {"two digits",
         [](int, int t) { return tk_dial(t, const_cast<char *>("12"), 3); },
         0,
         {Sent{67, {2, '1', '2', 0, 0}}}},
        {"seven digits",
         [](int, int t) { return tk_dial(t, const_cast<char *>("1234567"), 3); },
         0,
         {Sent{67, {7, '1', '2', '3', '4'}, Bytes{'5', '6', '7'}}}},
        {"no digits", [](int, int t) { return tk_dial(t, const_cast<char *>(""), 3); }, 0, {}},
        {"33 digits",
         [](int, int t) { return tk_dial(t, const_cast<char *>("123456789012345678901234567890123"), 3); },
         -1,
         {},
         ETK_SYSTEM},
        {"digits on a board",
         [](int b, int) { return tk_dial(b, const_cast<char *>("1"), 3); },
         -1,
         {},
         ETK_INVTS,
         true},
    };
    // An empty step list means nothing may be sent, whether the call is refused or succeeds with
    // no work to do, as dialling an empty string does. A dial puts the digit count and up to four
    // digits in the parameters, zero-filled, and the rest in the data part: seven digits give 7
    // and 1 to 4 there, then 5 to 7 as data.
    check_rows(rows);
}

TEST_F(Signal, BoardCommandsUseTheBoardErrorAndChannel255) {
    size_t before = drv.history().size();
    ASSERT_EQ(tk_setevtmsk(bd, TKG_T1ERREVT, 1, TKA_ADDMSK), 0);
    ASSERT_EQ(tk_settssigsim(ts, 1), 0);
    // The alarm mask sends two messages, its sub-command and its parameter record, and the bits
    // send one; hence three new entries, with the slot's message at before + 2.
    auto h = history(before + 3);
    ASSERT_EQ(h.size(), before + 3);
    const Bytes &b = *h[before].ctl;
    EXPECT_EQ(kvsim::get_u16le(b, 32), 0x260);
    EXPECT_EQ(b[171], 255);
    const Bytes &t = *h[before + 2].ctl;
    // Offset 24 carries 0x200 plus the sub-command number, here 39 for the line bits.
    EXPECT_EQ(kvsim::get_u16le(t, 24), 0x200 + 39);
    EXPECT_EQ(kvsim::get_u16le(t, 32), 0x261);
    EXPECT_EQ(t[171], 0);
}

TEST_F(Signal, MultiTaskFunctionOneHasNoReplyList) {
    // Must be set before the calls: the second one's answer comes back as the data of the event
    // checked at the end.
    answer_area = {9};
    size_t before = drv.history().size();
    EXPECT_EQ(tk_mtfcn(ts, 2, 3), 0);
    EXPECT_EQ(tk_mtfcn(ts, 1, 0), 0);  // asynchronous
    auto h = history(before + 2);
    ASSERT_EQ(h.size(), before + 2);
    EXPECT_EQ(kvsim::get_u16le(*h[before].ctl, 18), 2);
    EXPECT_EQ(kvsim::get_u16le(*h[before].ctl, 165), 2);
    EXPECT_EQ(kvsim::get_u16le(*h[before + 1].ctl, 18), 0);
    EXPECT_EQ(kvsim::get_u16le(*h[before + 1].ctl, 20), 0);
    // The asynchronous completion arrives as an ordinary event.
    auto ev = next_event(2000);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, 0x2050);
    EXPECT_EQ(ev->data, Bytes{9});
}

TEST_F(Signal, SignallingPatternIsDialled) {
    TK_SIGPATINFO p = {1, 1, 1, 0x101, 1, 1, 1, 1, 1};
    int rc = 0;
    auto sent = sent_by([&] { return tk_sigpatfcn(ts, 3, &p); }, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(sent.size(), 1u);
    // The dialled string is G followed by x1 for each of the nine fields, 1 + 9 * 2 = 19
    // characters. Four fit in the parameters after the count and the other 15 go as data. The
    // fourth field, 0x101, is dialled as a plain 1.
    EXPECT_EQ(sent[0].params, (Bytes{19, 'G', 'x', '1', 'x'}));
    EXPECT_EQ(sent[0].data, (Bytes{'1', 'x', '1', 'x', '1', 'x', '1', 'x', '1', 'x', '1', 'x', '1', 'x', '1'}));
}

TEST_F(Signal, SignallingEventMaskIsReadInApplicationBits) {
    answer_area = {0x01, 0x01};
    // Starts with all bits set, so 0x0055 shows that the whole word was replaced.
    unsigned short mask = 0xFFFF;
    EXPECT_EQ(tk_getevtmsk(ts, TKG_SIGEVT, &mask), 0);
    EXPECT_EQ(mask, 0x0055);
    // The refused call still writes the mask: 0 replaces the 0x0055 left by the call before.
    EXPECT_EQ(tk_getevtmsk(bd, TKG_SIGEVT, &mask), -1);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(ATDV_LASTERR(bd), ETK_INVTS);
}

TEST_F(Signal, CasRequestAndItsAnswer) {
    unsigned char reply[32];
    // The fill value marks bytes the call has not written.
    std::memset(reply, 0xEE, sizeof reply);
    // Command 12 is refused before anything is sent, so before still indexes the next message once
    // the valid request goes out.
    unsigned char bad[14] = {12};
    size_t before = drv.history().size();
    EXPECT_EQ(tk_castmgmt(ts, bad, reply), -1);
    EXPECT_EQ(ATDV_LASTERR(ts), ETK_BADCMDERR);
    EXPECT_EQ(drv.history().size(), before);

    // Installed ahead of the call it answers. The 6 in the parameters matches the six data bytes,
    // which repeat the request's identifier, 7.
    drv.on_message(Mt().id(0x2002), [](const kvfake::Message &m) {
        Bytes a = {2, 0, 6, 0, 0, 0, 80, 0};
        Bytes d = {0, 0, 7, 0, 0, 0};
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, a, d, 0x250)};
    });
    unsigned char create[14] = {0, 0, 7, 0, 1, 2, 3, 0, 4, 0, 5, 0, 6, 0};
    EXPECT_EQ(tk_castmgmt(ts, create, reply), 0);
    auto m = history(before + 1)[before];
    EXPECT_EQ(kvsim::get_u16le(*m.ctl, 18), 1);
    // 0x250 is 0x200 + 80, and byte 170 repeats the 80.
    EXPECT_EQ(kvsim::get_u16le(*m.ctl, 24), 0x250);
    EXPECT_EQ(kvsim::get_u16le(*m.ctl, 28), 0);
    EXPECT_EQ((*m.ctl)[170], 80);
    EXPECT_EQ((*m.ctl)[171], 0);
    EXPECT_EQ(*m.data, Bytes(create, create + 14));
    EXPECT_EQ(std::memcmp(reply, "\x00\x00\x07\x00\x00\x00", 6), 0);
    EXPECT_EQ(reply[6], 0xEE);  // no more than the 6-byte answer
}

}  // namespace
}  // namespace ttest
