// Board operations of shared-stream trunk boards: the sub-commands and
// records each sends, the values read back, the tests' results and the
// refusals that send nothing.
#include <cerrno>

#include "signal_fixture.h"

namespace ttest {
namespace {

// Runs the board calls against Signal's answers, which hold zeros unless a test fills answer_area.
// A table checks what each call sends and which calls are refused before sending; the other tests
// check how answers turn into values, results and errors. Where a test needs a data part or an
// error in the answer, it adds its own rule after SetUp and relies on that rule being used ahead
// of the fixture's.
class Board : public Signal {};

TEST_F(Board, CallsSendTheirSteps) {
    // Static, so the lambdas can use it without capturing it. The rows that set a parameter assign
    // it when they run, since the reading rows overwrite it.
    static uint32_t value;
    // The device kind is checked before the arguments: a negative time or alarm mode 3 on a slot
    // gives ETK_INVBD, while the same value on the board gives ETK_BADVAL. A bad alarm type or
    // state gives ETK_SYSTEM instead. The data test sends eight bytes with one bit set in each,
    // five as parameters and three as data.
    const std::vector<CallRow> rows = {
        {"clock source",
         [](int b, int) {
             value = 3;
             return tk_setparm(b, 128, &value);
         },
         0,
         {sub(57, 3)}},
        {"board mode",
         [](int b, int) {
             // Only the low byte is sent: 0x105 goes out as 5, with 0 in the next byte.
             value = 0x105;
             return tk_setparm(b, 129, &value);
         },
         0,
         {sub(50, 5)}},
        {"idle 7F",
         [](int b, int) {
             // Setting the idle type takes two messages in this order, the sub-command and then
             // the parameter record with the same choice.
             value = 0;
             return tk_setparm(b, 130, &value);
         },
         0,
         {sub(31), parm(1, 1, 0, 0)}},
        {"idle FF",
         [](int b, int) {
             value = 1;
             return tk_setparm(b, 130, &value);
         },
         0,
         {sub(32), parm(1, 1, 0, 1)}},
        {"idle type 2",
         [](int b, int) {
             value = 2;
             return tk_setparm(b, 130, &value);
         },
         -1,
         {},
         ETK_BADVAL,
         true},
        {"global",
         [](int b, int) {
             // The value follows the parameter number highest byte first, 0x12 then 0x34, unlike
             // the words that sub() builds lowest byte first.
             value = 0x1234;
             return tk_setparm(b, 77, &value);
         },
         0,
         {Sent{48, {77, 0x12, 0x34, 0, 0}}}},
        {"parameter of a slot",
         [](int, int t) {
             value = 1;
             return tk_setparm(t, 77, &value);
         },
         -1,
         {},
         ETK_INVBD},
        {"read global", [](int b, int) { return tk_getparm(b, 77, &value); }, 0, {Sent{49, {77, 0, 0, 0, 0}}}},
        {"read idle type", [](int b, int) { return tk_getparm(b, 130, &value); }, 0, {parm(1, 0, 0, 0)}},
        {"communication test", [](int b, int) { return tk_tstcom(b, 2); }, 0, {sub(16)}},
        {"communication test, negative time", [](int b, int) { return tk_tstcom(b, -1); }, -1, {}, ETK_BADVAL, true},
        {"diagnostics of a slot", [](int, int t) { return tk_rundiag(t, 2, nullptr); }, -1, {}, ETK_INVBD},
        {"data test of a slot, negative time", [](int, int t) { return tk_tstdat(t, -1); }, -1, {}, ETK_INVBD},
        {"diagnostics, negative time", [](int b, int) { return tk_rundiag(b, -1, nullptr); }, -1, {}, ETK_BADVAL, true},
        {"data test", [](int b, int) { return tk_tstdat(b, 0); }, 0, {Sent{19, {1, 2, 4, 8, 16}, Bytes{32, 64, 128}}}},
        {"download", [](int b, int) { return tk_strtdn(b); }, 0, {sub(21)}},
        {"alarm mode", [](int b, int) { return tk_setalrm(b, 2); }, 0, {sub(58, 2)}},
        {"alarm mode 3", [](int b, int) { return tk_setalrm(b, 3); }, -1, {}, ETK_BADVAL, true},
        {"alarm mode 3 of a slot", [](int, int t) { return tk_setalrm(t, 3); }, -1, {}, ETK_INVBD},
        {"yellow on", [](int b, int) { return tk_xmitalrm(b, 0, 1); }, 0, {sub(60)}},
        {"blue off", [](int b, int) { return tk_xmitalrm(b, 1, 0); }, 0, {sub(63)}},
        {"Sa1 on", [](int b, int) { return tk_xmitalrm(b, 2, 1); }, 0, {sub(71)}},
        {"DMA off", [](int b, int) { return tk_xmitalrm(b, 3, 0); }, 0, {sub(70)}},
        {"alarm type 4", [](int b, int) { return tk_xmitalrm(b, 4, 1); }, -1, {}, ETK_SYSTEM, true},
        {"alarm state 2", [](int b, int) { return tk_xmitalrm(b, 0, 2); }, -1, {}, ETK_SYSTEM, true},
    };
    for (const CallRow &r : rows) {
        SCOPED_TRACE(r.what);
        int rc = 0;
        // Passing the expected count makes sent_by wait for messages that a call sends after it
        // has returned.
        auto sent = sent_by([&] { return r.call(bd, ts); }, &rc, r.sent.size());
        EXPECT_EQ(rc, r.rc);
        EXPECT_EQ(sent, r.sent);
        if (r.lasterr >= 0) {
            EXPECT_EQ(ATDV_LASTERR(r.board ? bd : ts), r.lasterr);
        }
        // Empties the event queue, so that events from one row are not left for the next.
        while (kq_waitevt(0) != -1) {
        }
    }
}

TEST_F(Board, ValuesReadBack) {
    struct Row {
        const char *what;
        unsigned long param;
        Bytes area;
        uint32_t value;
    };
    // The clock source is read from higher bits of its byte: 0x18 is binary 11000, which gives 3
    // after a shift by three. The global value starts at the second byte, highest byte first, as
    // it does when set.
    const Row rows[] = {
        {"clock source", 128, {0x18}, 3},
        {"board mode", 129, {0x07}, 7},
        {"global", 77, {0, 0x12, 0x34}, 0x1234},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        answer_area = r.area;
        // All bits start set, so a read that filled only the low bytes would show.
        uint32_t v = 0xFFFFFFFF;
        EXPECT_EQ(tk_getparm(bd, r.param, &v), 0);
        EXPECT_EQ(v, r.value);
    }
}

TEST_F(Board, DataTestResult) {
    answer_area = {1, 2, 4, 8};
    // The rule reads echo when it answers, so changing echo between the calls changes the next
    // answer.
    drv.on_message(Mt().id(0x2002), [this](const kvfake::Message &m) {
        Bytes a = {2, 0, 1, 2, 4, 8, 19, 0};
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, a, echo, 0x213)};
    });
    echo = {16, 32, 64, 128};
    EXPECT_EQ(tk_tstdat(bd, 2), 0);
    // One wrong bit in the last byte, 129 for 128, is enough to fail the test with ETK_MSGCNT.
    echo = {16, 32, 64, 129};
    EXPECT_EQ(tk_tstdat(bd, 2), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), ETK_MSGCNT);
}

TEST_F(Board, DiagnosticsResultReachesTheBuffer) {
    answer_area = {0x5A};
    // The second byte is a guard: the result is one byte, and a longer copy would change 0x11.
    char buf[2] = {0, 0x11};
    EXPECT_EQ(tk_rundiag(bd, 2, buf), 0);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(buf[1], 0x11);
}

TEST_F(Board, ErrorAnswerFailsTheCall) {
    drv.on_message(Mt().id(0x2002), [](const kvfake::Message &m) {
        // The nonzero second byte fails the call and becomes the board's last error unchanged.
        Bytes a = {2, 7, 0, 0, 0, 0, 48, 0};
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, a, std::nullopt, 0x230)};
    });
    uint32_t v = 1;
    EXPECT_EQ(tk_setparm(bd, 77, &v), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), 7);
}

}  // namespace
}  // namespace ttest
