// Board operations of the old driver: time-slot and board parameters,
// routing a channel onto the bus, the communication, data and diagnostic
// tests, the alarm-handling mode and transmitted alarms.
#include <cerrno>
#include <cstdint>

#include "ntk.h"
#include "otk.h"

namespace {

using namespace tki::otk;

// Turns board and time-slot calls into firmware commands. An entry point first resolves its handle
// to a device of the right kind, then checks its arguments, packs them into a few bytes and sends
// them through one of the fw_ helpers. Many failures pass through or_abort, which also aborts the
// command in progress. The idle type is the exception among the parameters: it is set by firmware
// command but read back from the driver's local copy.
enum Command : int {
    kSetTsParm = 30,
    kGetTsParm = 31,
    kTestData = 128,
    kSetGlobal = 133,
    kGetGlobal = 134,
    kSetBdMode = 136,
    kRoute = 139,
    kRouteSlot = 140,
    kSetClock = 146,
    kSetAlarm = 149,
    kSetIdle7F = 210,
    kSetIdleFF = 211,
    kGetBdMode = 231,
    kTestCom = 240,
    kGetRomInfo = 242,
    kDiag = 243,
};
constexpr unsigned short kBoardFlags = 0x40;  // the flags word of the board settings
// The local item that set_idle_type writes and get_board reads; both must use the same number.
constexpr int kLocalIdleType = 3;
constexpr int kRouteChannels = 24;
constexpr int kDiagReply = TK_DRVCMD_MINDATA;  // diagnostic bytes a caller's buffer receives at most

// A parameter and its 16-bit value, high byte first.
void param_data(unsigned char *d, unsigned long param, std::uint32_t value) {
    // Only the low byte of param and the low 16 bits of value travel. A value of 300 becomes d[2]
    // = 1 and d[3] = 44, and get_param joins them again as 1 << 8 | 44.
    d[0] = static_cast<unsigned char>(param);
    d[1] = 0;
    d[2] = static_cast<unsigned char>(value >> 8);
    d[3] = static_cast<unsigned char>(value);
}

// A failed command aborts the device's command in progress.
int or_abort(int handle, int rc) {
    // The abort's own result is dropped and rc is handed back unchanged, so callers can return
    // this call directly and still report the first failure.
    if (rc != 0)
        tk_sndabort(handle);
    return rc;
}

int set_idle_type(DV_DEVSTRUCT *devp, std::uint32_t v) {
    if (v > IDLE_FF) {
        set_lasterr(devp, ETK_BADVAL);
        errno = EINVAL;
        return -1;
    }
    unsigned char zero = 0;
    // The firmware goes first: if it refuses, the local copy keeps its old value and get_board
    // does not report a type that was never set. Any accepted value other than IDLE_7F sends the
    // FF command.
    if (fw_short(devp, v == IDLE_7F ? kSetIdle7F : kSetIdleFF, &zero, 1, kBoardFlags) != 0)
        return -1;
    const unsigned char stored = static_cast<unsigned char>(v);
    return local_set(devp, kLocalIdleType, &stored, 1);
}

int set_board(int handle, DV_DEVSTRUCT *devp, unsigned long param, std::uint32_t v) {
    unsigned char d[4];
    switch (param) {
    case TKG_SETCLK:
    case TKG_SETBDMD:
        // Only the low four bits are sent, so a value of 0x12 goes out as 2.
        d[0] = static_cast<unsigned char>(v & 0x0F);
        return or_abort(handle, fw_short(devp, param == TKG_SETCLK ? kSetClock : kSetBdMode, d, 1, kBoardFlags));
    case TKG_IDLTYP: return set_idle_type(devp, v);
    default: param_data(d, param, v); return or_abort(handle, fw_short(devp, kSetGlobal, d, 4, kBoardFlags));
    }
}

// A 16-bit parameter value from bytes 2-3 of the reply (high byte first).
int get_param(int handle, DV_DEVSTRUCT *devp, int msgcmd, unsigned long param, std::uint32_t *valuep) {
    // One buffer serves both ways: it carries the parameter number with a zero value out, and the
    // reply is read from its bytes 2 and 3. The completion code awaited is the command number
    // itself.
    unsigned char d[4];
    param_data(d, param, 0);
    if (or_abort(handle, fw_wait(devp, msgcmd, d, 4, static_cast<unsigned short>(msgcmd))) != 0)
        return -1;
    *valuep = static_cast<std::uint32_t>(d[2] << 8 | d[3]);
    return 0;
}

int get_board(DV_DEVSTRUCT *devp, unsigned long param, std::uint32_t *valuep) {
    switch (param) {
    case TKG_SETCLK: {
        // The clock setting is taken from two bits of the first reply byte: 0x10 counts 1 and 0x08
        // counts 2, so a byte of 0x18 gives 3 and one with neither bit gives 0.
        unsigned char r[10] = {};
        if (fw_wait(devp, kGetRomInfo, r, sizeof r, 130) != 0)
            return -1;
        *valuep = (r[0] & 0x10 ? 1u : 0u) + (r[0] & 0x08 ? 2u : 0u);
        return 0;
    }
    case TKG_SETBDMD: {
        unsigned char r = 0;
        if (fw_wait(devp, kGetBdMode, &r, 1, 135) != 0)
            return -1;
        *valuep = r;
        return 0;
    }
    // otk_getparm sends only three parameters here, so this branch is the idle type. It asks the
    // driver's copy and not the board.
    default: {
        unsigned char r = 0;
        if (local_get(devp, kLocalIdleType, &r, 1) != 0)
            return -1;
        *valuep = r;
        return 0;
    }
    }
}

// Routes channel chan of the board onto the bus, alone or with time slot tms.
int route(int handle, int chan, int tms, int mode) {
    DV_DEVSTRUCT *devp = board(handle);
    if (!devp)
        return -1;
    // Either bit of 0x60 selects the extended layout, which also skips the channel range check
    // below; the plain modes accept channels 1 to 24.
    const bool extended = (mode & 0x60) != 0;
    if (!extended && (chan < 1 || chan > kRouteChannels))
        return bad_arg(devp);
    // Modes 1 and 2 keep their number and every other mode becomes 3, mode 0 included.
    const unsigned char kind = mode == 1 ? 1 : mode == 2 ? 2 : 3;
    const auto b = [](int v) { return static_cast<unsigned char>(v); };
    // A tms of -1 means no time slot. This test comes before the layouts below, so an extended
    // mode without a slot also sends the two-byte form, with kind 3.
    if (tms == -1) {
        unsigned char d[2] = {kind, b(chan)};
        return or_abort(handle, fw_short(devp, kRoute, d, 2));
    }
    unsigned char d[4];
    if (extended) {
        // Bits 0x04 and 0x10 count when they are clear, 0x20 when it is set. Mode 0x20 gives 1 + 4
        // + 8 = 13, and mode 0x24 gives 0 + 4 + 8 = 12.
        const int bits = ((mode & 0x04) ? 0 : 1) + ((mode & 0x10) ? 0 : 4) + ((mode & 0x20) ? 8 : 0);
        d[0] = b(bits);
        d[1] = b(chan);
        d[2] = b(tms);
        d[3] = 0;
    } else {
        d[0] = kind;
        // The plain layout carries the time slot twice and puts the channel last, while the
        // extended one has the channel before a single slot.
        d[1] = b(tms);
        d[2] = b(tms);
        d[3] = b(chan);
    }
    return or_abort(handle, fw_short(devp, kRouteSlot, d, 4));
}

}  // namespace

