// Inside the old per-device driver family: the last error of a device, the
// record of its attributes, the device look-up of every operation and the
// request shapes its operations send.
#ifndef KVRN_TRUNK_OLD_OTK_H
#define KVRN_TRUNK_OLD_OTK_H

#include <cstddef>

#include "kql.h"
#include "tki_otk.h"

namespace tki::otk {

inline DV_ATTR *attr(DV_DEVSTRUCT *devp) { return devp ? devp->dv_stdattr : nullptr; }

inline void set_lasterr(DV_DEVSTRUCT *devp, int code) {
    if (DV_ATTR *a = attr(devp))
        a->lasterr = code;
}

// The structure's attribute functions in index order, and the ones the
// runtime calls with a descriptor.
extern const DV_ATTRFN kStdAttr[DV_NSTDATTR];
extern const KQ_ATTRFN kRuntimeAttr[DV_NSTDATTR];

// tk_sndcmd, also telling how many reply bytes reached datbufp.
int command(DV_DEVSTRUCT *devp, int ioctlcmd, int msgcmd, void *datbufp, int datsize, int repcnt,
            const TK_REPLY *repliesp, unsigned short flags, int tmo, std::size_t *got);

// The structure of a device this family opened (its fetcher and attribute
// record); null with errno EINVAL for a handle the device layer does not
// hold or holds for another family.
DV_DEVSTRUCT *device(int handle);
// The same for an operation that needs a board (last error ETK_INVBD on a
// time slot) or a time slot (ETK_INVTS on a board).
DV_DEVSTRUCT *board(int handle);
DV_DEVSTRUCT *timeslot(int handle);
inline bool is_timeslot(DV_DEVSTRUCT *devp) { return attr(devp)->subdevs == -1; }

// A refused argument: errno EINVAL, last error ETK_SYSTEM, -1.
int bad_arg(DV_DEVSTRUCT *devp);

// Qualifier of the completion entry in the reply list of most commands.
constexpr unsigned short kWaitFlag = 0x38;

// A firmware command (ioctl 7) answered at once: replies {0,137}, {0,0},
// {0,160}; time-out word the driver's default.
int fw_short(DV_DEVSTRUCT *devp, int msgcmd, void *data, int size, unsigned short flags = 0);
// A firmware command that waits for its completion reply: {0,137}, {0,0},
// {qualifier,160}, {0,completion}.
int fw_wait(DV_DEVSTRUCT *devp, int msgcmd, void *data, int size, unsigned short completion, int tmo = -1,
            unsigned short qualifier = kWaitFlag, std::size_t *got = nullptr);
// Either of the two: tmo 0 answered at once, tmo above 0 waiting.
int fw_timed(DV_DEVSTRUCT *devp, int msgcmd, void *data, int size, unsigned short completion, int tmo,
             unsigned short qualifier = kWaitFlag, std::size_t *got = nullptr);
// A firmware command whose data is one zero byte (never sent: the command's
// no-data bit is set) answered at once.
int fw_bare(DV_DEVSTRUCT *devp, int msgcmd);
// A value the driver keeps for the device: stored (ioctl 9) or read back
// (ioctl 10), no reply listed.
int local_set(DV_DEVSTRUCT *devp, int item, const void *value, int size);
int local_get(DV_DEVSTRUCT *devp, int item, void *value, int size);

}  // namespace tki::otk

#endif
