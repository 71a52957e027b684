// Bulk data: record data from the driver is stored through the record data
// pump; the driver's requests for more play data (MC_BUFFMT) are answered with
// the next buffer read through the play data pump, the last one marked
// MC_LASTDATA. Data that cannot be stored and a pump that fails end the
// running operation through the error path (_vc_error), so its completion
// reports the failure instead of success.
#include <vector>

#include "vc_core.h"

namespace {

// The bound device record of a message's handle, or null (traced).
VC_DEVSTRUCT *target(const vcx::Msg &m) {
    VC_HANDLE *e = vcx::bound_entry(m.handle());
    if (!e || !e->vc_devp) {
        vcx::tr_error(0, "bulk message for handle %u that is not bound", m.handle());
        return nullptr;
    }
    return e->vc_devp;
}

// Play data buffers of the thread that answers the driver's requests.
struct PlayBufs {
    unsigned char ctl[VC_CMDBUF_SZ];
    std::vector<unsigned char> data;
};

PlayBufs &playbufs() {
    static thread_local PlayBufs b;
    return b;
}

unsigned play_size() {
    unsigned n = _vc_playbuf_sz;
    return n < _vc_max_udata_sz ? n : _vc_max_udata_sz;
}

int send_data(VC_DEVSTRUCT *devp, unsigned ident, const unsigned char *data, int n) {
    PlayBufs &b = playbufs();
    vcx::drvmsg::put_header(b.ctl, MT_BULK, static_cast<int>(ident), devp->dv_handle, 0, 0);
    return vc_send2drvr(vcx::stream_fd(), b.ctl, KV_DRVCMD_SZ, data, n);
}

void mark_last_sent(VC_DEVSTRUCT *devp) { vcx::set_send_state(devp, VC_SEND_LAST); }

}  // namespace

extern "C" {

void *_vc_mt_bulk(struct strbuf *ctl, struct strbuf *data) {
    unsigned char padded[VC_CMDBUF_SZ];
    vcx::Msg m = vcx::make_msg(ctl, data, padded);
    VC_DEVSTRUCT *devp = target(m);
    if (!devp)
        return nullptr;
    unsigned ident = m.ident();
    if (ident != MC_MOREDATA && ident != MC_LASTDATA) {
        vcx::tr_error(0, "bulk message with identifier 0x%x", ident);
        return nullptr;
    }
    if (!(devp->dv_flags & VC_RECEIVING)) {
        vcx::tr_error(0, "record data for a device that is not receiving");
        return nullptr;
    }
    int stored = vc_putiotdata(devp, const_cast<char *>(reinterpret_cast<const char *>(m.data)), m.len);
    if (stored != m.len) {
        vcx::tr_error(0, "record data not stored (%d of %d bytes)", stored, m.len);
        _vc_error(devp, EVC_SYSTEM);
        return nullptr;
    }
    devp->dv_trcount += static_cast<unsigned>(m.len);
    if (ident == MC_LASTDATA)
        vcx::set_rcv_state(devp, VC_RCV_LAST);
    return nullptr;
}

void *_vc_mt_virtevent(struct strbuf *ctl, struct strbuf *data) {
    unsigned char padded[VC_CMDBUF_SZ];
    vcx::Msg m = vcx::make_msg(ctl, data, padded);
    VC_DEVSTRUCT *devp = target(m);
    if (!devp)
        return nullptr;
    if (m.ident() != MC_BUFFMT) {
        vcx::tr_error(0, "virtual event with bad identifier 0x%x", m.ident());
        return nullptr;
    }
    if (devp->dv_flags & VC_SENDING) {
        if (vc_sendmoredata(devp) != 0) {
            vcx::tr_error(0, "play data could not be sent");
            _vc_error(devp, EVC_SYSTEM);
        }
    } else if (!(devp->dv_flags & VC_SEND_LAST)) {
        vcx::tr_error(0, "request for play data on a device that is not playing");
    }
    return nullptr;
}

int vc_sendmoredata(VC_DEVSTRUCT *devp) {
    if (devp->dv_iott.io_type & IO_DIRECT)
        return vc_sendmoredata_direct(devp);
    PlayBufs &b = playbufs();
    unsigned size = play_size();
    if (b.data.size() < size)
        b.data.resize(size);
    char *buf = reinterpret_cast<char *>(b.data.data());
    int n = vc_getiotdata(devp, &buf, static_cast<int>(size));
    if (n < 0)
        return -1;
    int rc;
    if (static_cast<unsigned>(n) == size) {
        rc = send_data(devp, MC_MOREDATA, reinterpret_cast<unsigned char *>(buf), n);
    } else if (static_cast<unsigned>(n) < size) {
        rc = send_data(devp, MC_LASTDATA, reinterpret_cast<unsigned char *>(buf), n);
        if (rc != -1)
            mark_last_sent(devp);
    } else {
        rc = -1;
    }
    if (rc == -1) {
        vcx::tr_error(0, "Send More failed");
        return -1;
    }
    return 0;
}

int vc_sendmoredata_direct(VC_DEVSTRUCT *devp) {
    char *buf = nullptr;
    int n = 0;
    bool give_back = false;
    int rc;
    if (!(devp->dv_flags & VC_DIRECT_EOD)) {
        n = vc_getiotdata(devp, &buf, static_cast<int>(play_size()));
        if (n < 0)
            return -1;
        give_back = true;
        rc = send_data(devp, MC_MOREDATA, reinterpret_cast<unsigned char *>(buf), n);
    } else {
        devp->dv_flags &= ~static_cast<unsigned>(VC_DIRECT_EOD);
        rc = send_data(devp, MC_LASTDATA, nullptr, 0);
        if (rc != -1)
            mark_last_sent(devp);
    }
    if (give_back && buf && vcuio_direct.uPlayBufferFree)
        vcuio_direct.uPlayBufferFree(devp->dv_iott.io_fhandle, buf);
    return rc == -1 ? -1 : 0;
}
}
