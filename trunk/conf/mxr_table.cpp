// The conference table of a shared-stream conference board: the active
// talkers of a conference, the whole table, and the switch that makes
// every table update an event as well.
#include <cerrno>

#include "gen.h"
#include "kvbytes.h"
#include "mxrq.h"

namespace tki::mxr {

unsigned char *table(int dev) {
    NTK_DEVSTRUCT *d = devrec(dev);
    if (!d || !d->dv_dptr) {
        errno = EINVAL;
        return nullptr;
    }
    return d->dv_dptr;
}

}  // namespace tki::mxr

namespace m = tki::mxr;

namespace {

// The claimed device's table: last error ETK_SYSTEM first, null (errno
// EINVAL) for an unknown device or one without a table.
unsigned char *own_table(int dev) {
    ntk_set_lasterr(dev, ETK_SYSTEM);
    if (kq_claimdev(dev) == -1) {
        errno = EINVAL;
        return nullptr;
    }
    return m::table(dev);
}

std::uint16_t field(const unsigned char *tbl, int entry, int f) {
    return kvrn::get_u16le(tbl, static_cast<std::size_t>(6 * entry + 2 * f));
}

}  // namespace

extern "C" {

int mxr_gettalkers(int dev, int confID, int *numids, LQ_CDT *talkids) {
    TkiTlgInit();
    tki::Entry tr(dev, "mxr_gettalkers");
    if (tki::gen::second(dev))
        return tr.ret(m::call(m::R_GETTALKERS, dev, confID, numids, talkids));
    unsigned char *tbl = own_table(dev);
    if (!tbl)
        return tr.ret(-1);
    if (!numids || !talkids) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    *numids = 0;
    unsigned int bits = 0;
    // Without the talker bits there are no talkers to report: the call fails.
    if (_ntk_getatibits(dev, &bits) == -1)
        return tr.ret(-1);
    ntk_set_lasterr(dev, ETK_SYSTEM);
    int n = 0;
    for (int i = 0; i < MXR_TBL_ENTRIES; ++i) {
        if (!(bits >> i & 1) || field(tbl, i, 0) != static_cast<std::uint16_t>(confID))
            continue;
        talkids[n].chan_num = field(tbl, i, 1);
        talkids[n].chan_sel = field(tbl, i, 2) & 0xFF;
        ++n;
    }
    *numids = n;
    return tr.ret(0);
}

int mxr_getrestbl(int dev, int *restbl) {
    TkiTlgInit();
    tki::Entry tr(dev, "mxr_getrestbl");
    unsigned char *tbl = own_table(dev);
    if (!tbl)
        return tr.ret(-1);
    if (!restbl) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    for (int i = 0; i < 3 * MXR_TBL_ENTRIES; ++i)
        restbl[i] = kvrn::get_u16le(tbl, 2 * static_cast<std::size_t>(i));
    return tr.ret(0);
}

int mxr_evtstatus(unsigned char event, unsigned char action, unsigned char *statusp) {
    TkiTlgInit();
    tki::Entry tr(0, "mxr_evtstatus");
    if (m::bound(m::R_EVTSTATUS))
        return tr.ret(reinterpret_cast<int (*)(unsigned char, unsigned char, unsigned char *)>(
            Qn5MxrFunc[m::R_EVTSTATUS].func)(event, action, statusp));
    if (event == MXR_EVT_CTBL && statusp) {
        if (action == 0)
            *statusp = __atomic_load_n(&CTblUpdate, __ATOMIC_RELAXED);
        else if (action == 1)
            __atomic_store_n(&CTblUpdate, *statusp, __ATOMIC_RELAXED);
    }
    return tr.ret(0);
}
}
