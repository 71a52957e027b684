// Requests below call control: B-channel maintenance state and blocking,
// D-channel and data-link state and configuration, the state of a call,
// layer-2 frames sent on the D channel, and the billing of a call. Each is
// one request of the common pattern.
#include <cstdio>

#include "isdn.h"
#include "kvnames.h"

namespace isdn {
namespace {

// The line and call id of a CRN; false with the error recorded.
bool call_of(CRN crn, int *dev) { return cc_CRN2LineDev(crn, dev) == 0; }

// The two directions share everything but the subcommand, which also serves as expected reply,
// awaited event and error event. As both events are equal, run skips its event test, and a refusal
// shows as a cause in the completion or as a failed send.
int block(int linedev, bool on) {
    Traced t(linedev, 0, on ? "cc_BlockTs" : "cc_UnBlockTs");
    if (checks(t, {Check::Slot, Check::HandleNoErrno, Check::Ifc}))
        return -1;
    unsigned sub = on ? ISDN_BLOCK_TS : ISDN_UNBLOCK_TS;
    return run(t, {sub, 0, nullptr, 0, 0, {reply_id(sub)}, sub, sub});
}

// The first billing byte of each rate type.
const kvrn::CodeRow kRateCodes[] = {{144, 0x10}, {145, 0x11}, {146, 0x12}, {147, 0x13}, {152, 0x18}};

// The six billing bytes of a rate type; false for a type without a code.
bool billing_bytes(int rate_type, const CC_RATE *ratep, unsigned char *out) {
    // Each code in the table is the rate type with its top bit clear: 144 is 0x90 and gives 0x10.
    int code = kvrn::lookup(kRateCodes, rate_type, -1);
    if (code < 0)
        return false;
    out[0] = static_cast<unsigned char>(code);
    // Type 152 carries no amount, so ratep is not read and may be null.
    if (rate_type == 152) {
        std::memcpy(out + 1, "00000", 5);
        return true;
    }
    char digits[8];
    // The modulus keeps the amount to five digits, exactly filling the bytes after the code: 250
    // becomes 00250, and 123456 becomes 23456.
    std::snprintf(digits, sizeof digits, "%05u", ratep->att.cents % 100000u);
    std::memcpy(out + 1, digits, 5);
    return true;
}

}  // namespace
}  // namespace isdn

using namespace isdn;

