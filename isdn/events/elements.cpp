// The element walk of a received call message: numbers, subaddresses,
// user-user data, network facility, advice of charge and cause go to the
// call structure (or the buffers the application lent); the raw elements
// after the counted ones go to the line's received-element ring. Every read
// stays inside its element and inside the bytes received.
#include "isdn.h"

namespace isdn {

namespace {

// An element: e[0] id, e[1] length L, content e[2] .. e[L + 1].
struct Elem {
    const unsigned char *e;
    unsigned size;  // bytes of the element
    unsigned id() const { return e[0]; }
    unsigned L() const { return size > 1 ? e[1] : 0; }
    // Byte i of the element, 0 outside it.
    unsigned at(unsigned i) const { return i < size ? e[i] : 0; }
};

// Copies n content bytes from byte `from` to dst and ends them with a zero.
void put_str(char *dst, const Elem &el, unsigned from, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        dst[i] = static_cast<char>(el.at(from + i));
    dst[n] = 0;
}

void calling_number(const Elem &el, CALL_STRUCT_T *cs) {
    if (el.L() >= 4 && el.L() - 4 < 32)
        put_str(cs->cs_ani_dest ? cs->cs_ani_dest : cs->cs_anibuf, el, 6, el.L() - 4);
}

void called_number(const Elem &el, CALL_STRUCT_T *cs) {
    if (el.L() >= 2 && el.L() - 2 < 32)
        put_str(cs->cs_dnis_dest ? cs->cs_dnis_dest : cs->cs_dnisbuf, el, 4, el.L() - 2);
}

void advice_of_charge(const Elem &el, CALL_STRUCT_T *cs) {
    if (el.L() < 32)
        put_str(cs->cs_billing_dest ? cs->cs_billing_dest : cs->cs_billingstr, el, 2, el.L());
}

// Type, plan, digits and a zero byte in a 22-byte field.
void subaddress(const Elem &el, unsigned char *field, unsigned char *flag) {
    if (el.L() < 2 || el.L() - 2 >= SUBADDR_SZ - 2)
        return;
    unsigned n = el.L() - 2;
    field[0] = static_cast<unsigned char>(el.at(2));
    field[1] = static_cast<unsigned char>(el.at(3));
    for (unsigned i = 0; i < n; ++i)
        field[2 + i] = static_cast<unsigned char>(el.at(4 + i));
    field[2 + n] = 0;
    *flag = 1;
}

int user_user(const Elem &el, CALL_STRUCT_T *cs, int event) {
    if (el.L() < 1)
        return event;
    unsigned n = el.L() - 1;
    if (cs->flags[USER2USER_INFO_FLAG] == 1 || n >= 250)
        return CCEV_USRINFO_NOTREADY;
    UUI_BLK *b = cs->cs_uui_dest ? cs->cs_uui_dest : &cs->cs_uui;
    b->length = static_cast<unsigned char>(el.L());
    b->protocol = static_cast<unsigned char>(el.at(2));
    for (unsigned i = 0; i < n; ++i)
        b->data[i] = static_cast<unsigned char>(el.at(3 + i));
    b->data[n] = 0;
    cs->flags[USER2USER_INFO_FLAG] = 1;
    return event;
}

int network_facility(const Elem &el, CALL_STRUCT_T *cs, int event) {
    int result = cs->flags[NFACILITY_INFO_FLAG] == 1 ? CCEV_FACILITY_NOTREADY : event;
    unsigned char *b = (cs->cs_nsfc_dest ? cs->cs_nsfc_dest : &cs->cs_nsfc)->data;
    unsigned f = el.at(2) < 250 ? el.at(2) : 250;
    // The facility bytes and the two after them stay inside the element.
    unsigned room = el.L() >= 5 ? el.L() - 5 : 0;
    if (f > room)
        f = room;
    b[4] = static_cast<unsigned char>(f);
    if (f > 0) {
        b[2] = static_cast<unsigned char>(el.at(3));
        b[3] = static_cast<unsigned char>(el.at(4));
        for (unsigned i = 0; i < f; ++i)
            b[5 + i] = static_cast<unsigned char>(el.at(5 + i));
        b[5 + f] = 0;
        b[0] = static_cast<unsigned char>(el.at(5 + f));
        b[1] = static_cast<unsigned char>(el.at(6 + f));
    } else {
        b[0] = static_cast<unsigned char>(el.at(3));
        b[1] = static_cast<unsigned char>(el.at(4));
        b[2] = b[3] = 255;
        b[5] = 0;
    }
    cs->flags[NFACILITY_INFO_FLAG] = 1;
    return result;
}

// Acts on one counted element; the event the walk returns so far.
int act(const Elem &el, EvtData &ed, CALL_STRUCT_T *cs, int event, int result) {
    switch (el.id()) {
    case 1: advice_of_charge(el, cs); break;
    case 8: ed.cause(el.at(2) | 0x200); break;
    case 32: return network_facility(el, cs, event);
    case 108: calling_number(el, cs); break;
    case 109: subaddress(el, cs->cs_callingsub, &cs->flags[CALLING_SUB_INFO_FLAG]); break;
    case 112: called_number(el, cs); break;
    case 113: subaddress(el, cs->cs_calledsub, &cs->flags[CALLED_SUB_INFO_FLAG]); break;
    case 126: return user_user(el, cs, event);
    case 4:
    case 24:
    case 30:
    case 49:
    case 52:
    case 125: break;
    default: trace(g_IsdnTlgInformationLabel, 0, ed.crn(), "is_fill_iedata", "unknown element 0x%X", el.id()); break;
    }
    return result;
}

// Walks the counted elements; the position of the raw elements after them
// (or -1 when the data ended first).
int walk(const In &m, EvtData *ed, CALL_STRUCT_T *cs, int event, int *result) {
    unsigned count = m.byte(0);
    int remaining = m.len - 1;
    int pos = 1;
    while (count > 0 && remaining > 0) {
        const unsigned char *e = m.data + pos;
        unsigned size = e[0] >= 0x80 ? 1u : e[1] + 2u;
        if (static_cast<int>(size) > remaining)
            break;  // an element cut short by the end of the data
        if (cs)
            *result = act(Elem{e, size}, *ed, cs, event, *result);
        --count;
        pos += static_cast<int>(size);
        remaining -= static_cast<int>(size);
    }
    if (count > 0)
        return -1;
    return pos;
}

// Keeps n raw bytes in the line's ring and names them in the event data.
void keep_raw(LD_CC_INFO_T *r, EvtData &ed, const unsigned char *p, int n) {
    if (n <= 0)
        return;
    if (n > MAXRCVINFOELEMSIZE) {
        trace_error(r->lc_dev_handle, ed.crn(), "is_fill_iedata", "%d raw bytes exceed a buffer entry, dropped", n);
        return;
    }
    std::lock_guard<std::mutex> g(critical());
    if (!r->lc_rie || r->lc_max_rie == 0)
        return;
    unsigned idx = r->lc_rie_next < r->lc_max_rie ? r->lc_rie_next : 0;
    unsigned char *entry = r->lc_rie + static_cast<std::size_t>(idx) * RIE_ENTRY_SZ;
    std::memcpy(entry + 4, p, static_cast<std::size_t>(n));
    if (r->lc_multi_ie) {
        r->lc_rie_seq = r->lc_rie_seq + 1 > 29 ? 1 : r->lc_rie_seq + 1;
        ed.seqno(0x8000u | r->lc_rie_seq << 10 | idx);
        kvrn::put_u32le(entry, 0, 0x8000u | r->lc_rie_seq << 10 | static_cast<unsigned>(n));
    } else {
        kvrn::put_u32le(entry, 0, static_cast<std::uint32_t>(n));
    }
    r->lc_rie_next = idx + 1 >= r->lc_max_rie ? 0 : idx + 1;
}

}  // namespace

int fill_iedata(const In &m, EvtData &ed, CALL_STRUCT_T *cs, int event) {
    if (!cs)
        return event;
    int result = event;
    int pos = walk(m, &ed, cs, event, &result);
    if (pos < 0) {
        trace(g_IsdnTlgInformationLabel, 0, cs->cs_crn, "is_fill_iedata", "data ended before the counted elements");
        return result;
    }
    if (m.len - pos > 0) {
        int dev = -1;
        if (cc_CRN2LineDev(cs->cs_crn, &dev) != 0)
            return result;
        if (LD_CC_INFO_T *r = is_get_infop(dev))
            keep_raw(r, ed, m.data + pos, m.len - pos);
    }
    return result;
}

void fill_2bdata(const In &m, EvtData &ed, int linedev) {
    int result = 0;
    int pos = walk(m, &ed, nullptr, 0, &result);
    if (pos < 0 || m.len - pos <= 0)
        return;
    if (LD_CC_INFO_T *r = is_get_infop(linedev))
        keep_raw(r, ed, m.data + pos, m.len - pos);
}

void cp_retani(const In &m, CALL_STRUCT_T *cs) {
    if (!cs)
        return;
    unsigned n = static_cast<std::uint16_t>(m.len - 5);
    if (m.len < 5)
        n = 0;  // nothing after the status bytes
    if (n > 31)
        n = 31;
    // The call keeps the number; a waiting cc_ReqANI's buffer gets it too,
    // once: the redirect ends with the completion.
    std::memcpy(cs->cs_anibuf, m.data + 5, n);
    cs->cs_anibuf[n] = 0;
    if (char *dst = cs->cs_ani_dest) {
        std::memcpy(dst, cs->cs_anibuf, n + 1);
        cs->cs_ani_dest = nullptr;
    }
}

}  // namespace isdn

