// Filling a device's VC_EXTATTR at open from the 968-byte device
// information block that the driver reports. Fields are read at their byte
// offsets; names are copied bounded and always end with a NUL.
#include <cstring>

#include "../core/vc_core.h"
#include "../core/trace.h"
#include "vcxx_internal.h"

namespace {

// Offsets in the device information block.
constexpr int INF_DEVNAME = 4;
constexpr int INF_BDNAME = 36;
constexpr int INF_CHNO = 68;
constexpr int INF_PHYADDR = 72;
constexpr int INF_TYPE = 80;
constexpr int INF_FWVER = 84;
constexpr int INF_SUBDEVS = 88;
constexpr int INF_IRQ = 90;
constexpr int INF_CHNAMES = 124;
constexpr int INF_NAMESZ = 32;
constexpr int INF_SRAM = 476;
constexpr int INF_SRAMSZ = 492;
// The block holds this many channel names before its shared-RAM image.
constexpr int INF_MAXNAMES = (INF_SRAM - INF_CHNAMES) / INF_NAMESZ;

using vcx::get_u16le;
using vcx::get_u32le;

void copy_name(char *dst, const unsigned char *src) {
    std::memcpy(dst, src, INF_NAMESZ - 1);
    dst[INF_NAMESZ - 1] = '\0';
}

int own_descriptor(const VC_DEVSTRUCT *devp) {
    return devp->dv_handle < VC_MAX_DEVICES ? vc_handle[devp->dv_handle].vc_ddd : -1;
}

}  // namespace

extern "C" int vc_setstdatr(VC_DEVSTRUCT *devp) {
    VceTlgInit();
    const int ddd = devp ? own_descriptor(devp) : -1;
    vcx::linef(false, ddd, vcx::Lbl::InEntry, "vc_setstdatr() Enter");
    VC_EXTATTR *a = devp ? devp->dv_extattr : nullptr;
    if (a == nullptr) {
        vcx::linef(false, ddd, vcx::Lbl::Error, "(attr == (VC_EXTATTR *) NULL)");
        return -1;
    }
    unsigned char inf[VC_DEVINFO_SZ] = {};
    if (vc_gtinf(devp, inf) == -1) {
        vcx::linef(false, ddd, vcx::Lbl::Error, "(vc_gtinf() == -1)");
        return -1;
    }
    const unsigned type = get_u32le(inf, INF_TYPE);
    const unsigned phyaddr = get_u32le(inf, INF_PHYADDR);
    a->drvver = 1;
    a->feature = 1 | ((type & 0x01) ? 2 : 0);
    a->irqnum = get_u16le(inf, INF_IRQ);
    a->libver = VC_LIBVER;
    a->lasterr = 0;
    a->errorcode = 0;
    a->sramaddr = (phyaddr >> 4) & 0xFFFF;
    a->tech = 2;
    copy_name(a->devname, inf + INF_DEVNAME);
    a->fwvers = get_u32le(inf, INF_FWVER);
    a->bdtype = type;
    a->phyaddr = phyaddr;
    std::memcpy(a->kx8sram, inf + INF_SRAM, INF_SRAMSZ);
    std::memset(a->chnamep, 0, sizeof a->chnamep);
    std::memset(a->chnames, 0, sizeof a->chnames);

    if ((type & DT_CH) == 0) {
        const unsigned subdevs = get_u16le(inf, INF_SUBDEVS);
        a->devtype = DT_VCBD;
        a->subdevs = subdevs;
        a->numchan = static_cast<unsigned short>(subdevs);
        // Names beyond what the block holds are not reported; the count stays.
        const unsigned names = subdevs < static_cast<unsigned>(INF_MAXNAMES) ? subdevs : INF_MAXNAMES;
        for (unsigned i = 0; i < names; ++i) {
            copy_name(a->chnames[i], inf + INF_CHNAMES + INF_NAMESZ * i);
            a->chnamep[i] = a->chnames[i];
        }
        copy_name(a->bdnamep, inf + INF_DEVNAME);
        a->chno = 0;
        a->dbmask = static_cast<unsigned>(_vc_dbrab(ddd));
    } else {
        a->devtype = DT_VCCH;
        a->subdevs = 0;
        a->numchan = 0;
        copy_name(a->bdnamep, inf + INF_BDNAME);
        a->chno = get_u32le(inf, INF_CHNO);
        // The board is opened only to read its daughterboard bits.
        const int bd = vc_open(a->bdnamep, 0);
        if (bd != -1) {
            a->dbmask = static_cast<unsigned>(_vc_dbrab(bd));
            vc_close(bd);
        } else {
            a->dbmask = 0;
        }
    }
    vcx::linef(false, ddd, vcx::Lbl::InExit, "vc_setstdatr() Return 0");
    return 0;
}
