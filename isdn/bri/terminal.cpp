// Basic-rate terminal and tone operations: the D-channel configuration of a
// board interface, the answer to a terminal registration, and playing,
// stopping and redefining a tone on a B channel. Each is one request of the
// common pattern, with the operation's reply and ISDN_ERROR awaited.
#include "ccbri.h"
#include "isdn.h"

namespace isdn {
namespace {

// send_op lists this beside the operation's own reply, so an ISDN_ERROR answer is expected for
// every operation here.
constexpr std::uint16_t kErrorReply = reply_id(ISDN_ERROR);

// The 18 bytes of a tone definition, little-endian.
void put_tone(unsigned char *b, const TONE_PARM &p) {
    // The fields are written one by one, so neither padding in TONE_PARM nor the host's byte order
    // reaches the message. A duration of 500 (0x01F4) goes out as F4 01.
    kvrn::put_u16le(b, 0, p.duration);
    kvrn::put_u16le(b, 2, p.freq1);
    // The cast keeps the two's complement bits of a negative amplitude: -10 becomes 0xFFF6 and is
    // stored as F6 FF.
    kvrn::put_u16le(b, 4, static_cast<std::uint16_t>(p.amp1));
    kvrn::put_u16le(b, 6, p.freq2);
    kvrn::put_u16le(b, 8, static_cast<std::uint16_t>(p.amp2));
    kvrn::put_u16le(b, 10, p.toneon1);
    kvrn::put_u16le(b, 12, p.toneoff1);
    // Seven 16-bit fields fill bytes 0 to 13, so the reserved bytes start at 14. The caller's
    // buffer must hold TONE_PARM_SZ bytes.
    std::memcpy(b + 14, p.rfu, sizeof p.rfu);
}

// Takes a reference, so callers test the tone pointer for null before they trace it.
void trace_tone(Traced &t, const TONE_PARM &p) {
    trace(g_IsdnTlgExternalParms, t.dev(), 0, t.fn(),
          "duration %u,freq1 %u,amp1 %d,freq2 %u,amp2 %d,toneon1 %u,toneoff1 %u", p.duration, p.freq1, p.amp1, p.freq2,
          p.amp2, p.toneon1, p.toneoff1);
}

// The request of an operation: the message, its reply, the data and the
// events; board operations send time-slot byte 0, tone operations the line's.
struct Op {
    unsigned sub;
    // The code of the awaited reply. It equals sub for the two board operations but is a separate
    // completion code for the tone operations.
    unsigned reply;
    // Selects both the device check (board or time slot) and the time-slot argument of the request
    // in send_op.
    bool board;
    std::uint16_t word;
    const unsigned char *data;
    int len;
    unsigned waitevt;
    unsigned errevt;
    unsigned mode;
};

// The common path of all operations in these calls: the interface, device kind and handle are
// checked before a request is built, and a failed check returns -1 with nothing sent.
int send_op(Traced &t, const Op &o) {
    if (checks(t, {Check::Ifc, o.board ? Check::Board : Check::Slot, Check::Handle}))
        return -1;
    Request r{o.sub, o.word, o.data, o.len, o.board ? 2 : 0, {reply_id(o.reply), kErrorReply}, o.waitevt, o.errevt};
    // Any mode other than EV_ASYNC is sent as 0, so the tone calls need no mode check of their
    // own.
    r.mode = o.mode == EV_ASYNC ? EV_ASYNC : 0;
    return run(t, r);
}

}  // namespace
}  // namespace isdn

using namespace isdn;

