// The two message shapes of the new-driver trunk operations and the query
// that waits for one value at the caller's place.
#include <cerrno>
#include <cstring>

#include "span.h"

namespace tki {

bool devsend(Msg &m, unsigned handle, unsigned char sub, Level level) {
    m.cmd = ntk_getfreecmd(MT_FWCMD, KQ_DEVSEND, static_cast<unsigned short>(handle), 2, 1);
    if (!m.cmd) {
        errno = ENOMEM;
        return false;
    }
    // The first descriptor matches the completion, 0x200 plus the sub-command: NTT_PDDIGS (67)
    // gives 0x243. The second matches the error of the same level, 0x260 for a board or 0x261 for
    // a time slot.
    kvrn::drvmsg::set_reply(m.cmd, 0, RL_KIND, 0x200 + sub, 0);
    kvrn::drvmsg::set_reply(m.cmd, 1, RL_KIND, level == Level::Board ? 0x200 + NTT_BRDERR : 0x200 + NTT_TSERR, 0);
    m.cmd[KVD_CMD] = 2;
    m.cmd[KVD_CMD_SUB2] = sub;
    m.cmd[KVD_CMD + 7] = level == Level::Board ? 255 : 0;
    return true;
}

// Both blocks are requested before either is checked, so on failure m may still hold the one that
// was obtained. The value fills bytes 4-7, which is why confirm sends 8 bytes.
bool parminfo(Msg &m, unsigned handle, unsigned char parmid, unsigned char cmdid, unsigned char ts,
              std::uint32_t value) {
    m.cmd = ntk_getfreecmd(MT_DRVCMD, KQ_TKIPARMINFOCMPLT, static_cast<unsigned short>(handle), 1, 0);
    m.buf = ntk_getfreebuf();
    if (!m.cmd || !m.buf) {
        errno = ENOMEM;
        return false;
    }
    kvrn::drvmsg::set_reply(m.cmd, 0, RL_KIND, KQ_TKIPARMINFOCMPLT, 0);
    m.buf[0] = parmid;
    m.buf[1] = cmdid;
    m.buf[2] = ts;
    kvrn::put_u32le(m.buf, 4, value);
    return true;
}

NTK_DEVSTRUCT *begin_op(int dev) {
    // Set before the look-up, so a failed look-up and any later failure that sets no code of its
    // own both report ETK_SYSTEM. A caller's specific code must therefore be set after this call.
    ntk_set_lasterr(dev, ETK_SYSTEM);
    NTK_DEVSTRUCT *d = devrec(dev);
    if (!d)
        errno = EINVAL;
    return d;
}

int query(int dev, NTK_DEVSTRUCT *d, Msg &m, int datasz, unsigned short evt, void *place, std::size_t size,
          int timeout) {
    // The guard is built before the send and lives until request returns, covering the whole wait
    // for the value.
    DestGuard g(d, place, size);
    return request(dev, m, datasz, evt, timeout);
}

}  // namespace tki

namespace tki {

int run(int dev, NTK_DEVSTRUCT *d, const SubCmd &c, EV_EBLK *keep) {
    Msg m;
    if (!devsend(m, d->dv_handle, c.sub, c.level))
        return -1;
    // devsend prepared two descriptors. For fewer, the count is lowered and the unused tail
    // cleared: replies 1 clears the second, replies 0 clears both.
    if (c.replies < 2) {
        kvrn::put_u16le(m.cmd, KVD_NREPLIES, static_cast<unsigned>(c.replies));
        std::memset(m.cmd + KVD_REPLIES + c.replies * KVD_REPLY_SZ, 0,
                    static_cast<std::size_t>(2 - c.replies) * KVD_REPLY_SZ);
    }
    // Five bytes are always read from params, so shorter arguments need a padded array.
    if (c.params) {
        for (int i = 0; i < 5; ++i)
            m.cmd[KVD_CMD + 1 + i] = c.params[i];
    } else {
        kvrn::put_u16le(m.cmd, KVD_CMD + 1, c.word1);
    }
    if (c.datasz > 0) {
        m.buf = ntk_getfreebuf();
        if (!m.buf) {
            errno = ENOMEM;
            return -1;
        }
        std::memcpy(m.buf, c.data, static_cast<std::size_t>(c.datasz));
    }
    unsigned short evt = c.evt ? c.evt : c.sub;
    // An asynchronous send returns here: place is never used and keep is not written, so callers
    // must zero keep beforehand if they read it.
    if (c.async)
        return _ntk_send_sync(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, m.buf, c.datasz, dev, 0, evt, TKEV_ERREVT, -1, &m.eb,
                              m.buf ? 1 : 0, EV_ASYNC);
    DestGuard g(d, c.place, c.size);
    int rc = request(dev, m, c.datasz, evt, c.timeout);
    // Ownership of the event data moves to keep, on failure too. Clearing the pointer here leaves
    // a single owner, and the caller must release it with free_evdata.
    if (keep) {
        *keep = m.eb;
        m.eb.ev_datap = nullptr;
        m.eb.ev_len = 0;
    }
    return rc;
}

int confirm(int dev, NTK_DEVSTRUCT *d, unsigned char parmid, unsigned char cmdid, unsigned char flag,
            std::uint32_t value, unsigned short evt, void *place, std::size_t size) {
    Msg m;
    if (!parminfo(m, d->dv_handle, parmid, cmdid, flag, value))
        return -1;
    return query(dev, d, m, 8, evt, place, size);
}

NTK_DEVSTRUCT *timeslot_op(int dev) {
    // Tested before begin_op, which would overwrite ETK_INVTS with ETK_SYSTEM.
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return nullptr;
    }
    return begin_op(dev);
}

}  // namespace tki
