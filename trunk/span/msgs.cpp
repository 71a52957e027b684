// The two message shapes of the new-driver trunk operations and the query
// that waits for one value at the caller's place.
#include <cerrno>

#include "span.h"

namespace tki {

bool devsend(Msg &m, unsigned handle, unsigned char sub, Level level) {
    m.cmd = ntk_getfreecmd(MT_FWCMD, KQ_DEVSEND, static_cast<unsigned short>(handle), 2, 1);
    if (!m.cmd) {
        errno = ENOMEM;
        return false;
    }
    kvrn::drvmsg::set_reply(m.cmd, 0, RL_KIND, 0x200 + sub, 0);
    kvrn::drvmsg::set_reply(m.cmd, 1, RL_KIND, level == Level::Board ? 0x200 + NTT_BRDERR : 0x200 + NTT_TSERR, 0);
    m.cmd[KVD_CMD] = 2;
    m.cmd[KVD_CMD_SUB2] = sub;
    m.cmd[KVD_CMD + 7] = level == Level::Board ? 255 : 0;
    return true;
}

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
    ntk_set_lasterr(dev, ETK_SYSTEM);
    NTK_DEVSTRUCT *d = devrec(dev);
    if (!d) errno = EINVAL;
    return d;
}

int query(int dev, NTK_DEVSTRUCT *d, Msg &m, int datasz, unsigned short evt, void *place, std::size_t size,
          int timeout) {
    DestGuard g(d, place, size);
    return request(dev, m, datasz, evt, timeout);
}

}  // namespace tki