extern "C" {

int cc_SetDChanCfg(int linedev, DCHAN_CFG *cfgp) {
    Traced t(linedev, 0, "cc_SetDChanCfg");
    if (!cfgp)
        return t.fail(kNullPtr, "cfgp == NULL");
    // The precision in %.71s bounds the read of SPID, which may fill its array without a
    // terminating zero.
    trace(g_IsdnTlgExternalParms, linedev, 0, t.fn(),
          "layer2_access %u,switch_type %u,switch_side %u,endpoints %u,featureA %u,featureB %u,tei_assignment %u,"
          "fixed_tei %u,auto_init %u,SPID %.71s",
          cfgp->layer2_access, cfgp->switch_type, cfgp->switch_side, cfgp->number_of_endpoints, cfgp->feature_controlA,
          cfgp->feature_controlB, cfgp->user.tei_assignment, cfgp->user.fixed_tei_value,
          cfgp->user.protocol_specific.no_am.auto_init_flag, cfgp->user.protocol_specific.no_am.SPID);
    unsigned char b[DCHAN_CFG_SZ];
    static_assert(sizeof(DCHAN_CFG) == DCHAN_CFG_SZ, "DCHAN_CFG is 82 bytes");
    // The structure goes out exactly as it lies in memory, unlike a tone definition. Its size is
    // fixed by the assertion, but a reordered field of the same size would change the message
    // without failing the build.
    std::memcpy(b, cfgp, sizeof b);
    return send_op(t,
                   {ISDN_SETDCHANCFG, ISDN_SETDCHANCFG, true, 0, b, DCHAN_CFG_SZ, ISDN_SETDCHANCFG, CCEV_TASKFAIL, 0});
}

int cc_TermRegisterResponse(int linedev, TERM_BLK *termp) {
    Traced t(linedev, 0, "cc_TermRegisterResponse");
    if (!termp)
        return t.fail(kNullPtr, "termp == NULL");
    trace(g_IsdnTlgExternalParms, linedev, 0, t.fn(), "sapi %u,ces %u,ack_type %u,usid %u,tid %u,interpreter %u",
          termp->data_link.sapi, termp->data_link.ces, termp->ack_type, termp->ack_info.uspid.usid,
          termp->ack_info.uspid.tid, termp->ack_info.uspid.interpreter);
    static_assert(sizeof(TERM_BLK) == TERM_BLK_SZ, "TERM_BLK is 6 bytes");
    unsigned char b[TERM_BLK_SZ];
    std::memcpy(b, termp, sizeof b);
    // ack_type travels twice: in the request's word and again inside the copied block.
    return send_op(t,
                   {ISDN_SNDTERMREG_ACK, ISDN_SNDTERMREG_ACK, true, termp->ack_type, b, TERM_BLK_SZ,
                    ISDN_SNDTERMREG_ACK, CCEV_TASKFAIL, 0});
}

int cc_PlayTone(int linedev, TONE_PARM *tonep, void *rfu, unsigned int mode) {
    (void)rfu;
    Traced t(linedev, 0, "cc_PlayTone");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, t.fn(), "tonep %p,mode 0x%X", static_cast<void *>(tonep), mode);
    if (!tonep)
        return t.fail(kNullPtr, "tonep == NULL");
    trace_tone(t, *tonep);
    unsigned char b[TONE_PARM_SZ];
    put_tone(b, *tonep);
    // The command code and the awaited reply differ here, and success and failure have their own
    // events, CCEV_PLAYTONE and CCEV_PLAYTONEFAIL, in place of CCEV_TASKFAIL.
    return send_op(
        t, {ISDN_TONEPLAY, ISDN_TONEPLAYCMPLT, false, 0, b, TONE_PARM_SZ, CCEV_PLAYTONE, CCEV_PLAYTONEFAIL, mode});
}

int cc_StopTone(int linedev, unsigned int mode) {
    Traced t(linedev, 0, "cc_StopTone");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, t.fn(), "mode 0x%X", mode);
    // Stopping needs no tone data, so the request carries a null pointer with length 0.
    return send_op(t,
                   {ISDN_TONESTOP, ISDN_TONESTOPCMPLT, false, 0, nullptr, 0, CCEV_STOPTONE, CCEV_STOPTONEFAIL, mode});
}

int cc_ToneRedefine(int linedev, unsigned char sigType, TONE_PARM *tonep, unsigned int mode) {
    Traced t(linedev, 0, "cc_ToneRedefine");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, t.fn(), "sigType %u,tonep %p,mode 0x%X", sigType,
          static_cast<void *>(tonep), mode);
    if (!tonep)
        return t.fail(kNullPtr, "tonep == NULL");
    trace_tone(t, *tonep);
    unsigned char b[TONE_PARM_SZ];
    put_tone(b, *tonep);
    // The signal type sits in the high byte of the word and the low byte stays 0: sigType 3 gives
    // 0x0300.
    auto word = static_cast<std::uint16_t>(sigType << 8);
    return send_op(t,
                   {ISDN_TONEDEFINE, ISDN_TONEDEFINECMPLT, false, word, b, TONE_PARM_SZ, CCEV_TONEREDEFINE,
                    CCEV_TONEREDEFINEFAIL, mode});
}
}