extern "C" {

int otk_setparm(int handle, unsigned long param, void *valuep) {
    DV_DEVSTRUCT *devp = device(handle);
    if (!devp)
        return -1;
    if (!valuep)
        return bad_arg(devp);
    // The caller must pass the address of a 32-bit value, although param_data sends no more than
    // its low 16 bits.
    const std::uint32_t v = *static_cast<const std::uint32_t *>(valuep);
    if (!is_timeslot(devp))
        return set_board(handle, devp, param, v);
    unsigned char d[4];
    param_data(d, param, v);
    return or_abort(handle, fw_short(devp, kSetTsParm, d, 4));
}

int otk_getparm(int handle, unsigned long param, void *valuep) {
    DV_DEVSTRUCT *devp = device(handle);
    if (!devp)
        return -1;
    if (!valuep)
        return bad_arg(devp);
    // The result is cleared before the question is asked, so a caller whose request fails finds 0
    // there and not an old value.
    auto *out = static_cast<std::uint32_t *>(valuep);
    *out = 0;
    if (is_timeslot(devp))
        return get_param(handle, devp, kGetTsParm, param, out);
    if (param == TKG_SETCLK || param == TKG_SETBDMD || param == TKG_IDLTYP)
        return get_board(devp, param, out);
    return get_param(handle, devp, kGetGlobal, param, out);
}

int tk_route(int handle, int chan, int tms, int mode) {
    tki::Entry tr(handle, "tk_route");
    return tr.ret(route(handle, chan, tms, mode));
}

int otk_tstcom(int handle, int tmo) {
    DV_DEVSTRUCT *devp = board(handle);
    if (!devp)
        return -1;
    if (tmo < 0)
        return bad_arg(devp);
    unsigned char zero = 0;
    return fw_timed(devp, kTestCom, &zero, 1, kTestCom, tmo);
}

int otk_tstdat(int handle, int tmo) {
    DV_DEVSTRUCT *devp = board(handle);
    if (!devp)
        return -1;
    if (tmo < 0)
        return bad_arg(devp);
    unsigned char d[8];
    // Walking ones: the bytes are 1, 2, 4 and so on up to 128, so each data bit is set in exactly
    // one byte.
    for (int i = 0; i < 8; ++i)
        d[i] = static_cast<unsigned char>(1u << i);
    std::size_t got = 0;
    if (or_abort(handle, fw_timed(devp, kTestData, d, 8, TKT_DATRSP, tmo, kWaitFlag, &got)) != 0)
        return -1;
    // With a zero timeout there is no echo to compare yet, so success means only that the command
    // was accepted. tk_getevt checks the same pattern when it reads a TKT_DATRSP message.
    if (tmo == 0)
        return 0;
    // The echo passes only when all eight bytes came back unchanged: the
    // buffer still holds the pattern where nothing arrived.
    bool same = got == 8;
    for (int i = 0; same && i < 8; ++i)
        same = d[i] == (1u << i);
    if (!same) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int otk_rundiag(int handle, int tmo, char *diagbufp) {
    DV_DEVSTRUCT *devp = board(handle);
    if (!devp)
        return -1;
    if (tmo < 0)
        return bad_arg(devp);
    // A null diagbufp is allowed: the reply then lands in scratch and only the return code
    // remains. A buffer that is passed must have room for kDiagReply bytes.
    unsigned char scratch[kDiagReply] = {};
    void *into = diagbufp ? static_cast<void *>(diagbufp) : scratch;
    return fw_timed(devp, kDiag, into, kDiagReply, 131, tmo);
}

int otk_setalrm(int handle, unsigned int mode) {
    DV_DEVSTRUCT *devp = board(handle);
    if (!devp)
        return -1;
    if (mode > TKA_DROP)
        return bad_arg(devp);
    unsigned char d = static_cast<unsigned char>(mode & 0x0F);
    return or_abort(handle, fw_short(devp, kSetAlarm, &d, 1));
}

int otk_xmitalrm(int handle, unsigned char alrmtype, unsigned int state) {
    DV_DEVSTRUCT *devp = board(handle);
    if (!devp)
        return -1;
    // Start and stop commands by alarm type: yellow, blue, Sa1 bit, distant
    // multiframe.
    static const int kAlarm[4][2] = {{228, 227}, {226, 225}, {194, 193}, {196, 195}};
    // Both values are checked before they index kAlarm, whose last row is type 3. Type 1 with
    // state 0, for example, picks command 226.
    if (state > TKIS_ENABLE || alrmtype > 3)
        return bad_arg(devp);
    return fw_bare(devp, kAlarm[alrmtype][state]);
}

int otk_strtdn(int handle) {
    DV_DEVSTRUCT *devp = device(handle);
    if (!devp)
        return -1;
    // The operation is refused on every device; the handle is resolved first because the last
    // error is stored with the device.
    set_lasterr(devp, ETK_INVMSG);
    return -1;
}

}  // extern "C"
