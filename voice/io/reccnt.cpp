// The byte count of a record chain and the trace of a chain's address.
#include "iott.h"

namespace {
// A chain linked into a loop still ends: its count stops at VC_MAXRECLEN.
constexpr long long kMaxEntries = 1 << 20;
}  // namespace

extern "C" {

int vc_get_reccnt(VC_IOTT *iotp) {
    long long sum = 0;
    long long n = 0;
    for (const VC_IOTT *e = iotp; e; e = vcx::chain_next(e)) {
        if (e->io_length == -1 || ++n > kMaxEntries)
            return VC_MAXRECLEN;
        sum += e->io_length;
        if (sum >= VC_MAXRECLEN)
            return VC_MAXRECLEN;
    }
    return static_cast<int>(sum);
}

void vc_dump_iott(VC_IOTT *iotp) { vcx::tr_internal("vc_dump_iott(%p)", static_cast<void *>(iotp)); }
}
