// Play and record completions: the send or receive side of the device goes
// back to idle, the termination type is recorded, a record's tail (the
// firmware's trailing noise) is trimmed, a WAVE file's sizes are patched and
// the completion or error event is posted after the device's data is flushed.
#include <unistd.h>

#include "reply.h"

namespace vcx {
namespace {

constexpr int kCodingByte = 168;
constexpr int kRateByte = 169;
constexpr int kModeByte = 166;
constexpr unsigned kTermEnd = 0x01 | 0x40;
constexpr unsigned kPlayTail = 1008;

bool last_entry(const VC_IOTT &io) { return (io.io_type & IO_CHAIN_MASK) == IO_CHAIN_LAST; }

// Bytes this entry received: from where the application's entry started to
// where the working copy stands, so trimming never reaches before the entry.
unsigned entry_bytes(const VC_DEVSTRUCT *devp) {
    unsigned start = devp->dv_curr_iotp ? devp->dv_curr_iotp->io_offset : 0;
    unsigned pos = devp->dv_iott.io_offset;
    return pos > start ? pos - start : 0;
}

long seek_back(VC_IOTT &io, long n) {
    if ((io.io_type & IO_USERIO) && vcuio.u_seek)
        return vcuio.u_seek(io.io_fhandle, -n, SEEK_CUR);
    return lseek(io.io_fhandle, -n, SEEK_CUR);
}

// Returns false when the trim failed (the error is then recorded).
bool trim_tail(const Reply &r) {
    VC_DEVSTRUCT *devp = r.devp;
    VC_IOTT &io = devp->dv_iott;
    const unsigned char *c = r.m.ctl;
    bool bit0 = c[kModeByte] & 1;
    if (!((r.m.term() & kTermEnd) && last_entry(io) &&
          (io.io_length == -1 || (io.io_length > 1024 && bit0) || (io.io_length > 512 && !bit0))))
        return true;
    long t;
    unsigned char fill = 0;
    long count = devp->dv_trcount;
    if (c[kCodingByte] == 16) {
        t = (count - 6) % 196 + 200;
        if (t < 250)
            t += 100;
    } else if (c[kCodingByte] == 13) {
        t = count % 65 + 260;
    } else {
        t = bit0 ? 1024 : 512;
        fill = bit0 ? 0xFF : 0x80;
        if (c[kRateByte] == DRT_11KHZ)
            t *= 2;
    }
    bool whole = count < t;
    long n = whole ? count : t;
    long have = entry_bytes(devp);
    if (n > have)
        n = have;
    if (n <= 0)
        return true;
    if (io.io_type & IO_MEM) {
        if (io.io_bufp)
            std::memset(io.io_bufp + io.io_offset - n, fill, static_cast<std::size_t>(n));
        return true;
    }
    long pos = seek_back(io, n);
    bool ok = whole ? pos != -1 : pos == static_cast<long>(io.io_offset) - n;
    if (ok && !(io.io_type & IO_USERIO))
        ok = ftruncate(io.io_fhandle, pos) == 0;
    if (!ok) {
        _vc_error(devp, EVC_SYSTEM);
        return false;
    }
    return true;
}

}  // namespace

void reply_play_done(const Reply &r) {
    VC_DEVSTRUCT *devp = r.devp;
    VC_EXTATTR *a = r.attr;
    // Only a play that is running takes the driver's final count: on an idle
    // send side dv_trcount belongs to another operation (an R2 collection
    // keeps its caller's buffer length there).
    const bool playing = (devp->dv_flags & (VC_SENDING | VC_SEND_LAST)) != 0;
    set_send_state(devp, VC_SEND_IDLE);
    std::uint32_t played = get_u32le(r.m.reply(), KVR_PLAYCNT);
    if (playing && devp->dv_trcount != 0 && played != 0)
        devp->dv_trcount = played;
    unsigned term = r.m.term();
    long evt;
    long code = 0;
    if (r.m.rcmd() != KV_PLAYCMPLT) {
        evt = vc_error_type(r.m.ctl);
    } else if (a && a->errorcode != 0) {
        code = a->errorcode;
        evt = vc_error_type(r.m.ctl);
        r.set_termtype(code == EVC_SYSTEM ? TM_ERROR : term);
        a->errorcode = 0;
    } else {
        evt = term == 0x8000 ? VCEV_PLAYTERM : VCEV_PLAY;
        if (a && (a->IOSpecialFlags & IOSF_FSKTX))
            evt = VCEV_FSKTX;
        r.set_termtype((devp->dv_trcount == 0 && r.m.rdata() != 4) ? TM_BYTECOUNT : term);
    }
    if ((term & kTermEnd) && last_entry(devp->dv_iott) && r.m.ctl[kCodingByte] == 16 && devp->dv_trcount >= kPlayTail)
        devp->dv_trcount -= kPlayTail;
    if (vc_flush(r.ddd) != 0) {
        tr_error(r.ddd, "flush after a play failed");
        return;
    }
    if (evt == VCEV_PLAYTERM && a && a->txrxplayevt != 0)
        r.post(VCEV_PLAY, 0, nullptr, code);
    r.post(evt, 0, nullptr, code);
    if (a && (a->IOSpecialFlags & SET_PROMPTED_RECORD)) {
        // The record half walks the application's chain from its first
        // entry, whose positioned copy the record set-up kept.
        set_rcv_state(devp, VC_RECEIVING);
        devp->dv_curr_iotp = a->lpRxIott ? a->lpRxIott : &devp->dv_rxiott;
        devp->dv_iott = devp->dv_rxiott;
        devp->dv_trcount = 0;
    }
}

void reply_record_done(const Reply &r) {
    VC_DEVSTRUCT *devp = r.devp;
    VC_EXTATTR *a = r.attr;
    set_rcv_state(devp, VC_RCV_IDLE);
    bool trimmed = trim_tail(r);
    if (a && a->lpRecordXpb) {
        VC_XPB *xpb = static_cast<VC_XPB *>(a->lpRecordXpb);
        int rc = 0;
        if (trimmed && xpb->wFileFormat == FILE_FORMAT_WAVE)
            rc = _WriteWaveChunkSizes(a, &devp->dv_iott, xpb);
        a->lpRecordXpb = nullptr;
        if (rc != 0) {
            r.post(VCEV_ERROR, 0, nullptr, EVC_BADWAVEFILE);
            return;
        }
    }
    unsigned term = r.m.term();
    long evt;
    long code = 0;
    if (a && a->errorcode != 0) {
        code = a->errorcode;
        evt = vc_error_type(r.m.ctl);
        r.set_termtype(code == EVC_SYSTEM ? TM_ERROR : term);
        a->errorcode = 0;
    } else {
        if (r.m.rcmd() != KV_RECORD)
            evt = vc_error_type(r.m.ctl);
        else
            evt = (a && (a->IOSpecialFlags & (IOSF_FSKRX | SET_PROMPTED_RECORD))) ? VCEV_FSKRX : VCEV_RECORD;
        bool bycount = devp->dv_curr_iotp && devp->dv_trcount == static_cast<unsigned>(devp->dv_curr_iotp->io_length);
        r.set_termtype(bycount ? TM_BYTECOUNT : term);
    }
    if (vc_flush(r.ddd) != 0) {
        tr_error(r.ddd, "flush after a record failed");
        return;
    }
    void *pair = _kq_claim(r.ddd, EC_BACK_KEY);
    if (evt == VCEV_RECORD && pair)
        post(static_cast<int>(reinterpret_cast<std::intptr_t>(pair)), VCEV_RECPAIR, 0, nullptr, code);
    else
        r.post(evt, 0, nullptr, code);
}

}  // namespace vcx
