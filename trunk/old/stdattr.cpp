// The twelve standard attributes of an old-driver device, read from its
// attribute record, and the error text of its last error. The runtime calls
// attribute functions with a descriptor: the functions registered with it
// find the device's structure and read through the structure's own.
#include "kql.h"
#include "otk.h"

namespace {

struct ErrRow {
    int code;
    const char *text;
};
const ErrRow kOldErrors[] = {
#include "olderr.inc"
};

const char *err_text(int code) {
    for (const ErrRow &r : kOldErrors) {
        if (r.code == -1)
            return r.text;
        if (r.code == code)
            return r.text;
    }
    return "Unknown error";
}

long field(DV_DEVSTRUCT *devp, int DV_ATTR::*f) {
    DV_ATTR *a = tki::otk::attr(devp);
    return a ? a->*f : AT_FAILURE;
}

// Through the runtime: index i of the structure's functions, called with
// the structure of descriptor dev.
template <int I> long by_dev(int dev) {
    DV_DEVSTRUCT *devp = _vc_leftluggage(dev);
    if (!devp)
        return AT_FAILURE;
    return reinterpret_cast<long (*)(DV_DEVSTRUCT *)>(devp->dv_attrfn[I])(devp);
}
template <int I> char *text_by_dev(int dev) {
    DV_DEVSTRUCT *devp = _vc_leftluggage(dev);
    if (!devp)
        return nullptr;
    return reinterpret_cast<char *(*)(DV_DEVSTRUCT *)>(devp->dv_attrfn[I])(devp);
}

}  // namespace

extern "C" {

long tk_drvver(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::drvver); }
char *tk_errmsgp(DV_DEVSTRUCT *devp) {
    DV_ATTR *a = tki::otk::attr(devp);
    return const_cast<char *>(a ? err_text(a->lasterr) : "Unknown error");
}
long tk_feature(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::feature); }
long tk_ioport(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::ioport); }
long tk_irqnum(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::irqnum); }
long tk_lasterr(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::lasterr); }
long tk_libver(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::libver); }
char *tk_namep(DV_DEVSTRUCT *devp) {
    DV_ATTR *a = tki::otk::attr(devp);
    return a ? a->devname : nullptr;
}
long tk_ramaddr(DV_DEVSTRUCT *) { return AT_FAILURE; }
long tk_subdevs(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::subdevs); }
long tk_tech(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::tech); }
long tk_type(DV_DEVSTRUCT *devp) { return field(devp, &DV_ATTR::devtype); }

}  // extern "C"

namespace tki::otk {

// The structure's functions in index order, and what the runtime calls.
const DV_ATTRFN kStdAttr[DV_NSTDATTR] = {
    reinterpret_cast<DV_ATTRFN>(tk_drvver),  reinterpret_cast<DV_ATTRFN>(tk_errmsgp),
    reinterpret_cast<DV_ATTRFN>(tk_feature), reinterpret_cast<DV_ATTRFN>(tk_ioport),
    reinterpret_cast<DV_ATTRFN>(tk_irqnum),  reinterpret_cast<DV_ATTRFN>(tk_lasterr),
    reinterpret_cast<DV_ATTRFN>(tk_libver),  reinterpret_cast<DV_ATTRFN>(tk_namep),
    reinterpret_cast<DV_ATTRFN>(tk_ramaddr), reinterpret_cast<DV_ATTRFN>(tk_subdevs),
    reinterpret_cast<DV_ATTRFN>(tk_tech),    reinterpret_cast<DV_ATTRFN>(tk_type),
};
const KQ_ATTRFN kRuntimeAttr[DV_NSTDATTR] = {
    reinterpret_cast<KQ_ATTRFN>(by_dev<0>),  reinterpret_cast<KQ_ATTRFN>(text_by_dev<1>),
    reinterpret_cast<KQ_ATTRFN>(by_dev<2>),  reinterpret_cast<KQ_ATTRFN>(by_dev<3>),
    reinterpret_cast<KQ_ATTRFN>(by_dev<4>),  reinterpret_cast<KQ_ATTRFN>(by_dev<5>),
    reinterpret_cast<KQ_ATTRFN>(by_dev<6>),  reinterpret_cast<KQ_ATTRFN>(text_by_dev<7>),
    reinterpret_cast<KQ_ATTRFN>(by_dev<8>),  reinterpret_cast<KQ_ATTRFN>(by_dev<9>),
    reinterpret_cast<KQ_ATTRFN>(by_dev<10>), reinterpret_cast<KQ_ATTRFN>(by_dev<11>),
};

}  // namespace tki::otk
