// The stream retriever: reads one message off the shared stream, and the
// dispatch of one message to the retriever of the family that takes it (the
// ISDN code), the error path, the event decoder or the reply decoder. The
// block and buffer are released before the retriever returns.
#include <cerrno>

#include "decoders.h"
#include "family.h"
#include "ntk.h"

namespace {

void post_err(int dev, int code) { _kq_putevt(dev, TKEV_ERREVT, 0, nullptr, code); }

}  // namespace

extern "C" {

EV_EBLK *_ntk_evtretriever(int ddd) {
    if (ddd != ntk_gblctl.ntk_ddd) {
        __atomic_add_fetch(&ntk_gblctl.ntk_foreign, 1u, __ATOMIC_RELAXED);
        post_err(ddd, ETK_BADDEV);
        return nullptr;
    }
    tki::Msg m;
    m.cmd = ntk_getfreecmd(0, 0, 0, 0, 0);
    m.buf = ntk_evt_getfreebuf();
    int fd = _kq_getstreamfd(ddd);
    if (!m.cmd || !m.buf || fd < 0) {
        post_err(ddd, ETK_SYSTEM);
        return nullptr;
    }
    struct strbuf ctl {};
    struct strbuf data {};
    ctl.maxlen = KV_DRVCMD_INMAX;
    ctl.buf = reinterpret_cast<char *>(m.cmd);
    data.maxlen = NTK_BUFSZ;
    data.buf = reinterpret_cast<char *>(m.buf);
    if (kvrn::drvmsg::read_one(fd, &ctl, &data) != kvrn::drvmsg::ReadResult::Message) {
        post_err(ddd, ETK_SYSTEM);
        return nullptr;
    }
    return _ntk_dispatch(ddd, &ctl, &data);
}

EV_EBLK *_ntk_dispatch(int ddd, struct strbuf *ctl, struct strbuf *data) {
    unsigned char padded[KV_DRVCMD_BUFSZ];
    kvrn::drvmsg::View v = kvrn::drvmsg::make_view(ctl, data, padded);
    if (const tki::Family *f = tki::family_taking(v))
        return f->retriever(ddd, padded, ctl && ctl->len > 0 ? ctl->len : 0,
                            data ? reinterpret_cast<unsigned char *>(data->buf) : nullptr, v.len);
    if (v.fwerr() != 0) {
        int dev = -1;
        {
            std::shared_lock<std::shared_mutex> g(tki::table_lock());
            if (!tki::bound(v.handle(), &dev))
                dev = -1;
        }
        if (dev >= 0) {
            // Idle before the refusal is told: a caller woken by the event
            // may claim the device again at once, and an idle request sent
            // after that claim would free it under the new operation.
            _ntk_setidlestate(dev, 1);
            post_err(dev, ntk_conv_err(static_cast<int>(v.fwerr())));
        } else {
            post_err(ddd, ETK_SYSTEM);
        }
        return nullptr;
    }
    switch (v.msgtype()) {
    case MT_EVENT: return tki::mt_event(v);
    case MT_REPLY: return tki::mt_reply(v);
    default: post_err(ddd, ETK_SYSTEM); return nullptr;
    }
}
}
