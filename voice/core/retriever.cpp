// The retriever: the event runtime calls it on its own thread whenever the
// voice stream holds a message. It reads exactly one message into buffers of
// its own (never the buffers application threads build commands in), and
// _vc_dispatch hands it to the companion hooks or to the handler of its
// message type. Every handler queues its events itself.
#include <vector>

#include "kvnames.h"
#include "vc_core.h"
#include "vc_open.h"

extern "C" {
VC_RETHOOK _fx_evtretrieverp = nullptr;
VC_ERRHOOK _fx_errmsgp = nullptr;
VC_RETHOOK _zp7_evtretrieverp = nullptr;
VC_ERRHOOK _zp7_errmsgp = nullptr;

void _vc_chainret(VC_RETHOOK fn) { _fx_evtretrieverp = fn; }
void _vc_dechainret(VC_RETHOOK fn) {
    vcx::tr_internal("_vc_dechainret(%p)", reinterpret_cast<void *>(fn));
    _fx_evtretrieverp = nullptr;
}
void _vc_chainerr(VC_ERRHOOK fn) { _fx_errmsgp = fn; }
void _vc_dechainerr(VC_ERRHOOK fn) {
    vcx::tr_internal("_vc_dechainerr(%p)", reinterpret_cast<void *>(fn));
    _fx_errmsgp = nullptr;
}
void _vc_chainzp7ret(VC_RETHOOK fn) { _zp7_evtretrieverp = fn; }
void _vc_chainzp7err(VC_ERRHOOK fn) { _zp7_errmsgp = fn; }
}

namespace {

using MtHandler = void *(*)(struct strbuf *, struct strbuf *);

const kvrn::Row<unsigned, MtHandler> kTypes[] = {
    {MT_BULK, _vc_mt_bulk},   {MT_VIRTEVENT, _vc_mt_virtevent}, {MT_EVENT, _vc_mt_event},
    {MT_REPLY, _vc_mt_reply}, {MT_ERRORREPLY, _vc_mt_error},
};

// A play or record command the driver refused never started: its side of
// the channel is idle again, so the next operation is not refused as busy.
void restore_idle_side(VC_DEVSTRUCT *devp, unsigned ident) {
    if (!devp)
        return;
    if (ident == MC_PLAY || ident == MC_MOREDATA || ident == MC_LASTDATA) {
        vcx::set_send_state(devp, VC_SEND_IDLE);
        VC_EXTATTR *a = devp->dv_extattr;
        if (a && (a->IOSpecialFlags & SET_PROMPTED_RECORD))
            vcx::set_rcv_state(devp, VC_RCV_IDLE);
    } else if (ident == MC_RECORD) {
        vcx::set_rcv_state(devp, VC_RCV_IDLE);
    }
}

// empty: the read gave no message (nothing in either part), as a stream
// the driver hung up reads. The operations of the stream's devices then
// never get their answers: they end here, each with its error event.
void generic_error(int streamdev, const unsigned char *ctl, bool empty) {
    if (empty && vcx::stream_hung_up())
        vcx::end_running_ops();
    vcx::post(streamdev, vc_error_type(ctl), 0, nullptr, EVC_SYSTEM);
}

bool no_parts(const struct strbuf *ctl, const struct strbuf *data) {
    return (!ctl || ctl->len <= 0) && (!data || data->len <= 0);
}

}  // namespace

extern "C" {

void _vc_dispatch(int streamdev, struct strbuf *ctl, struct strbuf *data) {
    using namespace vcx;
    unsigned char padded[VC_CMDBUF_SZ];
    Msg m = make_msg(ctl, data, padded);
    dbg_header(m.ctl);
    if (m.ident() == MC_BDMSG || m.msgtype() == MT_EVENT)
        dbg_fwblock(m.ctl);

    table_lock_shared();
    if (m.fwerr() != 0) {
        VC_HANDLE *e = bound_entry(m.handle());
        if (e) {
            int ddd = e->vc_ddd;
            restore_idle_side(e->vc_devp, m.ident());
            // The channel is given back before the refusal is told: a caller
            // woken by the event may claim it again at once, and an idle
            // request sent after that claim would free it under the new
            // operation.
            _vc_setidlestate(ddd, CS_IDLE);
            post(ddd, vc_error_type(m.ctl), 0, nullptr, vc_conv_err(static_cast<int>(m.fwerr())));
        } else {
            generic_error(streamdev, m.ctl, false);
        }
        table_unlock_shared();
        return;
    }
    bool consumed = false;
    if (_fx_evtretrieverp)
        consumed = _fx_evtretrieverp(ctl, data) != 0;
    if (!consumed && _zp7_evtretrieverp)
        consumed = _zp7_evtretrieverp(ctl, data) != 0;
    if (!consumed) {
        MtHandler fn = kvrn::lookup(kTypes, m.msgtype(), MtHandler{nullptr});
        if (fn) {
            struct strbuf c = *ctl;
            c.buf = reinterpret_cast<char *>(padded);
            c.len = ctl->len > KV_DRVCMD_INMAX ? KV_DRVCMD_INMAX : ctl->len;
            c.maxlen = VC_CMDBUF_SZ;
            fn(&c, data);
        } else {
            generic_error(streamdev, m.ctl, no_parts(ctl, data));
        }
    }
    table_unlock_shared();
}

EV_EBLK *_vc_evtretriever(int id) {
    using namespace vcx;
    if (id != vc_gblctl.vc_strid) {
        vc_gblctl.vc_misrouted++;
        post(id, VCEV_ERROR, 0, nullptr, EVC_BADDEV);
        return nullptr;
    }
    // Inbound buffers of the runtime's thread.
    static thread_local std::vector<unsigned char> ctlbuf(VC_CMDBUF_SZ);
    static thread_local std::vector<unsigned char> databuf;
    if (databuf.size() < _vc_max_databuf_sz)
        databuf.resize(_vc_max_databuf_sz);
    std::memset(ctlbuf.data(), 0, ctlbuf.size());
    struct strbuf c {
        KV_DRVCMD_INMAX, 0, reinterpret_cast<char *>(ctlbuf.data())
    };
    struct strbuf d {
        static_cast<int>(_vc_max_databuf_sz), 0, reinterpret_cast<char *>(databuf.data())
    };
    drvmsg::ReadResult rr = drvmsg::read_one(_kq_getstreamfd(id), &c, &d);
    if (rr != drvmsg::ReadResult::Message) {
        // A message larger than the buffers was read to its end and dropped:
        // it is reported as unreadable, like a failed read.
        if (rr == drvmsg::ReadResult::Dropped)
            tr_error(0, "oversized message from the driver dropped");
        generic_error(id, ctlbuf.data(), rr == drvmsg::ReadResult::Failed);
        return nullptr;
    }
    _vc_dispatch(id, &c, &d);
    return nullptr;
}
}
