// Signalling of an old-driver time slot: idle transmission, signalling
// mode, transmitted signalling bits, tone, pulse dialling, wink and the
// multi-task function; and sending an application event, which these
// boards do not offer.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "otk.h"
#include "tki_ntk.h"
#include "tlg.h"

namespace {

using namespace tki::otk;

enum Command : int {
    kSetBits = 3,
    kDial = 2,
    kSigTransparent = 80,
    kSigInsert = 81,
    kIdleOff = 82,
    kIdleOn = 83,
    kToneOff = 116,
    kToneOn = 117,
    kWink = 118,
    kMultiTask = 132,
};
enum Local : int { kLocalIdle = 6, kLocalSigMode = 7 };
constexpr unsigned short kDialDone = 98;
constexpr unsigned short kWinkDone = 117;
constexpr unsigned short kMultiTaskDone = 6;
constexpr unsigned short kMultiTaskFlag = 60;
constexpr size_t kDialMax = 32;

// The A, B, C and D bits: the commands that set and clear each.
struct BitCmd {
    unsigned short bit;
    int set;
    int clear;
};
constexpr BitCmd kBits[] = {{TKB_ABIT, 113, 112}, {TKB_BBIT, 115, 114}, {TKB_CBIT, 213, 212}, {TKB_DBIT, 215, 214}};

// A two-state setting: the command of the state, then, when item is given,
// the state kept by the driver.
int two_state(int handle, unsigned state, int off, int on, int item) {
    DV_DEVSTRUCT *devp = timeslot(handle);
    if (!devp)
        return -1;
    if (state > 1)
        return bad_arg(devp);
    int rc = fw_bare(devp, state ? on : off);
    if (rc != 0 || item < 0)
        return rc;
    const unsigned char kept = static_cast<unsigned char>(state);
    return local_set(devp, item, &kept, 1);
}

// A command that waits tmo for its completion, or is answered at once.
int timed(int handle, int msgcmd, unsigned char byte, int tmo, unsigned short completion, unsigned short flag) {
    DV_DEVSTRUCT *devp = timeslot(handle);
    if (!devp)
        return -1;
    if (tmo < 0)
        return bad_arg(devp);
    return fw_timed(devp, msgcmd, &byte, 1, completion, tmo, flag);
}

}  // namespace

extern "C" {

int otk_setidle(int handle, unsigned int state) { return two_state(handle, state, kIdleOff, kIdleOn, kLocalIdle); }

int otk_setsigmod(int handle, unsigned int mode) {
    return two_state(handle, mode, kSigInsert, kSigTransparent, kLocalSigMode);
}

int otk_xmittone(int handle, unsigned int state) { return two_state(handle, state, kToneOff, kToneOn, -1); }

// Bits 0x10..0x80 of bits say which of A..D (0x01..0x08) change; the others
// keep the value the time slot transmits now.
int otk_settssigsim(int handle, unsigned short bits) {
    DV_DEVSTRUCT *devp = timeslot(handle);
    if (!devp)
        return -1;
    const long now = oATTK_TSSGBIT(handle);
    const unsigned change = (bits >> 4) & 0x0F;
    // Without the current bits only a change of all four can be sent: the
    // others would go out as guesses.
    if (now == AT_FAILURE && change != 0x0F)
        return -1;
    unsigned char out = static_cast<unsigned char>(now == AT_FAILURE ? 0 : now & 0x0F);
    out = static_cast<unsigned char>((out & ~change) | (bits & change));
    return fw_short(devp, kSetBits, &out, 1);
}

int otk_settssig(int handle, unsigned short bitmask, int action) {
    DV_DEVSTRUCT *devp = timeslot(handle);
    if (!devp)
        return -1;
    if (action == TKA_SETMSK)
        return otk_settssigsim(handle, static_cast<unsigned short>((bitmask & 0x0F) | 0xF0));
    if (action != TKA_ADDMSK && action != TKA_SUBMSK)
        return bad_arg(devp);
    for (const BitCmd &b : kBits) {
        if (!(bitmask & b.bit))
            continue;
        if (int rc = fw_bare(devp, action == TKA_ADDMSK ? b.set : b.clear); rc != 0)
            return rc;
    }
    return 0;
}

int otk_dial(int handle, char *dialstr, int tmo) {
    DV_DEVSTRUCT *devp = timeslot(handle);
    if (!devp)
        return -1;
    if (!dialstr)
        return bad_arg(devp);
    const size_t len = std::strlen(dialstr);
    if (len == 0)
        return 0;
    if (len > kDialMax || tmo < 0)
        return bad_arg(devp);
    unsigned char d[kDialMax + 1] = {};
    d[0] = static_cast<unsigned char>(len);
    std::memcpy(d + 1, dialstr, len);
    int rc = fw_timed(devp, kDial, d, static_cast<int>(len + 1), kDialDone, tmo);
    if (rc != 0)
        tk_sndabort(handle);
    return rc;
}

int otk_xmitwink(int handle, int tmo) { return timed(handle, kWink, 0, tmo, kWinkDone, kWaitFlag); }

int otk_mtfcn(int handle, unsigned char fncid, int tmo) {
    return timed(handle, kMultiTask, fncid, tmo, kMultiTaskDone, kMultiTaskFlag);
}

int otk_sendevt(int handle, unsigned long, void *, short, unsigned short) {
    if (!device(handle))
        return -1;
    std::fputs("!!!!!!! tk_sendevt is not supported for old TKI cards\n", stdout);
    std::fflush(stdout);
    TlgTraceVarg(g_TkiTlgModuleHandle, handle, g_TkiTlgErrorLabel, "tk_sendevt is not supported for old TKI cards");
    return -1;
}

}  // extern "C"
