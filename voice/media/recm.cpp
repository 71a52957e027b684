// vc_recm: the older two-slot record of headerless data. The channel listens
// to the first slot, the board records both; the rate comes from the
// channel's record-rate parameter, set from the mode.
#include "engine.h"

namespace {

constexpr unsigned kRateBits = 0x6000;
constexpr unsigned kRate6k = 0x2000;
constexpr unsigned kRate8k = 0x4000;
constexpr unsigned kRecRateParm = 0x21000E02;
// The target bit 0x4000 is also the 8 kHz rate bit, so the rate must be read and cleared before
// this bit is moved.
constexpr unsigned kModeSlot = 0x20;
constexpr unsigned kModeSlotTo = 0x4000;

}  // namespace

extern "C" {

int vc_recm(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode, SC_TSINFO *sc_tsinfop) {
    using namespace vcx;
    EntryGuard g(devd, "vc_recm");
    // Exactly two slots are required, since elements 0 and 1 of the array are both read below.
    if (!is_chan(devd) || !sc_tsinfop || sc_tsinfop->sc_numts != 2 || !sc_tsinfop->sc_tsarrayp || !iotp)
        return g.fail(EVC_BADPARM);
    if (refused_chain(devd, iotp, nullptr, false))
        return g.fail();
    vc_set_lasterr(devd, 0);
    Start s(devd, false);
    if (s.bind() != 0)
        return g.fail();
    VC_DEVSTRUCT *devp = s.devp;
    // Tested before the rate parameter is written, so a channel that is already recording keeps
    // its rate.
    if (!(devp->dv_flags & VC_RCV_IDLE))
        return g.fail(EVC_BUSY);
    mode = move_bit(mode, kModeMoveFrom, kModeMoveTo);
    unsigned rate = mode & kRateBits;
    // With neither rate bit set, or with both (0x6000), the channel's current record rate stays in
    // force.
    if (rate == kRate6k || rate == kRate8k) {
        int hz = rate == kRate6k ? 6000 : 8000;
        if (vc_setparm(devd, kRecRateParm, &hz) != 0)
            return g.fail();
    }
    // A mode of 0x4020 here has already chosen 8000 Hz; clearing leaves 0x0020, which the later
    // move turns into 0x4000 with its new meaning.
    mode = static_cast<unsigned short>(mode & ~kRateBits);
    if (claim_state(devd, CS_RECORD, -1) != 0)
        return g.fail();
    s.claimed = true;
    mode = move_bit(mode, kModeSlot, kModeSlotTo);
    s.attr->IOSpecialFlags = 0;
    s.attr->lpRxIott = nullptr;
    s.attr->errorcode = 0;
    SC_TSINFO first{1, sc_tsinfop->sc_tsarrayp};
    if (vc_listen(devd, &first) != 0)
        return g.ret(s.fail(EVC_BADPARM));
    if (vc_flush(devd) < 0)
        return g.ret(s.fail(EVC_BADDEV));
    iotp->io_prevp = nullptr;
    devp->dv_curr_iotp = iotp;
    devp->dv_iott = *iotp;
    int count = vc_get_reccnt(iotp);
    if (count < 0)
        return g.ret(s.fail(EVC_BADPARM));
    devp->dv_trcount = 0;
    devp->dv_reccnt = static_cast<unsigned>(count);
    if (vc_set_term(devp, tptp) == -1)
        return g.ret(s.fail(EVC_BADTPT));
    // The second slot is sent plus one because the record engine passes 0 for no second slot: slot
    // 0 travels as 1, slot 5 as 6.
    unsigned char *cmd = record_cmd(s.handle, devp->dv_reccnt, mode, sc_tsinfop->sc_tsarrayp[1] + 1);
    const bool async = (mode & EV_ASYNC) != 0;
    long errevt = static_cast<long>(vcErrTyp(cmd));
    int pair = -1;
    // Registered before the command goes out, so a completion that arrives at once is still caught
    // by the wait below. An asynchronous call leaves pair at -1, which drop_pair ignores.
    if (!async)
        pair = _kq_addatomicmatchpair(devd, VCEV_RECORD, errevt);
    auto drop_pair = [&] {
        if (pair != -1)
            _kq_delatomicmatchpair(pair);
        pair = -1;
    };
    // Receiving before the send, so the first record data finds the side busy.
    set_rcv_state(devp, VC_RECEIVING);
    if (vc_send2drvr(stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0) == -1) {
        drop_pair();
        return g.ret(s.fail(EVC_SYSTEM));
    }
    vc_set_lasterr(devd, 0);
    if (async)
        return g.ret(0);
    EV_EBLK eb{};
    long w = _vc_sync(devd, 0, VCEV_RECORD, errevt, -1, &eb);
    if (w == -2) {
        drop_pair();
        return g.ret(s.fail(EVC_SYSTEM));
    }
    free_evdata(&eb);
    drop_pair();
    // The wait ends on either the completion or this command's error event, so the event number
    // has to tell them apart.
    if (static_cast<long>(eb.ev_event) == errevt)
        return g.ret(s.fail());
    // The last error was cleared after the send, so a nonzero value was set while the record ran.
    // It is left in place for the caller, and only -1 is returned.
    if (ATDV_LASTERR(devd) != 0)
        return g.ret(-1);
    return g.ret(0);
}
}
