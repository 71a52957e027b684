// The device look-up of the old driver's operations and the request shapes
// they send through the command call: firmware commands answered at once or
// waiting for their completion, and values the driver keeps per device.
#include <cerrno>

#include "otk.h"

namespace tki::otk {

namespace {

// Each entry is {qualifier, command}, copied into the frame in list order. When reply data arrives
// under command 137 or 0, command() takes its first byte as a status: nonzero becomes the last
// error and the call returns -1.
constexpr TK_REPLY kAccepted = {0, 137};
constexpr TK_REPLY kStatus = {0, 0};
constexpr unsigned short kTaken = 160;

}  // namespace

DV_DEVSTRUCT *device(int handle) {
    DV_DEVSTRUCT *devp = _vc_leftluggage(handle);
    // The event fetcher marks the family: otk_open stores tk_getevt, so another family's structure
    // is turned away before its attribute record is read.
    if (!devp || devp->dv_getevt != tk_getevt || !devp->dv_stdattr) {
        errno = EINVAL;
        return nullptr;
    }
    return devp;
}

DV_DEVSTRUCT *board(int handle) {
    DV_DEVSTRUCT *devp = device(handle);
    // is_timeslot reads the record without a null check, so device() must succeed first.
    if (devp && is_timeslot(devp)) {
        set_lasterr(devp, ETK_INVBD);
        return nullptr;
    }
    return devp;
}

DV_DEVSTRUCT *timeslot(int handle) {
    DV_DEVSTRUCT *devp = device(handle);
    // Only subdevs -1 counts as a time slot; type code 0x5000, with 0 slots, is refused here as a
    // board.
    if (devp && !is_timeslot(devp)) {
        set_lasterr(devp, ETK_INVTS);
        return nullptr;
    }
    return devp;
}

int bad_arg(DV_DEVSTRUCT *devp) {
    set_lasterr(devp, ETK_SYSTEM);
    errno = EINVAL;
    return -1;
}

int fw_short(DV_DEVSTRUCT *devp, int msgcmd, void *data, int size, unsigned short flags) {
    const TK_REPLY r[3] = {kAccepted, kStatus, {0, kTaken}};
    return command(devp, TK_IOC_FWCMD, msgcmd, data, size, 3, r, flags, -1, nullptr);
}

int fw_wait(DV_DEVSTRUCT *devp, int msgcmd, void *data, int size, unsigned short completion, int tmo,
            unsigned short qualifier, std::size_t *got) {
    // The qualifier belongs to the 160 entry, not the completion: otk_mtfcn lists {60,160}, then
    // {0,6}.
    const TK_REPLY r[4] = {kAccepted, kStatus, {qualifier, kTaken}, {0, completion}};
    return command(devp, TK_IOC_FWCMD, msgcmd, data, size, 4, r, 0, tmo, got);
}

int fw_timed(DV_DEVSTRUCT *devp, int msgcmd, void *data, int size, unsigned short completion, int tmo,
             unsigned short qualifier, std::size_t *got) {
    // With tmo 0 the completion and qualifier go unused and *got is not written.
    if (tmo == 0)
        return fw_short(devp, msgcmd, data, size);
    return fw_wait(devp, msgcmd, data, size, completion, tmo, qualifier, got);
}

int fw_bare(DV_DEVSTRUCT *devp, int msgcmd) {
    // Must be writable, since command() may copy one reply byte back into it.
    unsigned char zero = 0;
    return fw_short(devp, msgcmd, &zero, 1);
}

int local_set(DV_DEVSTRUCT *devp, int item, const void *value, int size) {
    return command(devp, TK_IOC_SETLOCAL, item, const_cast<void *>(value), size, 0, nullptr, 0, -1, nullptr);
}

int local_get(DV_DEVSTRUCT *devp, int item, void *value, int size) {
    // A short answer leaves the rest of value unchanged and still returns 0.
    return command(devp, TK_IOC_GETLOCAL, item, value, size, 0, nullptr, 0, -1, nullptr);
}

}  // namespace tki::otk
