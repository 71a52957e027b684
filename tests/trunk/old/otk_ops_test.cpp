// The old driver's operations against the scripted node: the extended
// attributes, the board operations and the signalling and time-slot
// operations, each reached through the public call of its name. Every case
// states the frames the node receives, byte for byte, its answers and what
// the call makes of them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "kql.h"
#include "otk_calls.h"

namespace {

using namespace otktest;

// Feeds tables of cases to the fixture, which opens a fresh device per row with that row's
// board-type code, makes the call on a second thread while the script answers its commands, and
// then compares frames, return value, last error and, where the row names one, errno. The script
// needs one answer for each frame the row expects, as a surplus command fails the test. Calls that
// hand back a pointer or fill a buffer do not fit a row, so their tests open the device themselves
// and look at the bytes before it is closed.
constexpr uint32_t kBoard30 = 0x20D4, kBoard24 = 0x2064, kSlot = 0x4100, kNoSlots = 0x5000;

using Ops = OldDevice;

// One bit is set per byte, from bit 0 in the first to bit 7 in the last. The data test sends this
// pattern and expects it back.
const Bytes kWalk = hex("01 02 04 08 10 20 40 80");

// The reply is converted according to the attribute: the same bytes 01 02 03 04 read as 0x04030201
// for the board mode but as 0x01020304 for the download version. The ROM version skips byte 0 of
// its reply, which the clock-source read in the parameter tests uses. The signalling byte is
// permuted bit by bit: in 05, bit 0 moves to 0x10 and bit 2 to 0x01, which gives 0x11, while bit 7
// moves to 0x08.
TEST_F(Ops, ExtendedAttributesAskOneQuestionAndConvertTheAnswer) {
    // A refusal code such as 0xa8 turns up unchanged as the last error, a failed ioctl gives
    // ETK_SYSTEM with its errno, and no abort follows either. A question for the wrong kind of
    // device is turned down before a frame goes out.
    check({
        {"board mode, little-endian",
         kBoard30,
         [](int d) { return ATTK_BDMODE(d); },
         {{140, hex("01 02 03 04")}},
         {fw(0xE0, waiting(140))},
         0x04030201,
         0},
        {"download version, first byte highest",
         kBoard30,
         [](int d) { return ATTK_DNLDVER(d); },
         {{139, hex("01 02 03 04")}},
         {fw(0xF5, waiting(139))},
         0x01020304,
         0},
        {"ROM version from the bytes after the first",
         kBoard24,
         [](int d) { return ATTK_ROMVER(d); },
         {{130, hex("09 01 02 03 04 05 06 07 08 09")}},
         {fw(0xF2, waiting(130))},
         0x01020304,
         0},
        {"status", kSlot, [](int d) { return ATTK_STATUS(d); }, {{4, hex("5a")}}, {fw(0x64, waiting(4))}, 0x5a, 0},
        {"signalling bits 05 remapped",
         kSlot,
         [](int d) { return ATTK_TSSGBIT(d); },
         {{5, hex("05")}},
         {fw(0x65, waiting(5))},
         0x11,
         0},
        {"signalling bits 80 remapped",
         kSlot,
         [](int d) { return ATTK_TSSGBIT(d); },
         {{5, hex("80")}},
         {fw(0x65, waiting(5))},
         0x08,
         0},
        {"signalling bits ff remapped",
         kSlot,
         [](int d) { return ATTK_TSSGBIT(d); },
         {{5, hex("ff")}},
         {fw(0x65, waiting(5))},
         0xff,
         0},
        {"idle state kept by the driver",
         kSlot,
         [](int d) { return ATTK_IDLEST(d); },
         {{0xFF, hex("01")}},
         {local_get(6)},
         1,
         0},
        {"signalling mode kept by the driver",
         kSlot,
         [](int d) { return ATTK_TSMODE(d); },
         {{0xFF, hex("01")}},
         {local_get(7)},
         1,
         0},
        {"refused question",
         kBoard30,
         [](int d) { return ATTK_BDMODE(d); },
         {refused(0xa8)},
         {fw(0xE0, waiting(140))},
         -1,
         0xa8},
        {"failed driver-local read",
         kSlot,
         [](int d) { return ATTK_TSMODE(d); },
         {failed(EIO)},
         {local_get(7)},
         -1,
         ETK_SYSTEM,
         EIO},
        {"board question on a time slot", kSlot, [](int d) { return ATTK_DNLDVER(d); }, {}, {}, -1, ETK_INVBD},
        {"board mode on a time slot", kSlot, [](int d) { return ATTK_BDMODE(d); }, {}, {}, -1, ETK_INVBD},
        {"idle state of a board", kBoard30, [](int d) { return ATTK_IDLEST(d); }, {}, {}, -1, ETK_INVTS},
        {"status of a board", kBoard24, [](int d) { return ATTK_STATUS(d); }, {}, {}, -1, ETK_INVTS},
    });
}

// One byte per time slot from the groups of the board's answer.
TEST_F(Ops, BoardSignallingBitsPerTimeSlot) {
    // A row type of its own, since Case compares a number and this call returns a pointer to
    // bytes. The reply is 32 bytes in each row, but the layout differs: four groups of three bytes
    // for 24 slots, eight groups of four for 30, with one bit per slot in each group.
    struct BdCase {
        const char *what;
        uint32_t code;
        Bytes reply;
        std::vector<std::pair<int, uint8_t>> set;  // time slot, byte; all others 0
    } cases[] = {
        {"24 slots: group 0 bit 0, group 2 bit 1",
         kBoard24,
         [] {
             // Byte 0 is in group 0, whose bit 0 gives slot 0 the value 0x10. Byte 6 starts group
             // 2 (6 / 3), whose bit 1 belongs to slot 1 and gives 0x01.
             Bytes r(32, 0);
             r[0] = 0x01;
             r[6] = 0x02;
             return r;
         }(),
         {{0, 0x10}, {1, 0x01}}},
        {"24 slots: the last slot in every group",
         kBoard24,
         [] {
             Bytes r(32, 0);
             // Slot 23 is bit 7 of a group's third byte, so bytes 2, 5, 8 and 11 are set. Groups 0
             // and 2 give 0x10 and 0x01, and the other two complete 0x33.
             for (int g = 0; g < 4; ++g)
                 r[3 * g + 2] = 0x80;
             return r;
         }(),
         {{23, 0x33}}},
        {"30 slots: groups 0 and 1 of slot 0, group 7 of slot 29",
         kBoard30,
         [] {
             Bytes r(32, 0);
             r[0] = 0x01;
             r[4] = 0x01;
             // Byte 31 is the fourth byte of group 7 (4 * 7 + 3), and bit 5 in it is slot 3 * 8 +
             // 5 = 29, the last one of the board.
             r[31] = 0x20;
             return r;
         }(),
         {{0, 0x30}, {29, 0x08}}},
        {"a board of no time slots: all zero", kNoSlots, Bytes(32, 0xFF), {}},
    };
    for (const BdCase &c : cases) {
        SCOPED_TRACE(c.what);
        open_as(c.code);
        char *p = nullptr;
        Outcome o = run(
            [&] {
                p = ATTK_BDSGBIT(h);
                return p ? 0L : -1L;
            },
            {{133, c.reply}});
        EXPECT_EQ(as_text(o.sent), as_text({fw(0xE5, waiting(133))}));
        ASSERT_NE(p, nullptr);
        // Thirty bytes are compared for every board type: a 24-slot board has to leave the last
        // six at zero, and the board without slots all thirty, although its reply is full of FF.
        Bytes want(30, 0);
        for (auto [slot, v] : c.set)
            want[static_cast<size_t>(slot)] = v;
        EXPECT_EQ(kvfake::to_hex(Bytes(p, p + 30)), kvfake::to_hex(want));
        EXPECT_EQ(tk_close(h), 0);
        h = -1;
    }
    open_as(kSlot);
    errno = 0;
    EXPECT_EQ(ATTK_BDSGBIT(h), nullptr);
    EXPECT_EQ(ATDV_LASTERR(h), ETK_INVBD);
}

long setparm(int d, unsigned long param, uint32_t v) { return tk_setparm(d, param, &v); }

// An ordinary parameter travels as its number, low byte first, and then its value, high byte
// first: 7 and 0xAB12 become 07 00 ab 12. Clock source and board mode have commands of their own
// and send one byte cut to four bits, so 0x13 goes out as 03. The board's commands in this table
// carry the flag 0x40, those of the time slot do not. The idle type sends no data, as the choice
// is in the command number, 210 or 211.
TEST_F(Ops, BoardParametersAreSetWithTheirCommands) {
    // The idle type takes two steps: the firmware has to accept it before the driver's copy, item
    // 3, is written, so a refusal leaves that copy as it was. After a refused parameter or clock
    // the abort uses up a second script entry, yet the last error stays that of the refusal, such
    // as 0xaa.
    check({
        {"time-slot parameter, value high byte first",
         kSlot,
         [](int d) { return setparm(d, 5, 0x1234); },
         {{}},
         {fw(30, at_once(), hex("05 00 12 34"))},
         0,
         0},
        {"clock source, low four bits",
         kBoard30,
         [](int d) { return setparm(d, TKG_SETCLK, 0x13); },
         {{}},
         {fw(146, at_once(), hex("03"), 0x40)},
         0,
         0},
        {"board mode, low four bits",
         kBoard30,
         [](int d) { return setparm(d, TKG_SETBDMD, 0x25); },
         {{}},
         {fw(136, at_once(), hex("05"), 0x40)},
         0,
         0},
        {"idle type 7F, then kept by the driver",
         kBoard30,
         [](int d) { return setparm(d, TKG_IDLTYP, IDLE_7F); },
         {{}, {}},
         {fw(210, at_once(), {}, 0x40), local_set(3, hex("00"))},
         0,
         0},
        {"idle type FF, then kept by the driver",
         kBoard24,
         [](int d) { return setparm(d, TKG_IDLTYP, IDLE_FF); },
         {{}, {}},
         {fw(211, at_once(), {}, 0x40), local_set(3, hex("01"))},
         0,
         0},
        {"other global parameter",
         kBoard30,
         [](int d) { return setparm(d, 7, 0xAB12); },
         {{}},
         {fw(133, at_once(), hex("07 00 ab 12"), 0x40)},
         0,
         0},
        {"refused time-slot parameter, then the abort",
         kSlot,
         [](int d) { return setparm(d, 5, 1); },
         {refused(0xaa), {}},
         {fw(30, at_once(), hex("05 00 00 01")), abort_cmd()},
         -1,
         0xaa},
        {"refused clock, then the abort",
         kBoard30,
         [](int d) { return setparm(d, TKG_SETCLK, 1); },
         {refused(0xc4), {}},
         {fw(146, at_once(), hex("01"), 0x40), abort_cmd()},
         -1,
         0xc4},
        {"refused idle type: not kept, no abort",
         kBoard30,
         [](int d) { return setparm(d, TKG_IDLTYP, 1); },
         {refused(0xac)},
         {fw(211, at_once(), {}, 0x40)},
         -1,
         0xac},
        {"idle type kept fails",
         kBoard30,
         [](int d) { return setparm(d, TKG_IDLTYP, 0); },
         {{}, failed(EIO)},
         {fw(210, at_once(), {}, 0x40), local_set(3, hex("00"))},
         -1,
         ETK_SYSTEM,
         EIO},
        {"idle type 2 refused, nothing sent",
         kBoard30,
         [](int d) { return setparm(d, TKG_IDLTYP, 2); },
         {},
         {},
         -1,
         ETK_BADVAL,
         EINVAL},
        {"no value", kBoard30, [](int d) { return tk_setparm(d, 7, nullptr); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
    });
}

// The value read, as the call stores it (preset to all ones).
long getparm(int d, unsigned long param, uint32_t *out) {
    *out = 0xFFFFFFFF;
    // A success gives the value, and a failure a negative number that still shows what was stored:
    // 0 gives -1, while an untouched preset gives -1 - 0xFFFFFFFF, which with a 64-bit long is far
    // from the -1 the failing cases expect.
    return tk_getparm(d, param, out) == 0 ? static_cast<long>(*out) : -1 - static_cast<long>(*out);
}

// A parameter read sends the number followed by two zero bytes and takes the value from the
// reply's bytes 2 and 3, high byte first. The clock comes from byte 0 of the ROM version's reply
// (242 is 0xF2), with bits 3 and 4 changing places: 08 gives 2, 10 gives 1 and 18 gives 3.
TEST_F(Ops, BoardParametersAreReadAndConverted) {
    uint32_t v = 0;
    // The idle type is read back from item 3, where setting it put it. A refused clock read is not
    // followed by an abort, although a refused setting of the clock is, so its script holds a
    // single answer.
    check({
        {"time-slot parameter from bytes 2-3",
         kSlot,
         [&](int d) { return getparm(d, 9, &v); },
         {{31, hex("09 00 ab cd")}},
         {fw(31, waiting(31), hex("09 00 00 00"))},
         0xabcd,
         0},
        {"global parameter from bytes 2-3",
         kBoard30,
         [&](int d) { return getparm(d, 7, &v); },
         {{134, hex("07 00 01 02")}},
         {fw(134, waiting(134), hex("07 00 00 00"))},
         0x0102,
         0},
        {"clock 18 gives 3",
         kBoard30,
         [&](int d) { return getparm(d, TKG_SETCLK, &v); },
         {{130, hex("18 00 00 00 00 00 00 00 00 00")}},
         {fw(242, waiting(130))},
         3,
         0},
        {"clock 08 gives 2",
         kBoard24,
         [&](int d) { return getparm(d, TKG_SETCLK, &v); },
         {{130, hex("08")}},
         {fw(242, waiting(130))},
         2,
         0},
        {"clock 10 gives 1",
         kBoard24,
         [&](int d) { return getparm(d, TKG_SETCLK, &v); },
         {{130, hex("10")}},
         {fw(242, waiting(130))},
         1,
         0},
        {"board mode",
         kBoard30,
         [&](int d) { return getparm(d, TKG_SETBDMD, &v); },
         {{135, hex("05")}},
         {fw(231, waiting(135))},
         5,
         0},
        {"idle type kept by the driver",
         kBoard30,
         [&](int d) { return getparm(d, TKG_IDLTYP, &v); },
         {{0xFF, hex("01")}},
         {local_get(3)},
         1,
         0},
        // A failed read leaves the value 0 (-1 - 0).
        {"refused global parameter, then the abort",
         kBoard30,
         [&](int d) { return getparm(d, 7, &v); },
         {refused(0xaa), {}},
         {fw(134, waiting(134), hex("07 00 00 00")), abort_cmd()},
         -1,
         0xaa},
        {"refused time-slot parameter, then the abort",
         kSlot,
         [&](int d) { return getparm(d, 2, &v); },
         {refused(0xc2), {}},
         {fw(31, waiting(31), hex("02 00 00 00")), abort_cmd()},
         -1,
         0xc2},
        {"refused clock: no abort",
         kBoard30,
         [&](int d) { return getparm(d, TKG_SETCLK, &v); },
         {refused(0xa1)},
         {fw(242, waiting(130))},
         -1,
         0xa1},
        {"refused board mode: no abort",
         kBoard30,
         [&](int d) { return getparm(d, TKG_SETBDMD, &v); },
         {refused(0xa1)},
         {fw(231, waiting(135))},
         -1,
         0xa1},
    });
}

// Without a time slot (-1) command 139 carries a kind byte and the channel; with one, command 140
// carries four bytes. The plain form puts the channel last, 01 07 07 04 for channel 4 and slot 7,
// while the extended form puts it second, 0d 19 03 00 for channel 25 and slot 3.
TEST_F(Ops, RoutingAChannelOntoTheBus) {
    // The plain form takes channel 24 but refuses 0 and 25 before sending; the extended form takes
    // 25 and 30. The first byte is not the mode itself: mode 0 goes out as 03, and mode 0x50 as
    // 01.
    check({
        {"channel alone",
         kBoard30,
         [](int d) { return tk_route(d, 5, -1, 2); },
         {{}},
         {fw(139, at_once(), hex("02 05"))},
         0,
         0},
        {"kind 3 for another mode",
         kBoard30,
         [](int d) { return tk_route(d, 24, -1, 0); },
         {{}},
         {fw(139, at_once(), hex("03 18"))},
         0,
         0},
        {"channel with a time slot",
         kBoard30,
         [](int d) { return tk_route(d, 4, 7, 1); },
         {{}},
         {fw(140, at_once(), hex("01 07 07 04"))},
         0,
         0},
        {"extended form, bit 0x20",
         kBoard30,
         [](int d) { return tk_route(d, 25, 3, 0x20); },
         {{}},
         {fw(140, at_once(), hex("0d 19 03 00"))},
         0,
         0},
        {"extended form, bits 0x40 0x04",
         kBoard30,
         [](int d) { return tk_route(d, 30, 9, 0x44); },
         {{}},
         {fw(140, at_once(), hex("04 1e 09 00"))},
         0,
         0},
        {"extended form, bits 0x40 0x10",
         kBoard30,
         [](int d) { return tk_route(d, 30, 9, 0x50); },
         {{}},
         {fw(140, at_once(), hex("01 1e 09 00"))},
         0,
         0},
        {"refused, then the abort",
         kBoard30,
         [](int d) { return tk_route(d, 5, -1, 1); },
         {refused(0xa7), {}},
         {fw(139, at_once(), hex("01 05")), abort_cmd()},
         -1,
         0xa7},
        {"channel 25 in the plain form",
         kBoard30,
         [](int d) { return tk_route(d, 25, 3, 1); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"channel 0 in the plain form",
         kBoard30,
         [](int d) { return tk_route(d, 0, -1, 1); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"on a time slot", kSlot, [](int d) { return tk_route(d, 1, -1, 1); }, {}, {}, -1, ETK_INVBD},
    });
}

// A time-out of 0 asks for acceptance alone, so the frame lists no completion and keeps the usual
// 60 in its time-out word. A positive one adds the completion to the reply list and replaces that
// 60. The transmit alarms send no data: type and state together pick the command, so blue is 225
// for on and 226 for off.
TEST_F(Ops, BoardTestsAlarmsAndDownload) {
    // Whether an abort follows a refusal depends on the call: the data test and the alarm-handling
    // mode send one, the communication test, the diagnostics and the transmit alarms do not.
    check({
        {"communication test accepted",
         kBoard30,
         [](int d) { return tk_tstcom(d, 0); },
         {{}},
         {fw(240, at_once())},
         0,
         0},
        {"communication test waited for",
         kBoard30,
         [](int d) { return tk_tstcom(d, 5); },
         {{240, {}}},
         {fw(240, waiting(240), {}, 0, 5)},
         0,
         0},
        {"communication test refused: no abort",
         kBoard30,
         [](int d) { return tk_tstcom(d, 5); },
         {refused(0x02)},
         {fw(240, waiting(240), {}, 0, 5)},
         -1,
         0x02},
        {"data test accepted",
         kBoard30,
         [](int d) { return tk_tstdat(d, 0); },
         {{}},
         {fw(128, at_once(), kWalk)},
         0,
         0},
        {"data test refused, then the abort",
         kBoard30,
         [](int d) { return tk_tstdat(d, 0); },
         {refused(0x04), {}},
         {fw(128, at_once(), kWalk), abort_cmd()},
         -1,
         0x04},
        {"diagnostics accepted",
         kBoard30,
         [](int d) { return tk_rundiag(d, 0, nullptr); },
         {{}},
         {fw(243, at_once())},
         0,
         0},
        {"diagnostics refused: no abort",
         kBoard30,
         [](int d) { return tk_rundiag(d, 0, nullptr); },
         {refused(0x04)},
         {fw(243, at_once())},
         -1,
         0x04},
        {"alarm-handling mode",
         kBoard30,
         [](int d) { return tk_setalrm(d, TKA_DROP); },
         {{}},
         {fw(149, at_once(), hex("02"))},
         0,
         0},
        {"alarm-handling mode refused, then the abort",
         kBoard30,
         [](int d) { return tk_setalrm(d, 1); },
         {refused(0xac), {}},
         {fw(149, at_once(), hex("01")), abort_cmd()},
         -1,
         0xac},
        {"yellow alarm on",
         kBoard30,
         [](int d) { return tk_xmitalrm(d, 0, TKIS_ENABLE); },
         {{}},
         {fw(227, at_once())},
         0,
         0},
        {"blue alarm off",
         kBoard30,
         [](int d) { return tk_xmitalrm(d, 1, TKIS_DISABLE); },
         {{}},
         {fw(226, at_once())},
         0,
         0},
        {"Sa1 bit on",
         kBoard30,
         [](int d) { return tk_xmitalrm(d, 2, TKIS_ENABLE); },
         {{}},
         {fw(193, at_once())},
         0,
         0},
        {"distant multiframe off",
         kBoard30,
         [](int d) { return tk_xmitalrm(d, 3, TKIS_DISABLE); },
         {{}},
         {fw(196, at_once())},
         0,
         0},
        {"transmit alarm refused: no abort",
         kBoard30,
         [](int d) { return tk_xmitalrm(d, 1, 1); },
         {refused(0xa8)},
         {fw(225, at_once())},
         -1,
         0xa8},
        {"download start not offered", kBoard30, [](int d) { return tk_strtdn(d); }, {}, {}, -1, ETK_INVMSG},
    });
}

// The scripts are empty, so a call that sent a command before checking its arguments would fail
// the test. A bad argument gives ETK_SYSTEM with errno EINVAL, a device that is not a board
// ETK_INVBD. A device with the unknown code 0x1234 still opens, but is then refused like a time
// slot.
TEST_F(Ops, RefusedBoardArgumentsSendNothing) {
    check({
        {"communication test, negative time-out",
         kBoard30,
         [](int d) { return tk_tstcom(d, -1); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"data test, negative time-out",
         kBoard30,
         [](int d) { return tk_tstdat(d, -2); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"diagnostics, negative time-out",
         kBoard30,
         [](int d) { return tk_rundiag(d, -1, nullptr); },
         {},
         {},
         -1,
         ETK_SYSTEM,
         EINVAL},
        {"alarm mode 3", kBoard30, [](int d) { return tk_setalrm(d, 3); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"alarm type 4", kBoard30, [](int d) { return tk_xmitalrm(d, 4, 1); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"alarm state 2", kBoard30, [](int d) { return tk_xmitalrm(d, 1, 2); }, {}, {}, -1, ETK_SYSTEM, EINVAL},
        {"communication test on a time slot", kSlot, [](int d) { return tk_tstcom(d, 0); }, {}, {}, -1, ETK_INVBD},
        {"alarm on a time slot", kSlot, [](int d) { return tk_xmitalrm(d, 1, 1); }, {}, {}, -1, ETK_INVBD},
        {"unknown board type is no board", 0x1234, [](int d) { return tk_setalrm(d, 1); }, {}, {}, -1, ETK_INVBD},
    });
}

// The data test waited for passes only when all eight bytes come back
// unchanged; bytes that did not arrive are no echo.
TEST_F(Ops, DataTestComparesTheEcho) {
    const Sent sent = fw(128, waiting(128), kWalk, 0, 5);
    // A wrong echo is found by comparing and not reported by the firmware, so the last error stays
    // 0 and errno tells, with EIO. No abort is sent. The three-byte echo matches as far as it goes
    // and still fails.
    check({
        {"whole echo", kBoard30, [](int d) { return tk_tstdat(d, 5); }, {{128, kWalk}}, {sent}, 0, 0},
        {"last byte differs",
         kBoard30,
         [](int d) { return tk_tstdat(d, 5); },
         {{128, hex("01 02 04 08 10 20 40 00")}},
         {sent},
         -1,
         0,
         EIO},
        {"three bytes came back",
         kBoard30,
         [](int d) { return tk_tstdat(d, 5); },
         {{128, hex("01 02 04")}},
         {sent},
         -1,
         0,
         EIO},
        {"nothing came back", kBoard30, [](int d) { return tk_tstdat(d, 5); }, {{128, {}}}, {sent}, -1, 0, EIO},
    });
}

TEST_F(Ops, DiagnosticReplyLandsInTheCallersBuffer) {
    open_as(kBoard30);
    // Larger than the 60-byte reply, so a copy that ran past 48 bytes would change the fill inside
    // buf and show up in the check of buf[48], without writing outside the array.
    char buf[64];
    std::memset(buf, 0x5A, sizeof buf);
    Bytes reply(60, 0x11);  // longer than the 48 bytes a caller's buffer receives
    Outcome o = run([&] { return tk_rundiag(h, 7, buf); }, {{131, reply}});
    EXPECT_EQ(as_text(o.sent), as_text({fw(243, waiting(131), {}, 0, 7)}));
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(buf[0], 0x11);
    EXPECT_EQ(buf[47], 0x11);
    EXPECT_EQ(buf[48], 0x5A);
}

}  // namespace
