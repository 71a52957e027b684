// The attribute record of a shared-stream device, filled once at open from
// the 968-byte device information the driver returns for message 0x2003.
// Names and counts the board gives are bounded by the record's 32 names and
// by the bytes of the block.
#include <cerrno>
#include <cstring>

#include "ntk.h"

namespace {

constexpr int kOffName = 4;
constexpr int kOffSram = 72;
constexpr int kOffFlags = 80;
constexpr int kOffSlots = 88;
constexpr int kOffIrq = 90;
constexpr int kOffSlotNames = 124;
constexpr std::uint32_t kFlagTimeslot = 0x200;
constexpr int kMaxNames = 32;

void copy_name(char *dst, const unsigned char *src) {
    std::size_t n = strnlen(reinterpret_cast<const char *>(src), 31);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

int gtinf(NTK_DEVSTRUCT *devp, unsigned char *infp) {
    int ddd = ntk_handle[devp->dv_handle].ntk_ddd;
    ntk_set_lasterr(ddd, ETK_SYSTEM);
    tki::Msg m;
    m.cmd = ntk_getfreecmd(MT_DRVCMD, MC_DEVINFO, static_cast<unsigned short>(devp->dv_handle), 1, 0);
    m.buf = ntk_getfreebuf();
    if (!m.cmd || !m.buf) {
        errno = ENOMEM;
        return -1;
    }
    kvrn::drvmsg::set_reply(m.cmd, 0, RL_KIND, MC_DEVINFO, 0);
    tki::DestGuard d(devp, infp, tki::kInfoSize);
    return tki::request(ddd, m, tki::kInfoSize, MC_DEVINFO);
}

}  // namespace

extern "C" int ntk_setstdatr(NTK_DEVSTRUCT *devp) {
    if (!devp || !devp->dv_extattr)
        return -1;
    unsigned char info[tki::kInfoSize] = {};
    if (gtinf(devp, info) == -1)
        return -1;
    NTK_EXTATTR *a = devp->dv_extattr;
    a->drvver = 1;
    a->feature = 128;
    a->ioport = -1;
    a->irqnum = kvrn::get_u16le(info, kOffIrq);
    a->lasterr = 0;
    a->libver = 0x4050000;
    a->sramaddr = (kvrn::get_u32le(info, kOffSram) >> 4) & 0xFFFF;
    a->tech = 4;
    copy_name(a->devname, info + kOffName);
    std::memset(a->chnamep, 0, sizeof a->chnamep);
    std::memset(a->chname, 0, sizeof a->chname);
    if (kvrn::get_u32le(info, kOffFlags) & kFlagTimeslot) {
        a->devtype = TK_NTKTS;
        a->subdevs = 0;
        a->ntslots = 0;
        return 0;
    }
    a->devtype = TK_NTKBD;
    unsigned slots = kvrn::get_u16le(info, kOffSlots);
    a->subdevs = slots;
    a->ntslots = slots;
    // Names beyond the record's 32 or past the end of the block are not taken.
    for (unsigned i = 0; i < slots && i < static_cast<unsigned>(kMaxNames); ++i) {
        std::size_t off = kOffSlotNames + 32 * i;
        if (off + 32 > sizeof info)
            break;
        copy_name(a->chname[i], info + off);
        a->chnamep[i] = a->chname[i];
    }
    return 0;
}