extern "C" {

int cc_GetBChanState(int linedev, unsigned int *statep) {
    Traced t(linedev, 0, "cc_GetBChanState");
    if (!statep)
        return t.fail(kNullPtr, "statep == NULL");
    if (checks(t, {Check::Ifc, Check::Slot, Check::Handle}))
        return -1;
    // run clears *statep before it sends, so a failed send does not leave the caller's old value
    // looking like a state.
    return run(
        t,
        {ISDN_GETTSST, 0, nullptr, 0, 0, {reply_id(ISDN_RETTSST)}, ISDN_RETTSST, ISDN_RETTSST, statep, sizeof *statep});
}

int cc_GetDChanState(int linedev, unsigned int *statep) {
    Traced t(linedev, 0, "cc_GetDChanState");
    if (!statep)
        return t.fail(kNullPtr, "statep == NULL");
    if (checks(t, {Check::Ifc, Check::Handle}))
        return -1;
    // Time-slot mode 2 puts 0 in the header's slot byte and lets a device without a time slot pass
    // run, which mode 0 would refuse. That is why the checks above leave out Slot.
    return run(
        t,
        {ISDN_GETL2ST, 0, nullptr, 0, 2, {reply_id(ISDN_RETL2ST)}, ISDN_RETL2ST, ISDN_RETL2ST, statep, sizeof *statep});
}

int cc_CallState(CRN crn, unsigned int *statep) {
    int dev = -1;
    // Tracing needs the line, so a CRN that does not resolve returns before the Traced object
    // exists.
    if (!call_of(crn, &dev))
        return -1;
    Traced t(dev, crn, "cc_CallState");
    if (!statep)
        return t.fail(kNullPtr, "statep == NULL");
    if (checks(t, {Check::Ifc, Check::Slot, Check::Handle}))
        return -1;
    // The header names a call by its call id, not by its CRN, so a call that has no id yet cannot
    // be queried.
    unsigned short callid = is_crn2callid(dev, crn);
    if (callid == IS_INVCALLID)
        return t.fail(kBadCallid, "callid == IS_INVCALLID");
    return run(t,
               {ISDN_GETCALLST,
                callid,
                nullptr,
                0,
                0,
                {reply_id(ISDN_RETCALLST)},
                ISDN_RETCALLST,
                ISDN_RETCALLST,
                statep,
                sizeof *statep});
}

int cc_SetChanState(int linedev, unsigned int state, unsigned int mode) {
    Traced t(linedev, 0, "cc_SetChanState");
    if (checks(t, {Check::Slot, Check::Handle, Check::Ifc, Check::TimeSlot}))
        return -1;
    if (state > 2)
        return t.fail(kBadParm, "invalid state");
    // The state, 0 to 2, travels in the header word that call requests use for the call id, and
    // there is no data part. The reply to expect is ISDN_MAINTREP, not an echo of the subcommand.
    Request s{
        ISDN_SETTSST, static_cast<std::uint16_t>(state), nullptr, 0, 0, {reply_id(ISDN_MAINTREP)}, CCEV_SETCHANSTATE,
        CCEV_TASKFAIL};
    // With EV_ASYNC run returns once the command is sent, so a result of 0 does not yet say that
    // the state was changed.
    s.mode = mode;
    return run(t, s);
}

int cc_SetDLinkState(int linedev, DLINK *dlinkp, unsigned int *statep) {
    Traced t(linedev, 0, "cc_SetDLinkState");
    if (!dlinkp || !statep)
        return t.fail(kNullPtr, "dlinkp == NULL || statep == NULL");
    // Check::Board is the opposite of Check::Slot: the data-link requests take a board device and
    // refuse a time slot.
    if (checks(t, {Check::Handle, Check::Ifc, Check::Board}))
        return -1;
    // Here *statep is input. It is sent as the third data byte, and nothing is written back to it.
    if (*statep > 2)
        return t.fail(kBadParm, "invalid state");
    unsigned char d[3] = {dlinkp->sapi, dlinkp->ces, static_cast<unsigned char>(*statep)};
    return run(t, {ISDN_SETL2ST, 0, d, 3, 2, {reply_id(ISDN_SETL2ST)}, ISDN_SETL2ST, CCEV_TASKFAIL});
}

int cc_GetDLinkState(int linedev, DLINK *dlinkp, unsigned int *statep) {
    Traced t(linedev, 0, "cc_GetDLinkState");
    if (!dlinkp || !statep)
        return t.fail(kNullPtr, "dlinkp == NULL || statep == NULL");
    if (checks(t, {Check::Ifc, Check::Handle, Check::Board}))
        return -1;
    unsigned char d[2] = {dlinkp->sapi, dlinkp->ces};
    // The subcommand is the one cc_GetDChanState sends; the two data bytes that pick the link set
    // this request apart.
    return run(t,
               {ISDN_GETL2ST, 0, d, 2, 2, {reply_id(ISDN_RETL2ST)}, ISDN_RETL2ST, ISDN_RETDEF, statep, sizeof *statep});
}

int cc_SetDLinkCfg(int linedev, DLINK *dlinkp, DLINK_CFG *cfgp) {
    Traced t(linedev, 0, "cc_SetDLinkCfg");
    if (!dlinkp || !cfgp)
        return t.fail(kNullPtr, "dlinkp == NULL || cfgp == NULL");
    if (checks(t, {Check::Handle, Check::Ifc, Check::Board}))
        return -1;
    if (cfgp->state < 0 || cfgp->state > 2)
        return t.fail(kBadParm, "invalid state");
    if (cfgp->protocol < 1 || cfgp->protocol > 2)
        return t.fail(kBadParm, "invalid protocol");
    // Bytes 0 to 2 hold sapi, ces and tei, bytes 3 to 6 the state and 7 to 10 the protocol, both
    // little-endian. State 1 with protocol 2 ends in 01 00 00 00 02 00 00 00.
    unsigned char d[11] = {dlinkp->sapi, dlinkp->ces, static_cast<unsigned char>(cfgp->tei)};
    kvrn::put_u32le(d, 3, static_cast<std::uint32_t>(cfgp->state));
    kvrn::put_u32le(d, 7, static_cast<std::uint32_t>(cfgp->protocol));
    return run(
        t, {ISDN_SETL2CFG, 0, d, 11, 2, {reply_id(ISDN_SETL2CFG), reply_id(ISDN_ERROR)}, ISDN_SETL2CFG, CCEV_TASKFAIL});
}

int cc_GetDLinkCfg(int linedev, DLINK *dlinkp, DLINK_CFG *cfgp) {
    Traced t(linedev, 0, "cc_GetDLinkCfg");
    if (!dlinkp || !cfgp)
        return t.fail(kNullPtr, "dlinkp == NULL || cfgp == NULL");
    if (checks(t, {Check::Ifc, Check::Handle, Check::Board}))
        return -1;
    unsigned char d[2] = {dlinkp->sapi, dlinkp->ces};
    Request s{ISDN_GETL2CFG, 0,           d,    2,           2, {reply_id(ISDN_GETL2CFG), reply_id(ISDN_ERROR)},
              ISDN_GETL2CFG, ISDN_RETDEF, cfgp, sizeof *cfgp};
    // run still writes both reply entries, but the count it gives ntk_getfreecmd is 1 instead of
    // the list's size of 2.
    s.reply_count = 1;
    return run(t, s);
}

int cc_SndFrame(int linedev, L2_BLK *l2p) {
    Traced t(linedev, 0, "cc_SndFrame");
    if (!l2p)
        return t.fail(kNullPtr, "l2p == NULL");
    // run copies this many bytes out of l2p->data, so the length has to be bounded before the
    // request is built.
    if (l2p->length > MAX_L2_FRAME)
        return t.fail(kBadParm, "frame longer than an L2_BLK holds");
    if (checks(t, {Check::Ifc, Check::Handle}))
        return -1;
    // The header word carries the link in place of a call id, sapi in the low byte and ces in the
    // high one: sapi 0 with ces 1 gives 0x0100.
    std::uint16_t word = static_cast<std::uint16_t>(l2p->sapi | l2p->ces << 8);
    return run(
        t, {ISDN_SNDFRAME, word, l2p->data, l2p->length, 2, {reply_id(ISDN_SNDFRAME)}, ISDN_SNDFRAME, CCEV_TASKFAIL});
}

int cc_SetBilling(CRN crn, int rate_type, CC_RATE *ratep, unsigned int mode) {
    int dev = -1;
    if (!call_of(crn, &dev))
        return -1;
    Traced t(dev, crn, "cc_SetBilling");
    if (checks(t, {Check::Slot, Check::Handle, Check::Ifc}))
        return -1;
    unsigned short callid = is_crn2callid(dev, crn);
    if (callid == IS_INVCALLID)
        return t.fail(kBadCallid, "callid == IS_INVCALLID");
    // A missing rate matters for types 144 to 147. Other types go on to billing_bytes, which takes
    // 152 without a rate and rejects the rest, so an unknown type is reported as such even when
    // ratep is null.
    if (rate_type != 152 && !ratep && rate_type >= 144 && rate_type <= 147)
        return t.fail(kNullPtr, "ratep == NULL");
    unsigned char d[6];
    if (!billing_bytes(rate_type, ratep, d))
        return t.fail(kBadParm, "invalid rate type");
    bool async = mode == EV_ASYNC;
    // Time-slot mode 1 sends the slot with bit 7 set, so slot 5 goes out as 0x85.
    Request s{ISDN_SETBILLING,
              callid,
              d,
              6,
              1,
              {reply_id(ISDN_SETBILLING), reply_id(CALL_DISC), reply_id(ISDN_ERROR), reply_id(ISDN_MSG139)},
              ISDN_SETBILLING,
              CCEV_TASKFAIL};
    // In asynchronous mode run writes none of the four reply entries and passes a count of 0.
    s.no_replies = async;
    s.mode = mode;
    return run(t, s);
}

int cc_BlockTs(int linedev) { return block(linedev, true); }

int cc_UnBlockTs(int linedev) { return block(linedev, false); }
}
