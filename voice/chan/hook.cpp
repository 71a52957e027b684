// The hook switch of a channel and the wait for incoming rings. A hook
// change claims the channel (state CS_HOOK) and completes as event 135; the
// ring wait enables ring events and takes call-status events until the rings
// arrive or the wait is stopped.
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"
#include "vcxx_chan.h"

namespace {

constexpr unsigned kRingEvents = 0x41;

// Removes the ring wait's match pair on every exit.
struct MatchPair {
    // Stays -1 when no pair was added, and the destructor then has nothing to remove.
    int id;
    MatchPair(int dev) : id(_kq_addatomicmatchpair(dev, VCEV_CST, VCEV_BDERROR)) {}
    ~MatchPair() {
        if (id != -1)
            _kq_delatomicmatchpair(id);
    }
    MatchPair(const MatchPair &) = delete;
    MatchPair &operator=(const MatchPair &) = delete;
};

}  // namespace

extern "C" {

// Moves the channel from CS_IDLE to CS_HOOK, sends the command and, without EV_ASYNC, waits for
// the answer. Failures before the state change return directly; later ones must go through
// give_back.
int vc_sethook(int dev, int state, unsigned short mode) {
    vcx::EntryGuard g(dev, "vc_sethook");
    if (g.forward(QN5_vc_sethook, state, mode))
        return g.result();
    if (!is_chan(dev))
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    int h = vcx::claim(dev);
    if (h == -1)
        return g.fail();
    if (state != KV_ONHOOK && state != KV_OFFHOOK) {
        errno = EINVAL;
        return g.fail();
    }
    unsigned short prev = 0;
    if (_vc_state(dev, CS_IDLE, CS_HOOK, &prev) != 0)
        return g.fail();
    // prev holds the state the channel was found in. Anything but idle belongs to another
    // operation, so it is not given back here.
    if (prev != CS_IDLE)
        return g.fail(EVC_BUSY);
    auto give_back = [&] {
        vcx::give_back(dev);
        return g.fail();
    };
    unsigned u = static_cast<unsigned>(h);
    if (!vcx::cmdbuf(u, 0)) {
        errno = ENOMEM;
        return give_back();
    }
    bool off = state == KV_OFFHOOK;
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, u, 2, 0);
    vc_setreply(cmd, 0, RL_KIND_LONG, off ? KV_OFFHOOKC : KV_ONHOOKC, 1);
    vc_setreply(cmd, 1, RL_KIND, KV_ERROR, 0);
    cmd[KVD_CMD] = off ? vcx::CMD_OFFHOOK : vcx::CMD_ONHOOK;
    cmd[KVD_CMD + 3] = 255;
    // Must follow the write of the command byte, because vc_error_type picks the error event from
    // the message type and that byte.
    long errevt = vc_error_type(cmd);
    bool async = (mode & EV_ASYNC) != 0;
    EV_EBLK eb{};
    vcx::op_begin(dev, errevt, VCEV_SETHOOK);
    if (_vc_send_sync(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0, dev, 0, VCEV_SETHOOK, errevt, sync_tmout, &eb, 0,
                      async ? EV_ASYNC : 0) == -1)
        return give_back();
    // Zero here means only that the command went out; the outcome arrives later as an event.
    if (async)
        return g.ret(0);
    vcx::free_evdata(&eb);
    // An error event also ends the wait, so the send's success alone does not prove the hook
    // change.
    if (eb.ev_event != VCEV_SETHOOK)
        return give_back();
    return g.ret(0);
}

int _vc_wtringEx(int dev, int nrings, int hook, int timeout, unsigned char *bcntp) {
    vcx::EntryGuard g(dev, "_vc_wtringEx");
    if (!is_chan(dev))
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    if (vcx::claim(dev) == -1)
        return g.fail();
    // Held for the waiter from here: a ring between two waits is not lost.
    MatchPair pair(dev);
    if (vc_setrings(dev, static_cast<unsigned>(nrings)) != 0 || vc_setevtmsk(dev, kRingEvents) != 0)
        return g.fail();
    unsigned char rec[VC_CSTREC_SZ] = {};
    VC_CST *cst = reinterpret_cast<VC_CST *>(rec);
    // Other call-status events are dropped. Each turn passes the full timeout again, so it applies
    // to one vc_getevt call, not to the whole wait.
    do {
        if (vc_getevt(dev, cst, timeout) != 0)
            return g.fail();
    } while (cst->cst_event != DE_RINGS && cst->cst_event != DE_STOPGETEVT);
    // Filled in before the stop check, so a stopped wait reports 0 rings. Only the low byte is
    // kept: a cst_data of 0x0102 gives 2.
    if (bcntp)
        *bcntp = cst->cst_event == DE_RINGS ? static_cast<unsigned char>(cst->cst_data & 0xFF) : 0;
    if (cst->cst_event == DE_STOPGETEVT)
        return g.fail(EVC_WTRINGSTOP);
    unsigned h = 0;
    if (vcx::devrec_of(dev, &h))
        vc_handle[h].vc_flags |= VCH_RINGSEEN;
    vc_set_lasterr(dev, EVC_SYSTEM);
    // Only a hook value of 1 answers the call; mode 0 makes the hook change complete before this
    // returns.
    if (hook == 1 && vc_sethook(dev, KV_OFFHOOK, 0) != 0)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

int vc_wtring(int dev, int nrings, int hook, int timeout) {
    vcx::EntryGuard g(dev, "vc_wtring");
    if (g.forward(QN5_vc_wtring, nrings, hook, timeout))
        return g.result();
    return g.ret(_vc_wtringEx(dev, nrings, hook, timeout, nullptr));
}
}
