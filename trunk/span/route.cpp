// Bus time-slot routing of a shared-stream time slot: the transmit slot's
// assignment and query, listening, and the device's bus information. A
// basic-rate device is routed by the ISDN code instead.
#include <cerrno>

#include "family.h"
#include "span.h"
#include "kvbus.h"

namespace {

using namespace tki;

// The checks every routing call makes before its command: the device is a
// time slot, a one-slot call names exactly one slot, and the device has a
// record (its last error reset to a system error for the command). The
// record, or null with the last error set.
NTK_DEVSTRUCT *route_op(int dev, const SC_TSINFO *ts, bool one_slot) {
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return nullptr;
    }
    if (one_slot && (!ts || ts->sc_numts != 1 || !ts->sc_tsarrayp)) {
        ntk_set_lasterr(dev, ETK_SH_BADEXTTS);
        return nullptr;
    }
    return begin_op(dev);
}

int route(int dev, unsigned char sub, std::uint16_t slot, std::uint16_t passwd, void *place = nullptr,
          std::size_t size = 0) {
    NTK_DEVSTRUCT *d = devrec(dev);
    unsigned char params[5] = {static_cast<unsigned char>(slot), static_cast<unsigned char>(slot >> 8), 0,
                               static_cast<unsigned char>(passwd), static_cast<unsigned char>(passwd >> 8)};
    SubCmd c{sub};
    c.params = params;
    c.place = place;
    c.size = size;
    return run(dev, d, c);
}

}  // namespace

extern "C" {

int ntk_assignxmitslot(int dev, SC_TSINFO *sc_tsinfop, unsigned short passwd) {
    Entry tr(dev, "ntk_assignxmitslot");
    tr_args(dev, "devh: %d, sc_tsinfop: %p, passwd: 0x%x", dev, static_cast<void *>(sc_tsinfop), passwd);
    if (const BasicRateOps *b = basic_rate(dev))
        return static_cast<int>(tr.ret(b->assignxmitslot(dev, sc_tsinfop, passwd)));
    if (!route_op(dev, sc_tsinfop, true))
        return static_cast<int>(tr.ret(-1));
    auto slot = static_cast<std::uint16_t>(sc_tsinfop->sc_tsarrayp[0]);
    return static_cast<int>(tr.ret(route(dev, NTT_ASSIGNTTS, slot, passwd)));
}

int ntk_unassignxmitslot(int dev, unsigned short passwd) {
    Entry tr(dev, "ntk_unassignxmitslot");
    tr_args(dev, "devh: %d, passwd: 0x%x", dev, passwd);
    if (const BasicRateOps *b = basic_rate(dev))
        return static_cast<int>(tr.ret(b->unassignxmitslot(dev, passwd)));
    if (!route_op(dev, nullptr, false))
        return static_cast<int>(tr.ret(-1));
    return static_cast<int>(tr.ret(route(dev, NTT_UNASSIGNTTS, 0, passwd)));
}

int ntk_listen(int dev, SC_TSINFO *sc_tsinfop) {
    Entry tr(dev, "ntk_listen");
    if (const BasicRateOps *b = basic_rate(dev))
        return static_cast<int>(tr.ret(b->listen(dev, sc_tsinfop)));
    if (!route_op(dev, sc_tsinfop, true))
        return static_cast<int>(tr.ret(-1));
    auto slot = static_cast<std::uint16_t>(sc_tsinfop->sc_tsarrayp[0]);
    return static_cast<int>(tr.ret(route(dev, NTT_LISTEN, slot, 0)));
}

int ntk_unlisten(int dev) {
    Entry tr(dev, "ntk_unlisten");
    if (const BasicRateOps *b = basic_rate(dev))
        return static_cast<int>(tr.ret(b->unlisten(dev)));
    if (!route_op(dev, nullptr, false))
        return static_cast<int>(tr.ret(-1));
    return static_cast<int>(tr.ret(route(dev, NTT_UNLISTEN, 0, 0)));
}

int ntk_getxmitslot(int dev, SC_TSINFO *sc_tsinfop) {
    Entry tr(dev, "ntk_getxmitslot");
    if (const BasicRateOps *b = basic_rate(dev))
        return static_cast<int>(tr.ret(b->getxmitslot(dev, sc_tsinfop)));
    if (!route_op(dev, sc_tsinfop, true))
        return static_cast<int>(tr.ret(-1));
    sc_tsinfop->sc_tsarrayp[0] = 0;
    std::uint16_t slot = 0;
    int rc = route(dev, NTT_RDASSIGNTTS, 0, 0, &slot, sizeof slot);
    sc_tsinfop->sc_tsarrayp[0] = slot;
    return static_cast<int>(tr.ret(rc));
}

int ntk_getctinfo(int dev, CT_DEVINFO *ct_devinfop) {
    Entry tr(dev, "ntk_getctinfo");
    if (const BasicRateOps *b = basic_rate(dev))
        return static_cast<int>(tr.ret(b->getctinfo(dev, ct_devinfop)));
    if (!route_op(dev, nullptr, false))
        return static_cast<int>(tr.ret(-1));
    return static_cast<int>(
        tr.ret(route(dev, NTT_GETDEVINFO, 0, 0, ct_devinfop, ct_devinfop ? sizeof(CT_DEVINFO) : 0)));
}
}
