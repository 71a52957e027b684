// Channel firmware replies (fw_protocol not 1), by kv_cmd: dial, digits,
// parameter reads, hook, wink, R2 signals and call analysis. Every copy into
// caller storage is bounded by the bytes received and by the storage's size.
#include "fwcodes.h"
#include "reply.h"

namespace vcx {
namespace {

// Size of the call-analysis result: callp_done fills this many bytes and update_car reads up to
// the word at offset 26, which ends at byte 28.
constexpr int kCarSize = 28;

void dial_done(const Reply &r) {
    // Set before the event, so that a thread woken by it already sees the dial as done.
    r.entry->vc_flags |= VCH_DIALDONE;
    r.set_termtype(r.m.term());
    r.post(VCEV_DIAL);
}

void ack(const Reply &r) { r.post(KV_ACK); }

// Digit pairs (value, type) of the data part into the collection's buffer.
void digits(const Reply &r) {
    VC_EXTATTR *a = digbuf_attr(r, "digits");
    if (!a)
        return;
    const Msg &m = r.m;
    if (a->digbuftype == TYPE_DV_DIGIT) {
        DV_DIGIT *d = static_cast<DV_DIGIT *>(a->digbufp);
        int i = 0;
        if (m.len > 1)
            for (; 2 * i < m.len - 1 && i < DG_MAXDIGS; ++i) {
                d->dg_value[i] = static_cast<char>(m.data[2 * i]);
                d->dg_type[i] = static_cast<char>(m.data[2 * i + 1]);
            }
        d->dg_value[i] = 0;
        d->dg_type[i] = static_cast<char>(0xFF);
    } else if (a->digbuftype == TYPE_DV_DIGITEX) {
        DV_DIGITEX *x = static_cast<DV_DIGITEX *>(a->digbufp);
        if (!x->dg_valuep || !x->dg_typep) {
            tr_error(r.ddd, "digits reply into a DV_DIGITEX without arrays");
            return;
        }
        // numdigits is the capacity on entry and the number of stored digits afterwards. Both
        // arrays must have room for one entry more than the capacity, because the terminator
        // follows the last digit; a negative capacity counts as 0.
        int cap = x->numdigits > 0 ? x->numdigits : 0;
        int i = 0;
        if (m.len > 1) {
            for (; 2 * i < m.len - 1 && i < cap; ++i) {
                x->dg_valuep[i] = static_cast<char>(m.data[2 * i]);
                x->dg_typep[i] = static_cast<char>(m.data[2 * i + 1]);
            }
            x->numdigits = static_cast<short>(i);
        } else {
            x->numdigits = 1;
        }
        x->dg_valuep[i] = 0;
        x->dg_typep[i] = static_cast<char>(0xFF);
    } else {
        tr_error(r.ddd, "digits reply into a buffer of type %u", a->digbuftype);
        return;
    }
    // The digits are already in the buffer, but an error noted earlier turns the completion into
    // an error event. EVC_BADTPT also replaces the termination type by TM_ERROR, while other
    // errors keep the firmware's. The code is cleared before posting so that the next collection
    // does not inherit it.
    unsigned code = a->errorcode;
    if (code == 0) {
        r.set_termtype(m.term());
        r.post(VCEV_GETDIG);
    } else if (code == EVC_BADTPT) {
        r.set_termtype(TM_ERROR);
        a->errorcode = 0;
        r.error(EVC_BADTPT);
    } else {
        r.set_termtype(m.term());
        a->errorcode = 0;
        r.error(code);
    }
}

void parm_read(const Reply &r) {
    if (!parm_isset(r.handle)) {
        tr_error(r.ddd, "parameter reply without a destination");
        return;
    }
    // A four-byte reply has its value in bytes 2-3, and only that is stored. A longer one is
    // stored from byte 0, bounded by the destination's size, and a shorter one posts the event
    // with nothing stored.
    if (r.m.len == 4) {
        unsigned short v = static_cast<unsigned short>(get_u16le(r.m.data, 2));
        if (!parm_store(r.handle, &v, sizeof v))
            return;
    } else if (r.m.len > 4) {
        if (!parm_store(r.handle, r.m.data, static_cast<std::size_t>(r.m.len)))
            return;
    }
    r.post(KV_GETPARM);
}

void rptbuf(const Reply &r) {
    unsigned short v = static_cast<unsigned short>(r.m.bcnt());
    if (!parm_store(r.handle, &v, sizeof v)) {
        tr_error(r.ddd, "digit-count reply without a destination");
        return;
    }
    r.post(KV_RPTBUF);
}

void data_checked(const Reply &r) {
    // A nonzero data word means the setting was refused. Three commands share this handler, so the
    // success event is taken from the reply's own command.
    if (r.m.rdata() != 0)
        r.error(EVC_BADPARM);
    else
        r.post(r.m.rcmd());
}

void wink_done(const Reply &r) { r.post(VCEV_WINK); }

void r2_signals(const Reply &r) {
    VC_EXTATTR *a = digbuf_attr(r, "R2");
    if (!a)
        return;
    // A digit collection's record is no R2 buffer: its size is not the
    // length in dv_trcount, so nothing is copied into it. (An R2 collection
    // clears digbuftype when it sets its buffer.)
    if (a->digbuftype == TYPE_DV_DIGIT || a->digbuftype == TYPE_DV_DIGITEX) {
        tr_error(r.ddd, "R2 reply while a digit collection holds the buffer");
        return;
    }
    if (r.m.len != 0) {
        std::size_t n = static_cast<std::size_t>(r.m.len);
        // dv_trcount is the room in the buffer: with 10 bytes received and a dv_trcount of 4, only
        // 4 are copied.
        if (n > r.devp->dv_trcount)
            n = r.devp->dv_trcount;
        std::memcpy(a->digbufp, r.m.data, n);
    }
    if (a->errorcode != 0) {
        // The pending error replaces VCEV_R2 and is cleared first, so that it is reported once.
        unsigned code = a->errorcode;
        a->errorcode = 0;
        r.error(code);
    } else {
        r.post(VCEV_R2);
    }
}

void count32(const Reply &r) {
    unsigned short v = static_cast<unsigned short>(r.m.bcnt());
    // The result is not tested: the event is posted even when no destination took the count,
    // unlike in rptbuf.
    parm_store(r.handle, &v, sizeof v);
    r.post(KV_GETCOUNT);
}

void hook_done(const Reply &r) {
    // Off-hook and on-hook completions share one event, so the first word of its data tells them
    // apart: 1 for off-hook, 0 for on-hook.
    unsigned short d[2] = {static_cast<unsigned short>(r.m.rcmd() == KV_OFFHOOKC ? 1 : 0), 0};
    r.post(VCEV_SETHOOK, sizeof d, d);
}

void callp_done(const Reply &r) {
    r.entry->vc_flags |= VCH_DIALDONE;
    unsigned char car[kCarSize] = {};
    // A short result leaves the rest of car zero, so update_car can read all 28 bytes: with 20
    // received, the fields from offset 20 on become 0.
    std::size_t n = r.m.len < kCarSize ? static_cast<std::size_t>(r.m.len) : kCarSize;
    if (n)
        std::memcpy(car, r.m.data, n);
    // The result has to be in the attribute record before the event wakes the caller who will read
    // it.
    update_car(r.ddd, car, r.m.reply());
    r.post(VCEV_CALLP);
}

const ReplyRow kRows[] = {
    {KV_DIAL, dial_done},        {KV_ACK, ack},
    {KV_DIGITS, digits},         {KV_GETPARM, parm_read},
    {KV_RPTBUF, rptbuf},         {KV_SETPARM, data_checked},
    {KV_SETPARM2, data_checked}, {KV_SETFLAG, data_checked},
    {KV_WINK, wink_done},        {KV_R2SIG, r2_signals},
    {KV_GETCOUNT, count32},      {KV_OFFHOOKC, hook_done},
    {KV_ONHOOKC, hook_done},     {KV_CALLP, callp_done},
};

}  // namespace

VC_EXTATTR *digbuf_attr(const Reply &r, const char *what) {
    if (r.attr && r.attr->digbufp)
        return r.attr;
    tr_error(r.ddd, "%s reply without a digit buffer", what);
    return nullptr;
}

void reply_channel(const Reply &r) {
    unsigned cmd = r.m.rcmd();
    if (!run_row(kRows, cmd, r))
        tr_error(r.ddd, "channel reply type %u without handling", cmd);
}

}  // namespace vcx

