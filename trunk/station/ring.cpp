// Station functions of a shared-stream time slot: ringing (synchronous or
// asynchronous), zip tone, stopping a function, volume, the hook state and
// the signalling event mask. A ring claims the station through the
// driver's state and gives it back on every failure after the claim.
#include <cerrno>

#include "lq.h"

using namespace tki;
using namespace tki::lq;

namespace {

constexpr unsigned short kRingDone = 0x404D;
constexpr unsigned short kRingFailed = 0x404E;
constexpr int kRingWait = 1500;  // seconds

int plain(int dev, const char *fn, Cmd c) {
    Entry tr(dev, fn);
    NTK_DEVSTRUCT *d = slot_op(dev);
    if (!d)
        return tr.ret(-1);
    return tr.ret(send(dev, d, c));
}

// Returns 0 once an asynchronous ring is sent, the reply's 16-bit value for a synchronous one, and
// -1 on failure. The caller has already resolved the slot and checked len.
int ring(int dev, NTK_DEVSTRUCT *d, unsigned short len, unsigned short mode) {
    unsigned short prev = 0;
    if (_ntk_state(dev, TK_IDLE, 2, &prev) == -1) {
        ntk_set_lasterr(dev, ETK_SYSTEM);
        return -1;
    }
    // prev is the state found before the claim. This exit skips give_back because another function
    // holds the station, and setting it idle here would disturb that function.
    if (prev != TK_IDLE) {
        ntk_set_lasterr(dev, ETK_BUSY);
        return -1;
    }
    ntk_set_lasterr(dev, ETK_SYSTEM);
    Cmd c{MTT_LQRING};
    put16(c, 1, len & 0xFF);
    c.more = {kKindMore, 0x200 + MTT_LQRING};
    c.answer = 0x200 + MTT_LQEVRING;
    if (mode == EV_ASYNC) {
        // Only the asynchronous path checks the hook first. The value 1, which nATLQ_TSSGBIT
        // reports as off hook, refuses the ring, and because the claim is already made it has to
        // be given back.
        if (ATTK_TSSGBIT(dev) == 1) {
            ntk_set_lasterr(dev, E_LQBADRNGSTA);
            give_back(dev, TK_IDLE);
            return -1;
        }
        ntk_set_lasterr(dev, ETK_SYSTEM);
        c.async = true;
        c.evt = kRingDone;
        c.errevt = kRingFailed;
        if (send(dev, d, c) == -1) {
            give_back(dev, TK_IDLE);
            return -1;
        }
        return 0;
    }
    // The synchronous ring names the same two events but leaves async unset, so send waits for up
    // to 1500 seconds, which is 25 minutes.
    c.evt = kRingDone;
    c.errevt = kRingFailed;
    c.timeout = kRingWait;
    std::uint16_t bits = 0;
    if (send(dev, d, c, nullptr, &bits) == -1) {
        // A failed send, a time-out or a refusal leaves the station idle again.
        give_back(dev, TK_IDLE);
        return -1;
    }
    // bits is unsigned, so the result lies between 0 and 65535 and cannot be mistaken for -1.
    return bits;
}

}  // namespace

extern "C" {

int nlq_genring(int dev, unsigned short len, unsigned short mode) {
    Entry tr(dev, "nlq_genring");
    tr_args(dev, "len %u mode 0x%x", len, mode);
    NTK_DEVSTRUCT *d = slot_op(dev);
    if (!d)
        return tr.ret(-1);
    // Checked before ring() runs, so a bad count never claims the station.
    if (len == 0 || len > MAXRINGS) {
        ntk_set_lasterr(dev, E_LQINVRNGCNT);
        return tr.ret(-1);
    }
    return tr.ret(ring(dev, d, len, mode));
}

int nlq_genziptone(int dev) { return plain(dev, "nlq_genziptone", Cmd{MTT_SNDZIP}); }

int nlq_stopfn(int dev, int fctid) {
    Cmd c{MTT_STOPMT};
    put16(c, 1, static_cast<unsigned>(fctid));
    c.err = kBoardErr;
    return plain(dev, "nlq_stopfn", c);
}

int nlq_setvol(int dev, int steps, int type) {
    Cmd c{MTT_STAVOL};
    // The type goes first and the steps second, the reverse of the argument order. A negative step
    // count travels as its two's complement byte, so -2 becomes 0xFE.
    c.params[0] = static_cast<unsigned char>(type);
    c.params[1] = static_cast<unsigned char>(steps);
    return plain(dev, "nlq_setvol", c);
}

int nATLQ_TSSGBIT(int dev) {
    Entry tr(dev, "nATLQ_TSSGBIT");
    switch (ATTK_TSSGBIT(dev)) {
    case 1: return tr.ret(LQ_OFFHOOK);
    case 2: return tr.ret(LQ_ONHOOK);
    default: return tr.ret(-1);
    }
}

int nlq_getevtmsk(int dev, int event, unsigned short *bitmaskp) {
    Entry tr(dev, "nlq_getevtmsk");
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return tr.ret(-1);
    }
    if (event != TKG_SIGEVT || !bitmaskp) {
        ntk_set_lasterr(dev, ETK_BADGLOB);
        errno = EINVAL;
        return tr.ret(-1);
    }
    NTK_DEVSTRUCT *d = slot_op(dev);
    if (!d)
        return tr.ret(-1);
    *bitmaskp = 0;
    Cmd c{MTT_RETMM};
    c.place = bitmaskp;
    c.size = sizeof *bitmaskp;
    int rc = send(dev, d, c);
    // The reply was written raw into the caller's word and is translated there in place. Raw 0x09
    // gives 0x0011 | 0x8000 = 0x8011, and raw 0x03 gives 0x0111 because both bits share 0x0010.
    // Raw bits without a term, such as 0x04, are dropped.
    unsigned raw = *bitmaskp;
    *bitmaskp = static_cast<unsigned short>((raw & 0x01 ? 0x0011 : 0) | (raw & 0x02 ? 0x0110 : 0) |
                                            (raw & 0x08 ? 0x8000 : 0) | (raw & 0x10 ? 0x1000 : 0));
    return tr.ret(rc);
}
}
