// The standard attribute functions that vc_open registers with the event
// runtime (indexes 0..11 but 3). Each answers from the device's VC_EXTATTR,
// AT_FAILURE (NULL for the name) without one, and sets no last error.
#include "../core/trace.h"
#include "kql.h"
#include "vcxx_internal.h"

namespace {

// Null when the device has no record; each caller tests for it.
VC_EXTATTR *attr_of(int dev) { return static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR)); }

// Shared body of the numeric getters: field picks the value and is called only when a record
// exists. The result is widened to long, so a field that holds the value of AT_FAILURE looks the
// same as a missing record.
template <typename F> long answer(int dev, const char *fn, F field) {
    VceTlgInit();
    vcx::linef(false, dev, vcx::Lbl::InEntry, "%s() Enter", fn);
    VC_EXTATTR *a = attr_of(dev);
    long r = a ? static_cast<long>(field(*a)) : AT_FAILURE;
    vcx::linef(false, dev, vcx::Lbl::InExit, "%s() Return %ld", fn, r);
    return r;
}

}  // namespace

extern "C" {

// Hands out the record itself, not a copy, so changes made through the pointer are seen by the
// getters here.
VC_EXTATTR *_vc_getattr(int dev) {
    VceTlgInit();
    vcx::linef(false, dev, vcx::Lbl::InEntry, "_vc_getattr() Enter");
    VC_EXTATTR *a = attr_of(dev);
    vcx::linef(false, dev, vcx::Lbl::InExit, "_vc_getattr() Return %p", static_cast<void *>(a));
    return a;
}

long vc_drvver(int dev) {
    return answer(dev, "vc_drvver", [](const VC_EXTATTR &a) { return a.drvver; });
}
long vc_feature(int dev) {
    return answer(dev, "vc_feature", [](const VC_EXTATTR &a) { return a.feature; });
}
long vc_irqnum(int dev) {
    return answer(dev, "vc_irqnum", [](const VC_EXTATTR &a) { return a.irqnum; });
}
// Reading leaves the code in place, so vc_errmsgp can still find the text for it afterwards.
long vc_lasterr(int dev) {
    return answer(dev, "vc_lasterr", [](const VC_EXTATTR &a) { return a.lasterr; });
}
long vc_libver(int dev) {
    return answer(dev, "vc_libver", [](const VC_EXTATTR &a) { return a.libver; });
}
// Answers a segment, not a full address: vc_setstdatr stores the physical address shifted right by
// 4 and cut to 16 bits, so 0xD0000 reads as 0xD000.
long vc_ramaddr(int dev) {
    return answer(dev, "vc_ramaddr", [](const VC_EXTATTR &a) { return a.sramaddr; });
}
// Zero for a channel device, as vc_setstdatr fills it only for boards.
long vc_subdevs(int dev) {
    return answer(dev, "vc_subdevs", [](const VC_EXTATTR &a) { return a.subdevs; });
}
long vc_tech(int dev) {
    return answer(dev, "vc_tech", [](const VC_EXTATTR &a) { return a.tech; });
}
// Decided by the DT_CH bit of the reported type word, the same test that vc_setstdatr uses to tell
// channels from boards.
long vc_type(int dev) {
    return answer(dev, "vc_type", [](const VC_EXTATTR &a) { return (a.bdtype & DT_CH) ? TYP_CHANNEL : TYP_BOARD; });
}

// Points into the record, so the name must not be freed and is good only while the record exists.
char *vc_namep(int dev) {
    VceTlgInit();
    vcx::linef(false, dev, vcx::Lbl::InEntry, "vc_namep() Enter");
    VC_EXTATTR *a = attr_of(dev);
    char *r = a ? a->devname : nullptr;
    vcx::linef(false, dev, vcx::Lbl::InExit, "vc_namep() Return %p", static_cast<void *>(r));
    return r;
}
}
