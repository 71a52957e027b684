// The decoder of ISDN replies: the completions the synchronous requests wait
// for, with the value a query asked for stored at the caller's reply
// destination only while one is set and never past its size; the call
// replies by the table of their codes.
#include "decode.h"

namespace isdn {

namespace {

const CallRow kReplyRows[] = {
    {2, CCEV_TASKFAIL, Start::Zero, Change::Disc, Err::Cause, Order::After},
    {3, CCEV_OFFERED, Start::Three, Change::Incoming, Err::Zero, Order::After},
    {5, CCEV_PROGRESSING, Start::Zero, Change::None, Err::Zero, Order::After},
    {6, CCEV_TASKFAIL, Start::Zero, Change::Reject, Err::Cause, Order::Before},
    {14, CCEV_DROPCALL, Start::Zero, Change::Cleared, Err::Zero, Order::After},
    {15, CCEV_CALLINFO, Start::Zero, Change::None, Err::Zero, Order::After},
    {32, CCEV_ALERTING, Start::Zero, Change::None, Err::Zero, Order::After},
    {33, CCEV_CONNECTED, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {35, CCEV_ANSWERED, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {36, CCEV_PROCEEDING, Start::Zero, Change::None, Err::Zero, Order::After},
    {214, CCEV_TASKFAIL, Start::Zero, Change::RejCause, Err::Zero, Order::After},
    {215, CCEV_RETRIEVECALL, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {217, CCEV_TASKFAIL, Start::Zero, Change::RejCause, Err::CauseUnlessNotReady, Order::After},
    {218, CCEV_HOLDCALL, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {227, CCEV_MOREDIGITS, Start::Zero, Change::MoreDigits, Err::Zero, Order::Instead},
    {232, CCEV_RELEASECALL, Start::Zero, Change::Dealloc, Err::Zero, Order::Before},
    {234, CCEV_ACCEPT, Start::Zero, Change::None, Err::Zero, Order::After},
};

// Where a reply's status comes from and what the completion is.
enum class Kind { Line, Call, None };

struct Ctx {
    int dev;
    NTK_DEVSTRUCT *devp;
    const In &m;
    EvtData &ed;
    bool has_dest() { return kvrn::drvmsg::dest_isset(devp->dv_parm); }
    void store(const void *p, std::size_t n) { kvrn::drvmsg::dest_store(devp->dv_parm, 0, p, n); }
    void store_u8(unsigned v) {
        std::uint8_t b = static_cast<std::uint8_t>(v);
        store(&b, 1);
    }
    void store_u16(unsigned v) {
        std::uint16_t w = static_cast<std::uint16_t>(v);
        store(&w, 2);
    }
    void store_u32(std::uint32_t v) { store(&v, 4); }
    void form(Kind k) {
        if (k == Kind::Line)
            ed.kind(1);
        if (k == Kind::Call)
            ed.crn(is_callid2crn(dev, static_cast<unsigned short>(m.callid())));
    }
    // Posts type with the error of status (also the cause of the event data).
    void done(unsigned type, int status) {
        int err = status_err(status);
        ed.cause(static_cast<unsigned>(err));
        post(dev, type, err, ed);
    }
};

// A line reply completing with its own code: the value byte at header byte 3
// stored as the destination's width.
void header_value(Ctx &c, std::size_t width) {
    c.form(Kind::Line);
    if (width == 1)
        c.store_u8(c.m.value());
    else
        c.store_u32(c.m.value());
    c.done(c.m.sub(), c.m.status());
}

// The destination holds n bytes.
bool fits(Ctx &c, std::size_t n) {
    kvrn::drvmsg::Dest &d = c.devp->dv_parm;
    std::lock_guard<std::mutex> g(d.lock);
    return d.ptr && d.size >= n;
}

// ISDN_RETDEF: a length byte and the value as a string; a value the
// destination cannot hold is refused (906) and nothing is stored.
void retdef(Ctx &c) {
    c.form(Kind::Line);
    if (!c.has_dest())
        return;
    int l = c.m.len;
    if (l >= 2) {
        std::size_t n = static_cast<std::size_t>(l - 2);
        unsigned char out[1 + NTK_BUFSZ] = {};
        out[0] = static_cast<unsigned char>(n);
        for (std::size_t i = 0; i < n && c.m.data[2 + i]; ++i)
            out[1 + i] = c.m.data[2 + i];
        if (!fits(c, 1 + n)) {
            c.ed.cause(kBadParm);
            post(c.dev, 253, kBadParm, c.ed);
            return;
        }
        c.store(out, 1 + n);
    }
    c.done(253, c.m.status());
}

void tone(Ctx &c, unsigned ok, unsigned fail) {
    c.form(Kind::Line);
    int status = c.m.status();
    c.done(status ? fail : ok, status);
}

void by_code(Ctx &c) {
    const In &m = c.m;
    unsigned sub = m.sub();
    if (const CallRow *row = find_call_row(kReplyRows, sub)) {
        call_message(c.dev, m, c.ed, *row);
        return;
    }
    switch (sub) {
    case 45: {
        if (!c.has_dest())
            return;
        c.form(Kind::Call);
        int status = static_cast<signed char>(m.byte(0));
        if (m.len != 0)
            c.store_u16(m.byte(1) | m.byte(2) << 8);
        c.done(45, status);
        return;
    }
    case 138:
        if (!is_restart(c.dev))
            return;
        c.form(Kind::Call);
        ntk_set_lasterr(c.dev, 974);
        post(c.dev, CCEV_TASKFAIL, 974, c.ed);
        if (!is_isclose(c.dev))
            is_RestartAbort(c.dev);
        return;
    case 140: putevt(c.dev, m, c.ed); return;
    case 161: {
        if (!c.has_dest())
            return;
        c.form(Kind::Line);
        if (m.len != 0) {
            unsigned char cfg[9] = {};
            cfg[0] = static_cast<unsigned char>(m.byte(2));
            kvrn::put_u32le(cfg, 1, static_cast<std::uint32_t>(static_cast<signed char>(m.byte(3))));
            kvrn::put_u32le(cfg, 5, static_cast<std::uint32_t>(static_cast<signed char>(m.byte(1))));
            c.store(cfg, sizeof cfg);
        }
        c.done(161, m.status());
        return;
    }
    case 162:
        c.form(Kind::Line);
        if (m.status())
            c.done(243, m.status());
        c.done(162, m.status());
        return;
    case 172: tone(c, CCEV_STOPTONE, CCEV_STOPTONEFAIL); return;
    case 173: tone(c, CCEV_PLAYTONE, CCEV_PLAYTONEFAIL); return;
    case 174: tone(c, CCEV_TONEREDEFINE, CCEV_TONEREDEFINEFAIL); return;
    case 163:
    case 178:
    case 180:
    case 220:
    case 228:
    case 244:
    case 245:
    case 251:
    case 254:
        c.form(Kind::Line);
        c.done(sub, m.status());
        return;
    case 181: {
        int status = static_cast<signed char>(m.byte(1));
        if (status == 0)
            c.store(m.data + 6, 16);
        c.done(181, status);
        return;
    }
    case 186: {
        // The data test: the status in data byte 1, the result code in byte 2.
        int status = static_cast<signed char>(m.byte(1));
        if (m.len > 2)
            c.store_u8(m.byte(2));
        c.done(186, status);
        return;
    }
    case 187:
    case 190:
    case 188:
    case 189:
    case 191:
    case 193: c.done(sub, static_cast<signed char>(m.byte(1))); return;
    case 200: {
        // A basic-rate global parameter: status at header byte 2, the value
        // at bytes 3 (high) and 4 (low) as the trunk global reply has it.
        int status = m.status();
        if (status) {
            ntk_set_lasterr(c.dev, status_err(status));
            post_bare(c.dev, TKEV_ERREVT, status_err(status));
            return;
        }
        c.store_u16(m.hdr[3] << 8 | m.hdr[4]);
        post_bare(c.dev, 200, 0);
        return;
    }
    case 192: {
        int status = static_cast<signed char>(m.byte(1));
        if (status == 0)
            c.store_u16(m.byte(2) | m.byte(3) << 8);
        c.done(192, status);
        return;
    }
    case 197: return;
    case 221:
        c.form(Kind::Line);
        getframe(c.dev, m, c.ed);
        return;
    case 222: header_value(c, 4); return;
    case 224:
        if (!is_isclose(c.dev))
            is_RestartAbort(c.dev);
        return;
    case 229: header_value(c, 1); return;
    case 235:
        c.form(Kind::Call);
        c.done(235, static_cast<int>(m.byte(0)));
        return;
    case 236: {
        if (!c.has_dest())
            return;
        c.form(Kind::Call);
        if (m.len != 0)
            c.store_u8(m.byte(1));
        c.done(236, static_cast<signed char>(m.byte(0)));
        return;
    }
    case 241: retani(c.dev, m, c.ed); return;
    case 243: isdn_error(c.dev, m, c.ed); return;
    case 246: {
        c.form(Kind::Line);
        int err = status_err(m.status());
        if (err)
            ntk_set_lasterr(c.dev, err);
        else
            c.ed.sapi(m.value());
        c.ed.cause(static_cast<unsigned>(err));
        // 21 bytes of event data and a zero byte.
        post(c.dev, CCEV_SETCHANSTATE, err, c.ed, CC_EVTDATA_SZ + 1);
        return;
    }
    case 248: header_value(c, 4); return;
    case 250:
        c.form(Kind::Line);
        c.store_u16(m.len != 0 ? (m.byte(0) | m.byte(1) << 8) : m.value());
        c.done(250, m.status());
        return;
    case 253: retdef(c); return;
    default: {
        unsigned char code = static_cast<unsigned char>(sub);
        IsdnPostCCEvent(c.dev, CCEV_ISDNMSG, 1, &code, 0);
        return;
    }
    }
}

}  // namespace

void mt_reply(int dev, NTK_DEVSTRUCT *devp, unsigned ident, unsigned proto, const In &m) {
    EvtData ed;
    ed.crn(0xFFFFFFFFu);
    ed.handle(dev);
    switch (ident) {
    case KQ_DEVSEND:
        if (proto == 1 && m.hdr[kHdrCmd] == ISDN_CMD) {
            Ctx c{dev, devp, m, ed};
            by_code(c);
        } else {
            post_bare(dev, CCEV_TASKFAIL, kSystem);
        }
        return;
    case 0x2009:
    case 0x200B: post_bare(dev, ident, 0); return;
    case 0x200A:
        if (m.len == 2) {
            std::uint16_t w = static_cast<std::uint16_t>(m.byte(0) | m.byte(1) << 8);
            kvrn::drvmsg::dest_store(devp->dv_parm, 0, &w, 2);
            post_bare(dev, 0x200A, 0);
        } else {
            post_bare(dev, CCEV_TASKFAIL, kSystem);
        }
        return;
    default: post_bare(dev, CCEV_TASKFAIL, kSystem); return;
    }
}

}  // namespace isdn
