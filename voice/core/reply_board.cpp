// Board firmware replies (fw_protocol 1), by kv_cmd and then kv_sub: tone
// templates and generation, speed and volume, the switching handler, the MF
// and daughterboard families, PBX-integration messages, time-slot routing,
// board parameters and DSP resources.
#include "reply.h"

namespace vcx {
namespace {

// Post with the 4 reply bytes 2-5 (data, bcnt) as event data.
void post_reply4(const Reply &r, long evt) { r.post(evt, 4, r.m.reply() + KVR_DATA); }

// The first `n` bytes of the data part, zero-padded to n.
void post_data_padded(const Reply &r, long evt, int n, long err = 0) {
    unsigned char buf[64] = {};
    int k = r.m.len < n ? r.m.len : n;
    if (k > 0) std::memcpy(buf, r.m.data, static_cast<std::size_t>(k));
    r.post(evt, n, buf, err);
}

// A copy of at most n bytes of the data part to the destination, required.
bool copy_to_dest(const Reply &r, int n) {
    int k = r.m.len < n ? r.m.len : n;
    if (!parm_store(r.handle, r.m.data, static_cast<std::size_t>(k > 0 ? k : 0))) {
        tr_error(r.ddd, "board reply %u/%u without a destination", r.m.rcmd(), r.m.sub());
        return false;
    }
    return true;
}

void tone_family(const Reply &r) {
    unsigned sub = r.m.sub();
    unsigned lstat = r.m.lstat();
    switch (sub) {
    case 7:
        r.error(_vc_gtderr(static_cast<int>(lstat)));
        return;
    case 16: case 17: case 18: case 19: case 20: case 23:
        if (lstat != 0) {
            r.error(_vc_gtderr(static_cast<int>(lstat)));
        } else if (sub == 20) {
            if (copy_to_dest(r, 32)) r.post(20);
        } else if (sub == 23) {
            post_reply4(r, 23);
        } else {
            r.post(sub);
        }
        return;
    case 24: case 29:
        if (lstat != 0) {
            r.error(_vc_gtderr(static_cast<int>(lstat)));
        } else if (r.attr && r.attr->errorcode != 0) {
            unsigned code = r.attr->errorcode;
            r.attr->errorcode = 0;
            r.set_termtype(r.m.rdata());
            r.error(code);
        } else {
            r.set_termtype(r.m.rdata());
            r.post(VCEV_TONEGEN);
        }
        return;
    case 25: case 26: case 27: case 28:
        if ((sub == 26 && lstat == 1) || (sub != 26 && lstat != 0)) {
            r.error(_vc_spdvolerr(static_cast<int>(sub), static_cast<int>(lstat)));
        } else if (sub == 27) {
            post_data_padded(r, 27, 21);
        } else {
            post_reply4(r, sub);
        }
        return;
    default:
        r.error(EVC_BADPARM);
    }
}

void switching(const Reply &r) {
    unsigned sub = r.m.sub();
    long code = _vc_sherr(r.m.reply());
    switch (sub) {
    case 16: case 17: case 28: case 29: case 251: case 252: case 254: case 255:
        r.post(sub, 0, nullptr, code);
        return;
    case 18:
        if (copy_to_dest(r, 46)) r.post(18, 0, nullptr, code);
        return;
    case 250: case 253:
        r.post(sub, 2, r.m.reply() + KVR_DATA, code);
        return;
    default:   // SH_ERROR (7) and every other sub-command
        r.error(code, 8, r.m.reply());
    }
}

void async_error(const Reply &r) { r.error(_vc_sherr(r.m.reply()), 8, r.m.reply()); }

void mf_board(const Reply &r) {
    switch (r.m.sub()) {
    case 1:
        r.post(22);
        return;
    case 2:
        if (!parm_isset(r.handle)) {
            tr_error(r.ddd, "MF read without a destination");
            return;
        }
        if (r.m.len >= 4) {
            unsigned short v = static_cast<unsigned short>(get_u16le(r.m.data, 2));
            if (!parm_store(r.handle, &v, sizeof v)) return;
        }
        r.post(19);
        return;
    default:
        r.error(EVC_BADPARM);
    }
}

void daughterboard(const Reply &r) {
    unsigned sub = r.m.sub();
    if (sub == FLN_QUERY) {
        unsigned n = r.m.rdata() ? r.m.rdata() : 1;
        if (r.attr) r.attr->errorcode = n;
        long bytes = 8L * n;
        if (bytes > r.m.len) bytes = r.m.len;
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
    case 5:
        r.post(5);
        return;
    case 8: {
        // The NUL-terminated text of the data part, ended within what arrived.
        char text[256];
        int n = 0;
        while (n < r.m.len && n < static_cast<int>(sizeof text) - 1 && r.m.data[n] != 0) {
            text[n] = static_cast<char>(r.m.data[n]);
            ++n;
        }
        text[n] = 0;
        if (!parm_store(r.handle, text, static_cast<std::size_t>(n) + 1)) {
            tr_error(r.ddd, "PBX text reply without a destination");
            return;
        }
        r.post(8);
        return;
    }
    default:
        r.error(EVC_BADPROD);
    }
}

void routing(const Reply &r) {
    unsigned d = r.m.rdata();
    if (d == 1) {
        unsigned n = get_u16le(r.m.ctl, KVD_NREPLIES);
        if (n > KVD_MAXREPLIES) n = KVD_MAXREPLIES;
        for (unsigned i = 0; i < n; ++i) {
            std::size_t off = KVD_REPLIES + i * KVD_REPLY_SZ;
            if (get_u16le(r.m.ctl, off) & RL_MATCHED) {
                r.post(get_u16le(r.m.ctl, off + 4));
                return;
            }
        }
        tr_error(r.ddd, "routing reply without a matched entry");
    } else if (d == 3) {
        r.error(EVC_BUSY);
    } else {
        r.error(EVC_BADPARM);
    }
}

void board_parm(const Reply &r) {
    switch (r.m.sub()) {
    case 5:
        r.post(22);
        return;
    case 6: {
        unsigned short v = static_cast<unsigned short>(r.m.bcnt());
        if (!parm_store(r.handle, &v, sizeof v)) {
            tr_error(r.ddd, "board parameter reply without a destination");
            return;
        }
        r.post(19);
        return;
    }
    case 8: {
        // The count word followed by the first 16 data bytes.
        unsigned char area[18] = {};
        unsigned short v = static_cast<unsigned short>(r.m.bcnt());
        std::memcpy(area, &v, sizeof v);
        int k = r.m.len < 16 ? r.m.len : 16;
        if (k > 0) std::memcpy(area + 2, r.m.data, static_cast<std::size_t>(k));
        if (parm_store(r.handle, area, sizeof area)) r.post(8);
        return;
    }
    default:
        r.error(EVC_BADPARM);
    }
}

struct CodeRow {
    unsigned lstat;
    unsigned code;
};

// _error N_: the error event with N, also kept as the device's error code.
void rsc_error(const Reply &r, unsigned code) {
    if (r.attr) r.attr->errorcode = code;
    r.error(code);
}

bool rsc_lookup(const Reply &r, const CodeRow *rows, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i].lstat == r.m.lstat()) {
            rsc_error(r, rows[i].code);
            return true;
        }
    return false;
}

