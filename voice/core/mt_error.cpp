// Error replies (cm_msg_type 7): the firmware refused a command. The failed
// command (low byte of kv_data of a KV_ERROR reply) chooses the error code;
// a refused play or record returns both sides of the device to idle.
#include "vc_core.h"

extern "C" void *_vc_mt_error(struct strbuf *ctl, struct strbuf *data) {
    unsigned char padded[VC_CMDBUF_SZ];
    vcx::Msg m = vcx::make_msg(ctl, data, padded);
    VC_HANDLE *e = vcx::bound_entry(m.handle());
    if (!e || !e->vc_devp) {
        vcx::tr_error(0, "error reply for handle %u that is not bound", m.handle());
        return nullptr;
    }
    int ddd = e->vc_ddd;
    VC_DEVSTRUCT *devp = e->vc_devp;
    long code = 0;
    if (m.rcmd() == KV_ERROR) {
        unsigned failed = m.rdata() & 0xFF;
        switch (failed) {
        case PC_SETTERMS: _vc_error(devp, EVC_BADTPT); return nullptr;
        case PC_GETPARM: code = EVC_BADPARM; break;
        case PC_PLAYBACK:
        case PC_RECORD:
            vcx::set_send_state(devp, VC_SEND_IDLE);
            vcx::set_rcv_state(devp, VC_RCV_IDLE);
            [[fallthrough]];
        default:
            code = EVC_SH_BADCMD;
            // Given back before the error is told, so that the caller it
            // wakes finds the channel idle and its own next claim is the
            // last word the driver hears.
            _vc_setidlestate(ddd, CS_IDLE);
        }
    }
    vcx::post_error(ddd, m, code);
    return nullptr;
}
