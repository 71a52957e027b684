// Walking a transfer-table chain from one entry to the next, and the choice
// of the user I/O functions that serve a pump call.
#include "iott.h"

namespace vcx {

namespace {
constexpr unsigned kKeepOnRewrite = IO_MEM | IO_USERIO;
}

const VC_IOTT *chain_next(const VC_IOTT *e) {
    switch (e->io_type & IO_CHAIN_MASK) {
    case 0:
    case 1: return e + 1;
    case IO_CHAIN_LINK: return e->io_nextp;
    default: return nullptr;
    }
}

bool walk_on(VC_DEVSTRUCT *devp, bool rewrite) {
    VC_IOTT *cur = devp->dv_curr_iotp;
    if (!cur)
        return false;
    unsigned code = cur->io_type & IO_CHAIN_MASK;
    VC_IOTT *next = nullptr;
    if (code == 0 || code == 1) {
        next = cur + 1;
    } else if (code == IO_CHAIN_LINK) {
        next = cur->io_nextp;
    } else {
        if (rewrite && code != IO_CHAIN_LAST)
            cur->io_type = static_cast<unsigned short>((cur->io_type & kKeepOnRewrite) | IO_CHAIN_LAST);
        return false;
    }
    if (!next)
        return false;
    next->io_prevp = cur;
    devp->dv_curr_iotp = next;
    devp->dv_iott = *next;
    return true;
}

const VC_UIO &pump_uio(const VC_DEVSTRUCT *devp) {
    const VC_EXTATTR *a = devp->dv_extattr;
    if (a && a->devuio.u_seek)
        return a->devuio;
    return vcuio;
}

bool unbounded_memory(const VC_IOTT *e) { return is_memory(*e) && e->io_length == -1; }

bool chain_has_unbounded_memory(const VC_IOTT *first) {
    // Bounded, so a chain linked into a loop cannot hang the check.
    int n = 0;
    for (const VC_IOTT *e = first; e && n < 65536; e = chain_next(e), ++n)
        if (unbounded_memory(e))
            return true;
    return false;
}

}  // namespace vcx
