// Inside the old per-device driver family: the last error of a device and
// the record of its attributes.
#ifndef KVRN_TRUNK_OLD_OTK_H
#define KVRN_TRUNK_OLD_OTK_H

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

}  // namespace tki::otk

#endif
