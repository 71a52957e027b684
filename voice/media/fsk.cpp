// FSK data transfers: modem data sent or received through the play and
// record engines with a data-format block built from the transfer
// parameters; vc_TxRxIottData prepares a record that the board starts as
// soon as its play ends.
#include "engine.h"

namespace {
constexpr unsigned kTxRxParm = 0x20000231;
constexpr unsigned short kTxRxMode = 0x1800;
// Passed as prflag. With an FSK transfer it makes the record engine store the prepared chain and
// return before it claims the channel or sends a record command.
constexpr unsigned short kPrompted = 0x80;
}  // namespace

extern "C" {

// Takes the low 16 bits of the receive or transmit data mode, as rx selects, and leaves *xpbp
// unwritten on failure. The VOX file format makes the play set-up use the caller's chain directly
// instead of a device-owned copy.
int _SetupXPB(int wType, void *lpParams, VC_XPB *xpbp, int rx) {
    if (!lpParams || !xpbp)
        return -1;
    const ADSI_XFERSTRUC *p = static_cast<const ADSI_XFERSTRUC *>(lpParams);  // both types share the layout
    unsigned short data = static_cast<unsigned short>((rx ? p->dwRxDataMode : p->dwTxDataMode) & 0xFFFF);
    switch (wType) {
    case FSK_ADSI: *xpbp = VC_XPB{FILE_FORMAT_VOX, data, 0, 0, 0}; return 0;
    case FSK_RAWDATA: *xpbp = VC_XPB{FILE_FORMAT_VOX, data, DRT_8KHZ, 0, 0}; return 0;
    default: vcx::tr_error(0, "Unknown FSK type (%d)", wType); return -1;
    }
}

int vc_TxIottData(int devd, VC_IOTT *iotp, DV_TPT *tptp, int wType, void *lpParams, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_TxIottData");
    if (g.forward(Qn5_vc_TxIottData, iotp, tptp, wType, lpParams, mode))
        return g.result();
    VC_XPB x{};
    if (_SetupXPB(wType, lpParams, &x, 0) != 0)
        return g.fail(EVC_BADPARM);
    return g.ret(__vc_playiottdata(devd, iotp, tptp, &x, mode, 1));
}

int vc_RxIottData(int devd, VC_IOTT *iotp, DV_TPT *tptp, int wType, void *lpParams, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_RxIottData");
    if (g.forward(Qn5_vc_RxIottData, iotp, tptp, wType, lpParams, mode))
        return g.result();
    VC_XPB x{};
    if (_SetupXPB(wType, lpParams, &x, 1) != 0)
        return g.fail(EVC_BADPARM);
    return g.ret(__vc_mreciottdata(devd, iotp, tptp, &x, mode, nullptr, 0, 1));
}

int vc_TxRxIottData(int devd, VC_IOTT *lpTxIott, DV_TPT *lpTxTerms, VC_IOTT *lpRxIott, DV_TPT *lpRxTerms, int wType,
                    void *lpParams, unsigned short mode) {
    vcx::EntryGuard g(devd, "vc_TxRxIottData");
    if (g.forward(Qn5_vc_TxRxIottData, lpTxIott, lpTxTerms, lpRxIott, lpRxTerms, wType, lpParams, mode))
        return g.result();
    VC_XPB tx{}, rx{};
    // Both blocks are built before the device is touched, so a bad type or null parameters leave
    // nothing to undo.
    if (_SetupXPB(wType, lpParams, &tx, 0) != 0 || _SetupXPB(wType, lpParams, &rx, 1) != 0)
        return g.fail(EVC_BADPARM);
    // The receive rate starts at bit 8, above the data format. For FSK_ADSI the rate is 0, so a
    // receive mode of 5 gives the word 5.
    int word = static_cast<int>((rx.nSamplesPerSec << 8) | rx.wDataFormat);
    if (vc_setparm(devd, kTxRxParm, &word) != 0)
        return g.fail();
    // The record must be prepared first: the play engine fails with EVC_BADPARM unless it finds
    // SET_PROMPTED_RECORD and lpRxIott already set. The caller's mode goes only to the play, which
    // therefore decides whether this call waits.
    if (__vc_mreciottdata(devd, lpRxIott, lpRxTerms, &rx, EV_ASYNC, nullptr, kPrompted, 1) != 0)
        return g.fail();
    if (__vc_playiottdata(devd, lpTxIott, lpTxTerms, &tx, static_cast<unsigned short>(mode | kTxRxMode), 1) != 0) {
        // The prepared record must not wait for a later play.
        if (VC_EXTATTR *a = _vc_getattr(devd)) {
            a->IOSpecialFlags = static_cast<unsigned short>(a->IOSpecialFlags & ~SET_PROMPTED_RECORD);
            // lpRxIott points at the caller's own chain, which may be gone once this call has
            // returned.
            a->lpRxIott = nullptr;
            a->lpRecordXpb = nullptr;
        }
        return g.fail();
    }
    return g.ret(0);
}
}
