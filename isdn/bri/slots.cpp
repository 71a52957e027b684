// Bus time slots and device information of a basic-rate channel, in place
// of the trunk routing calls: listen to a slot, stop listening, take and
// give up a transmit slot, read the transmit slot and the device
// information. Each is one ISDN message judged by its firmware cause.
#include "bri.h"

namespace isdn::bri {
namespace {

// The channel checks: a time-slot device, exactly one slot when a list is
// taken, the default error 11; the driver handle or -1.
int slot_call(int dev, const SC_TSINFO *ts, bool takes_list) {
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, kInvTs);
        return -1;
    }
    if (takes_list && (!ts || ts->sc_numts != 1 || !ts->sc_tsarrayp)) {
        ntk_set_lasterr(dev, kNoMsgTs);
        return -1;
    }
    ntk_set_lasterr(dev, kSystem);
    return handle_of(dev, true);
}

// Sends message sub with its data to the channel and judges its cause; the
// awaited event is the message's code unless waitevt says otherwise.
int channel(int dev, int h, unsigned sub, std::initializer_list<unsigned char> data, void *dest = nullptr,
            std::size_t destsz = 0, unsigned waitevt = 0, unsigned errevt = TKEV_ERREVT) {
    unsigned char b[3] = {};
    int n = 0;
    for (unsigned char c : data)
        b[n++] = c;
    Message m;
    put_cmd(m, ISDN_CMD, 0, 0, 6, sub, 0);
    expect(m, {reply_id(sub)});
    m.data = b;
    m.datalen = n;
    m.waitevt = waitevt ? waitevt : sub;
    m.errevt = errevt;
    m.dest = dest;
    m.destsz = destsz;
    std::uint32_t cause = 0;
    if (exchange(dev, h, m, &cause) != 0)
        return -1;
    return judge_cause(dev, cause);
}

// The low two bytes of the one slot, low byte first, then 0.
int slot_message(int dev, const SC_TSINFO *ts, unsigned sub) {
    int h = slot_call(dev, ts, true);
    if (h == -1)
        return -1;
    auto slot = static_cast<std::uint32_t>(ts->sc_tsarrayp[0]);
    return channel(dev, h, sub, {static_cast<unsigned char>(slot), static_cast<unsigned char>(slot >> 8), 0});
}

}  // namespace
}  // namespace isdn::bri

using namespace isdn;
using namespace isdn::bri;

extern "C" {

int bri_listen(int dev, SC_TSINFO *sc_tsinfop) {
    isdn::Traced t(dev, 0, "bri_listen");
    return t.ret(slot_message(dev, sc_tsinfop, ISDN_LISTEN));
}

int bri_unlisten(int dev) {
    isdn::Traced t(dev, 0, "bri_unlisten");
    int h = slot_call(dev, nullptr, false);
    return t.ret(h == -1 ? -1 : channel(dev, h, ISDN_UNLISTEN, {2}));
}

int bri_assignxmitslot(int dev, SC_TSINFO *sc_tsinfop, unsigned short passwd) {
    isdn::Traced t(dev, 0, "bri_assignxmitslot");
    isdn::trace(g_IsdnTlgExternalEntryArgs, dev, 0, t.fn(), "passwd 0x%X", passwd);
    return t.ret(slot_message(dev, sc_tsinfop, ISDN_ASSIGNTTS));
}

int bri_unassignxmitslot(int dev, unsigned short passwd) {
    isdn::Traced t(dev, 0, "bri_unassignxmitslot");
    isdn::trace(g_IsdnTlgExternalEntryArgs, dev, 0, t.fn(), "passwd 0x%X", passwd);
    int h = slot_call(dev, nullptr, false);
    return t.ret(h == -1 ? -1 : channel(dev, h, ISDN_UNASSIGNTTS, {0, 0}));
}

int bri_getxmitslot(int dev, SC_TSINFO *sc_tsinfop) {
    isdn::Traced t(dev, 0, "bri_getxmitslot");
    int h = slot_call(dev, sc_tsinfop, true);
    if (h == -1)
        return t.ret(-1);
    sc_tsinfop->sc_tsarrayp[0] = 0;
    std::uint16_t slot = 0;
    int rc = channel(dev, h, ISDN_RDASSIGNTTS, {5}, &slot, sizeof slot);
    sc_tsinfop->sc_tsarrayp[0] = slot;
    return t.ret(rc);
}

int bri_getctinfo(int dev, CT_DEVINFO *ct_devinfop) {
    isdn::Traced t(dev, 0, "bri_getctinfo");
    int h = slot_call(dev, nullptr, false);
    if (h == -1)
        return t.ret(-1);
    // The reply event 181 ends the wait (as its error event) and is judged by its cause.
    return t.ret(channel(dev, h, ISDN_GETDEVINFO, {6}, ct_devinfop, ct_devinfop ? sizeof *ct_devinfop : 0,
                         BRI_TRK_GETDEVINFO, ISDN_GETDEVINFO));
}
}
