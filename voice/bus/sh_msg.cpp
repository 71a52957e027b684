// The switching handler's message and its wait (see sh_msg.h).
#include "fwcodes.h"
#include "sh_msg.h"

#include "kql.h"

namespace vcx {

namespace {
constexpr int kAsyncErrEntry = SH_ASYNC_ERR << 8;
}  // namespace

int sh_exchange(int dev, const ShCmd &c, unsigned *slotp) {
    int hi = claim(dev);
    if (hi == -1) {
        vc_set_lasterr(dev, EVC_SYSTEM);
        return -1;
    }
    unsigned h = static_cast<unsigned>(hi);
    if (!cmdbuf(h, 0)) {
        errno = ENOMEM;
        return -1;
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 3, 1);
    // A reply kind is the command in the upper byte and the sub-command in the lower, so voice and
    // analog answers to one sub-command stay distinct.
    vc_setreply(cmd, 0, RL_KIND, static_cast<int>((c.kv_cmd << 8) + c.sub), 0);
    vc_setreply(cmd, 1, RL_KIND, static_cast<int>((c.kv_cmd << 8) + SH_ERROR), 0);
    vc_setreply(cmd, 2, RL_KIND, kAsyncErrEntry, 0);
    cmd[KVD_CMD] = static_cast<unsigned char>(c.kv_cmd);
    put_u16le(cmd, KVD_CMD + 1, c.slot);
    put_u16le(cmd, KVD_CMD + 4, c.word);
    cmd[KVD_CMD + 6] = static_cast<unsigned char>(c.sub);
    cmd[KVD_CMD + 7] = static_cast<unsigned char>(ATVC_CHNUM(dev));
    EV_EBLK eb{};
    long errevt = vc_error_type(cmd);
    if (await_cmd(dev, cmd, nullptr, 0, c.sub, errevt, -1, &eb) != 0) {
        // Only when the error event itself ended the wait does its code become the last error;
        // after another failure the code already recorded stays.
        if (eb.ev_event == static_cast<unsigned>(errevt))
            vc_set_lasterr(dev, static_cast<int>(kq_getevterr()));
        return -1;
    }
    long err = kq_getevterr();
    // Data longer than 8 bytes lies behind ev_datap, shorter data inside the event block. The slot
    // is copied out before free_evdata because p may point into the data released there, and an
    // answer under two bytes leaves *slotp unchanged.
    if (slotp && eb.ev_len >= 2) {
        const unsigned char *p = eb.ev_len > 8 ? static_cast<const unsigned char *>(eb.ev_datap) : eb.ev_data;
        *slotp = get_u16le(p, 0);
    }
    free_evdata(&eb);
    if (err != 0) {
        vc_set_lasterr(dev, static_cast<int>(err));
        return -1;
    }
    return 0;
}

}  // namespace vcx
