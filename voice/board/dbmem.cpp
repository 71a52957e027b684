// Daughterboard memory of a board (FLN_ID, command 17 of board message
// 0x2002): the query of which daughterboards the board carries, as a mask,
// and the download, start and stop of a daughterboard's program. The query
// keeps the segment number of its last entry for that board; the download,
// start and stop send the segment their own board reported, never another
// board's.
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"
#include "vcxx_chan.h"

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
constexpr int kFlnError = vcx::bd_reply(FLN_ID, FLN_ERROR);

// The download segment of each board, by its driver handle.
unsigned short dnldseg[VC_MAX_DEVICES];

// The common start: a board device, its handle and a command of
// sub-command sub with the two reply entries. Null after a failure.
unsigned char *board_cmd(vcx::EntryGuard &g, int dev, unsigned sub, unsigned *hp) {
    if (is_chan(dev)) {
        g.fail(EVC_BADPARM);
        return nullptr;
    }
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim_bufs(dev, 0, false);
    if (h == -1) {
        g.fail();
        return nullptr;
    }
    *hp = static_cast<unsigned>(h);
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, *hp, 2, 1);
    vc_setreply(cmd, 0, RL_KIND, vcx::bd_reply(FLN_ID, sub), 0);
    vc_setreply(cmd, 1, RL_KIND, kFlnError, 0);
    cmd[KVD_CMD] = FLN_ID;
    cmd[KVD_CMD_SUB2] = static_cast<unsigned char>(sub);
    cmd[KVD_CMD + 7] = 255;
    return cmd;
}

// Download, start and stop: byte 167 is the length or the daughterboard code.
int segment_cmd(vcx::EntryGuard &g, int dev, unsigned sub, unsigned char arg, const void *data, int len) {
    unsigned h = 0;
    unsigned char *cmd = board_cmd(g, dev, sub, &h);
    if (!cmd)
        return -1;
    vcx::put_u16le(cmd, KVD_CMD + 1, dnldseg[h]);
    cmd[KVD_CMD + 3] = arg;
    unsigned char *buf = nullptr;
    if (len > 0) {
        buf = vcx::udata(h);
        if (!buf || _vc_max_udata_sz < static_cast<unsigned>(len)) {
            errno = ENOMEM;
            return g.fail();
        }
        std::memcpy(buf, data, static_cast<std::size_t>(len));
    }
    if (vcx::await_cmd(dev, cmd, buf, len, sub, vc_error_type(cmd)) != 0)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

}  // namespace

extern "C" {

int _vc_dbrab(int dev) {
    vcx::EntryGuard g(dev, "_vc_dbrab");
    unsigned h = 0;
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    if (attr && !is_chan(dev))
        attr->errorcode = 0;
    unsigned char *cmd = board_cmd(g, dev, FLN_QUERY, &h);
    if (!cmd)
        return g.result();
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
        dnldseg[h] = static_cast<unsigned short>(vcx::get_u16le(ent, 2));
    }
    if (attr)
        attr->errorcode = 0;
    vcx::free_evdata(&eb);
    vc_set_lasterr(dev, 0);
    return g.ret(static_cast<int>(mask));
}

int _vc_dbdnld(int dev, void *buffer, int len) {
    vcx::EntryGuard g(dev, "_vc_dbdnld");
    // Byte 167 carries the length: a longer block could not be described.
    if (len < 0 || len > VC_DBDNLD_MAX || (len > 0 && !buffer))
        return g.fail(EVC_BADPARM);
    return segment_cmd(g, dev, vcx::FLN_DNLD, static_cast<unsigned char>(len), buffer, len);
}

int _vc_dbstart(int dev, unsigned char hwsign) {
    vcx::EntryGuard g(dev, "_vc_dbstart");
    return segment_cmd(g, dev, vcx::FLN_START, hwsign, nullptr, 0);
}

int _vc_dbstop(int dev, unsigned char hwsign) {
    vcx::EntryGuard g(dev, "_vc_dbstop");
    return segment_cmd(g, dev, vcx::FLN_STOP, hwsign, nullptr, 0);
}
}
