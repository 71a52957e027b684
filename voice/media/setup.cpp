// The set-ups of a play and a record: the data-format block the driver gets,
// the I/O functions the WAVE header access uses, the device-owned copy of a
// WAVE play chain positioned on its samples, and the first entry of a record
// positioned after a new header or on an existing file's data.
#include <cstdlib>
#include <unistd.h>

#include "../io/iott.h"
#include "../wave/wave.h"

namespace {

const VC_UIO *select_uio(const VC_EXTATTR *a, const VC_IOTT *first) {
    if (first->io_type & IO_USERIO)
        return a->lpDeviceIOFunctions ? a->lpDeviceIOFunctions : &vcuio;
    return &vc_standard_uio;
}

long seek(const VC_UIO *u, const VC_IOTT *e, long off, int whence) {
    if (u && u->u_seek)
        return u->u_seek(e->io_fhandle, off, whence);
    return static_cast<long>(lseek(e->io_fhandle, off, whence));
}

// Chain length by the walk rule; -1 for a chain too long to copy (one
// linked into a loop never ends).
int chain_count(const VC_IOTT *first) {
    int n = 0;
    for (const VC_IOTT *e = first; e; e = vcx::chain_next(e)) {
        ++n;
        if (n > 4096)
            return -1;
    }
    return n;
}

// Copies the chain into the device's array (grown, never shrunk) as a plain
// array ending with code 4. With drop_on_fail a failed growth drops the copy.
VC_IOTT *copy_chain(VC_EXTATTR *a, VC_IOTT *iotp, bool drop_on_fail, int *err) {
    int n = chain_count(iotp);
    if (n <= 0) {
        *err = EVC_BADIOTT;
        return nullptr;
    }
    if (static_cast<unsigned>(n) > a->nPlayIott) {
        void *p = std::realloc(a->pIottExp, static_cast<std::size_t>(n) * sizeof(VC_IOTT));
        if (!p) {
            *err = EVC_SYSTEM;
            if (drop_on_fail) {
                std::free(a->pIottExp);
                a->pIottExp = nullptr;
                a->nPlayIott = 0;
            }
            return nullptr;
        }
        a->pIottExp = static_cast<VC_IOTT *>(p);
        a->nPlayIott = static_cast<unsigned>(n);
    }
    int i = 0;
    for (const VC_IOTT *e = iotp; e && i < n; e = vcx::chain_next(e), ++i) {
        VC_IOTT c = *e;
        unsigned code = i + 1 == n ? IO_CHAIN_LAST : IO_CHAIN_NEXT;
        c.io_type = static_cast<unsigned short>((c.io_type & ~IO_CHAIN_MASK) | code);
        c.io_nextp = nullptr;
        c.io_prevp = nullptr;
        a->pIottExp[i] = c;
    }
    return a->pIottExp;
}

VC_IOTT *play_setup(VC_DEVSTRUCT *devp, VC_IOTT *iotp, VC_XPB *user, VC_XPB *vox, int *err, bool checked) {
    VC_EXTATTR *a = vcx::attr_of(devp);
    if (!devp || !a) {
        *err = EVC_BADDEV;
        return nullptr;
    }
    *vox = *user;
    if (user->wFileFormat == FILE_FORMAT_VOX)
        return iotp;
    if (user->wFileFormat != FILE_FORMAT_WAVE) {
        *err = EVC_XPBPARM;
        return nullptr;
    }
    VC_IOTT *copy = copy_chain(a, iotp, checked, err);
    if (!copy)
        return nullptr;
    if (checked)
        a->lpCurrentIOFunctions = const_cast<VC_UIO *>(select_uio(a, copy));
    int n = chain_count(copy);
    for (int i = 0; i < n; ++i) {
        VC_IOTT *e = &copy[i];
        if (!checked)
            e->io_type = static_cast<unsigned short>(e->io_type & ~IO_WAVEAPPEND);
        if (int rc = vcx::wave_accept_play(a, e, i == 0, vox)) {
            *err = rc;
            return nullptr;
        }
    }
    return copy;
}

}  // namespace

extern "C" {

VC_IOTT *VcPlayIottSetup(VC_DEVSTRUCT *devp, VC_IOTT *iotp, VC_XPB *pUserXferParameters, VC_XPB *pVoxXferParameters,
                         int *ipErrorCode) {
    return play_setup(devp, iotp, pUserXferParameters, pVoxXferParameters, ipErrorCode, true);
}

VC_IOTT *_vc_PlayIottSetUp(VC_DEVSTRUCT *devp, VC_IOTT *iotp, VC_XPB *pUserXferParameters, VC_XPB *pVoxXferParameters,
                           int *ipErrorCode) {
    return play_setup(devp, iotp, pUserXferParameters, pVoxXferParameters, ipErrorCode, false);
}

int VcRecordIottSetup(int devd, VC_DEVSTRUCT *devp, VC_IOTT *lpRecordIott, VC_XPB *lpXferParameters) {
    VC_EXTATTR *a = vcx::attr_of(devp);
    if (!a || !lpRecordIott || !lpXferParameters)
        return -1;
    VC_IOTT *e = lpRecordIott;
    const VC_UIO *u = select_uio(a, e);
    a->lpCurrentIOFunctions = const_cast<VC_UIO *>(u);
    const bool memory = vcx::is_memory(*e);
    switch (lpXferParameters->wFileFormat) {
    case FILE_FORMAT_VOX:
        if (memory)
            return 0;
        if (e->io_offset == 0xFFFFFFFFu) {
            long end = seek(u, e, 0, SEEK_END);
            if (end == -1) {
                vc_set_lasterr(devd, EVC_SYSTEM);
                return -1;
            }
            e->io_offset = static_cast<unsigned>(end);
        } else {
            seek(u, e, static_cast<long>(e->io_offset), SEEK_SET);
        }
        return 0;
    case FILE_FORMAT_WAVE: {
        if (e->io_type & IO_WAVEAPPEND) {
            if (int rc = vcx::wave_accept_append(a, e, lpXferParameters)) {
                vc_set_lasterr(devd, rc);
                errno = rc;
                return -1;
            }
        } else {
            // A rate without a header form is refused before anything is written.
            if (_WaveRecordRate(lpXferParameters->nSamplesPerSec) == -1) {
                vc_set_lasterr(devd, EVC_XPBPARM);
                errno = EVC_XPBPARM;
                return -1;
            }
            int off = _CreateRiffWaveHeader(a, e, lpXferParameters);
            if (off == -1) {
                vc_set_lasterr(devd, errno);
                return -1;
            }
            e->io_offset = static_cast<unsigned>(off);
        }
        long pos = seek(u, e, static_cast<long>(e->io_offset), SEEK_SET);
        if (pos == -1) {
            vc_set_lasterr(devd, EVC_BADWAVEFILE);
            return -1;
        }
        e->io_offset = static_cast<unsigned>(pos);
        return 0;
    }
    default: vc_set_lasterr(devd, EVC_XPBPARM); return -1;
    }
}

int _vc_RecordIottSetUp(VC_DEVSTRUCT *devp, VC_IOTT *iotp, VC_XPB *xpbp) {
    if (!iotp || !xpbp || xpbp->wFileFormat != FILE_FORMAT_WAVE)
        return 0;
    int off = _CreateRiffWaveHeader(vcx::attr_of(devp), iotp, xpbp);
    if (off == -1)
        return -1;
    iotp->io_offset = static_cast<unsigned>(off);
    return 0;
}
}
