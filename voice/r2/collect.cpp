// Collection of incoming R2 signals on a channel: the channel is claimed
// for R2 collection (state 14), the two source strings travel as the data
// part and the collected signals arrive in the caller's buffer with
// event 139.
#include <cerrno>

#include "fwcodes.h"
#include "r2.h"
#include "vc_core.h"

namespace {

constexpr unsigned short kR2State = 14;

}  // namespace

extern "C" {

int vc_getr2mf(int chdev, char *src1_ptr, int src1_len, char *src2_ptr, int src2_len, char *dest_ptr, int dest_len,
               unsigned short mode) {
    vcx::EntryGuard g(chdev, "vc_getr2mf");
    if (g.forward(QN5_vc_getr2mf, src1_ptr, src1_len, src2_ptr, src2_len, dest_ptr, dest_len, mode))
        return g.result();
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::chan_record(g, chdev, &h);
    if (!devp)
        return -1;
    vc_set_lasterr(chdev, 0);
    // Both strings must fit the user-data buffer, and the signals need a
    // destination; refused before the channel is claimed.
    int n1 = src1_ptr ? src1_len : 0;
    int n2 = src2_ptr ? src2_len : 0;
    if (n1 < 0 || n2 < 0 || static_cast<long>(n1) + n2 > static_cast<long>(_vc_max_udata_sz) || !dest_ptr ||
        dest_len < 0)
        return g.fail(EVC_BADPARM);
    VC_EXTATTR *attr = vcx::attr_of(devp);
    if (!attr)
        return g.fail(EVC_SYSTEM);
    unsigned short prev = 0;
    if (_vc_state(chdev, CS_IDLE, kR2State, &prev) != 0)
        return g.fail();
    if (prev != CS_IDLE)
        return g.fail(EVC_BUSY);
    bool async = mode >= EV_ASYNC;
    auto give_back = [&](int code) {
        if (!async)
            attr->digbufp = nullptr;
        vcx::give_back(chdev);
        return code ? g.fail(code) : g.fail();
    };
    unsigned char *buf = vcx::udata(h);
    if (!buf) {
        errno = ENOMEM;
        return give_back(EVC_SYSTEM);
    }
    if (n1 > 0)
        std::memcpy(buf, src1_ptr, static_cast<std::size_t>(n1));
    if (n2 > 0)
        std::memcpy(buf + n1, src2_ptr, static_cast<std::size_t>(n2));
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return give_back(0);
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, h, 2, 0);
    vcx::put_u16le(cmd, KVD_WORD10, 2);
    vc_setreply(cmd, 0, RL_KIND_LONG, vcx::KV_R2SIG, 1);
    vc_setreply(cmd, 1, RL_KIND_LONG, KV_ERROR, 1);
    cmd[KVD_CMD] = vcx::CMD_R2COLLECT;
    attr->digbufp = dest_ptr;
    attr->digbuftype = 0;  // an R2 buffer, not a digit collection's record
    devp->dv_trcount = static_cast<unsigned>(dest_len);
    long errevt = vc_error_type(cmd);
    int datasz = n1 + n2;
    EV_EBLK eb{};
    vcx::op_begin(chdev, errevt, VCEV_R2);
    if (_vc_send_sync(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, datasz > 0 ? buf : nullptr, datasz, chdev, 0, VCEV_R2,
                      errevt, -1, &eb, 0, async ? EV_ASYNC : 0) == -1)
        return give_back(0);
    if (async) {
        vc_set_lasterr(chdev, 0);
        return g.ret(0);
    }
    vcx::free_evdata(&eb);
    attr->digbufp = nullptr;
    if (eb.ev_event == static_cast<unsigned>(errevt))
        return give_back(0);
    vc_set_lasterr(chdev, 0);
    return g.ret(0);
}
}
