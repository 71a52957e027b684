// The standard attributes of a shared-stream device, read from its attribute
// record, and the error text of its last error. Only descriptors of this
// library's devices have a record.
#include "family.h"
#include "ntk.h"

namespace {

struct ErrRow {
    int num;
    const char *text;
};
const ErrRow kErrors[] = {
#include "errtext.inc"
};

// The record of one of this library's devices. A descriptor of another
// library may hold a deposit under the same key: it is not read as ours.
NTK_EXTATTR *rec(int ddd) {
    NTK_DEVSTRUCT *d = tki::devrec(ddd);
    return d ? d->dv_extattr : nullptr;
}

}  // namespace

extern "C" {

NTK_EXTATTR *_ntk_getattr(int ddd) { return rec(ddd); }

int is_timeslot(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a && a->devtype == TK_NTKTS ? 1 : 0;
}

long ntk_drvver(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->drvver : AT_FAILURE;
}
long ntk_feature(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->feature : AT_FAILURE;
}
long ntk_irqnum(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->irqnum : AT_FAILURE;
}
long ntk_lasterr(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? __atomic_load_n(&a->lasterr, __ATOMIC_RELAXED) : AT_FAILURE;
}
long ntk_libver(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->libver : AT_FAILURE;
}
char *ntk_namep(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->devname : nullptr;
}
long ntk_ramaddr(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->sramaddr : AT_FAILURE;
}
long ntk_subdevs(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->subdevs : AT_FAILURE;
}
long ntk_tech(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->tech : AT_FAILURE;
}
long ntk_type(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->devtype : AT_FAILURE;
}

char **nATTK_TSNAMES(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->chnamep : nullptr;
}

const char *ntk_errtext(long code) {
    for (const ErrRow &r : kErrors)
        if (r.num == code)
            return r.text;
    return nullptr;
}

char *ntk_errmsgp(int ddd) {
    static char unknown[] = "Unknown Error";
    NTK_EXTATTR *a = rec(ddd);
    if (!a)
        return unknown;
    long code = __atomic_load_n(&a->lasterr, __ATOMIC_RELAXED);
    if (const char *t = ntk_errtext(code))
        return const_cast<char *>(t);
    static char unknown_isdn[] = "Unknown ISDN Error";
    const char *text = tki::family_result_text(ddd, static_cast<int>(code));
    return const_cast<char *>(text ? text : unknown_isdn);
}
}

namespace tki {

struct AttrRow {
    int index;
    KQ_ATTRFN fn;
};
extern const AttrRow kAttrRows[] = {
    {0, reinterpret_cast<KQ_ATTRFN>(&ntk_drvver)},  {2, reinterpret_cast<KQ_ATTRFN>(&ntk_feature)},
    {1, reinterpret_cast<KQ_ATTRFN>(&ntk_errmsgp)}, {4, reinterpret_cast<KQ_ATTRFN>(&ntk_irqnum)},
    {5, reinterpret_cast<KQ_ATTRFN>(&ntk_lasterr)}, {6, reinterpret_cast<KQ_ATTRFN>(&ntk_libver)},
    {7, reinterpret_cast<KQ_ATTRFN>(&ntk_namep)},   {8, reinterpret_cast<KQ_ATTRFN>(&ntk_ramaddr)},
    {9, reinterpret_cast<KQ_ATTRFN>(&ntk_subdevs)}, {10, reinterpret_cast<KQ_ATTRFN>(&ntk_tech)},
    {11, reinterpret_cast<KQ_ATTRFN>(&ntk_type)},
};
extern const int kAttrRowCount = sizeof kAttrRows / sizeof kAttrRows[0];

}  // namespace tki
