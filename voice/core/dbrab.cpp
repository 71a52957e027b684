// The daughterboard query of a board (FLN_ID, sub-command 1): which
// daughterboards the board carries, as a mask, and the segment number of the
// last entry for later downloads. Only the entries the answer holds are read.
#include <cerrno>

#include "vc_core.h"

namespace {

struct DbBit {
    unsigned code;
    unsigned bit;
};
const DbBit kDbBits[] = {
    {16, 0x1},  {52, 0x2},  {21, 0x4},   {20, 0x8},   {22, 0x10},  {49, 0x20},
    {24, 0x40}, {25, 0x80}, {26, 0x100}, {28, 0x400}, {29, 0x800},
};
constexpr int kEntrySz = 8;

unsigned short dnldseg = 0;

}  // namespace

extern "C" int _vc_dbrab(int dev) {
    vcx::EntryGuard g(dev, "_vc_dbrab");
    if (is_chan(dev))
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim(dev);
    if (h == -1)
        return g.fail();
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    if (attr)
        attr->errorcode = 0;
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, static_cast<unsigned>(h), 2, 1);
    vc_setreply(cmd, 0, RL_KIND, 0x1101, 0);
    vc_setreply(cmd, 1, RL_KIND, 0x1108, 0);
    cmd[KVD_CMD] = FLN_ID;
    cmd[KVD_CMD_SUB2] = FLN_QUERY;
    cmd[KVD_CMD + 7] = 255;
    EV_EBLK eb;
    if (vcx::await_cmd(dev, cmd, nullptr, 0, FLN_QUERY, vc_error_type(cmd), -1, &eb) != 0)
        return g.fail();
    const unsigned char *p = eb.ev_len > 8 ? static_cast<const unsigned char *>(eb.ev_datap) : eb.ev_data;
    unsigned n = attr ? attr->errorcode : 0;
    unsigned held = eb.ev_len / kEntrySz;
    if (n > held)
        n = held;
    unsigned mask = 0;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned char *ent = p + i * kEntrySz;
        for (const DbBit &b : kDbBits)
            if (b.code == ent[0])
                mask |= b.bit;
        dnldseg = static_cast<unsigned short>(vcx::get_u16le(ent, 2));
    }
    if (attr)
        attr->errorcode = 0;
    vcx::free_evdata(&eb);
    vc_set_lasterr(dev, 0);
    return g.ret(static_cast<int>(mask));
}
