// The record engine: checks and claims the channel, positions the chain (a
// new WAVE header, or an existing file checked and positioned for an
// append), sends its terminations and the record command. A record prepared
// for vc_TxRxIottData stops before the command: the play that follows starts
// it. vc_mreciottdata is the public form.
#include "engine.h"

namespace {

constexpr unsigned kPrompted = 0x80;

}  // namespace

extern "C" {

int __vc_mreciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode, SC_TSINFO *sc_tsinfop,
                      unsigned short prflag, int bFSK) {
    using namespace vcx;
    if (!is_chan(devd) || !iotp || !xpbp) {
        vc_set_lasterr(devd, EVC_BADPARM);
        return -1;
    }
    int slot2 = 0;
    if (sc_tsinfop) {
        if (sc_tsinfop->sc_numts < 2 || !sc_tsinfop->sc_tsarrayp) {
            vc_set_lasterr(devd, EVC_BADPARM);
            return -1;
        }
        slot2 = sc_tsinfop->sc_tsarrayp[1] + 1;
    }
    Start s(devd, false);
    if (s.bind() != 0)
        return -1;
    VC_DEVSTRUCT *devp = s.devp;
    VC_EXTATTR *a = s.attr;
    const bool prompted = bFSK && (prflag & kPrompted);
    unsigned short special = bFSK ? (prompted ? SET_PROMPTED_RECORD : IOSF_FSKRX) : 0;
    if (refused_chain(devd, iotp, xpbp, bFSK))
        return -1;
    vc_set_lasterr(devd, 0);
    if (!(devp->dv_flags & VC_RCV_IDLE)) {
        vc_set_lasterr(devd, EVC_BUSY);
        return -1;
    }
    mode = move_bit(mode, kModeMoveFrom, kModeMoveTo);
    if (!prompted) {
        if (claim_state(devd, CS_RECORD, EVC_SYSTEM) != 0)
            return -1;
        s.claimed = true;
    }
    a->IOSpecialFlags = special;
    a->lpRxIott = nullptr;
    a->errorcode = 0;
    if (sc_tsinfop) {
        // Listen only once the channel is this record's.
        SC_TSINFO first{1, sc_tsinfop->sc_tsarrayp};
        if (vc_listen(devd, &first) != 0)
            return s.fail(EVC_BADPARM);
    }
    if (vc_flush(devd) < 0)
        return s.fail(EVC_BADDEV);
    iotp->io_prevp = nullptr;
    devp->dv_curr_iotp = iotp;
    devp->dv_iott = *iotp;
    devp->dv_xpb = *xpbp;
    a->lpRecordXpb = &devp->dv_xpb;
    if (VcRecordIottSetup(devd, devp, &devp->dv_iott, xpbp) == -1) {
        a->lpRecordXpb = nullptr;
        if (ATDV_LASTERR(devd) == 0)
            vc_set_lasterr(devd, EVC_SYSTEM);
        return s.fail();
    }
    int count = vc_get_reccnt(iotp);
    if (count < 0)
        return s.fail(EVC_BADPARM);
    devp->dv_trcount = 0;
    devp->dv_reccnt = static_cast<unsigned>(count);
    if (prompted) {
        // The positioned first entry; the record walks the caller's chain.
        devp->dv_rxiott = devp->dv_iott;
        a->lpRxIott = iotp;
    }
    if (vc_set_term(devp, tptp) == -1)
        return s.fail(EVC_BADTPT);
    if (prompted) {
        vc_set_lasterr(devd, 0);
        return 0;
    }
    unsigned char *cmd = record_cmd(s.handle, devp->dv_reccnt, mode, sc_tsinfop ? slot2 : 0);
    put_u16le(cmd, kOffFormat, format_word(*xpbp));
    const bool async = (mode & EV_ASYNC) != 0;
    long errevt = static_cast<long>(vcErrTyp(cmd));
    if (!async) {
        s.match(bFSK ? VCEV_FSKRX : VCEV_RECORD, -1, errevt);
        if (s.register_match() != 0)
            return s.fail(EVC_SYSTEM);
    }
    set_rcv_state(devp, VC_RECEIVING);
    op_begin(devd, errevt, VCEV_RECORD, VCEV_FSKRX, VCEV_RECPAIR);
    if (vc_send2drvr(stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0) == -1)
        return s.fail(EVC_SYSTEM);
    vc_set_lasterr(devd, 0);
    if (async)
        return 0;
    return s.wait(errevt, true);
}

int vc_mreciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode, SC_TSINFO *sc_tsinfop) {
    vcx::EntryGuard g(devd, "vc_mreciottdata");
    if (g.forward(QN5_vc_mreciottdata, iotp, tptp, xpbp, mode, sc_tsinfop))
        return g.result();
    return g.ret(__vc_mreciottdata(devd, iotp, tptp, xpbp, mode, sc_tsinfop, 0, 0));
}
}
