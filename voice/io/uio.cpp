// User I/O functions: the process-wide set (vcuio), the per-device set kept
// in the attribute record, the zero-copy play and record callbacks
// (vcuio_direct) and the plain system calls (vc_standard_uio).
#include <unistd.h>

#include "iott.h"
#include "vc_open.h"

namespace {

// These wrappers give the system calls the signatures VC_UIO holds. The casts only narrow the
// result, so a failure still arrives as -1.
int sys_read(int fd, char *buf, unsigned count) { return static_cast<int>(read(fd, buf, count)); }
int sys_write(int fd, char *buf, unsigned count) { return static_cast<int>(write(fd, buf, count)); }
long sys_seek(int fd, long offset, int whence) { return static_cast<long>(lseek(fd, offset, whence)); }

// vc_setuio tries the second-generation libraries once, apart from vc_open.
bool g_setuio_load_tried = false;  // guarded by QN5Vcxx_dlopen_mutex

}  // namespace

extern "C" {
// Null until vc_setuio installs a set. pump_uio returns this one when a device has no u_seek of
// its own.
VC_UIO vcuio = {nullptr, nullptr, nullptr};
VC_UIO_DIRECT vcuio_direct = {0, nullptr, nullptr, nullptr, nullptr};
VC_UIO vc_standard_uio = {sys_read, sys_write, sys_seek};

int vc_setuio(VC_UIO uio) {
    vcx::EntryGuard g(0, "vc_setuio");
    vcx::load_qn5(g_setuio_load_tried);
    // A set is taken whole or not at all: with one pointer missing, vcuio keeps its earlier
    // functions.
    if (!uio.u_read || !uio.u_write || !uio.u_seek)
        return g.ret(-1);
    vcuio = uio;
    // The second-generation result is only traced; the caller gets 0 once the set is stored here.
    int r = QN5_vc_setuio(uio);
    vcx::tr_internal("QN5_vc_setuio() = %d", r);
    return g.ret(0);
}

int vc_getuio(VC_UIO *uio) {
    if (!uio)
        return -1;
    *uio = vcuio;
    return 0;
}

int vc_setdevuio(int devd, VC_UIO *newp, VC_UIO *oldp) {
    vcx::EntryGuard g(devd, "vc_setdevuio");
    if (g.forward(QN5_vc_setdevuio, newp, oldp))
        return g.result();
    VC_EXTATTR *a = _vc_getattr(devd);
    if (!newp || !oldp || !a)
        return g.ret(-1);
    *oldp = a->devuio;
    // *oldp is already written at this point, so newp and oldp must be different structures, or
    // the old set would be stored again.
    a->devuio = *newp;
    // Points at the record's own copy, so the caller's *newp need not outlive the call.
    a->lpDeviceIOFunctions = &a->devuio;
    return g.ret(0);
}

int vc_setuio_direct(VC_UIO_DIRECT *p) {
    if (!p)
        return -1;
    // Bit 1 selects the play pair and bit 2 the record pair; a pair whose bit is clear keeps its
    // earlier functions. Play needs only its allocator, while record needs both functions.
    if (p->uDirectFlags & 1) {
        if (!p->uPlayBufferAlloc)
            return -1;
        vcuio_direct.uPlayBufferAlloc = p->uPlayBufferAlloc;
        vcuio_direct.uPlayBufferFree = p->uPlayBufferFree;
    }
    if (p->uDirectFlags & 2) {
        if (!p->uRecordBufferAlloc || !p->uRecordBufferFree)
            return -1;
        vcuio_direct.uRecordBufferAlloc = p->uRecordBufferAlloc;
        vcuio_direct.uRecordBufferFree = p->uRecordBufferFree;
    }
    return 0;
}

void *VcSetIOFunctions(void *attrp) {
    (void)attrp;
    return nullptr;
}
}