void clear_errorcode(const Reply &r) {
    if (r.attr) r.attr->errorcode = 0;
}

void resources(const Reply &r) {
    static const CodeRow kStatus[] = {{5, 16}, {6, 17}, {16, 18}, {80, 23}};
    static const CodeRow kAssign[] = {{13, 19}, {14, 21}, {17, 20}, {25, 22}};
    static const CodeRow kUnassign[] = {{14, 21}, {17, 20}, {25, 22}};
    unsigned sub = r.m.sub();
    switch (sub) {
    case 1: case 4:
        r.devp->dv_rscstatus = r.m.lstat();
        if (sub == 4) {
            r.devp->dv_rsccount = r.m.bcnt();
            if (!copy_to_dest(r, 48)) return;
        }
        if (!rsc_lookup(r, kStatus, 4)) {
            r.post(sub);
            clear_errorcode(r);
        }
        return;
    case 2:
        if (!rsc_lookup(r, kAssign, 4)) {
            r.post(2);
            clear_errorcode(r);
        }
        return;
    case 3:
        if (!rsc_lookup(r, kUnassign, 3)) {
            r.post(3, 0, nullptr, _vc_sherr(r.m.reply()));
            clear_errorcode(r);
        }
        return;
    case 7:
        if (!rsc_lookup(r, kStatus, 4)) {
            r.error(0);
            clear_errorcode(r);
        }
        return;
    default:
        rsc_error(r, EVC_FWERROR);
    }
}

const ReplyRow kRows[] = {
    {1, tone_family},      {SH_VC_CMD, switching}, {SH_AG_CMD, switching}, {SH_ASYNC_ERR, async_error},
    {QT77_ID, mf_board},   {FLN_ID, daughterboard}, {20, pbx_board},       {21, pbx_board},
    {22, pbx_board},       {48, routing},           {VCXX_BD_ID, board_parm}, {VC_RSC_ID, resources},
};

}  // namespace

void reply_board(const Reply &r) {
    unsigned cmd = r.m.rcmd();
    if (!run_row(kRows, cmd, r)) tr_error(r.ddd, "board reply type %u without handling", cmd);
}

}  // namespace vcx
