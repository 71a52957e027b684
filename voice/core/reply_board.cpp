// Board firmware replies (fw_protocol 1), by kv_cmd and then kv_sub: tone
// templates and generation, speed and volume, the switching handler, the MF
// and daughterboard families, PBX-integration messages, time-slot routing,
// board parameters and DSP resources.
#include "fwcodes.h"
#include "kvnames.h"
#include "reply.h"

namespace vcx {
namespace {

// Post with the 4 reply bytes 2-5 (data, bcnt) as event data.
void post_reply4(const Reply &r, long evt) { r.post(evt, 4, r.m.reply() + KVR_DATA); }

// The first `n` bytes of the data part, zero-padded to n.
void post_data_padded(const Reply &r, long evt, int n, long err = 0) {
    // n must not exceed the 64 bytes of this buffer, since n bytes are posted whatever arrived.
    // With n = 21 and 5 bytes received, the event carries those 5 and 16 zeros.
    unsigned char buf[64] = {};
    int k = r.m.len < n ? r.m.len : n;
    if (k > 0)
        std::memcpy(buf, r.m.data, static_cast<std::size_t>(k));
    r.post(evt, n, buf, err);
}

// A copy of at most n bytes of the data part to the destination, required.
bool copy_to_dest(const Reply &r, int n) {
    int k = r.m.len < n ? r.m.len : n;
    // A length below zero would become a huge size_t, so it is passed as 0.
    if (!parm_store(r.handle, r.m.data, static_cast<std::size_t>(k > 0 ? k : 0))) {
        tr_error(r.ddd, "board reply %u/%u without a destination", r.m.rcmd(), r.m.sub());
        return false;
    }
    return true;
}

// Turns tone and speed/volume replies into events. The sub-command picks the group, then the
// status decides between an error event and the completion, whose event number is mostly the
// sub-command itself.
void tone_family(const Reply &r) {
    unsigned sub = r.m.sub();
    unsigned lstat = r.m.lstat();
    switch (sub) {
    case KV_DEVERROR: r.error(_vc_gtderr(static_cast<int>(lstat))); return;
    case TN_CREATECMPLT:
    case TN_DELETECMPLT:
    case TN_SETMSGCMPLT:
    case TN_UPDQUALCMPLT:
    case TN_GETQUALCMPLT:
    case TN_LASTERMCMPLT:
        if (lstat != 0) {
            r.error(_vc_gtderr(static_cast<int>(lstat)));
        } else if (sub == TN_GETQUALCMPLT) {
            // The copy comes before the event so that the woken caller finds its data in place;
            // without a destination no event is posted.
            if (copy_to_dest(r, 32))
                r.post(TN_GETQUALCMPLT);
        } else if (sub == TN_LASTERMCMPLT) {
            post_reply4(r, TN_LASTERMCMPLT);
        } else {
            r.post(sub);
        }
        return;
    case TN_GENTONECMPLT:
    case TN_GENTONECADCMPLT:
        if (lstat != 0) {
            r.error(_vc_gtderr(static_cast<int>(lstat)));
        } else if (r.attr && r.attr->errorcode != 0) {
            // An error kept in the attribute record outranks the firmware's success. It is taken
            // out and cleared before the event, so that the next completion does not report it
            // again.
            unsigned code = r.attr->errorcode;
            r.attr->errorcode = 0;
            r.set_termtype(r.m.rdata());
            r.error(code);
        } else {
            r.set_termtype(r.m.rdata());
            r.post(VCEV_TONEGEN);
        }
        return;
    case SV_ADJPLAYCMPLT:
    case SV_SETPLADJCMLT:
    case SV_GETPLTBLCMLT:
    case SV_UPDPLTBLCMLT:
        // SV_SETPLADJCMLT fails only on status 1, the other three on any status but 0. Status 2 is
        // thus an error for SV_ADJPLAYCMPLT but a normal completion for SV_SETPLADJCMLT.
        if ((sub == SV_SETPLADJCMLT && lstat == 1) || (sub != SV_SETPLADJCMLT && lstat != 0)) {
            r.error(_vc_spdvolerr(static_cast<int>(sub), static_cast<int>(lstat)));
        } else if (sub == SV_GETPLTBLCMLT) {
            post_data_padded(r, SV_GETPLTBLCMLT, 21);
        } else {
            post_reply4(r, sub);
        }
        return;
    default: r.error(EVC_BADPARM);
    }
}

void switching(const Reply &r) {
    unsigned sub = r.m.sub();
    // Worked out before the switch because the completions carry it too, as the error argument of
    // their event.
    long code = _vc_sherr(r.m.reply());
    switch (sub) {
    case SH_LISTEN_RPY:
    case SH_UNLISTEN_RPY:
    case SH_LISTENECR_RPY:
    case SH_UNLISTENECR_RPY:
    case SH_ASSIGNTTSECR_RPY:
    case SH_UNASSIGNTTSECR_RPY:
    case SH_TALK_RPY:
    case SH_UNTALK_RPY: r.post(sub, 0, nullptr, code); return;
    case SH_GETDEVINFO_RPY:
        if (copy_to_dest(r, 46))
            r.post(SH_GETDEVINFO_RPY, 0, nullptr, code);
        return;
    // The two-byte result travels as event data, so these replies need no destination.
    case SH_RdTxTsECR_RPY:
    case SH_RdTxTs_RPY: r.post(sub, 2, r.m.reply() + KVR_DATA, code); return;
    default:  // SH_ERROR and every other sub-command
        // The whole 8-byte reply goes along as event data.
        r.error(code, 8, r.m.reply());
    }
}

void async_error(const Reply &r) { r.error(_vc_sherr(r.m.reply()), 8, r.m.reply()); }

void mf_board(const Reply &r) {
    switch (r.m.sub()) {
    case MFD_SETDONE: r.post(EV_PARMSET); return;
    case MFD_READ:
        // Tested before the length, so that a read without a destination is traced even when the
        // data part is too short to hold a value.
        if (!parm_isset(r.handle)) {
            tr_error(r.ddd, "MF read without a destination");
            return;
        }
        // The value is at offset 2, where vc_setparm also places it in a request. A shorter data
        // part still posts the event but leaves the destination untouched.
        if (r.m.len >= 4) {
            unsigned short v = static_cast<unsigned short>(get_u16le(r.m.data, 2));
            if (!parm_store(r.handle, &v, sizeof v))
                return;
        }
        r.post(EV_PARMREAD);
        return;
    default: r.error(EVC_BADPARM);
    }
}

void daughterboard(const Reply &r) {
    unsigned sub = r.m.sub();
    if (sub == FLN_QUERY) {
        // A count of 0 is taken as 1. The count is kept in errorcode, where it is not an error,
        // and is not reduced when fewer bytes arrived: a count of 3 asks for 24 bytes, but with 16
        // received only 16 are posted while errorcode stays 3.
        unsigned n = r.m.rdata() ? r.m.rdata() : 1;
        if (r.attr)
            r.attr->errorcode = n;
        long bytes = 8L * n;
        if (bytes > r.m.len)
            bytes = r.m.len;
        r.post(FLN_QUERY, bytes, r.m.data);
    } else if (sub == FLN_DNLD_CMPLT || sub == FLN_LINK_CMPLT || sub == FLN_UNLINK_CMPLT) {
        if (r.m.bcnt() != 0)
            r.error(EVC_BADPROD);
        else
            r.post(sub);
    } else {
        r.error(EVC_BADPROD);
    }
}

void pbx_board(const Reply &r) {
    switch (r.m.sub()) {
    case PBX_ACK: r.post(PBX_ACK); return;
    case PBX_TEXT: {
        // The NUL-terminated text of the data part, ended within what arrived.
        char text[256];
        int n = 0;
        // Stops at the end of the received bytes, at 255 characters or at a NUL, whichever comes
        // first, which leaves room for the terminator.
        while (n < r.m.len && n < static_cast<int>(sizeof text) - 1 && r.m.data[n] != 0) {
            text[n] = static_cast<char>(r.m.data[n]);
            ++n;
        }
        text[n] = 0;
        // The terminator is stored too: "abc" gives n = 3 and 4 bytes.
        if (!parm_store(r.handle, text, static_cast<std::size_t>(n) + 1)) {
            tr_error(r.ddd, "PBX text reply without a destination");
            return;
        }
        r.post(PBX_TEXT);
        return;
    }
    default: r.error(EVC_BADPROD);
    }
}

// A routing reply does not name its event itself. The event is the identifier of the reply entry
// marked RL_MATCHED in the control part, so the entries have to be searched.
void routing(const Reply &r) {
    unsigned d = r.m.rdata();
    if (d == TS_ROUTED) {
        unsigned n = get_u16le(r.m.ctl, KVD_NREPLIES);
        // The count comes from the message; the limit keeps the loop inside the table of reply
        // entries.
        if (n > KVD_MAXREPLIES)
            n = KVD_MAXREPLIES;
        for (unsigned i = 0; i < n; ++i) {
            std::size_t off = KVD_REPLIES + i * KVD_REPLY_SZ;
            if (get_u16le(r.m.ctl, off) & RL_MATCHED) {
                // The first matched entry wins, and the return keeps one reply from posting
                // several events.
                r.post(get_u16le(r.m.ctl, off + KVD_RL_IDENT));
                return;
            }
        }
        tr_error(r.ddd, "routing reply without a matched entry");
    } else if (d == TS_BUSY) {
        r.error(EVC_BUSY);
    } else {
        r.error(EVC_BADPARM);
    }
}

void board_parm(const Reply &r) {
    switch (r.m.sub()) {
    case VCXX_SETPARM_RPY: r.post(EV_PARMSET); return;
    case VCXX_READPARM_RPY: {
        // A board parameter's value arrives in the count field of the reply, not in the data part
        // as for the MF daughterboard.
        unsigned short v = static_cast<unsigned short>(r.m.bcnt());
        if (!parm_store(r.handle, &v, sizeof v)) {
            tr_error(r.ddd, "board parameter reply without a destination");
            return;
        }
        r.post(EV_PARMREAD);
        return;
    }
    case VCXX_INFO_RPY: {
        // The count word followed by the first 16 data bytes.
        unsigned char area[18] = {};
        unsigned short v = static_cast<unsigned short>(r.m.bcnt());
        // The count is copied in host byte order, ready to be read as an unsigned short. With 10
        // data bytes, area holds the count in bytes 0-1, the data in 2-11 and zeros up to 17.
        std::memcpy(area, &v, sizeof v);
        int k = r.m.len < 16 ? r.m.len : 16;
        if (k > 0)
            std::memcpy(area + 2, r.m.data, static_cast<std::size_t>(k));
        if (parm_store(r.handle, area, sizeof area))
            r.post(VCXX_INFO_RPY);
        return;
    }
    default: r.error(EVC_BADPARM);
    }
}

// The error event with code, also kept as the device's resource code (apart
// from errorcode, where a running play's transfer error waits for its
// completion).
void rsc_error(const Reply &r, unsigned code) {
    // Stored before the error event, so that a caller woken by it can already read the code.
    if (r.devp)
        r.devp->dv_rsccode = code;
    r.error(code);
}

// The resource error of the reply's status by rows {status, code}: raised
// and true, or false for a status the rows do not list.
template <std::size_t N> bool rsc_lookup(const Reply &r, const kvrn::CodeRow (&rows)[N]) {
    const kvrn::CodeRow *row = kvrn::find_row(rows, static_cast<int>(r.m.lstat()));
    if (!row)
        return false;
    rsc_error(r, static_cast<unsigned>(row->value));
    return true;
}

void clear_rsccode(const Reply &r) {
    if (r.devp)
        r.devp->dv_rsccode = 0;
}

void resources(const Reply &r) {
    // Each table lists the statuses that are errors for its sub-commands; any other status counts
    // as no listed error. Status 13 therefore fails an RSC_ASSIGN but lets an RSC_UNASSIGN
    // complete.
    static const kvrn::CodeRow kStatus[] = {
        {5, EVC_RSC_SUBCMD}, {6, EVC_RSC_CHANNUM}, {16, EVC_RSC_ID}, {80, EVC_RSC_CMDID}};
    static const kvrn::CodeRow kAssign[] = {
        {13, EVC_RSC_NONE}, {14, EVC_RSC_INUSE}, {17, EVC_RSC_DSP}, {25, EVC_RSC_ACKTMO}};
    static const kvrn::CodeRow kUnassign[] = {{14, EVC_RSC_INUSE}, {17, EVC_RSC_DSP}, {25, EVC_RSC_ACKTMO}};
    unsigned sub = r.m.sub();
    switch (sub) {
    case RSC_STATUS:
    case RSC_DSPINFO:
        // devp needs no test here because _vc_mt_reply drops a reply whose handle has no device
        // record. The raw status is kept even when it turns out to be an error.
        r.devp->dv_rscstatus = r.m.lstat();
        if (sub == RSC_DSPINFO) {
            r.devp->dv_rsccount = r.m.bcnt();
            // Without a destination the reply ends here: no event is posted and dv_rsccode keeps
            // its old value.
            if (!copy_to_dest(r, 48))
                return;
        }
        if (!rsc_lookup(r, kStatus)) {
            r.post(sub);
            clear_rsccode(r);
        }
        return;
    case RSC_ASSIGN:
        if (!rsc_lookup(r, kAssign)) {
            r.post(RSC_ASSIGN);
            clear_rsccode(r);
        }
        return;
    case RSC_UNASSIGN:
        if (!rsc_lookup(r, kUnassign)) {
            // Unlike the assign event, this one also carries the code from _vc_sherr as its error
            // argument.
            r.post(RSC_UNASSIGN, 0, nullptr, _vc_sherr(r.m.reply()));
            clear_rsccode(r);
        }
        return;
    case RSC_ERROR:
        // Either way an error event results: with the listed code, or with 0 for a status that is
        // not in the table, and then dv_rsccode is cleared.
        if (!rsc_lookup(r, kStatus)) {
            r.error(0);
            clear_rsccode(r);
        }
        return;
    default: rsc_error(r, EVC_FWERROR);
    }
}

// Several commands share a handler, which then sees only the sub-command: both switching commands
// go to switching and the three PBX identifiers to pbx_board.
const ReplyRow kRows[] = {
    {TN_BD_ID, tone_family}, {SH_VC_CMD, switching},  {SH_AG_CMD, switching},   {SH_ASYNC_ERR, async_error},
    {QT77_ID, mf_board},     {FLN_ID, daughterboard}, {PBX_BD_ID1, pbx_board},  {PBX_BD_ID2, pbx_board},
    {PBX_BD_ID3, pbx_board}, {TS_ROUTE_ID, routing},  {VCXX_BD_ID, board_parm}, {VC_RSC_ID, resources},
};

}  // namespace

// An unknown command is only traced. No event is posted for it, so it wakes no waiting call.
void reply_board(const Reply &r) {
    unsigned cmd = r.m.rcmd();
    if (!run_row(kRows, cmd, r))
        tr_error(r.ddd, "board reply type %u without handling", cmd);
}

}  // namespace vcx
