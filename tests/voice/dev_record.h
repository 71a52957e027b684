// A voice device record of a test's own, unknown to any driver: the pumps and
// the WAVE set-ups work on it, and _vc_error records its code in the
// attribute record (the stop it tries fails quietly).
#pragma once

#include <cstdlib>

#include "vcxx_internal.h"

namespace vtest {

struct DevRecord {
    VC_EXTATTR attr{};
    VC_DEVSTRUCT d{};
    DevRecord() {
        d.dv_extattr = &attr;
        d.dv_handle = VC_MAX_DEVICES - 1;
    }
    ~DevRecord() { std::free(attr.pIottExp); }
    DevRecord(const DevRecord &) = delete;
    DevRecord &operator=(const DevRecord &) = delete;
    // Positions the device on the first entry of a chain.
    void start(VC_IOTT *first) {
        first->io_prevp = nullptr;
        d.dv_curr_iotp = first;
        d.dv_iott = *first;
    }
    int get(char *buf, int n) { return vc_getiotdata(&d, &buf, n); }
};

}  // namespace vtest
