// The old driver's signalling and time-slot operations against the scripted
// node, reached through the public trunk calls: event masks, idle and
// signalling mode, signalling bits, tone, dialling, wink, the multi-task
// function, and the routing and event calls these boards do not offer;
// and operations reached with a handle this family does not hold.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "kql.h"
#include "otk_calls.h"

namespace {

using namespace otktest;

// Drives the calls for a time slot, and the event masks for both kinds of device, through the
// fixture's case tables. Several calls have two steps, a firmware command and then a value stored
// in the driver, and the rows pin that order: a firmware refusal ends the call before the store.
// Changing some of the signalling bits reads the present ones before it writes. The last test
// leaves the tables and calls the family's operations with handles that are not its own.
constexpr uint32_t kBoard = 0x20D4, kSlot = 0x4100;

using Signal = OldDevice;

// A T1 mask goes to the firmware high byte first and to the driver low byte first, so 0x1234 is
// sent as 12 34 and stored as 34 12, under item 2 to subtract and item 1 to add. Setting a mask is
// a subtraction of everything followed by an addition, hence four commands; if the clearing is
// refused, the addition is not tried.
TEST_F(Signal, EventMasksOfTheBoardAndTheTimeSlot) {
    // Signalling masks are made of bit pairs, and a pair becomes one bit of the two bytes sent:
    // 0x0011 is bit 0 of the first byte, 0x0044 bit 0 of the second and 0x0880 bit 3 of the
    // second. Half a pair, such as 0x0010 alone, selects nothing, so the call returns 0 without
    // sending. For pulse digits the action decides and not the mask: setting switches them on even
    // with 0, subtracting switches them off, and adding is refused.
    check({
        {"T1 subtract nothing: nothing sent",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 0, TKA_SUBMSK); },
         {},
         {},
         0,
         0},
        {"T1 subtract: firmware high byte first, driver as held",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 0x1234, TKA_SUBMSK); },
         {{}, {}},
         {fw(144, at_once(), hex("12 34")), local_set(2, hex("34 12"))},
         0,
         0},
        {"T1 add",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 0x1234, TKA_ADDMSK); },
         {{}, {}},
         {fw(145, at_once(), hex("12 34")), local_set(1, hex("34 12"))},
         0,
         0},
        {"T1 set: all cleared, then added",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 0x0102, TKA_SETMSK); },
         {{}, {}, {}, {}},
         {fw(144, at_once(), hex("ff ff")), local_set(2, hex("ff ff")), fw(145, at_once(), hex("01 02")),
          local_set(1, hex("02 01"))},
         0,
         0},
        {"T1 add refused, then the abort",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 0x0001, TKA_ADDMSK); },
         {refused(0xaa), {}},
         {fw(145, at_once(), hex("00 01")), abort_cmd()},
         -1,
         0xaa},
        {"T1 set: clearing refused, then the abort",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 0x0001, TKA_SETMSK); },
         {refused(0xaa), {}},
         {fw(144, at_once(), hex("ff ff")), abort_cmd()},
         -1,
         0xaa},
        {"T1 kept by the driver fails: no abort",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 0x0001, TKA_ADDMSK); },
         {{}, failed(EIO)},
         {fw(145, at_once(), hex("00 01")), local_set(1, hex("01 00"))},
         -1,
         ETK_SYSTEM,
         EIO},
        {"signalling add: pair 0011 is board bit 001",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_SIGEVT, 0x0011, TKA_ADDMSK); },
         {{}},
         {fw(1, at_once(), hex("01 00"))},
         0,
         0},
        {"signalling subtract of half a pair: nothing sent",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_SIGEVT, 0x0010, TKA_SUBMSK); },
         {},
         {},
         0,
         0},
        {"signalling subtract",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_SIGEVT, 0x0880, TKA_SUBMSK); },
         {{}},
         {fw(0, at_once(), hex("00 08"))},
         0,
         0},
        {"signalling set: all cleared, then added",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_SIGEVT, 0x1110, TKA_SETMSK); },
         {{}, {}},
         {fw(0, at_once(), hex("1f 0f")), fw(1, at_once(), hex("12 00"))},
         0,
         0},
        {"signalling add refused, then the abort",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_SIGEVT, 0x0044, TKA_ADDMSK); },
         {refused(0xa7), {}},
         {fw(1, at_once(), hex("00 01")), abort_cmd()},
         -1,
         0xa7},
        {"pulse digits on",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_PDIGEVT, 0, TKA_SETMSK); },
         {{}, {}},
         {fw(97, at_once()), local_set(4, hex("01"))},
         0,
         0},
        {"pulse digits off",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_PDIGEVT, 0xFFFF, TKA_SUBMSK); },
         {{}, {}},
         {fw(96, at_once()), local_set(4, hex("00"))},
         0,
         0},
        {"pulse digits refused: not kept",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_PDIGEVT, 0, TKA_SETMSK); },
         {refused(0xa9)},
         {fw(97, at_once())},
         -1,
         0xa9},
        {"pulse digits add is refused",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_PDIGEVT, 1, TKA_ADDMSK); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"unknown action",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 1, 3); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"unknown event class",
         kSlot,
         [](int d) { return tk_setevtmsk(d, 9, 1, TKA_ADDMSK); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"T1 on a time slot",
         kSlot,
         [](int d) { return tk_setevtmsk(d, TKG_T1ERREVT, 1, TKA_ADDMSK); },
         {},
         {},
         -1,
         ETK_INVBD},
        {"signalling on a board",
         kBoard,
         [](int d) { return tk_setevtmsk(d, TKG_SIGEVT, 0x11, TKA_ADDMSK); },
         {},
         {},
         -1,
         ETK_INVTS},
    });
}

