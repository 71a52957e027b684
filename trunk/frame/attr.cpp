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

// One attribute of the device's record: the field M, or none when ddd has
// no record of this library.
template <auto M, auto None = AT_FAILURE> auto field(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? a->*M : None;
}

}  // namespace

extern "C" {

NTK_EXTATTR *_ntk_getattr(int ddd) { return rec(ddd); }

int is_timeslot(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a && a->devtype == TK_NTKTS ? 1 : 0;
}

long ntk_drvver(int ddd) { return field<&NTK_EXTATTR::drvver>(ddd); }
long ntk_feature(int ddd) { return field<&NTK_EXTATTR::feature>(ddd); }
long ntk_irqnum(int ddd) { return field<&NTK_EXTATTR::irqnum>(ddd); }
long ntk_lasterr(int ddd) {
    NTK_EXTATTR *a = rec(ddd);
    return a ? __atomic_load_n(&a->lasterr, __ATOMIC_RELAXED) : AT_FAILURE;
}
long ntk_libver(int ddd) { return field<&NTK_EXTATTR::libver>(ddd); }
char *ntk_namep(int ddd) { return field<&NTK_EXTATTR::devname, nullptr>(ddd); }
long ntk_ramaddr(int ddd) { return field<&NTK_EXTATTR::sramaddr>(ddd); }
long ntk_subdevs(int ddd) { return field<&NTK_EXTATTR::subdevs>(ddd); }
long ntk_tech(int ddd) { return field<&NTK_EXTATTR::tech>(ddd); }
long ntk_type(int ddd) { return field<&NTK_EXTATTR::devtype>(ddd); }

char **nATTK_TSNAMES(int ddd) { return field<&NTK_EXTATTR::chnamep, nullptr>(ddd); }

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
