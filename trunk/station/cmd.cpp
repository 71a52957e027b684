// The command pattern of the station and conference operations: a
// KQ_DEVSEND block with its expected replies and firmware command, sent on
// the shared stream and awaited with the reply destination set for the
// duration of the wait only; and the device-kind checks and party packing
// that the operations share.
#include <cerrno>
#include <cstring>

#include "kvbytes.h"
#include "lq.h"

namespace tki::lq {

Buf::Buf() : p(ntk_getfreebuf()) {
    if (!p)
        errno = ENOMEM;
}
Buf::Buf(const NTK_DEVSTRUCT *d) : p(d ? ntk_getfreebuf() : nullptr) {
    if (d && !p)
        errno = ENOMEM;
}
Buf::~Buf() { ntk_putfreebuf(p); }

int send(int dev, NTK_DEVSTRUCT *d, const Cmd &c, unsigned char *buf, std::uint16_t *word) {
    Msg m;
    // Three slots are the most a command can fill: the optional earlier entry, the answer and the
    // error report.
    ReplyEntry list[3];
    int n = 0;
    if (c.more.ident)
        list[n++] = c.more;
    // The default answer identifier is 0x200 plus the sub-command; MTT_GETSTA, 137 or 0x89, waits
    // for 0x289.
    list[n++] = {kKindLast, static_cast<std::uint16_t>(0x200 + c.sub)};
    list[n++] = {kKindLast, c.err};
    if (c.answer) {
        // The error report was appended last, so n - 2 is the answer's slot whether or not an
        // earlier entry came before it.
        list[n - 2].ident = c.answer;
    }
    m.cmd = ntk_getfreecmd(MT_FWCMD, KQ_DEVSEND, static_cast<unsigned short>(d->dv_handle),
                           static_cast<unsigned short>(n), 1);
    if (!m.cmd) {
        errno = ENOMEM;
        return -1;
    }
    for (int i = 0; i < n; ++i)
        kvrn::drvmsg::set_reply(m.cmd, i, list[i].kind, list[i].ident, 0);
    m.cmd[KVD_CMD] = 2;
    std::memcpy(m.cmd + KVD_CMD + 1, c.params, 5);
    m.cmd[KVD_CMD + 6] = c.sub;
    m.cmd[KVD_CMD + 7] = c.b7;
    unsigned short evt = c.evt ? c.evt : c.sub;
    int datasz = buf ? c.datasz : 0;
    // An asynchronous command returns here with the send's own result, so its place, size, timeout
    // and word go unused.
    if (c.async)
        return _ntk_send_sync(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, buf, datasz, dev, 1, evt, c.errevt, -1, &m.eb, 0,
                              EV_ASYNC);
    DestGuard g(d, c.place, c.size);
    if (_ntk_send_sync(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, buf, datasz, dev, 1, evt, c.errevt, c.timeout, &m.eb, 0,
                       0) == -1)
        return -1;
    // The bytes are low first: 0x34, 0x12 gives 0x1234. This runs before the event is checked, so
    // word is also filled when the call ends in -1.
    if (word)
        *word = static_cast<std::uint16_t>(m.eb.ev_data[0] | m.eb.ev_data[1] << 8);
    // A send that succeeded may still have been ended by another event, such as the error one, and
    // that counts as failure.
    return m.eb.ev_event == evt ? 0 : -1;
}

bool board_kind(int dev) {
    if (is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVBD);
        return false;
    }
    return true;
}

NTK_DEVSTRUCT *claimed(int dev) {
    // Set before the look-up and left in place on success, so a later failure that sets nothing
    // more specific is still reported as ETK_SYSTEM.
    ntk_set_lasterr(dev, ETK_SYSTEM);
    if (kq_claimdev(dev) == -1) {
        errno = EINVAL;
        return nullptr;
    }
    NTK_DEVSTRUCT *d = devrec(dev);
    if (!d)
        errno = EINVAL;
    return d;
}

NTK_DEVSTRUCT *board_op(int dev) { return board_kind(dev) ? claimed(dev) : nullptr; }

NTK_DEVSTRUCT *slot_op(int dev) {
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return nullptr;
    }
    return claimed(dev);
}

bool pack(int dev, const LQ_CDT &p, unsigned char *out) {
    if (p.chan_sel == 1) {
        ntk_set_lasterr(dev, E_LQINVPTYTYPE);
        return false;
    }
    kvrn::put_u16le(out, 0, static_cast<std::uint16_t>(p.chan_num));
    // Selector 0 travels as 1 and unpack turns it back, which is why a caller's own 1 is refused
    // above: the two could not be told apart.
    out[2] = p.chan_sel == 0 ? 1 : static_cast<unsigned char>(p.chan_sel);
    out[3] = static_cast<unsigned char>(p.chan_attr);
    return true;
}

void unpack(const unsigned char *in, LQ_CDT &p) {
    p.chan_num = kvrn::get_u16le(in, 0);
    p.chan_sel = in[2] == 1 ? 0 : in[2];
    p.chan_attr = in[3];
}

bool dsp_name(int dev) {
    const char *name = ATDV_NAMEP(dev);
    return name && name != AT_FAILUREP && std::strchr(name, 'D');
}

}  // namespace tki::lq
