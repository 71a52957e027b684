// The play engine: checks and claims the channel, sends its terminations,
// prepares the chain (a device-owned copy positioned on the samples for WAVE
// files), reads the first buffer and sends it inside the play command. Then
// it returns (EV_ASYNC) or waits for the completion; more data and the
// completion are the retriever's.
#include "fwcodes.h"
#include "engine.h"

namespace {

constexpr unsigned kModeDropped = 0x1000;
constexpr unsigned kModeRaw = 0x80;
constexpr unsigned kRawCoding = 5;
constexpr int kPlayReply = KV_PLAYCMPLT;
constexpr int kTxRxFirstKind = 132;
constexpr int kTxRxFirstIdent = 29;
constexpr int kTxRxFirstWord = 3;
constexpr int kTxRxRecReply = 28;

unsigned play_size() { return _vc_playbuf_sz < _vc_max_udata_sz ? _vc_playbuf_sz : _vc_max_udata_sz; }

}  // namespace

extern "C" {

unsigned char vc_tonelen = 1;

int __vc_playiottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode, int bFSK) {
    using namespace vcx;
    if (!is_chan(devd) || !iotp || !xpbp) {
        vc_set_lasterr(devd, EVC_BADPARM);
        return -1;
    }
    if (vc_set_lasterr(devd, 0) != 0)
        return -1;
    Start s(devd, true);
    if (s.bind() != 0)
        return -1;
    VC_DEVSTRUCT *devp = s.devp;
    VC_EXTATTR *a = s.attr;
    if (!(devp->dv_flags & VC_SEND_IDLE)) {
        vc_set_lasterr(devd, EVC_BUSY);
        return -1;
    }
    unsigned short special = bFSK ? IOSF_FSKTX : 0;
    if (refused_chain(devd, iotp, xpbp, bFSK))
        return -1;
    const bool async = (mode & EV_ASYNC) != 0;
    mode = static_cast<unsigned short>(mode & ~kModeDropped);
    mode = move_bit(mode, kModeMoveFrom, kModeMoveTo);
    // A record prepared by vc_TxRxIottData waits for this play.
    bool txrx = (mode & PM_TXRX) != 0;
    bool prepared = (a->IOSpecialFlags & SET_PROMPTED_RECORD) && a->lpRxIott;
    if (claim_state(devd, CS_PLAY, -1) != 0)
        return -1;
    s.claimed = true;
    // Only now that the channel is this play's: a busy channel keeps the
    // flags of the operation that holds it.
    a->IOSpecialFlags = special;
    a->errorcode = 0;
    unsigned reccnt = 0;
    if (txrx) {
        if (!prepared)
            return s.fail(EVC_BADPARM);
        reccnt = devp->dv_reccnt;
    }
    if (vc_flush(devd) < 0)
        return s.fail(EVC_BADDEV);
    if (vc_set_term(devp, tptp) == -1)
        return s.fail(EVC_BADTPT);
    VC_XPB voxxpb{};
    int err = 0;
    VC_IOTT *chain = VcPlayIottSetup(devp, iotp, xpbp, &voxxpb, &err);
    if (!chain)
        return s.fail(err);
    unsigned char *libbuf = vc_getfreebuf(s.handle);
    if (!libbuf)
        return s.fail(EVC_SYSTEM);
    char *buffer = reinterpret_cast<char *>(libbuf);
    chain->io_prevp = nullptr;
    devp->dv_curr_iotp = chain;
    devp->dv_iott = *chain;
    int n = vc_getiotdata(devp, &buffer, static_cast<int>(play_size()));
    if (n < 0)
        return s.fail(EVC_BADIOTT);
    devp->dv_trcount = 1;
    if (n == 0) {
        devp->dv_trcount = 0;
        n = 1;  // the command always carries one byte
        if (!buffer) {
            buffer = reinterpret_cast<char *>(libbuf);
            buffer[0] = 0;
        }
    }
    unsigned char *cmd = vc_getfreecmd(MT_BULK, MC_PLAY, s.handle, 1, 0);
    put_u16le(cmd, KVD_WORD10, 2);
    if (txrx) {
        mode = static_cast<unsigned short>(mode & ~PM_TXRX);
        a->IOSpecialFlags |= SET_PROMPTED_RECORD;
        put_u16le(cmd, KVD_NREPLIES, 2);
        vc_setreply(cmd, 0, kTxRxFirstKind, kTxRxFirstIdent, kTxRxFirstWord);
        vc_setreply(cmd, 1, RL_KIND_LONG, kTxRxRecReply, 1);
        put_u32le(cmd, kOffCount, reccnt);
        cmd[KVD_CMD] = CMD_PLAYREC;
        cmd[kOffTxRx] = 1;
    } else {
        vc_setreply(cmd, 0, RL_KIND_LONG, kPlayReply, 1);
        cmd[KVD_CMD] = CMD_PLAY;
    }
    if (mode & kModeRaw) {
        mode = static_cast<unsigned short>(mode & ~kModeRaw);
        voxxpb.wDataFormat = kRawCoding;
        voxxpb.nSamplesPerSec = 0;
        put_u16le(cmd, kOffMode, static_cast<std::uint16_t>(mode | EV_ASYNC));
    } else {
        put_u16le(cmd, kOffMode, static_cast<std::uint16_t>(mode & 0x7FFF));
    }
    cmd[kOffToneLen] = vc_tonelen;
    put_u16le(cmd, kOffFormat, format_word(voxxpb));
    set_send_state(devp, VC_SENDING);
    long errevt = static_cast<long>(vcErrTyp(cmd));
    if (!async) {
        s.match(VCEV_PLAY, bFSK ? VCEV_FSKTX : VCEV_PLAYTERM, errevt);
        if (s.register_match() != 0)
            return s.fail(EVC_SYSTEM);
    }
    // The retriever may move dv_iott once the command is out.
    unsigned short first_type = devp->dv_iott.io_type;
    int first_fd = devp->dv_iott.io_fhandle;
    // A play then record ends with its record half.
    if (txrx)
        op_begin(devd, errevt, VCEV_RECORD, VCEV_FSKRX);
    else
        op_begin(devd, errevt, VCEV_PLAY, VCEV_PLAYTERM, VCEV_FSKTX);
    if (vc_send2drvr(stream_fd(), cmd, KV_DRVCMD_SZ, reinterpret_cast<unsigned char *>(buffer), n) == -1)
        return s.fail(EVC_SYSTEM);
    if ((first_type & IO_DIRECT) && vcuio_direct.uPlayBufferFree && buffer != reinterpret_cast<char *>(libbuf))
        vcuio_direct.uPlayBufferFree(first_fd, buffer);
    vc_putfreebuf(libbuf);
    vc_set_lasterr(devd, 0);
    if (async)
        return 0;
    return s.wait(errevt, false);
}
}
