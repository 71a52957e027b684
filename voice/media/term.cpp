// Termination tables: an operation's conditions (DV_TPT chain) sent to the
// channel as the board's records before the operation's own command, and the
// termination number of a reason mask.
#include "fwcodes.h"
#include "vc_core.h"

namespace {
constexpr unsigned kReasonMoved = 0x400;  // reported as 0x100
constexpr unsigned kReasonStop = 0x100;

// Rewritten on every use; its contents never differ between calls.
DV_TPT g_default_tpt;

const DV_TPT *next_entry(const DV_TPT *t) {
    switch (t->tp_type) {
    case 0:
    case 1: return t + 1;
    case IO_LINK: return t->tp_nextp;
    default: return nullptr;
    }
}
}  // namespace

extern "C" {

int vc_set_term(VC_DEVSTRUCT *devp, DV_TPT *tptp) {
    if (!devp)
        return -1;
    if (!tptp) {
        g_default_tpt = DV_TPT{IO_EOT, 1, 0, 9, 0, 0, nullptr};
        tptp = &g_default_tpt;
    }
    unsigned h = devp->dv_handle;
    int dev = vcx::handle_ok(h) ? vc_handle[h].vc_ddd : -1;
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned char recs[FW_TPT_MAX * sizeof(FW_TPT)];
    unsigned n = 0;
    for (const DV_TPT *t = tptp; t && n < FW_TPT_MAX; t = next_entry(t), ++n) {
        unsigned char *r = recs + n * sizeof(FW_TPT);
        vcx::put_u16le(r, 0, t->tp_termno);
        vcx::put_u16le(r, 2, t->tp_length);
        vcx::put_u16le(r, 4, t->tp_flags);
        vcx::put_u16le(r, 6, t->tp_data);
    }
    if (!vcx::cmdbuf(h, 0))
        return -1;
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, h, 0, 0);
    cmd[KVD_CMD] = vcx::CMD_SETTERMS;
    vcx::put_u16le(cmd, KVD_CMD + 1, static_cast<uint16_t>(n));
    VC_EXTATTR *attr = vcx::attr_of(devp);
    cmd[KVD_CMD + 3] = (attr && (attr->IOSpecialFlags & SET_PROMPTED_RECORD)) ? 1 : 0;
    if (vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, recs, static_cast<int>(n * sizeof(FW_TPT))) == -1)
        return -1;
    vc_set_lasterr(dev, 0);
    return 0;
}

unsigned long kv_termno(unsigned long tmask) {
    if (tmask & kReasonMoved)
        tmask = (tmask & ~static_cast<unsigned long>(kReasonMoved)) | kReasonStop;
    for (unsigned long bit = 0; bit < sizeof tmask * 8; ++bit)
        if (tmask & (1UL << bit))
            return bit + 1;
    return T_NORML;
}
}
