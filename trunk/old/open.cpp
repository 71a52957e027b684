// Opening and closing a node of the old driver: the device's structure and
// attribute record, its registration with the device layer and the runtime's
// attribute functions; and the attribute record filled from the driver.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>

#include "kvos.h"
#include "otk.h"

namespace {

std::mutex g_otk_open_critical;

// A board-type code: the number of time slots (-1 a time slot) and the type.
struct BoardRow {
    int code;
    int subdevs;
    int devtype;
};
constexpr BoardRow kBoards[] = {
    {0x2064, 24, 1}, {0x2065, 24, 1}, {0x207C, 24, 1}, {0x20D3, 24, 1}, {0x4000, 24, 1},
    {0x4043, 24, 1}, {0x20D4, 30, 1}, {0x4100, -1, 2}, {0x4143, -1, 2}, {0x5000, 0, 1},
};
constexpr BoardRow kOtherBoard = {0, -1, 8};

constexpr int kAttrDrvVer = 1;
constexpr int kAttrName = 2;
constexpr int kAttrBoardType = 3;
constexpr int kAttrIoPort = 4;
constexpr int kAttrIrq = 6;
constexpr int kFeature = 128;
constexpr int kLibVer = 0x4050000;
constexpr int kTech = 4;

int query(DV_DEVSTRUCT *devp, int attribute, void *field, int size) {
    return tk_sndcmd(devp, TK_IOC_ATTR, attribute, field, size, 0, nullptr, 0, -1);
}

void release(DV_DEVSTRUCT *devp) {
    std::free(devp->dv_stdattr);
    std::free(devp);
}

}  // namespace

extern "C" {

int tk_setstdatr(DV_DEVSTRUCT *devp) {
    DV_ATTR *a = tki::otk::attr(devp);
    if (!a)
        return -1;
    if (query(devp, kAttrDrvVer, &a->drvver, sizeof a->drvver) == -1)
        return -1;
    a->feature = kFeature;
    // A record left half filled is no success: a failed port query fails too.
    if (query(devp, kAttrIoPort, &a->ioport, sizeof a->ioport) == -1)
        return -1;
    if (query(devp, kAttrIrq, &a->irqnum, sizeof a->irqnum) == -1)
        return -1;
    a->libver = kLibVer;
    if (query(devp, kAttrName, a->devname, sizeof a->devname) == -1)
        return -1;
    a->devname[sizeof a->devname - 1] = '\0';
    a->tech = kTech;
    if (query(devp, kAttrBoardType, &a->devtype, sizeof a->devtype) == -1)
        return -1;
    BoardRow b = kOtherBoard;
    for (const BoardRow &r : kBoards)
        if (r.code == a->devtype)
            b = r;
    a->subdevs = b.subdevs;
    a->devtype = b.devtype;
    return 0;
}

int otk_open(char *name, int) {
    std::lock_guard<std::mutex> g(g_otk_open_critical);
    int fd = kv_open(name, O_RDWR);
    if (fd < 0)
        return -1;
    auto *devp = static_cast<DV_DEVSTRUCT *>(std::calloc(1, sizeof(DV_DEVSTRUCT)));
    auto *a = static_cast<DV_ATTR *>(std::calloc(1, sizeof(DV_ATTR)));
    if (!devp || !a) {
        std::free(devp);
        std::free(a);
        kv_close(fd);
        return -1;
    }
    devp->dv_fd = fd;
    devp->dv_stdattr = a;
    devp->dv_getevt = tk_getevt;
    int handle = _vc_register(devp);
    if (handle == -1) {
        release(devp);
        kv_close(fd);
        return -1;
    }
    if (tk_setstdatr(devp) == -1) {
        const int err = errno;
        _vc_deregister(handle);
        release(devp);
        kv_close(fd);
        errno = err;
        return -1;
    }
    devp->dv_nstdattr = DV_NSTDATTR;
    for (int i = 0; i < DV_NSTDATTR; ++i) {
        devp->dv_attrfn[i] = tki::otk::kStdAttr[i];
        _kq_regattr(handle, i, tki::otk::kRuntimeAttr[i]);
    }
    return handle;
}

int otk_close(int handle) {
    std::lock_guard<std::mutex> g(g_otk_open_critical);
    DV_DEVSTRUCT *devp = _vc_leftluggage(handle);
    if (!devp) {
        errno = EINVAL;
        return -1;
    }
    // A device the layer still holds keeps its node open: the layer may
    // still read it.
    if (_vc_deregister(handle) != 0)
        return -1;
    int rc = kv_close(devp->dv_fd);
    if (rc != 0) {
        tki::otk::set_lasterr(devp, ETK_SYSTEM);
        return rc;
    }
    release(devp);
    return 0;
}

}  // extern "C"
