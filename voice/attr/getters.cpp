// The ATVC_ getters that answer from the attribute record. Each traces its
// entry and argument, forwards a second-generation device to its QN5_
// forwarder, and otherwise answers the record's field (AT_FAILURE, or NULL
// for the pointer getters, without a record). They set no last error.
#include "../core/trace.h"
#include "kql.h"
#include "vcxx_internal.h"

namespace {

VC_EXTATTR *attr_of(int ddd) { return static_cast<VC_EXTATTR *>(_kq_claim(ddd, VC_KEY_EXTATTR)); }

template <typename F> long record_getter(int ddd, const char *fn, long (*fwd)(int), F field) {
    vcx::ext_enter(ddd, fn);
    long r;
    if (_vc_isqn5(ddd)) {
        r = fwd(ddd);
    } else if (VC_EXTATTR *a = attr_of(ddd)) {
        r = field(*a);
    } else {
        vcx::linef(false, ddd, vcx::Lbl::Error, "(attr == (VC_EXTATTR *) NULL) Success");
        r = AT_FAILURE;
    }
    vcx::ext_exit(ddd, fn, r);
    return r;
}

// The two getters that answer a pointer into the record (NULL without one).
template <typename P, typename F> P pointer_getter(int ddd, const char *fn, P (*fwd)(int), F field) {
    vcx::ext_enter(ddd, fn);
    P r = nullptr;
    if (_vc_isqn5(ddd))
        r = fwd(ddd);
    else if (VC_EXTATTR *a = attr_of(ddd))
        r = field(*a);
    else
        vcx::linef(false, ddd, vcx::Lbl::Error, "(attr == (VC_EXTATTR *) NULL) Success");
    vcx::ext_exitp(ddd, fn, r);
    return r;
}

}  // namespace

#define VC_RECORD_GETTER(NAME, EXPR)                                                                                   \
    long NAME(int ddd) {                                                                                               \
        return record_getter(ddd, #NAME, QN5_##NAME, [](const VC_EXTATTR &a) -> long { return EXPR; });                \
    }

extern "C" {

VC_RECORD_GETTER(ATVC_ANSRSIZ, a.car.cr_ansrsize)
VC_RECORD_GETTER(ATVC_BDTYPE, a.bdtype)
VC_RECORD_GETTER(ATVC_CHNUM, a.chno)
VC_RECORD_GETTER(ATVC_CONNTYPE, a.car.cr_conntype)
VC_RECORD_GETTER(ATVC_CPERROR, a.errorcode)
VC_RECORD_GETTER(ATVC_CRTNID, a.car.cr_tn_id)
// The mask is the daughterboard query's answer: its bits, or -1 when the
// query failed. Read as the signed word it was stored from, so a failed
// query answers -1 rather than 0xFFFFFFFF.
VC_RECORD_GETTER(ATVC_DBMASK, static_cast<int>(a.dbmask))
VC_RECORD_GETTER(ATVC_DEVTYPE, a.devtype)
VC_RECORD_GETTER(ATVC_DIGBUFMODE, a.digbufmode)
VC_RECORD_GETTER(ATVC_DTNFAIL, a.car.cr_dtnfail)
VC_RECORD_GETTER(ATVC_FRQDUR, a.car.cr_freqdur)
VC_RECORD_GETTER(ATVC_FRQDUR2, a.car.cr_freqdur2)
VC_RECORD_GETTER(ATVC_FRQDUR3, a.car.cr_freqdur3)
VC_RECORD_GETTER(ATVC_FRQHZ, a.car.cr_frqhz)
VC_RECORD_GETTER(ATVC_FRQHZ2, a.car.cr_frqherz2)
VC_RECORD_GETTER(ATVC_FRQHZ3, a.car.cr_frqherz3)
VC_RECORD_GETTER(ATVC_FRQOUT, a.car.cr_frqout)
VC_RECORD_GETTER(ATVC_FWVER, a.fwvers)
VC_RECORD_GETTER(ATVC_LONGLOW, a.car.cr_longlow)
VC_RECORD_GETTER(ATVC_NUMCHAN, a.numchan)
VC_RECORD_GETTER(ATVC_PHYADDR, a.phyaddr)
VC_RECORD_GETTER(ATVC_PRODUCT, a.kx8sram[VC_KX8_PRODUCT])
VC_RECORD_GETTER(ATVC_SHORTLOW, a.car.cr_shortlow)
VC_RECORD_GETTER(ATVC_SIZEHI, a.car.cr_sizehi)
VC_RECORD_GETTER(ATVC_TERMMSK, a.termtype)

long ATVC_CPTERM(int ddd) {
    return record_getter(ddd, "ATVC_CPTERM", QN5_ATVC_CPTERM, [ddd](const VC_EXTATTR &a) -> long {
        if (a.car.cr_termtype != 0)
            return a.car.cr_termtype;
        vcx::linef(false, ddd, vcx::Lbl::Error, "(cr_termtype == 0) CR_ERROR");
        return CR_ERROR;
    });
}

long ATVC_EVTCNT(int ddd) {
    vcx::ext_enter(ddd, "ATVC_EVTCNT");
    long r = _vc_isqn5(ddd) ? QN5_ATVC_EVTCNT(ddd) : 0;
    vcx::ext_exit(ddd, "ATVC_EVTCNT", r);
    return r;
}

char *ATVC_BDNAMEP(int ddd) {
    return pointer_getter(ddd, "ATVC_BDNAMEP", QN5_ATVC_BDNAMEP, [](VC_EXTATTR &a) { return a.bdnamep; });
}

char **ATVC_CHNAMES(int ddd) {
    return pointer_getter(ddd, "ATVC_CHNAMES", QN5_ATVC_CHNAMES, [](VC_EXTATTR &a) { return a.chnamep; });
}

// Internal: the last call-status event, without a generation test.
long _ATVC_CSTEVT(int ddd) {
    VceTlgInit();
    vcx::linef(false, ddd, vcx::Lbl::InEntry, "_ATVC_CSTEVT() Enter");
    VC_EXTATTR *a = attr_of(ddd);
    long r = a ? static_cast<long>(a->cstevt) : AT_FAILURE;
    vcx::linef(false, ddd, vcx::Lbl::InExit, "_ATVC_CSTEVT() Return %ld", r);
    return r;
}
}
