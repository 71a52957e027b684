// The reply decoder of the generic driver messages and the parameter
// information: each reply posts the event its waiting caller expects and
// stores its value at the caller's destination, only while one is set and
// never beyond its size or beyond the bytes received.
#include "decoders.h"
#include "ntk.h"
#include "reply.h"

namespace tki {

void post(int dev, long type, int err, const unsigned char *data, int len) {
    _kq_putevt(dev, type, len, const_cast<unsigned char *>(data), err);
}

void post_err1(int dev, unsigned byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    post(dev, TKEV_ERREVT, ETK_SYSTEM, &b, 1);
}

void store(NTK_DEVSTRUCT *devp, const void *src, std::size_t len) {
    kvrn::drvmsg::dest_store(devp->dv_parm, 0, src, len);
}

namespace {

// Stores the low n bytes of v in the destination (little-endian host order).
void store_int(NTK_DEVSTRUCT *devp, std::uint32_t v, std::size_t n) {
    if (n == 1) {
        std::uint8_t b = static_cast<std::uint8_t>(v);
        store(devp, &b, 1);
    } else if (n == 2) {
        std::uint16_t w = static_cast<std::uint16_t>(v);
        store(devp, &w, 2);
    } else {
        store(devp, &v, 4);
    }
}

// Parameter information (0x2008): the read and set events of each parameter.
struct ParmRow {
    unsigned id;
    long read_evt;
    long set_evt;
    std::size_t width;
};
const ParmRow kParms[] = {
    {0, 0x20A1, 0x20A0, 1},  // idle state
    {1, 0x20A3, 0x20A2, 1},  // idle type
    {2, 0x20A5, 0x20A4, 1},  // signalling mode
    {3, 0x20A8, 0, 2},  // T1 error events: add 0x20A6, remove 0x20A7
    {4, 0x20AA, 0x20A9, 1},  // pulse-digit events
};

void parminfo(int dev, NTK_DEVSTRUCT *devp, const kvrn::drvmsg::View &v) {
    if (v.len != 8) {
        post(dev, TKEV_ERREVT, ETK_SYSTEM);
        return;
    }
    unsigned id = v.byte(0);
    unsigned cmd = v.byte(1);
    if (id >= sizeof kParms / sizeof kParms[0]) {
        post_err1(dev, id);
        return;
    }
    const ParmRow &r = kParms[id];
    if (cmd == 0) {
        store_int(devp, kvrn::get_u32le(v.data, 4), r.width);
        post(dev, r.read_evt);
    } else if (cmd == 1 && r.set_evt) {
        post(dev, r.set_evt);
    } else if (id == 3 && (cmd == 2 || cmd == 3)) {
        post(dev, cmd == 2 ? 0x20A6 : 0x20A7);
    } else {
        if (id == 4)
            _ntk_setidlestate(dev, 1);
        post_err1(dev, cmd);
    }
}

// A generic reply whose data is a value of fixed length.
void fixed_value(int dev, NTK_DEVSTRUCT *devp, const kvrn::drvmsg::View &v, int want, std::size_t off,
                 std::size_t width, long evt, bool err_on_length) {
    if (v.len != want) {
        if (err_on_length)
            post(dev, TKEV_ERREVT, ETK_SYSTEM);
        return;
    }
    store(devp, v.data + off, width);
    post(dev, evt);
}

}  // namespace

EV_EBLK *mt_reply(const kvrn::drvmsg::View &v) {
    std::shared_lock<std::shared_mutex> g(table_lock());
    int dev = -1;
    NTK_DEVSTRUCT *devp = bound(v.handle(), &dev);
    if (!devp)
        return nullptr;
    switch (v.ident()) {
    case MC_UNBIND:
    case MC_EVTMASK:
    case MC_SENDEVT: post(dev, v.ident()); break;
    case MC_CURSTATE: fixed_value(dev, devp, v, 8, 4, 2, MC_CURSTATE, true); break;
    case MC_DEVINFO: fixed_value(dev, devp, v, kInfoSize, 0, kInfoSize, MC_DEVINFO, false); break;
    case KQ_OPENCNTCMPLT: fixed_value(dev, devp, v, 4, 0, 4, KQ_OPENCNTCMPLT, true); break;
    case MC_ATIBITS: fixed_value(dev, devp, v, 4, 0, 4, MC_ATIBITS, false); break;
    case KQ_TKIPARMINFOCMPLT: parminfo(dev, devp, v); break;
    case KQ_DEVSEND:
        if (v.proto() == 1 && v.reply_u8(0) == 2)
            devsend_reply(dev, devp, v);
        else
            post(dev, TKEV_ERREVT, ETK_SYSTEM);
        break;
    default: post(dev, TKEV_ERREVT, ETK_SYSTEM); break;
    }
    return nullptr;
}

}  // namespace tki