long getmask(int d, int event) {
    // Preset to a value no case expects: if a failing call left the mask alone, the result would
    // be -1 - 0xEEEE = -61167 and not -1.
    unsigned short m = 0xEEEE;
    int rc = tk_getevtmsk(d, event, &m);
    return rc == 0 ? m : -1 - m;  // a failure gives -1 when the mask was cleared
}

// The source depends on the event class. The T1 mask is read from the driver's item 5, low byte
// first, though it is changed through items 1 and 2. Pulse digits come from item 4, the one that
// switching them writes. Signalling is asked of the board: in the reply 01 01 the first byte gives
// 0x0011 and the second 0x0044, together 0x0055.
TEST_F(Signal, EventMasksAreReadBack) {
    // The last row calls tk_getevtmsk itself, because getmask always passes a valid address. A
    // refused read of the signalling mask is not followed by an abort, unlike a refused change of
    // it.
    check({
        {"T1 from the driver's copy",
         kBoard,
         [](int d) { return getmask(d, TKG_T1ERREVT); },
         {{0xFF, hex("34 12")}},
         {local_get(5)},
         0x1234,
         0},
        {"pulse digits from the driver",
         kSlot,
         [](int d) { return getmask(d, TKG_PDIGEVT); },
         {{0xFF, hex("01")}},
         {local_get(4)},
         1,
         0},
        {"signalling from the board, pairs set",
         kSlot,
         [](int d) { return getmask(d, TKG_SIGEVT); },
         {{3, hex("01 01")}},
         {fw(99, waiting(3))},
         0x0055,
         0},
        {"signalling refused",
         kSlot,
         [](int d) { return getmask(d, TKG_SIGEVT); },
         {refused(0xa7)},
         {fw(99, waiting(3))},
         -1,
         0xa7},
        {"unknown event class", kSlot, [](int d) { return getmask(d, 0); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"pulse digits of a board", kBoard, [](int d) { return getmask(d, TKG_PDIGEVT); }, {}, {}, -1, ETK_INVTS},
        {"no place for the mask",
         kSlot,
         [](int d) { return tk_getevtmsk(d, TKG_SIGEVT, nullptr); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
    });
}

// Idle state and signalling mode are chosen by the command number and then stored under items 6
// and 7, where ATTK_IDLEST and ATTK_TSMODE read them. Transparent mode stores 1 although its
// command, 80, is the lower of the two. Tone has the command alone and stores nothing. No refusal
// in this table is followed by an abort.
TEST_F(Signal, IdleModeToneAndSignallingBits) {
    // Adding and subtracting send one command per bit, so A and C take two, and bits above the low
    // four are ignored. Setting reads the present bits and writes all four in one byte. In
    // tk_settssigsim the high four bits select and the low four give the values: for 0x11 with 88
    // read, 0x0A gains A and becomes 0x0B; for 0xA0 with 8c read, 0x0B loses B and D, which leaves
    // 0x01.
    check({
        {"idle on, then kept",
         kSlot,
         [](int d) { return tk_setidle(d, TKIS_ENABLE); },
         {{}, {}},
         {fw(83, at_once()), local_set(6, hex("01"))},
         0,
         0},
        {"idle off, then kept",
         kSlot,
         [](int d) { return tk_setidle(d, TKIS_DISABLE); },
         {{}, {}},
         {fw(82, at_once()), local_set(6, hex("00"))},
         0,
         0},
        {"idle refused: not kept",
         kSlot,
         [](int d) { return tk_setidle(d, TKIS_ENABLE); },
         {refused(0xae)},
         {fw(83, at_once())},
         -1,
         0xae},
        {"transparent signalling, then kept",
         kSlot,
         [](int d) { return tk_setsigmod(d, TKM_TRANSP); },
         {{}, {}},
         {fw(80, at_once()), local_set(7, hex("01"))},
         0,
         0},
        {"signalling insertion, then kept",
         kSlot,
         [](int d) { return tk_setsigmod(d, TKM_SIGINS); },
         {{}, {}},
         {fw(81, at_once()), local_set(7, hex("00"))},
         0,
         0},
        {"tone on", kSlot, [](int d) { return tk_xmittone(d, TKIS_ENABLE); }, {{}}, {fw(117, at_once())}, 0, 0},
        {"tone off", kSlot, [](int d) { return tk_xmittone(d, TKIS_DISABLE); }, {{}}, {fw(116, at_once())}, 0, 0},
        {"add bits A and C",
         kSlot,
         [](int d) { return tk_settssig(d, TKB_ABIT | TKB_CBIT, TKA_ADDMSK); },
         {{}, {}},
         {fw(113, at_once()), fw(213, at_once())},
         0,
         0},
        {"clear bits B and D",
         kSlot,
         [](int d) { return tk_settssig(d, TKB_BBIT | TKB_DBIT, TKA_SUBMSK); },
         {{}, {}},
         {fw(114, at_once()), fw(214, at_once())},
         0,
         0},
        {"the first refused bit ends the call",
         kSlot,
         [](int d) { return tk_settssig(d, TKB_ABIT | TKB_BBIT, TKA_ADDMSK); },
         {refused(0xb7)},
         {fw(113, at_once())},
         -1,
         0xb7},
        {"no bit: nothing sent", kSlot, [](int d) { return tk_settssig(d, 0xF0, TKA_ADDMSK); }, {}, {}, 0, 0},
        {"set A and C, clear B and D",
         kSlot,
         [](int d) { return tk_settssig(d, 0x05, TKA_SETMSK); },
         {{5, hex("ff")}, {}},
         {fw(0x65, waiting(5)), fw(3, at_once(), hex("05"))},
         0,
         0},
        // Transmitted bits now B and D (0x88 reads as 0x0A): only A changes.
        {"change A, keep the others",
         kSlot,
         [](int d) { return tk_settssigsim(d, 0x11); },
         {{5, hex("88")}, {}},
         {fw(0x65, waiting(5)), fw(3, at_once(), hex("0b"))},
         0,
         0},
        {"change B and D to 0",
         kSlot,
         [](int d) { return tk_settssigsim(d, 0xA0); },
         {{5, hex("8c")}, {}},
         {fw(0x65, waiting(5)), fw(3, at_once(), hex("01"))},
         0,
         0},
        {"unknown action", kSlot, [](int d) { return tk_settssig(d, 1, 5); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"idle state 2", kSlot, [](int d) { return tk_setidle(d, 2); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"signalling mode 2", kSlot, [](int d) { return tk_setsigmod(d, 2); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"tone state 7", kSlot, [](int d) { return tk_xmittone(d, 7); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"idle of a board", kBoard, [](int d) { return tk_setidle(d, 1); }, {}, {}, -1, ETK_INVTS},
        {"bits of a board", kBoard, [](int d) { return tk_settssigsim(d, 0xF0); }, {}, {}, -1, ETK_INVTS},
    });
}

// Without the bits the time slot transmits now, a change of some of them
// is not sent (the others would go out as guesses); a change of all four
// does not need them.
TEST_F(Signal, FailedReadOfTheCurrentBitsSendsNoGuess) {
    // The high half of the argument decides whether the failed read matters. 0x11 selects A alone,
    // so B, C and D would have to come from the read, and the call ends with the read's error.
    // 0xF5 replaces all four, so the result is 5 whatever was read, and the call succeeds with
    // last error 0 although the read was refused. Setting 0x0A through the mask replaces all four
    // as well.
    check({
        {"change of A only",
         kSlot,
         [](int d) { return tk_settssigsim(d, 0x11); },
         {refused(0xa7)},
         {fw(0x65, waiting(5))},
         -1,
         0xa7},
        {"read fails in the driver",
         kSlot,
         [](int d) { return tk_settssigsim(d, 0x30); },
         {failed(EIO)},
         {fw(0x65, waiting(5))},
         -1,
         ETK_SYSTEM,
         EIO},
        {"change of all four",
         kSlot,
         [](int d) { return tk_settssigsim(d, 0xF5); },
         {refused(0xa7), {}},
         {fw(0x65, waiting(5)), fw(3, at_once(), hex("05"))},
         0,
         0},
        {"set through the mask",
         kSlot,
         [](int d) { return tk_settssig(d, 0x0A, TKA_SETMSK); },
         {refused(0xa7), {}},
         {fw(0x65, waiting(5)), fw(3, at_once(), hex("0a"))},
         0,
         0},
    });
}

// A dial string goes out as a length byte and the ASCII digits, so "123" is 03 31 32 33; 32 digits
// are the limit. An empty string returns 0 even with a time-out of -1, so emptiness is looked at
// before the time-out. A positive time-out waits for a completion: 98 for dialling, 117 for the
// wink, and 6 with qualifier 60 in place of 0x38 for the multi-task function.
TEST_F(Signal, DialWinkAndMultiTaskFunction) {
    // Declared outside the row so that the lambda can capture it and c_str() stays valid while the
    // call runs on its thread.
    const std::string d32(32, '5');
    Bytes d32_sent(33, '5');  // the length byte, then the digits
    d32_sent[0] = 32;
    // The 33-digit string is a temporary inside its lambda and lives until tk_dial has returned. A
    // refused dial is followed by the abort, a refused wink is not.
    check({
        {"dial, accepted",
         kSlot,
         [](int d) { return tk_dial(d, const_cast<char *>("123"), 0); },
         {{}},
         {fw(2, at_once(), hex("03 31 32 33"))},
         0,
         0},
        {"dial, waited for",
         kSlot,
         [](int d) { return tk_dial(d, const_cast<char *>("12"), 7); },
         {{98, {}}},
         {fw(2, waiting(98), hex("02 31 32"), 0, 7)},
         0,
         0},
        {"dial of 32 digits",
         kSlot,
         [&](int d) { return tk_dial(d, const_cast<char *>(d32.c_str()), 0); },
         {{}},
         {fw(2, at_once(), d32_sent)},
         0,
         0},
        {"dial refused, then the abort",
         kSlot,
         [](int d) { return tk_dial(d, const_cast<char *>("9"), 0); },
         {refused(0xaf), {}},
         {fw(2, at_once(), hex("01 39")), abort_cmd()},
         -1,
         0xaf},
        {"empty dial string: nothing sent",
         kSlot,
         [](int d) { return tk_dial(d, const_cast<char *>(""), -1); },
         {},
         {},
         0,
         0},
        {"dial of 33 digits",
         kSlot,
         [](int d) { return tk_dial(d, const_cast<char *>(std::string(33, '1').c_str()), 0); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"dial, negative time-out",
         kSlot,
         [](int d) { return tk_dial(d, const_cast<char *>("1"), -1); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"dial without a string", kSlot, [](int d) { return tk_dial(d, nullptr, 0); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"dial on a board",
         kBoard,
         [](int d) { return tk_dial(d, const_cast<char *>("1"), 0); },
         {},
         {},
         -1,
         ETK_INVTS},
        {"wink, waited for",
         kSlot,
         [](int d) { return tk_xmitwink(d, 5); },
         {{117, {}}},
         {fw(118, waiting(117), {}, 0, 5)},
         0,
         0},
        {"wink, accepted", kSlot, [](int d) { return tk_xmitwink(d, 0); }, {{}}, {fw(118, at_once())}, 0, 0},
        {"wink refused: no abort",
         kSlot,
         [](int d) { return tk_xmitwink(d, 0); },
         {refused(0xb8)},
         {fw(118, at_once())},
         -1,
         0xb8},
        {"wink, negative time-out", kSlot, [](int d) { return tk_xmitwink(d, -1); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"multi-task function, waited for",
         kSlot,
         [](int d) { return tk_mtfcn(d, 9, 4); },
         {{6, {}}},
         {fw(132, waiting(6, 60), hex("09"), 0, 4)},
         0,
         0},
        {"multi-task function, accepted",
         kSlot,
         [](int d) { return tk_mtfcn(d, 9, 0); },
         {{}},
         {fw(132, at_once(), hex("09"))},
         0,
         0},
        {"multi-task function, negative time-out",
         kSlot,
         [](int d) { return tk_mtfcn(d, 1, -3); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
    });
}

// The calls in the table get valid addresses and still fail with ETK_INVMSG, without a frame.
// tk_sendevt behaves differently: it prints a message and leaves the last error at 0, so it is
// tested apart from the table.
TEST_F(Signal, RoutingAndApplicationEventsAreNotOffered) {
    SC_TSINFO ts{};
    CT_DEVINFO ct{};
    check({
        {"assign transmit slot", kSlot, [&](int d) { return tk_assignxmitslot(d, &ts, 7); }, {}, {}, -1, ETK_INVMSG},
        {"device information", kSlot, [&](int d) { return tk_getctinfo(d, &ct); }, {}, {}, -1, ETK_INVMSG},
        {"transmit slot", kBoard, [&](int d) { return tk_getxmitslot(d, &ts); }, {}, {}, -1, ETK_INVMSG},
        {"listen", kSlot, [&](int d) { return tk_listen(d, &ts); }, {}, {}, -1, ETK_INVMSG},
        {"unassign", kSlot, [](int d) { return tk_unassignxmitslot(d, 7); }, {}, {}, -1, ETK_INVMSG},
        {"unlisten", kSlot, [](int d) { return tk_unlisten(d); }, {}, {}, -1, ETK_INVMSG},
    });
    open_as(kSlot);
    unsigned char data[2] = {1, 2};
    // Capturing has to begin before the call; it ends with the comparison below, which expects the
    // text exactly, newline included.
    testing::internal::CaptureStdout();
    EXPECT_EQ(tk_sendevt(h, 0x55, data, 2, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "!!!!!!! tk_sendevt is not supported for old TKI cards\n");
    EXPECT_EQ(ATDV_LASTERR(h), 0);
    EXPECT_FALSE(drv.next_ioctl(std::chrono::milliseconds(50)));
}

// Serves by its address alone: put in dv_getevt, it differs from tk_getevt and so marks the device
// as another family's.
EV_EBLK *other_fetcher(DV_DEVSTRUCT *) { return nullptr; }

// Every operation of the family, called with handle d; the pointer result
// of the board's signalling bits as 0 or -1.
std::vector<std::pair<const char *, std::function<long(int)>>> every_operation() {
    // Static because the lambdas are called after this function has returned; statics need no
    // capture and are still there then.
    static SC_TSINFO ts{};
    static CT_DEVINFO ct{};
    static uint32_t v = 1;
    static unsigned short m = 0;
    static char buf[64];
    // The arguments avoid the values that the other tests see refused, because a bad argument
    // gives EINVAL too and would let the handle test pass for the wrong reason. The entries call
    // the family's own functions and not the public ones, except for tk_route.
    return {
        {"ATTK_BDSGBIT", [](int d) { return oATTK_BDSGBIT(d) ? 0L : -1L; }},
        {"ATTK_BDMODE", [](int d) { return oATTK_BDMODE(d); }},
        {"ATTK_DNLDVER", [](int d) { return oATTK_DNLDVER(d); }},
        {"ATTK_IDLEST", [](int d) { return oATTK_IDLEST(d); }},
        {"ATTK_ROMVER", [](int d) { return oATTK_ROMVER(d); }},
        {"ATTK_STATUS", [](int d) { return oATTK_STATUS(d); }},
        {"ATTK_TSMODE", [](int d) { return oATTK_TSMODE(d); }},
        {"ATTK_TSSGBIT", [](int d) { return oATTK_TSSGBIT(d); }},
        {"assignxmitslot", [](int d) { return otk_assignxmitslot(d, &ts, 0); }},
        {"dial", [](int d) { return otk_dial(d, const_cast<char *>("1"), 0); }},
        {"getctinfo", [](int d) { return otk_getctinfo(d, &ct); }},
        {"getevtmsk", [](int d) { return otk_getevtmsk(d, TKG_SIGEVT, &m); }},
        {"getparm", [](int d) { return otk_getparm(d, 7, &v); }},
        {"getxmitslot", [](int d) { return otk_getxmitslot(d, &ts); }},
        {"listen", [](int d) { return otk_listen(d, &ts); }},
        {"mtfcn", [](int d) { return otk_mtfcn(d, 1, 0); }},
        {"rundiag", [](int d) { return otk_rundiag(d, 0, buf); }},
        {"setalrm", [](int d) { return otk_setalrm(d, 1); }},
        {"setevtmsk", [](int d) { return otk_setevtmsk(d, TKG_SIGEVT, 0x11, TKA_ADDMSK); }},
        {"setidle", [](int d) { return otk_setidle(d, 1); }},
        {"setparm", [](int d) { return otk_setparm(d, 7, &v); }},
        {"setsigmod", [](int d) { return otk_setsigmod(d, 1); }},
        {"settssig", [](int d) { return otk_settssig(d, 1, TKA_ADDMSK); }},
        {"settssigsim", [](int d) { return otk_settssigsim(d, 0x11); }},
        {"strtdn", [](int d) { return otk_strtdn(d); }},
        {"tstcom", [](int d) { return otk_tstcom(d, 0); }},
        {"tstdat", [](int d) { return otk_tstdat(d, 0); }},
        {"unassignxmitslot", [](int d) { return otk_unassignxmitslot(d, 0); }},
        {"unlisten", [](int d) { return otk_unlisten(d); }},
        {"xmitalrm", [](int d) { return otk_xmitalrm(d, 1, 1); }},
        {"xmittone", [](int d) { return otk_xmittone(d, 1); }},
        {"xmitwink", [](int d) { return otk_xmitwink(d, 0); }},
        {"sendevt", [](int d) { return otk_sendevt(d, 1, nullptr, 0, 0); }},
        {"route", [](int d) { return tk_route(d, 1, -1, 1); }},
    };
}

// A handle the device layer holds for another family (its own fetcher, no
// attribute record of this family), one it holds without a record, and
// one it does not hold: every operation refuses it with errno EINVAL and
// sends nothing.
TEST_F(OldDriver, OperationsRefuseAHandleOfAnotherFamily) {
    int fds[2], fds2[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(fds2), 0);
    // Zeroed, so the attribute pointer of other is null unless an operation sets it, which is
    // checked after the loops.
    DV_DEVSTRUCT other{}, bare{};
    other.dv_fd = fds[0];
    other.dv_getevt = other_fetcher;
    bare.dv_fd = fds2[0];
    bare.dv_getevt = tk_getevt;  // this family's fetcher, but no record
    // Registering gives the structure a handle, so the operations find a device behind the number
    // and have to notice that it is not theirs; 9999 covers the case of no device at all.
    const int ho = _vc_register(&other);
    ASSERT_GE(ho, 1);
    const int hb = _vc_register(&bare);
    ASSERT_GE(hb, 1);
    for (int dev : {ho, hb, 9999}) {
        for (const auto &[name, op] : every_operation()) {
            // Cleared before each call, as an EINVAL left by the operation before would otherwise
            // pass for this one's.
            errno = 0;
            EXPECT_EQ(op(dev), -1) << name << " on " << dev;
            EXPECT_EQ(errno, EINVAL) << name << " on " << dev;
        }
    }
    // A refused operation must not leave an attribute record on a device that belongs to another
    // family.
    EXPECT_EQ(other.dv_stdattr, nullptr);
    // One wait after the loops covers all the calls, since a command sent by any of them would
    // still be there to fetch.
    EXPECT_FALSE(drv.next_ioctl(std::chrono::milliseconds(50)));
    // Both handles are given back before the descriptors are closed and the structures go out of
    // scope, so no registered handle outlives what it refers to.
    EXPECT_EQ(_vc_deregister(ho), 0);
    EXPECT_EQ(_vc_deregister(hb), 0);
    for (int fd : {fds[0], fds[1], fds2[0], fds2[1]})
        close(fd);
}

}  // namespace
