// Event masks of old-driver devices: the board's T1 error events (the driver
// keeps a copy), a time slot's signalling-bit events (the board's own mask
// bits, converted from and to the application's) and pulse-digit events.
#include <cerrno>
#include <cstring>

#include "otk.h"
#include "sigmask.h"
#include "tki_ntk.h"

namespace {

using namespace tki::otk;

enum Command : int {
    kSigMaskOff = 0,
    kSigMaskOn = 1,
    kPdigOff = 96,
    kPdigOn = 97,
    kSigMaskRead = 99,
    kT1Off = 144,
    kT1On = 145,
};
enum Local : int { kT1Add = 1, kT1Sub = 2, kPdigEnable = 4, kT1Read = 5 };
constexpr unsigned short kSigMaskAll = 0x0F1F;
constexpr unsigned short kSigMaskCompletion = 3;

int send_word(DV_DEVSTRUCT *devp, int msgcmd, unsigned short w) {
    unsigned char d[2] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8)};
    return fw_short(devp, msgcmd, d, 2);
}

int keep_word(DV_DEVSTRUCT *devp, int item, unsigned short w) {
    unsigned char d[2] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8)};
    return local_set(devp, item, d, 2) == 0 ? 0 : -1;
}

// The firmware takes the T1 mask high byte first; the driver keeps it as
// the host holds it.
int set_t1(int handle, DV_DEVSTRUCT *devp, unsigned short mask, int action) {
    const unsigned short swapped = _dv_xchg(mask);
    int rc;
    switch (action) {
    case TKA_SETMSK:
        if ((rc = send_word(devp, kT1Off, 0xFFFF)) != 0) {
            tk_sndabort(handle);
            return rc;
        }
        if (keep_word(devp, kT1Sub, 0xFFFF) != 0)
            return -1;
        [[fallthrough]];
    case TKA_ADDMSK:
        if ((rc = send_word(devp, kT1On, swapped)) != 0)
            break;
        return keep_word(devp, kT1Add, mask);
    case TKA_SUBMSK:
        if (mask == 0)
            return 0;
        if ((rc = send_word(devp, kT1Off, swapped)) != 0)
            break;
        return keep_word(devp, kT1Sub, mask);
    default: return bad_arg(devp);
    }
    tk_sndabort(handle);
    return rc;
}

int set_sig(int handle, DV_DEVSTRUCT *devp, unsigned short mask, int action) {
    const unsigned short bd = tki::sig_to_board(mask);
    int rc;
    switch (action) {
    case TKA_SETMSK:
        if ((rc = send_word(devp, kSigMaskOff, kSigMaskAll)) != 0)
            break;
        rc = send_word(devp, kSigMaskOn, bd);
        break;
    case TKA_ADDMSK: rc = send_word(devp, kSigMaskOn, bd); break;
    case TKA_SUBMSK:
        if (bd == 0)
            return 0;
        rc = send_word(devp, kSigMaskOff, bd);
        break;
    default: return bad_arg(devp);
    }
    if (rc != 0)
        tk_sndabort(handle);
    return rc;
}

int set_pdig(DV_DEVSTRUCT *devp, int action) {
    if (action != TKA_SETMSK && action != TKA_SUBMSK)
        return bad_arg(devp);
    unsigned char on = action == TKA_SETMSK ? 1 : 0;
    if (fw_short(devp, on ? kPdigOn : kPdigOff, &on, 1) != 0)
        return -1;
    return local_set(devp, kPdigEnable, &on, 1) == 0 ? 0 : -1;
}

// The device an event class needs: a board for T1 error events, a time
// slot for the others; null for an unknown class (errno EINVAL, last error
// ETK_SYSTEM) or a device of the wrong kind.
DV_DEVSTRUCT *device_for(int handle, int event) {
    switch (event) {
    case TKG_T1ERREVT: return board(handle);
    case TKG_SIGEVT:
    case TKG_PDIGEVT: return timeslot(handle);
    default:
        if (DV_DEVSTRUCT *devp = device(handle))
            bad_arg(devp);
        return nullptr;
    }
}

}  // namespace

extern "C" {

int otk_setevtmsk(int handle, int event, unsigned short bitmask, int action) {
    DV_DEVSTRUCT *devp = device_for(handle, event);
    if (!devp)
        return -1;
    if (event == TKG_T1ERREVT)
        return set_t1(handle, devp, bitmask, action);
    if (event == TKG_SIGEVT)
        return set_sig(handle, devp, bitmask, action);
    return set_pdig(devp, action);
}

int otk_getevtmsk(int handle, int event, unsigned short *bitmaskp) {
    if (bitmaskp)
        *bitmaskp = 0;
    DV_DEVSTRUCT *devp = device_for(handle, event);
    if (!devp)
        return -1;
    if (!bitmaskp)
        return bad_arg(devp);
    unsigned char d[2] = {};
    switch (event) {
    case TKG_T1ERREVT: {
        int rc = local_get(devp, kT1Read, d, 2);
        *bitmaskp = static_cast<unsigned short>(d[0] | d[1] << 8);
        return rc;
    }
    case TKG_PDIGEVT:
        if (local_get(devp, kPdigEnable, d, 1) != 0)
            return -1;
        *bitmaskp = d[0];
        return 0;
    default:
        if (fw_wait(devp, kSigMaskRead, d, 2, kSigMaskCompletion) != 0)
            return -1;
        *bitmaskp = tki::sig_to_app(static_cast<unsigned short>(d[0] | d[1] << 8));
        return 0;
    }
}

}  // extern "C"
