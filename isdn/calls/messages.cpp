// Free-form messages: one of the application's choosing on a call, one
// without call reference on a board's D channel, the last such message a
// line received, and an event the firmware is asked to hand back.
#include <cerrno>

#include "calls/command.h"
#include "kvnames.h"

namespace isdn {
namespace {

// The application's message type and the ISDN message code sent.
const kvrn::CodeRow kCallMsgs[] = {
    {7, CALL_UUI},     {8, CALL_FACILITY}, {9, CALL_FACILITY_ACK}, {10, CALL_FACILITY_REJ}, {11, CALL_MSG11},
    {12, CALL_NOTIFY}, {15, CALL_INFO},    {16, CALL_MSG212},      {17, CALL_MSG213},       {18, CALL_MSG211},
    {19, CALL_MSG210}, {20, CALL_TRANSIT}, {25, CALL_MSG48},       {32, CALL_STATUS},       {33, CALL_STATUS_ENQ}};
// A smaller set than for calls: type 7, for one, is accepted by cc_SndMsg and refused by
// cc_SndNonCallMsg.
const kvrn::CodeRow kNonCallMsgs[] = {{8, CALL_FACILITY}, {12, CALL_NOTIFY}, {15, CALL_INFO},
                                      {25, CALL_MSG48},   {32, CALL_STATUS}, {33, CALL_STATUS_ENQ}};

}  // namespace
}  // namespace isdn

using namespace isdn;

extern "C" {

int cc_SndMsg(CRN crn, int msg_type, IE_BLK *sndmsgp) {
    Cmd c;
    if (line_of(crn, c) != 0) {
        errno = EINVAL;
        // The device is unknown at this point, so no Traced exists to log the exit; the line is
        // written by hand with device 0.
        trace(g_IsdnTlgExternalExitLabel, 0, crn, "cc_SndMsg", "return i_ret=-1");
        return -1;
    }
    Traced t(c.dev, crn, "cc_SndMsg");
    trace(g_IsdnTlgExternalEntryArgs, c.dev, crn, "cc_SndMsg", "msg_type=%d,sndmsgp=0x%lX", msg_type,
          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(sndmsgp)));
    if (!check_ifc(t, c))
        return -1;
    isdntk_set_lasterr(c.dev, 170);
    if (!check_handle(t, c) || !check_record(t, c) || !get_blocks(t, c, 0, true))
        return -1;
    // The -1 is the default for a type that is not in the table, so every code in it has to be
    // non-negative.
    int code = kvrn::lookup(kCallMsgs, msg_type, -1);
    if (code < 0) {
        trace_error(c.dev, crn, "cc_SndMsg", "Invalid msg_type=-0x%X", static_cast<unsigned>(msg_type));
        return t.fail(kBadParm, "Invalid msg_type");
    }
    // A null block sends the message with no elements of its own, and a zero or negative length
    // has the same effect. Pending elements of the line are still added.
    int n = sndmsgp ? sndmsgp->length : 0;
    // Keeps the later copy within the data field of the block.
    if (n > IE_BLK_CAPACITY)
        return t.fail(kBadParm, "sndmsgp->length beyond an IE_BLK");
    if (!check_callid(t, c) || !check_ts(t, c))
        return -1;
    // The count byte is 0 because no elements are built here. The application's bytes follow as
    // given, then the pending ones.
    c.put(0);
    if (n > 0)
        c.put(sndmsgp->data, static_cast<std::size_t>(n));
    append_pending(t, c);
    c.header(c.callid, static_cast<unsigned>(code), c.ts | 0x80);
    return send_only(t, c) ? t.ret(0) : -1;
}

