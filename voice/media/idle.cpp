// Forcing a channel back to idle: stop what runs and wait for its own
// completion event. The wait is registered before the stop, so a completion
// that follows the stop at once cannot slip past it, and it is bounded by
// sync_tmout: when another waiter (a synchronous call of another thread)
// took the completion, the channel is idle and the call still succeeds.
#include "vc_core.h"

namespace {

constexpr long kPollMs = 100;
constexpr long kCallpState = 13;  // call analysis after a dial

// The completion event of an operation in state s; 0 for none (idle), -1
// for a state that cannot be idled.
long completion_of(long s) {
    switch (s) {
    case CS_IDLE:
    case CS_STOPD: return 0;
    case CS_PLAY: return VCEV_PLAY;
    case CS_RECORD: return VCEV_RECORD;
    case CS_GETDIGITS: return VCEV_GETDIG;
    case CS_TONEGEN: return VCEV_TONEGEN;
    case kCallpState: return VCEV_CALLP;
    default: return -1;
    }
}

}  // namespace

extern "C" {

int vc_idlech(int dev) {
    vcx::EntryGuard g(dev, "vc_idlech");
    if (!is_chan(dev))
        return g.fail(EVC_BADPARM);
    long s = ATVC_STATE(dev);
    if (s == CS_DIAL || s == CS_HOOK || s == CS_WINK) {
        // These end on their own: wait for idle or the call analysis.
        do {
            _vc_msleep(kPollMs);
            s = ATVC_STATE(dev);
            if (s == -1)
                return g.fail();
        } while (s != CS_IDLE && s != kCallpState);
    }
    long evt = completion_of(s);
    if (evt == 0)
        return g.ret(0);
    if (evt == -1)
        return g.fail(EVC_SYSTEM);
    int pair = _kq_addatomicmatchpair(dev, evt, VCEV_ERROR);
    int r = vc_stopch(dev, 0);
    if (r != 0) {
        if (pair != -1)
            _kq_delatomicmatchpair(pair);
        return g.ret(r);
    }
    EV_EBLK eb;
    long w = _vc_sync(dev, 1, evt, VCEV_ERROR, sync_tmout, &eb);
    if (pair != -1)
        _kq_delatomicmatchpair(pair);
    if (w >= 0) {
        vcx::free_evdata(&eb);
        return g.ret(0);
    }
    if (w == -1 && ATVC_STATE(dev) == CS_IDLE)
        return g.ret(0);
    return g.fail();
}

void vc_clrevtblk(void) {
    vcx::EntryGuard g(0, "vc_clrevtblk");
    g.ret(0);
}
}
