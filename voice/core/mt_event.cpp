// Unsolicited events (cm_msg_type 5): user events sent through the driver by
// another process, call-status events, tone on/off and the identification
// text of kv_cmd 119. Event data is read only within the bytes received.
#include <cctype>
#include <cstdio>

#include "vc_core.h"

namespace {

// These are offsets into the data of two different messages. A user event has its type at 0, its
// bytes from 4 and its length word at 260; an identification has a number at 28 and text in bytes
// 34 to 63.
constexpr int kUserType = 0;
constexpr int kUserData = 4;
constexpr int kUserLen = 260;
constexpr int kIdentText = 34;
constexpr int kIdentTextEnd = 64;
constexpr int kIdentNumber = 28;
constexpr int kIdentEventSz = 64;

void post_cst(int ddd, unsigned evt, unsigned data, long event = VCEV_CST) {
    VC_CST cst;
    cst.cst_event = static_cast<unsigned short>(evt);
    cst.cst_data = static_cast<unsigned short>(data);
    vc_set_cstevt(ddd, cst.cst_event);
    vcx::post(ddd, event, sizeof cst, &cst, 0);
}

void user_event(int ddd, const vcx::Msg &m) {
    // Only a block of the exact size is parsed, which is what lets the fixed offsets be read
    // without further length checks.
    if (m.len != GN_SENDEVTINFO_SZ) {
        vcx::post_error(ddd, m, 0);
        return;
    }
    std::uint32_t type = vcx::get_u32le(m.data, kUserType);
    // A type at or above the limit is dropped with neither an event nor an error.
    if (type >= VC_USEREVT_LIMIT)
        return;
    unsigned n = vcx::get_u16le(m.data, kUserLen);
    // The length word comes from the sender, so it is capped before it decides how many bytes are
    // posted.
    if (n > SND_EVTDATASZ)
        n = SND_EVTDATASZ;
    vcx::post(ddd, static_cast<long>(type), n, m.data + kUserData, 0);
}

void ident_text(int ddd, const vcx::Msg &m) {
    if (m.bcnt() == 0) {
        vcx::post(ddd, 119, 0, nullptr, 0);
        return;
    }
    char text[kIdentEventSz] = {};
    int k = 0;
    // Unprintable bytes are dropped and the rest close up: A, 0, B gives AB. At most 30 characters
    // are kept, so even with "@65535" and its NUL only 37 of the 64 bytes are used; the others
    // stay zero, and all 64 are posted.
    for (int i = kIdentText; i < kIdentTextEnd && i < m.len; ++i)
        if (std::isprint(m.data[i]))
            text[k++] = static_cast<char>(m.data[i]);
    unsigned number = m.byte(kIdentNumber) | (m.byte(kIdentNumber + 1) << 8);
    std::snprintf(text + k, sizeof text - static_cast<std::size_t>(k), "@%u", number);
    vcx::post(ddd, 119, sizeof text, text, 0);
}

void tone_event(int ddd, const vcx::Msg &m) {
    if (m.lstat() != 0) {
        vcx::post_error(ddd, m, _vc_gtderr(static_cast<int>(m.lstat())));
        return;
    }
    unsigned sub = m.sub();
    if (sub != 21 && sub != 22) {
        vcx::post_error(ddd, m, _vc_gtderr(0));
        return;
    }
    VC_CST cst;
    cst.cst_event = sub == 21 ? DE_TONEON : DE_TONEOFF;
    cst.cst_data = static_cast<unsigned short>(m.rdata());
    vc_set_cstevt(ddd, cst.cst_event);
    unsigned char block[16] = {};
    std::memcpy(block, &cst, sizeof cst);
    // At most 12 data bytes follow the event record in the 16-byte block. If 5 arrive, the last 7
    // stay zero.
    int k = m.len < 12 ? m.len : 12;
    if (k > 0)
        std::memcpy(block + sizeof cst, m.data, static_cast<std::size_t>(k));
    vcx::post(ddd, VCEV_CST, sizeof block, block, 0);
}

}  // namespace

extern "C" void *_vc_mt_event(struct strbuf *ctl, struct strbuf *data) {
    unsigned char padded[VC_CMDBUF_SZ];
    vcx::Msg m = vcx::make_msg(ctl, data, padded);
    VC_HANDLE *e = vcx::bound_entry(m.handle());
    if (!e) {
        vcx::tr_error(0, "event for handle %u that is not bound", m.handle());
        return nullptr;
    }
    int ddd = e->vc_ddd;
    if (m.ident() == MC_IPCEVENT) {
        user_event(ddd, m);
        return nullptr;
    }
    switch (m.rcmd()) {
    // The sub-command becomes the high byte: data 0x35 with sub-command 1 gives 0x0135.
    case 0: post_cst(ddd, DE_DIGIT, (m.rdata() | (m.sub() << 8)) & 0xFFFF); break;
    case 6: {
        int de = vc_conv_evt(static_cast<int>(m.rdata()));
        unsigned evt = static_cast<unsigned>(de) & 0xFFFF;
        // DE_VAD is recorded like the others but posted as an event of its own, without data.
        if (de == DE_VAD) {
            vc_set_cstevt(ddd, DE_VAD);
            vcx::post(ddd, VCEV_VAD, 0, nullptr, 0);
        } else {
            post_cst(ddd, evt, m.bcnt());
        }
        break;
    }
    case 12: vcx::post(ddd, 12, 0, nullptr, 0); break;
    case 119: ident_text(ddd, m); break;
    case 1: tone_event(ddd, m); break;
    default: vcx::tr_error(ddd, "event with bad command %u", m.rcmd());
    }
    return nullptr;
}
