// Signalling of a shared-stream time slot: idle transmission, signalling
// mode, transmitted signalling bits, tone, wink and the multi-task function.
#include <cerrno>

#include "span.h"

namespace {

using namespace tki;

// Leaves the last error alone, so the caller's code, or ETK_SYSTEM from begin_op, stays in place.
int fail_inval() {
    errno = EINVAL;
    return -1;
}

// A two-state operation: the sub-command of state 0 or 1, then, when
// parmid is given, the record of the new state.
int two_state(int dev, unsigned state, unsigned char off, unsigned char on, int parmid, unsigned short evt) {
    NTK_DEVSTRUCT *d = timeslot_op(dev);
    if (!d)
        return -1;
    // Checked after the device, so a board device with a bad state reports ETK_INVTS rather than
    // EINVAL.
    if (state > 1)
        return fail_inval();
    SubCmd c{state ? on : off};
    if (run(dev, d, c) != 0)
        return -1;
    // The marker for no record is negative because 0 is a real parameter, TKIP_IDLESTATE. The
    // record follows only a successful command; if the record step itself fails, the call returns
    // -1 although the command went through.
    if (parmid < 0)
        return 0;
    return confirm(dev, d, static_cast<unsigned char>(parmid), 1, 1, state, evt);
}

}  // namespace

extern "C" {

int ntk_setidle(int dev, unsigned int state) {
    Entry tr(dev, "ntk_setidle");
    return tr.ret(two_state(dev, state, NTT_DSTSID, NTT_ENTSID, TKIP_IDLESTATE, 0x20A0));
}

int ntk_setsigmod(int dev, unsigned int mode) {
    Entry tr(dev, "ntk_setsigmod");
    return tr.ret(two_state(dev, mode, NTT_SETTSINS, NTT_SETTSTR, TKIP_SIGMODE, 0x20A4));
}

int ntk_xmittone(int dev, unsigned int state) {
    Entry tr(dev, "ntk_xmittone");
    // No record is kept for the tone, so the event argument is unused.
    return tr.ret(two_state(dev, state, NTT_TONEOFF, NTT_TONEON, -1, 0));
}

int ntk_settssigsim(int dev, unsigned short bitmask) {
    Entry tr(dev, "ntk_settssigsim");
    NTK_DEVSTRUCT *d = timeslot_op(dev);
    if (!d)
        return tr.ret(-1);
    SubCmd c{NTT_SETTSSG};
    c.word1 = bitmask;
    return tr.ret(run(dev, d, c));
}

int ntk_settssig(int dev, unsigned short bitmask, int action) {
    Entry tr(dev, "ntk_settssig");
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return tr.ret(-1);
    }
    unsigned v;
    // With bitmask 0x5, action 0 sends 0xF5, action 1 sends 0x55 and action 2 sends 0x50. The
    // bitmask is not cut to four bits, so higher bits pass through.
    switch (action) {
    case 0: v = bitmask | 0xF0; break;
    case 1: v = bitmask | bitmask << 4; break;
    case 2: v = static_cast<unsigned>(bitmask) << 4; break;
    default:
        // An unknown action changes no bit.
        ntk_set_lasterr(dev, ETK_BADGLOB);
        errno = EINVAL;
        return tr.ret(-1);
    }
    return tr.ret(ntk_settssigsim(dev, static_cast<unsigned short>(v)));
}

int ntk_xmitwink(int dev, int tmo) {
    Entry tr(dev, "ntk_xmitwink");
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return tr.ret(-1);
    }
    // A bad timeout returns before begin_op, which would replace ETK_BADGLOB with ETK_SYSTEM.
    if (tmo < 0) {
        ntk_set_lasterr(dev, ETK_BADGLOB);
        return tr.ret(fail_inval());
    }
    NTK_DEVSTRUCT *d = begin_op(dev);
    if (!d)
        return tr.ret(-1);
    SubCmd c{NTT_WINKCMP};
    c.evt = 0x204F;
    // A timeout of 0 returns once the command is sent, leaving event 0x204F to report completion;
    // a positive one waits that many seconds.
    c.async = tmo == 0;
    c.timeout = tmo;
    return tr.ret(run(dev, d, c));
}

int ntk_mtfcn(int dev, unsigned char fncid, int tmo) {
    Entry tr(dev, "ntk_mtfcn");
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return tr.ret(-1);
    }
    if (tmo < 0) {
        ntk_set_lasterr(dev, ETK_BADVAL);
        return tr.ret(fail_inval());
    }
    NTK_DEVSTRUCT *d = begin_op(dev);
    if (!d)
        return tr.ret(-1);
    unsigned char result = 0;
    SubCmd c{NTT_MTFCN};
    c.word1 = fncid;
    // Function 1 is sent with no reply descriptors; every other function keeps the completion and
    // the error.
    c.replies = fncid != 1 ? 2 : 0;
    c.evt = 0x2050;
    c.async = tmo == 0;
    c.timeout = tmo;
    // result lives on this call's stack, so it is offered as the destination only when the call
    // waits for the reply.
    if (!c.async) {
        c.place = &result;
        c.size = 1;
    }
    // Zeroed because run fills it only after a wait; after an early failure or an asynchronous
    // send, free_evdata gets an empty block.
    EV_EBLK eb{};
    int rc = run(dev, d, c, &eb);
    // Only the length of the reply decides success: a completion without exactly one data byte is
    // a failure, and the byte's value is not examined.
    if (rc == 0 && !c.async && eb.ev_len != 1)
        rc = -1;
    kvrn::drvmsg::free_evdata(&eb);
    return tr.ret(rc);
}
}
