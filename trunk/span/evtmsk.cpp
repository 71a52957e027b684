// Event masks of shared-stream trunk devices: board alarm and error events,
// signalling-bit events (converted between the application's bits and the
// firmware's) and pulse-digit events.
#include <cerrno>

#include "sigmask.h"
#include "span.h"

namespace {

using namespace tki;

// The shared-stream firmware also takes 0x8000 alone for its bit 0x008.
unsigned to_fw(unsigned app) { return sig_to_board(app) | ((app & 0x8000) ? 0x008u : 0u); }

// Widens each board bit to its full application pair, so a mask does not read back exactly as it
// was set: 0x8000 goes out through to_fw as 0x008 and comes back as 0x0220.
unsigned to_app(unsigned fw) { return sig_to_app(fw); }

// Returns -1 so that a caller can return the call itself; both the last error and errno are set.
int bad_glob(int dev) {
    ntk_set_lasterr(dev, ETK_BADGLOB);
    errno = EINVAL;
    return -1;
}

// The device kind an event class needs: false (last error set) when wrong.
bool class_fits(int dev, int event) {
    bool ts = is_timeslot(dev);
    if (event == TKG_T1ERREVT && ts) {
        ntk_set_lasterr(dev, ETK_INVBD);
        return false;
    }
    if ((event == TKG_SIGEVT || event == TKG_PDIGEVT) && !ts) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return false;
    }
    return true;
}

// Each step sends the board sub-command first and the T1 error parameter record second, so a
// refused command leaves the record untouched.
int set_t1(int dev, NTK_DEVSTRUCT *d, unsigned short mask, int action) {
    auto step = [&](unsigned char sub, std::uint16_t word, unsigned char cmdid, std::uint32_t rec, unsigned short evt) {
        SubCmd c{sub, Level::Board, word};
        if (run(dev, d, c) != 0)
            return -1;
        return confirm(dev, d, TKIP_T1ERREVT, cmdid, 0, rec, evt);
    };
    // run stores the word low byte first, so the swap puts the mask's high byte first in the
    // command: 0x1234 becomes 0x3412 and goes out as 0x12, 0x34. The record takes the mask
    // unswapped.
    std::uint16_t swapped = static_cast<std::uint16_t>(mask >> 8 | (mask & 0xFF) << 8);
    switch (action) {
    // Setting means disabling all sixteen bits, then enabling the wanted ones, since an enable
    // alone would add to the old mask. If the enable fails, the old mask is not put back.
    case TKA_SETMSK:
        if (step(NTT_DSERRC, 0xFFFF, 3, 0xFFFF, 0x20A7) != 0)
            return -1;
        return step(NTT_ENERRC, swapped, 2, mask, 0x20A6);
    case TKA_ADDMSK: return step(NTT_ENERRC, swapped, 2, mask, 0x20A6);
    case TKA_SUBMSK:
        if (mask == 0)
            return 0;
        return step(NTT_DSERRC, swapped, 3, mask, 0x20A7);
    default: return bad_glob(dev);
    }
}

int set_sig(int dev, NTK_DEVSTRUCT *d, unsigned short mask, int action) {
    // A pair counts only when both its bits are set: 0x0011 gives 0x001, while 0x0001 alone gives
    // 0.
    std::uint16_t c = static_cast<std::uint16_t>(to_fw(mask));
    auto step = [&](unsigned char sub, std::uint16_t word) {
        SubCmd s{sub, Level::Timeslot, word};
        return run(dev, d, s);
    };
    switch (action) {
    case TKA_SETMSK:
        if (step(NTT_DSTSMM, 0xFFFF) != 0)
            return -1;
        return step(NTT_ENTSMM, c);
    case TKA_ADDMSK: return step(NTT_ENTSMM, c);
    // The test is on the converted mask, so subtracting 0x0001 succeeds without sending anything.
    case TKA_SUBMSK: return c == 0 ? 0 : step(NTT_DSTSMM, c);
    default: return bad_glob(dev);
    }
}

// Digit events are only on or off: the caller's bitmask is not passed in, and TKA_ADDMSK is
// refused like an unknown action.
int set_pdig(int dev, NTK_DEVSTRUCT *d, int action) {
    if (action != TKA_SETMSK && action != TKA_SUBMSK)
        return bad_glob(dev);
    bool on = action == TKA_SETMSK;
    SubCmd c{on ? NTT_ENPD : NTT_DSPD};
    if (run(dev, d, c) != 0)
        return -1;
    return confirm(dev, d, TKIP_PDIGEVT, 1, 1, on ? 1 : 0, 0x20A9);
}

}  // namespace

extern "C" {

int ntk_getevtmsk(int dev, int event, unsigned short *bitmaskp) {
    Entry tr(dev, "ntk_getevtmsk");
    NTK_DEVSTRUCT *d = begin_op(dev);
    if (!d)
        return tr.ret(-1);
    if (!bitmaskp) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    *bitmaskp = 0;
    if (event != TKG_T1ERREVT && event != TKG_SIGEVT && event != TKG_PDIGEVT)
        return tr.ret(bad_glob(dev));
    if (!class_fits(dev, event))
        return tr.ret(-1);
    int rc;
    if (event == TKG_T1ERREVT) {
        rc = confirm(dev, d, TKIP_T1ERREVT, 0, 0, 0, 0x20A8, bitmaskp, sizeof *bitmaskp);
    } else if (event == TKG_PDIGEVT) {
        // This reply is a single byte, so it lands in a local first and is then widened to the
        // caller's 16 bits.
        unsigned char v = 0;
        rc = confirm(dev, d, TKIP_PDIGEVT, 0, 1, 0, 0x20AA, &v, 1);
        *bitmaskp = v;
    } else {
        // The reply puts board bits straight into the caller's mask, which is then converted in
        // place. This also runs after a failure, where a mask still 0 stays 0.
        SubCmd c{NTT_RETMM};
        c.place = bitmaskp;
        c.size = sizeof *bitmaskp;
        rc = run(dev, d, c);
        *bitmaskp = static_cast<unsigned short>(to_app(*bitmaskp));
    }
    return tr.ret(rc);
}

int ntk_setevtmsk(int dev, int event, unsigned short bitmask, int action) {
    Entry tr(dev, "ntk_setevtmsk");
    NTK_DEVSTRUCT *d = begin_op(dev);
    if (!d)
        return tr.ret(-1);
    if (event != TKG_T1ERREVT && event != TKG_SIGEVT && event != TKG_PDIGEVT)
        return tr.ret(bad_glob(dev));
    if (!class_fits(dev, event))
        return tr.ret(-1);
    // The event check above leaves TKG_PDIGEVT as the only case for the last arm. An unknown
    // action is caught inside the helpers, before they send anything.
    int rc = event == TKG_T1ERREVT ? set_t1(dev, d, bitmask, action)
        : event == TKG_SIGEVT      ? set_sig(dev, d, bitmask, action)
                                   : set_pdig(dev, d, action);
    return tr.ret(rc);
}
}