int cc_SndNonCallMsg(int linedev, int nCrnType, int nMessageType, NONCRN_BLK *blk) {
    Traced t(linedev, 0, "cc_SndNonCallMsg");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, "cc_SndNonCallMsg", "nCrnType=%d,nMessageType=%d,blk=0x%lX", nCrnType,
          nMessageType, static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(blk)));
    // Traced ahead of the null check so that refused calls show their parameters too, hence the
    // guard.
    if (blk)
        trace(g_IsdnTlgExternalParms, linedev, 0, "cc_SndNonCallMsg", "nSapi=0x%X,nCes=0x%X,length=0x%X,data=0x%lX",
              static_cast<unsigned>(blk->nSapi), static_cast<unsigned>(blk->nCes), static_cast<unsigned>(blk->length),
              static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(blk->data)));
    if (!blk)
        return t.fail(kBadParm, "blk == NULL");
    if (blk->length > NONCRN_DATA_MAX)
        return t.fail(kBadParm, "length beyond a NONCRN_BLK");
    Cmd c;
    c.dev = linedev;
    if (!check_ifc(t, c))
        return -1;
    // Works on a board device: a time slot is refused, the reverse of cc_MakeCall. For that reason
    // check_ts is not used and the header carries no slot.
    if (is_timeslot(linedev))
        return t.fail(kBadTs, "is_timeslot == FALSE");
    if (!check_handle(t, c) || !get_blocks(t, c, 0, true))
        return -1;
    int code = kvrn::lookup(kNonCallMsgs, nMessageType, -1);
    if (code < 0) {
        trace_error(linedev, 0, "cc_SndNonCallMsg", "Invalie nMessageType=0x%X", static_cast<unsigned>(nMessageType));
        return t.fail(kBadParm, "Invalid nMessageType");
    }
    // One built element, id 15 with two content bytes. For nSapi 0 and nCes 1 the data starts 01
    // 0F 02 00 01, and the application's bytes come after that.
    c.put(1);
    c.elem(15, {static_cast<unsigned>(blk->nSapi) & 0xFF, static_cast<unsigned>(blk->nCes) & 0xFF});
    if (blk->length > 0)
        c.put(blk->data, static_cast<std::size_t>(blk->length));
    // The call id word is 0 as there is no call. The last byte is 0x80 for nCrnType 0 and 0 for
    // any other value. Pending elements are not added, so they stay for a later call command.
    c.header(0, static_cast<unsigned>(code), nCrnType == 0 ? 0x80 : 0);
    return send_only(t, c) ? t.ret(0) : -1;
}

int cc_GetNonCallMsg(int linedev, NONCRN_BLK *lpNonCallMsg) {
    Traced t(linedev, 0, "cc_GetNonCallMsg");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, "cc_GetNonCallMsg", "lpNonCallMsg=0x%lX",
          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(lpNonCallMsg)));
    Cmd c;
    c.dev = linedev;
    if (!check_ifc(t, c) || !check_handle(t, c) || !check_record(t, c))
        return -1;
    if (!lpNonCallMsg)
        return t.fail(kNullPtr, "lpNonCallMsg == NULL");
    // Copies the whole block out of the line record and sends nothing. The record is not emptied,
    // so asking again returns the same message until another replaces it.
    std::memcpy(lpNonCallMsg, &c.ldp->lpNonCrnBlk, sizeof(NONCRN_BLK));
    return t.ret(0);
}

int cc_PutEvt(int linedev, unsigned int evt) {
    Traced t(linedev, 0, "is_PutEvent");
    trace(g_IsdnTlgExternalEntryArgs, linedev, 0, "is_PutEvent", "evt=0x%X", evt);
    Cmd c;
    c.dev = linedev;
    // Checked on its own ahead of prepare, so a missing record is reported before a bad interface
    // id.
    if (!check_record(t, c))
        return -1;
    // A failure here says nothing of a restart: the line's pending bit stays.
    if (!prepare(t, c, kDataPart, 0))
        return -1;
    c.put(ISDN_PUTEVT);
    // The event number travels in the word where call commands put the call id, cut to 16 bits:
    // 0x1084B would go out as 0x084B.
    c.header(static_cast<std::uint16_t>(evt), ISDN_ECHO, c.ts & 0x7F);
    return send_only(t, c) ? t.ret(0) : -1;
}
}
