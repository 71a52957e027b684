// An application's own event sent through the driver to every other process
// that holds the device (the block GN_SENDEVTINFO, answered by the driver
// with 0x1010), and the exported signal handler that only notes a time-out.
#include <cerrno>

#include "vc_core.h"
#include "vcxx_chan.h"

namespace {

// GN_SENDEVTINFO, little-endian.
constexpr int kType = 0;
constexpr int kData = 4;
constexpr int kLen = 260;
constexpr int kFlags = 262;

volatile int kv_timeout_evt = 0;

}  // namespace

extern "C" {

int vc_sendevt(int dev, unsigned int evttype, void *evtdatap, short evtlen, unsigned short flags) {
    vcx::EntryGuard g(dev, "vc_sendevt");
    if (g.forward(QN5_vc_sendevt, evttype, evtdatap, evtlen, flags))
        return g.result();
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim(dev);
    if (h == -1)
        return g.fail();
    // Data bytes are read from evtdatap only when there are any to read.
    if (evtlen < 0 || evtlen > SND_EVTDATASZ || (evtlen > 0 && !evtdatap) || (flags & EVFL_SENDALL) == 0) {
        errno = EINVAL;
        return g.fail(EVC_BADPARM);
    }
    unsigned u = static_cast<unsigned>(h);
    if (!vcx::cmdbuf(u, 0) || !vcx::udata(u) || _vc_max_udata_sz < GN_SENDEVTINFO_SZ) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_SENDEVT, u, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_SENDEVT, 0);
    unsigned char *blk = vc_getfreebuf(u);
    std::memset(blk, 0, GN_SENDEVTINFO_SZ);
    vcx::put_u32le(blk, kType, evttype);
    if (evtlen > 0)
        std::memcpy(blk + kData, evtdatap, static_cast<std::size_t>(evtlen));
    vcx::put_u16le(blk, kLen, static_cast<uint16_t>(evtlen));
    vcx::put_u16le(blk, kFlags, static_cast<uint16_t>(flags & EVFL_SENDALL));
    if (vcx::await_cmd(dev, cmd, blk, GN_SENDEVTINFO_SZ, MC_SENDEVT, VCEV_BDERROR) != 0)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

void kv_evnt_sighndlr(void) {
    vcx::tr_enter(0, "kv_evnt_sighndlr");
    kv_timeout_evt = 1;
    vcx::tr_exit(0, "kv_evnt_sighndlr", 0);
}
}
