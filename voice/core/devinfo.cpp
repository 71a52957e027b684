// Device information: the driver's 968-byte information block of a device
// (read once at open by the attribute set-up), the ROM signature kept in a
// board's attribute record and the board's serial number.
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"

namespace {
constexpr int kRomSigOff = VC_KX8_ROMSIG;  // within kx8sram
constexpr int kRomSigSz = 16;
constexpr int kSerialSz = 9;
constexpr int kIdentOff = 10;
constexpr int kIdentSz = 6;
}  // namespace

extern "C" {

int vc_gtinf(VC_DEVSTRUCT *devp, void *infp) {
    vcx::EntryGuard g(0, "vc_gtinf");
    if (!devp || !infp)
        return g.fail();
    unsigned h = devp->dv_handle;
    int dev = vcx::handle_ok(h) ? vc_handle[h].vc_ddd : -1;
    g.exit_dev(dev);
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned char *data = vcx::udata(h);
    if (!data || !vcx::cmdbuf(h, 0) || _vc_max_udata_sz < VC_DEVINFO_SZ) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_DEVINFO, h, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_DEVINFO, 0);
    _vc_setparmdest(devp, infp, VC_DEVINFO_SZ);
    // Awaits the error event that the decoder posts for this command (a
    // refusal or a block of the wrong length, 137), so that it ends the wait
    // at once and is not left queued for the device's next command.
    int r = vcx::await_cmd(dev, cmd, data, VC_DEVINFO_SZ, MC_DEVINFO, vc_error_type(cmd));
    _vc_clrparmdest(devp);
    if (r == 0) {
        unsigned char *b = static_cast<unsigned char *>(infp);
        vcx::put_u32le(b, 0, vcx::get_u32le(b, 0) & 0xFF00u);
    }
    return g.ret(r);
}

int vc_gtromsig(int dev, void *bufp) {
    vcx::EntryGuard g(dev, "vc_gtromsig");
    if (g.forward(QN5_vc_gtromsig, bufp))
        return g.result();
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    if (!attr || is_chan(dev) || !bufp)
        return g.fail(EVC_BADPARM);
    std::memcpy(bufp, reinterpret_cast<const unsigned char *>(attr->kx8sram) + kRomSigOff, kRomSigSz);
    return g.ret(0);
}

int vc_gtsernum(int dev, unsigned int subfcn, void *buffp) {
    vcx::EntryGuard g(dev, "vc_gtsernum");
    if (g.forward(QN5_vc_gtsernum, subfcn, buffp))
        return g.result();
    if (ATVC_STATE(dev) != CS_IDLE)
        return g.fail(EVC_BUSY);
    vc_set_lasterr(dev, EVC_BADPARM);
    if (subfcn > 1 || !buffp)
        return g.ret(-1);
    if (ATVC_DEVTYPE(dev) != DT_VCBD)
        return g.ret(-1);
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &h);
    if (!devp) {
        errno = EINVAL;
        return g.ret(-1);
    }
    unsigned char area[2 + 16] = {};
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 1, 1);
    vc_setreply(cmd, 0, RL_KIND, vcx::bd_reply(VCXX_BD_ID, vcx::VCXX_INFO_RPY), 0);
    cmd[KVD_CMD] = VCXX_BD_ID;
    cmd[KVD_CMD_SUB2] = vcx::VCXX_READINFO;
    _vc_setparmdest(devp, area, sizeof area);
    int r = vcx::await_cmd(dev, cmd, nullptr, 0, vcx::VCXX_INFO_RPY, vc_error_type(cmd));
    _vc_clrparmdest(devp);
    if (r != 0)
        return g.ret(-1);
    unsigned count = vcx::get_u16le(area, 0);
    if (subfcn == 0) {
        std::memcpy(buffp, area + 2, kSerialSz);
    } else if (count == 0) {
        return g.fail(EVC_BADPROD);
    } else {
        std::memcpy(buffp, area + 2 + kIdentOff, kIdentSz);
    }
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

void vc_dump_devinfo(void *p) {
    vcx::tr_internal("vc_dump_devinfo(%p) Enter", p);
    vcx::tr_internal("vc_dump_devinfo() Exit");
}
}