// The firmware's 28-byte call-analysis result, field by field.
extern "C" int update_car(int ddd, const unsigned char *fwcar, const unsigned char *reply) {
    using vcx::get_u16le;
    VC_EXTATTR *a = static_cast<VC_EXTATTR *>(_kq_claim(ddd, VC_KEY_EXTATTR));
    if (!a)
        return -1;
    // A data word of 9 with a nonzero count means the count is an error code. It is kept in
    // errorcode and only cr_termtype is cleared; the other fields and termtype keep their earlier
    // values. With a count of 0 the result is decoded as usual.
    if (get_u16le(reply, KVR_DATA) == 9 && get_u16le(reply, KVR_BCNT) != 0) {
        a->car.cr_termtype = 0;
        a->errorcode = get_u16le(reply, KVR_BCNT);
        return 0;
    }
    a->car.cr_termtype = fwcar[0];
    a->car.cr_frqout = fwcar[1];
    // The words are little-endian at fixed offsets: bytes 0x2C, 0x01 at offset 2 give a cr_frqhz
    // of 300.
    a->car.cr_frqhz = static_cast<unsigned short>(get_u16le(fwcar, 2));
    a->car.cr_sizehi = static_cast<unsigned short>(get_u16le(fwcar, 4));
    a->car.cr_shortlow = static_cast<unsigned short>(get_u16le(fwcar, 6));
    a->car.cr_longlow = static_cast<unsigned short>(get_u16le(fwcar, 8));
    a->car.cr_ansrsize = static_cast<unsigned short>(get_u16le(fwcar, 10));
    a->car.cr_conntype = fwcar[12];
    a->car.cr_dtnfail = fwcar[13];
    a->car.cr_freqdur = static_cast<unsigned short>(get_u16le(fwcar, 14));
    a->car.cr_frqherz2 = static_cast<unsigned short>(get_u16le(fwcar, 16));
    a->car.cr_freqdur2 = static_cast<unsigned short>(get_u16le(fwcar, 18));
    a->car.cr_frqherz3 = static_cast<unsigned short>(get_u16le(fwcar, 20));
    a->car.cr_freqdur3 = static_cast<unsigned short>(get_u16le(fwcar, 22));
    a->car.cr_termbits = static_cast<unsigned short>(get_u16le(fwcar, 24));
    a->car.cr_tn_id = static_cast<unsigned short>(get_u16le(fwcar, 26));
    // The device's termination type comes from the bit mask at offset 24, not from the one-byte
    // cr_termtype.
    a->termtype = a->car.cr_termbits;
    return 0;
}
