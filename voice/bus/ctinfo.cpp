// Device information of a voice channel from its switching handler: the
// bus device information of the voice or analog side, the board's feature
// words, or both in one record.
#include <cstring>

#include "fwcodes.h"
#include "sh_msg.h"

namespace {

constexpr std::size_t kAnswerSz = sizeof(CTEX_DEVINFO);

// Asks for the 46-byte answer into area (registered as the reply
// destination only while the call waits). The last error stays EVC_SYSTEM
// after success, as callers have always seen it.
int ask(vcx::EntryGuard &g, int dev, unsigned kv_cmd, void *area) {
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::chan_record(g, dev, &h);
    if (!devp)
        return -1;
    _vc_setparmdest(devp, area, kAnswerSz);
    int r = vcx::sh_exchange(dev, vcx::ShCmd{kv_cmd, vcx::SH_GETDEVINFO_RPY, 0, 0});
    _vc_clrparmdest(devp);
    return r == 0 ? g.ret(0) : g.fail();
}

int part(vcx::EntryGuard &g, int dev, unsigned kv_cmd, void *out, std::size_t off, std::size_t len) {
    if (!out)
        return g.fail(EVC_BADPARM);
    unsigned char area[kAnswerSz] = {};
    if (ask(g, dev, kv_cmd, area) != 0)
        return -1;
    std::memcpy(out, area + off, len);
    return 0;
}

}  // namespace

extern "C" {

int ag_getctinfo(int chDev, CT_DEVINFO *ct_devinfop) {
    vcx::EntryGuard g(chDev, "ag_getctinfo");
    if (g.forward(QN5_ag_getctinfo, ct_devinfop))
        return g.result();
    return part(g, chDev, SH_AG_CMD, ct_devinfop, 0, sizeof(CT_DEVINFO));
}

int vc_getctinfo(int chDev, CT_DEVINFO *ct_devinfop) {
    vcx::EntryGuard g(chDev, "vc_getctinfo");
    if (g.forward(QN5_vc_getctinfo, ct_devinfop))
        return g.result();
    return part(g, chDev, SH_VC_CMD, ct_devinfop, 0, sizeof(CT_DEVINFO));
}

int vc_getfeaturelist(int chDev, FEATURE_TABLE *feature_table) {
    vcx::EntryGuard g(chDev, "vc_getfeaturelist");
    if (g.forward(QN5_vc_getfeaturelist, feature_table))
        return g.result();
    return part(g, chDev, SH_VC_CMD, feature_table, offsetof(CTEX_DEVINFO, ctex_feature_table), sizeof(FEATURE_TABLE));
}

// Takes the driver path for every device, traced under the Internal labels;
// the answer goes straight into the caller's record.
int vc_getctexinfo(int chDev, CTEX_DEVINFO *ctex_devinfop) {
    vcx::EntryGuard g(chDev, "vc_getctexinfo", true);
    if (!ctex_devinfop)
        return g.fail(EVC_BADPARM);
    return ask(g, chDev, SH_VC_CMD, ctex_devinfop);
}
}
