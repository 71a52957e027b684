// The event decoder of unsolicited driver messages (cm_msg_type 5): user
// events of other processes, trunk alarm, signalling and error events, CAS
// template events, station ring ends and conference-table updates. Lengths
// the board or a sender gives are checked against the bytes received.
#include <algorithm>
#include <cstring>

#include "cas.h"
#include "decoders.h"
#include "reply.h"

extern "C" {
unsigned char CTblUpdate;
}

namespace tki {

namespace {

using kvrn::drvmsg::View;

constexpr int kCtblSize = 192;

unsigned r(const View &v, int i) { return v.reply_u8(static_cast<std::size_t>(i)); }

void ipc_event(int dev, const View &v) {
    if (v.len != GN_SENDEVTINFO_SZ) {
        post(dev, TKEV_ERREVT, 0);
        return;
    }
    std::uint32_t type = kvrn::get_u32le(v.data, 0);
    int len = static_cast<std::int16_t>(kvrn::get_u16le(v.data, 260));
    if (type >= 4)
        return;
    // A length outside the 256 data bytes is not passed on.
    if (len < 0 || len > SND_EVTDATASZ) {
        post(dev, TKEV_ERREVT, 0);
        return;
    }
    post(dev, static_cast<long>(type), 0, v.data + 4, len);
}

void cas_event(int dev, const View &v, long evt) {
    unsigned announced = v.reply_u16(2);
    int n = v.len > 0 ? cas_answer_size(v.byte(0)) : -1;
    if (n == -1) {
        post(dev, evt, ETK_INVMSG, v.data, std::min(static_cast<int>(announced), v.len));
    } else if (n > v.len) {
        // The message is shorter than its code says: only what arrived goes on.
        post(dev, evt, ETK_MSGCNT, v.data, v.len);
    } else {
        post(dev, evt, static_cast<unsigned>(n) == announced ? 0 : ETK_MSGCNT, v.data, n);
    }
}

void ctbl_update(int dev, NTK_DEVSTRUCT *d, const View &v) {
    // An update shorter than the table is not one: the table stays as it was.
    if (!d->dv_dptr || v.len < kCtblSize)
        return;
    unsigned char tbl[kCtblSize];
    std::memcpy(tbl, v.data, kCtblSize);
    std::memcpy(d->dv_dptr, tbl, kCtblSize);
    if (__atomic_load_n(&CTblUpdate, __ATOMIC_RELAXED) != 1)
        return;
    unsigned char rec[384];
    for (int i = 0; i < 96; ++i)
        kvrn::put_u32le(rec, 4 * static_cast<std::size_t>(i), kvrn::get_u16le(tbl, 2 * static_cast<std::size_t>(i)));
    post(dev, 0x8097, 0, rec, sizeof rec);
}

void record_8096(int dev, const View &v) {
    unsigned char rec[51] = {};
    rec[0] = static_cast<unsigned char>(r(v, 3));
    kvrn::put_u32le(rec, 1, v.reply_u16(4));
    kvrn::put_u32le(rec, 5, v.byte(0) | v.byte(1) << 8);
    kvrn::put_u32le(rec, 9, v.byte(2));
    kvrn::put_u32le(rec, 13, v.byte(3));
    rec[17] = static_cast<unsigned char>(v.byte(4));
    rec[18] = static_cast<unsigned char>(v.byte(5));
    rec[50] = static_cast<unsigned char>(r(v, 2));
    post(dev, 0x8096, 0, rec, sizeof rec);
}

void post_word(int dev, long evt, unsigned w) {
    unsigned char b[2];
    kvrn::put_u16le(b, 0, w);
    post(dev, evt, 0, b, 2);
}

}  // namespace

EV_EBLK *mt_event(const View &v) {
    std::shared_lock<std::shared_mutex> g(table_lock());
    int dev = -1;
    NTK_DEVSTRUCT *d = bound(v.handle(), &dev);
    if (!d)
        return nullptr;
    if (v.ident() == MC_IPCEVENT)
        ipc_event(dev, v);
    if (r(v, 0) != 2)
        return nullptr;
    unsigned lstat = r(v, 1);
    unsigned char st = static_cast<unsigned char>(lstat);
    unsigned sub = r(v, 6);
    switch (sub) {
    case 97:
        if (lstat != ETK_NOWTCALL)
            post(dev, 97, 0, &st, 1);
        break;
    case 98: {
        std::uint32_t w = lstat;
        for (unsigned i = 0; i < 4; ++i)
            if ((lstat & (0x10u << i)) && !(lstat & (1u << i)))
                w |= 0x100u << i;
        w |= static_cast<std::uint32_t>(v.reply_u16(2)) << 16;
        unsigned char b[4];
        kvrn::put_u32le(b, 0, w);
        post(dev, 0x204D, 0, b, 4);
        break;
    }
    case 99: post(dev, 0x2049, 0, &st, 1); break;
    case 100: post_word(dev, 0x204D, 0x1000); break;
    case 101: post(dev, 0x2048, 0, &st, 1); break;
    case 105: {
        unsigned rb = r(v, 2);
        post_word(dev, 0x204D, (rb & 0x01 ? 0x0011 : 0) | (rb & 0x02 ? 0x0110 : 0) | (rb & 0x10 ? 0x1000 : 0));
        break;
    }
    case 106: cas_event(dev, v, 0x2052); break;
    case 107: cas_event(dev, v, 0x2053); break;
    case 156: {
        unsigned rb = r(v, 2);
        _ntk_setidlestate(dev, 1);  // idle before the waiting caller wakes
        post_word(dev, 0x404D, (rb & 0x04 ? 0x0004 : 0) | (rb & 0x08 ? 0x8000 : 0) | (rb & 0x20 ? 0x0020 : 0));
        break;
    }
    case 177: ctbl_update(dev, d, v); break;
    case 178: record_8096(dev, v); break;
    case 192: post(dev, 0x2051, 0, &st, 1); break;
    case 200: post_word(dev, 0x40C8, r(v, 2) << 8 | lstat); break;
    default: post(dev, static_cast<long>(sub), 0, &st, 1); break;
    }
    return nullptr;
}

}  // namespace tki