namespace {

// A caller's message as the decoders see it: at most one data part of the
// header's length, copied into a zero-padded room so whole elements can be read.
isdn::In padded(const unsigned char *hdr, const unsigned char *data, int len) {
    static thread_local unsigned char room[isdn::kDataRoom];
    if (len > NTK_BUFSZ)
        len = NTK_BUFSZ;
    std::memset(room, 0, sizeof room);
    std::memcpy(room, data, static_cast<std::size_t>(len));
    return isdn::In{hdr, room, len};
}

int hdr_len(const unsigned char *hdr) { return kvrn::get_u16le(hdr, isdn::kHdrLen); }

}  // namespace

extern "C" {

int is_fill_iedata(unsigned char *data, unsigned char *evtdata, unsigned char *hdr, CALL_STRUCT_T *cs, int event) {
    if (!data || !evtdata || !hdr)
        return event;
    isdn::EvtData ed;
    std::memcpy(ed.b, evtdata, CC_EVTDATA_SZ);
    int r = isdn::fill_iedata(padded(hdr, data, hdr_len(hdr)), ed, cs, event);
    std::memcpy(evtdata, ed.b, CC_EVTDATA_SZ);
    return r;
}

void is_fill_2Bdata(unsigned char *data, unsigned char *evtdata, unsigned char *hdr, int linedev, int event) {
    (void)event;
    if (!data || !evtdata || !hdr)
        return;
    isdn::EvtData ed;
    std::memcpy(ed.b, evtdata, CC_EVTDATA_SZ);
    isdn::fill_2bdata(padded(hdr, data, hdr_len(hdr)), ed, linedev);
    std::memcpy(evtdata, ed.b, CC_EVTDATA_SZ);
}

int is_evt2errcode(int event) {
    if (event == CCEV_USRINFO_NOTREADY)
        return 772;
    if (event == CCEV_FACILITY_NOTREADY)
        return 773;
    return 0;
}

void is_cp_retani(unsigned char *data, unsigned char *evtdata, unsigned short datalen, CALL_STRUCT_T *cs) {
    (void)evtdata;
    if (!data)
        return;
    static const unsigned char hdr[isdn::kHdrSize] = {};
    isdn::cp_retani(padded(hdr, data, datalen), cs);
}
}
