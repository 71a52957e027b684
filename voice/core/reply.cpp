// Reply decoding, first level: by fw_msg_ident. Driver answers store the
// value their command asked for (through the reply destination, bounded by
// the bytes received and the destination's size) and post the command's
// event; firmware replies go to the channel or the board table; play and
// record completions to reply_io.cpp. Runs on the runtime's thread.
#include "reply.h"

namespace vcx {
namespace {

void post_ident(const Reply &r) { r.post(r.m.ident()); }

void firmware(const Reply &r) {
    if (r.m.proto() == 1)
        reply_board(r);
    else
        reply_channel(r);
}

// A fixed-size answer copied whole to the destination; a wrong length is the
// error event, a missing destination posts nothing.
template <int kLen> void fixed_copy(const Reply &r) {
    if (r.m.len != kLen) {
        r.error(0);
        return;
    }
    if (!parm_store(r.handle, r.m.data, kLen)) {
        tr_error(r.ddd, "reply 0x%x without a destination", r.m.ident());
        return;
    }
    r.post(r.m.ident());
}

void state_reply(const Reply &r) {
    if (r.m.len != 8)
        return;
    unsigned short v = static_cast<unsigned short>(get_u16le(r.m.data, 4));
    if (parm_store(r.handle, &v, sizeof v))
        r.post(MC_STATE);
}

void linestat_reply(const Reply &r) {
    if (r.m.len != 8) {
        r.error(0);
        return;
    }
    unsigned int v = r.m.data[1];
    if (parm_store(r.handle, &v, sizeof v))
        r.post(MC_LINESTAT);
}

void opencnt_reply(const Reply &r) {
    if (r.m.len != 4)
        return;
    unsigned int v = get_u32le(r.m.data, 0);
    if (parm_store(r.handle, &v, sizeof v))
        r.post(MC_OPENCNT);
}

void ringcnt_reply(const Reply &r) {
    if (r.attr && r.m.len >= 6)
        r.attr->ringcnt = static_cast<unsigned short>(get_u16le(r.m.data, 4));
    r.post(MC_RINGCNT);
}

const ReplyRow kRows[] = {
    {MC_CHCMD, firmware},
    {MC_BDMSG, firmware},
    {MC_UNBIND, post_ident},
    {MC_EVTMASK, post_ident},
    {MC_SETBULKPRM, post_ident},
    {MC_SENDEVT, post_ident},
    {MC_BDRESET, post_ident},
    {MC_SETSTOP, post_ident},
    {MC_GETEVTMASK, fixed_copy<132>},
    {MC_STATE, state_reply},
    {MC_GETBULKPRM, fixed_copy<VC_BULKPRM_SZ>},
    {MC_PLAY, reply_play_done},
    {MC_RECORD, reply_record_done},
    {MC_DEVINFO, fixed_copy<VC_DEVINFO_SZ>},
    {MC_LINESTAT, linestat_reply},
    {MC_OPENCNT, opencnt_reply},
    {MC_RINGCNT, ringcnt_reply},
};

}  // namespace
}  // namespace vcx

extern "C" {

void *_vc_mt_reply(struct strbuf *ctl, struct strbuf *data) {
    using namespace vcx;
    unsigned char padded[VC_CMDBUF_SZ];
    Reply r;
    r.m = make_msg(ctl, data, padded);
    r.handle = r.m.handle();
    r.entry = bound_entry(r.handle);
    if (!r.entry) {
        tr_error(0, "reply for handle %u that is not bound", r.handle);
        return nullptr;
    }
    r.devp = r.entry->vc_devp;
    r.attr = r.devp ? r.devp->dv_extattr : nullptr;
    r.ddd = r.entry->vc_ddd;
    if (!r.devp)
        return nullptr;
    unsigned ident = r.m.ident();
    if (!run_row(kRows, ident, r))
        tr_error(r.ddd, "reply with bad identifier 0x%x", ident);
    return nullptr;
}

int update_termtype(int ddd, unsigned int ttype) {
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(ddd, VC_KEY_EXTATTR));
    if (!attr)
        return -1;
    attr->termtype = ttype;
    return 0;
}
}
