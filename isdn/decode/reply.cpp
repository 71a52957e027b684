// The decoder of ISDN replies: the completions the synchronous requests wait
// for, with the value a query asked for stored at the caller's reply
// destination only while one is set and never past its size; the call
// replies by the table of their codes.
#include "decode.h"

namespace isdn {

namespace {

const CallRow kReplyRows[] = {
    {CALL_DISC, CCEV_TASKFAIL, Start::Zero, Change::Disc, Err::Cause, Order::After},
    {CALL_INCOMING, CCEV_OFFERED, Start::Three, Change::Incoming, Err::Zero, Order::After},
    {CALL_PROGRESS, CCEV_PROGRESSING, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_REJECTION, CCEV_TASKFAIL, Start::Zero, Change::Reject, Err::Cause, Order::Before},
    {CALL_CLEARED, CCEV_DROPCALL, Start::Zero, Change::Cleared, Err::Zero, Order::After},
    {CALL_INFO, CCEV_CALLINFO, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_ALERT, CCEV_ALERTING, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_CONNECT, CCEV_CONNECTED, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {CALL_CONNECT_ACK, CCEV_ANSWERED, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {CALL_PROCEEDING, CCEV_PROCEEDING, Start::Zero, Change::None, Err::Zero, Order::After},
    {CALL_RET_REJ, CCEV_TASKFAIL, Start::Zero, Change::RejCause, Err::Zero, Order::After},
    {CALL_RET_ACK, CCEV_RETRIEVECALL, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {CALL_HOLD_REJ, CCEV_TASKFAIL, Start::Zero, Change::RejCause, Err::CauseUnlessNotReady, Order::After},
    {CALL_HOLD_ACK, CCEV_HOLDCALL, Start::Zero, Change::Connect, Err::Zero, Order::After},
    {ISDN_MOREDIGIT, CCEV_MOREDIGITS, Start::Zero, Change::MoreDigits, Err::Zero, Order::Instead},
    {CALL_DEALLOC_ACK, CCEV_RELEASECALL, Start::Zero, Change::Dealloc, Err::Zero, Order::Before},
    {CALL_ALERT_ACK, CCEV_ACCEPT, Start::Zero, Change::None, Err::Zero, Order::After},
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
            post(c.dev, ISDN_RETDEF, kBadParm, c.ed);
            return;
        }
        c.store(out, 1 + n);
    }
    c.done(ISDN_RETDEF, c.m.status());
}

void tone(Ctx &c, unsigned ok, unsigned fail) {
    c.form(Kind::Line);
    int status = c.m.status();
    c.done(status ? fail : ok, status);
}

// A line completion under its own code with the header's status.
void line_done(Ctx &c) {
    c.form(Kind::Line);
    c.done(c.m.sub(), c.m.status());
}

// A completion under its own code with the status in data byte 1.
void byte1_done(Ctx &c) { c.done(c.m.sub(), static_cast<signed char>(c.m.byte(1))); }

void retnetcrv(Ctx &c) {
    if (!c.has_dest())
        return;
    c.form(Kind::Call);
    int status = static_cast<signed char>(c.m.byte(0));
    if (c.m.len != 0)
        c.store_u16(c.m.byte(1) | c.m.byte(2) << 8);
    c.done(ISDN_RETNETCRV, status);
}

// A restart the firmware abandons.
void restart(Ctx &c) {
    if (!is_restart(c.dev))
        return;
    c.form(Kind::Call);
    ntk_set_lasterr(c.dev, 974);
    post(c.dev, CCEV_TASKFAIL, 974, c.ed);
    if (!is_isclose(c.dev))
        is_RestartAbort(c.dev);
}

void getl2cfg(Ctx &c) {
    if (!c.has_dest())
        return;
    c.form(Kind::Line);
    if (c.m.len != 0) {
        unsigned char cfg[9] = {};
        cfg[0] = static_cast<unsigned char>(c.m.byte(2));
        kvrn::put_u32le(cfg, 1, static_cast<std::uint32_t>(static_cast<signed char>(c.m.byte(3))));
        kvrn::put_u32le(cfg, 5, static_cast<std::uint32_t>(static_cast<signed char>(c.m.byte(1))));
        c.store(cfg, sizeof cfg);
    }
    c.done(ISDN_GETL2CFG, c.m.status());
}

void setl2cfg(Ctx &c) {
    c.form(Kind::Line);
    if (c.m.status())
        c.done(ISDN_ERROR, c.m.status());
    c.done(ISDN_SETL2CFG, c.m.status());
}

void getdevinfo(Ctx &c) {
    int status = static_cast<signed char>(c.m.byte(1));
    if (status == 0)
        c.store(c.m.data + 6, 16);
    c.done(ISDN_GETDEVINFO, status);
}

// The data test: the status in data byte 1, the result code in byte 2.
void tstdat(Ctx &c) {
    int status = static_cast<signed char>(c.m.byte(1));
    if (c.m.len > 2)
        c.store_u8(c.m.byte(2));
    c.done(ISDN_TSTDAT, status);
}

// A basic-rate global parameter: status at header byte 2, the value at
// bytes 3 (high) and 4 (low) as the trunk global reply has it.
void retglob(Ctx &c) {
    int status = c.m.status();
    if (status) {
        ntk_set_lasterr(c.dev, status_err(status));
        post_bare(c.dev, TKEV_ERREVT, status_err(status));
        return;
    }
    c.store_u16(c.m.hdr[3] << 8 | c.m.hdr[4]);
    post_bare(c.dev, ISDN_RETGLOB, 0);
}

void rdassigntts(Ctx &c) {
    int status = static_cast<signed char>(c.m.byte(1));
    if (status == 0)
        c.store_u16(c.m.byte(2) | c.m.byte(3) << 8);
    c.done(ISDN_RDASSIGNTTS, status);
}

void getframe_reply(Ctx &c) {
    c.form(Kind::Line);
    getframe(c.dev, c.m, c.ed);
}

void echo_abort(Ctx &c) {
    if (!is_isclose(c.dev))
        is_RestartAbort(c.dev);
}

void setbilling(Ctx &c) {
    c.form(Kind::Call);
    c.done(ISDN_SETBILLING, static_cast<int>(c.m.byte(0)));
}

void retcallst(Ctx &c) {
    if (!c.has_dest())
        return;
    c.form(Kind::Call);
    if (c.m.len != 0)
        c.store_u8(c.m.byte(1));
    c.done(ISDN_RETCALLST, static_cast<signed char>(c.m.byte(0)));
}

void maintrep(Ctx &c) {
    c.form(Kind::Line);
    int err = status_err(c.m.status());
    if (err)
        ntk_set_lasterr(c.dev, err);
    else
        c.ed.sapi(c.m.value());
    c.ed.cause(static_cast<unsigned>(err));
    // 21 bytes of event data and a zero byte.
    post(c.dev, CCEV_SETCHANSTATE, err, c.ed, CC_EVTDATA_SZ + 1);
}

void retmm(Ctx &c) {
    c.form(Kind::Line);
    c.store_u16(c.m.len != 0 ? (c.m.byte(0) | c.m.byte(1) << 8) : c.m.value());
    c.done(ISDN_RETMM, c.m.status());
}

// The replies outside the call rows, by their code.
struct ReplyRow {
    unsigned sub;
    void (*decode)(Ctx &c);
};

const ReplyRow kOtherRows[] = {
    {ISDN_RETNETCRV, retnetcrv},
    {ISDN_RESTART, restart},
    {ISDN_PUTEVT, [](Ctx &c) { putevt(c.dev, c.m, c.ed); }},
    {ISDN_GETL2CFG, getl2cfg},
    {ISDN_SETL2CFG, setl2cfg},
    {ISDN_SETL2ST, line_done},
    {ISDN_TONESTOPCMPLT, [](Ctx &c) { tone(c, CCEV_STOPTONE, CCEV_STOPTONEFAIL); }},
    {ISDN_TONEPLAYCMPLT, [](Ctx &c) { tone(c, CCEV_PLAYTONE, CCEV_PLAYTONEFAIL); }},
    {ISDN_TONEDEFINECMPLT, [](Ctx &c) { tone(c, CCEV_TONEREDEFINE, CCEV_TONEREDEFINEFAIL); }},
    {ISDN_SNDTERMREG_ACK, line_done},
    {ISDN_SETDCHANCFG, line_done},
    {ISDN_GETDEVINFO, getdevinfo},
    {ISDN_TSTDAT, tstdat},
    {ISDN_TSTCOM, byte1_done},
    {ISDN_UNLISTEN, byte1_done},
    {ISDN_LISTEN, byte1_done},
    {ISDN_SETCLK, byte1_done},
    {ISDN_UNASSIGNTTS, byte1_done},
    {ISDN_RDASSIGNTTS, rdassigntts},
    {ISDN_ASSIGNTTS, byte1_done},
    {ISDN_MSG197, [](Ctx &) {}},
    {ISDN_RETGLOB, retglob},
    {ISDN_SNDFRAME, line_done},
    {ISDN_GETFRAME, getframe_reply},
    {ISDN_RETL2ST, [](Ctx &c) { header_value(c, 4); }},
    {ISDN_ECHO_ABORT, echo_abort},
    {ISDN_SETMINDIG, line_done},
    {ISDN_RETPROT, [](Ctx &c) { header_value(c, 1); }},
    {ISDN_SETBILLING, setbilling},
    {ISDN_RETCALLST, retcallst},
    {ISDN_RETANI, [](Ctx &c) { retani(c.dev, c.m, c.ed); }},
    {ISDN_ERROR, [](Ctx &c) { isdn_error(c.dev, c.m, c.ed); }},
    {ISDN_BLOCK_TS, line_done},
    {ISDN_UNBLOCK_TS, line_done},
    {ISDN_MAINTREP, maintrep},
    {ISDN_RETTSST, [](Ctx &c) { header_value(c, 4); }},
    {ISDN_RETMM, retmm},
    {ISDN_SETMM, line_done},
    {ISDN_RETDEF, retdef},
    {ISDN_SETDEF, line_done},
};

void by_code(Ctx &c) {
    unsigned sub = c.m.sub();
    if (const CallRow *row = row_of(kReplyRows, sub)) {
        call_message(c.dev, c.m, c.ed, *row);
        return;
    }
    if (const ReplyRow *row = row_of(kOtherRows, sub)) {
        row->decode(c);
        return;
    }
    unsigned char code = static_cast<unsigned char>(sub);
    IsdnPostCCEvent(c.dev, CCEV_ISDNMSG, 1, &code, 0);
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
    case KQ_SETINTFCIDCMPLT:
    case KQ_SETNFASBDCMPLT: post_bare(dev, ident, 0); return;
    case KQ_GETINTFCIDCMPLT:
        if (m.len == 2) {
            std::uint16_t w = static_cast<std::uint16_t>(m.byte(0) | m.byte(1) << 8);
            kvrn::drvmsg::dest_store(devp->dv_parm, 0, &w, 2);
            post_bare(dev, KQ_GETINTFCIDCMPLT, 0);
        } else {
            post_bare(dev, CCEV_TASKFAIL, kSystem);
        }
        return;
    default: post_bare(dev, CCEV_TASKFAIL, kSystem); return;
    }
}

}  // namespace isdn
