// A board's DSP resources seen from a voice channel: assign one, release
// it, read its status and the DSP usage. The reply decoding keeps the
// converted code of each answer in dv_rsccode, the status byte in
// dv_rscstatus and the usage count in dv_rsccount; the calls read them.
#include <cstring>

#include "fwcodes.h"
#include "vc_core.h"

namespace {

constexpr std::size_t kUsageSz = 48;

struct RscCall {
    const char *name;
    unsigned sub;
};

// One resource message and its answer. area (48 bytes) is the reply
// destination of the DSP usage, else null. On failure the last error is the
// resource code of the last answer.
int run(vcx::EntryGuard &g, int dev, const RscCall &c, unsigned id, unsigned char *area) {
    unsigned h = 0;
    VC_DEVSTRUCT *devp = g.claim(&h);
    if (!devp)
        return -1;
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 2, 1);
    vc_setreply(cmd, 0, RL_KIND, vcx::bd_reply(VC_RSC_ID, c.sub), 0);
    vc_setreply(cmd, 1, RL_KIND, vcx::bd_reply(VC_RSC_ID, vcx::RSC_ERROR), 0);
    cmd[KVD_CMD] = VC_RSC_ID;
    vcx::put_u16le(cmd, KVD_CMD + 1, static_cast<uint16_t>(id));
    cmd[KVD_CMD + 6] = static_cast<unsigned char>(c.sub);
    if (c.sub == vcx::RSC_DSPINFO)
        cmd[KVD_CMD + 7] = static_cast<unsigned char>(ATVC_CHNUM(dev));
    int r = vcx::await_into(dev, devp, area, kUsageSz, cmd, nullptr, 0, c.sub, vc_error_type(cmd));
    if (r != 0 || (c.sub != vcx::RSC_ASSIGN && kq_getevterr() != 0))
        return g.fail(static_cast<int>(devp->dv_rsccode));
    return g.ret(0);
}

bool is_channel(vcx::EntryGuard &g, int dev) {
    if (is_chan(dev))
        return true;
    g.fail(EVC_BADPARM);
    return false;
}

}  // namespace

extern "C" {

int vc_assignresource(int chDev, unsigned int ResourceID) {
    vcx::EntryGuard g(chDev, "vc_assignresource");
    if (!is_channel(g, chDev))
        return -1;
    return run(g, chDev, {"assign", vcx::RSC_ASSIGN}, ResourceID, nullptr);
}

int vc_unassignresource(int chDev, unsigned int ResourceID) {
    vcx::EntryGuard g(chDev, "vc_unassignresource");
    if (!is_channel(g, chDev))
        return -1;
    return run(g, chDev, {"unassign", vcx::RSC_UNASSIGN}, ResourceID, nullptr);
}

int vc_GetRscStatus(int chDev, unsigned int ResourceID, unsigned int *status) {
    vcx::EntryGuard g(chDev, "vc_GetRscStatus");
    if (!is_channel(g, chDev))
        return -1;
    if (!status)
        return g.fail(EVC_BADPARM);
    if (run(g, chDev, {"status", vcx::RSC_STATUS}, ResourceID, nullptr) != 0)
        return -1;
    *status = vc_handle[vcx::claim(chDev)].vc_devp->dv_rscstatus;
    return 0;
}

int vc_getdsprs(int chDev, unsigned int ResourceID, void *ApplicationBuffer, unsigned int *lpTotalResource,
                unsigned int *NumDSP) {
    vcx::EntryGuard g(chDev, "vc_getdsprs");
    if (!is_channel(g, chDev))
        return -1;
    if (!ApplicationBuffer || !lpTotalResource || !NumDSP)
        return g.fail(EVC_BADPARM);
    unsigned char area[kUsageSz] = {};
    if (run(g, chDev, {"usage", vcx::RSC_DSPINFO}, ResourceID, area) != 0)
        return -1;
    VC_DEVSTRUCT *devp = vc_handle[vcx::claim(chDev)].vc_devp;
    std::memcpy(ApplicationBuffer, area, kUsageSz);
    *lpTotalResource = devp->dv_rsccount;
    *NumDSP = devp->dv_rscstatus;
    return 0;
}
}
