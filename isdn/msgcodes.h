// Names of the ISDN firmware's message codes (kv_sub of an ISDN_CMD message,
// both ways), of the trunk-class sub-commands the basic-rate calls send, and
// the table of their names for traces. A command's expected replies are
// written as reply_id(code).
#pragma once

#include <cstdint>

#include "isdnlib.h"
#include "kvnames.h"

namespace isdn {

// ---- ISDN message codes ----
// CALL_SETUP_ACK (34) and CALL_PROCEEDING (36), the messages of cc_CallAck,
// are named by the public header.
enum MsgCode : unsigned {
    CALL_DISC = 2,
    CALL_INCOMING = 3,
    CALL_SETUP = 4,
    CALL_PROGRESS = 5,
    CALL_REJECTION = 6,
    CALL_UUI = 7,
    CALL_FACILITY = 8,
    CALL_FACILITY_ACK = 9,
    CALL_FACILITY_REJ = 10,
    CALL_MSG11 = 11,
    CALL_NOTIFY = 12,
    CALL_CLEARED = 14,
    CALL_INFO = 15,
    CALL_ALERT = 32,
    CALL_CONNECT = 33,
    CALL_CONNECT_ACK = 35,
    CALL_STATUS = 43,
    ISDN_RETNETCRV = 45,
    CALL_STATUS_ENQ = 46,
    ISDN_L3TIMEOUT = 47,
    CALL_MSG48 = 48,
    ISDN_QUEUE_CLEAR = 60,
    ISDN_QUEUE_WARNING = 61,
    ISDN_QUEUE_OVERFLOW = 62,
    ISDN_CALL_REJECT = 63,
    ISDN_CALL_DIALING = 64,
    ISDN_RESTART = 138,
    ISDN_MSG139 = 139,  // the fourth reply a billing request expects
    ISDN_PUTEVT = 140,
    ISDN_GETL2CFG = 161,
    ISDN_SETL2CFG = 162,
    ISDN_SETL2ST = 163,
    ISDN_RCVTERMREG_NACK = 168,
    ISDN_RCVTERMREG_ACK = 169,
    ISDN_GETNETCRV = 170,
    ISDN_TONESTOPCMPLT = 172,
    ISDN_TONEPLAYCMPLT = 173,
    ISDN_TONEDEFINECMPLT = 174,
    ISDN_TONESTOP = 175,
    ISDN_TONEPLAY = 176,
    ISDN_TONEDEFINE = 177,
    ISDN_SNDTERMREG_ACK = 178,
    ISDN_TERM_REGISTER = 179,
    ISDN_SETDCHANCFG = 180,
    ISDN_GETDEVINFO = 181,
    ISDN_TSTDAT = 186,  // the basic-rate data test
    ISDN_TSTCOM = 187,  // the basic-rate communication test
    ISDN_UNLISTEN = 188,
    ISDN_LISTEN = 189,
    ISDN_SETCLK = 190,  // the basic-rate clock source
    ISDN_UNASSIGNTTS = 191,
    ISDN_RDASSIGNTTS = 192,
    ISDN_ASSIGNTTS = 193,
    ISDN_MSG197 = 197,  // ignored both ways
    ISDN_ERRRSP = 198,  // the basic-rate error reply
    ISDN_SETGLOB = 199,  // a basic-rate global parameter written
    ISDN_RETGLOB = 200,  // a basic-rate global parameter
    CALL_TRANSIT = 205,
    CALL_MSG206 = 206,
    CALL_TRANSFER_ACK = 207,
    CALL_MSG208 = 208,
    CALL_MSG210 = 210,
    CALL_MSG211 = 211,
    CALL_MSG212 = 212,
    CALL_MSG213 = 213,
    CALL_RET_REJ = 214,
    CALL_RET_ACK = 215,
    CALL_RETRIEVE = 216,
    CALL_HOLD_REJ = 217,
    CALL_HOLD_ACK = 218,
    CALL_HOLD = 219,
    ISDN_SNDFRAME = 220,
    ISDN_GETFRAME = 221,
    ISDN_RETL2ST = 222,
    ISDN_GETL2ST = 223,
    ISDN_ECHO_ABORT = 224,
    ISDN_ECHO = 226,
    ISDN_MOREDIGIT = 227,
    ISDN_SETMINDIG = 228,
    ISDN_RETPROT = 229,
    ISDN_GETPROT = 230,
    CALL_DEALLOC_ACK = 232,
    CALL_DEALLOC = 233,
    CALL_ALERT_ACK = 234,
    ISDN_SETBILLING = 235,
    ISDN_RETCALLST = 236,
    ISDN_GETCALLST = 237,
    ISDN_TRCINFO = 238,
    ISDN_TRACE = 239,  // byte 2 is 1 to start the board's trace, 0 to stop it
    ISDN_DCHAN_STATUS = 240,
    ISDN_RETANI = 241,
    ISDN_REQANI = 242,
    ISDN_ERROR = 243,
    ISDN_BLOCK_TS = 244,
    ISDN_UNBLOCK_TS = 245,
    ISDN_MAINTREP = 246,
    ISDN_SETTSST = 247,
    ISDN_RETTSST = 248,
    ISDN_GETTSST = 249,
    ISDN_RETMM = 250,
    ISDN_SETMM = 251,
    ISDN_GETMM = 252,
    ISDN_RETDEF = 253,
    ISDN_SETDEF = 254,
    ISDN_GETDEF = 255,
};

// ---- trunk-class sub-commands of the basic-rate board parameters ----
enum BriTrunkSub : unsigned {
    BRI_TRK_GETDEVINFO = 6,  // the event a device-information read awaits
    BRI_TRK_RETBDST = 17,  // the clock source read (kv_cmd 2)
    BRI_TRK_RETBDMD = 26,  // the board mode read (kv_cmd 2)
    BRI_TRK_SETID7F = 31,  // idle code 0x7F (kv_cmd 5)
    BRI_TRK_SETIDFF = 32,  // idle code 0xFF (kv_cmd 5)
    BRI_TRK_SETGLOB = 48,  // a global parameter written (kv_cmd 5)
    BRI_TRK_RETGLOB = 49,  // a global parameter read (kv_cmd 2)
    BRI_TRK_SETBDMD = 50,  // the board mode written (kv_cmd 5)
    BRI_TRK_BRDERR = 96,  // the trunk board error reply
    BRI_TRK_ERRRSP = 198,  // the trunk error reply of the communication test
};

// ---- board messages of the interface id and the NFAS group (fw_msg_ident) ----
enum BoardIdent : std::uint16_t {
    KQ_SETINTFCIDCMPLT = 0x2009,
    KQ_GETINTFCIDCMPLT = 0x200A,
    KQ_SETNFASBDCMPLT = 0x200B,
};

// The identifier of an expected reply: the message class above its code.
constexpr std::uint16_t reply_id(unsigned code, unsigned cls = ISDN_CMD) {
    return static_cast<std::uint16_t>(cls << 8 | code);
}

// The names of the ISDN message codes, for traces.
inline constexpr kvrn::NameRow kMsgNames[] = {
    {CALL_DISC, "CALL_DISC"},
    {CALL_INCOMING, "CALL_INCOMING"},
    {CALL_SETUP, "CALL_SETUP"},
    {CALL_PROGRESS, "CALL_PROGRESS"},
    {CALL_REJECTION, "CALL_REJECTION"},
    {CALL_UUI, "CALL_UUI"},
    {CALL_FACILITY, "CALL_FACILITY"},
    {CALL_FACILITY_ACK, "CALL_FACILITY_ACK"},
    {CALL_FACILITY_REJ, "CALL_FACILITY_REJ"},
    {CALL_MSG11, "CALL_MSG11"},
    {CALL_NOTIFY, "CALL_NOTIFY"},
    {CALL_CLEARED, "CALL_CLEARED"},
    {CALL_INFO, "CALL_INFO"},
    {CALL_ALERT, "CALL_ALERT"},
    {CALL_CONNECT, "CALL_CONNECT"},
    {CALL_SETUP_ACK, "CALL_SETUP_ACK"},
    {CALL_CONNECT_ACK, "CALL_CONNECT_ACK"},
    {CALL_PROCEEDING, "CALL_PROCEEDING"},
    {CALL_STATUS, "CALL_STATUS"},
    {ISDN_RETNETCRV, "ISDN_RETNETCRV"},
    {CALL_STATUS_ENQ, "CALL_STATUS_ENQ"},
    {ISDN_L3TIMEOUT, "ISDN_L3TIMEOUT"},
    {CALL_MSG48, "CALL_MSG48"},
    {ISDN_QUEUE_CLEAR, "ISDN_QUEUE_CLEAR"},
    {ISDN_QUEUE_WARNING, "ISDN_QUEUE_WARNING"},
    {ISDN_QUEUE_OVERFLOW, "ISDN_QUEUE_OVERFLOW"},
    {ISDN_CALL_REJECT, "ISDN_CALL_REJECT"},
    {ISDN_CALL_DIALING, "ISDN_CALL_DIALING"},
    {ISDN_RESTART, "ISDN_RESTART"},
    {ISDN_MSG139, "ISDN_MSG139"},
    {ISDN_PUTEVT, "ISDN_PUTEVT"},
    {ISDN_GETL2CFG, "ISDN_GETL2CFG"},
    {ISDN_SETL2CFG, "ISDN_SETL2CFG"},
    {ISDN_SETL2ST, "ISDN_SETL2ST"},
    {ISDN_RCVTERMREG_NACK, "ISDN_RCVTERMREG_NACK"},
    {ISDN_RCVTERMREG_ACK, "ISDN_RCVTERMREG_ACK"},
    {ISDN_GETNETCRV, "ISDN_GETNETCRV"},
    {ISDN_TONESTOPCMPLT, "ISDN_TONESTOPCMPLT"},
    {ISDN_TONEPLAYCMPLT, "ISDN_TONEPLAYCMPLT"},
    {ISDN_TONEDEFINECMPLT, "ISDN_TONEDEFINECMPLT"},
    {ISDN_TONESTOP, "ISDN_TONESTOP"},
    {ISDN_TONEPLAY, "ISDN_TONEPLAY"},
    {ISDN_TONEDEFINE, "ISDN_TONEDEFINE"},
    {ISDN_SNDTERMREG_ACK, "ISDN_SNDTERMREG_ACK"},
    {ISDN_TERM_REGISTER, "ISDN_TERM_REGISTER"},
    {ISDN_SETDCHANCFG, "ISDN_SETDCHANCFG"},
    {ISDN_GETDEVINFO, "ISDN_GETDEVINFO"},
    {ISDN_TSTDAT, "ISDN_TSTDAT"},
    {ISDN_TSTCOM, "ISDN_TSTCOM"},
    {ISDN_UNLISTEN, "ISDN_UNLISTEN"},
    {ISDN_LISTEN, "ISDN_LISTEN"},
    {ISDN_SETCLK, "ISDN_SETCLK"},
    {ISDN_UNASSIGNTTS, "ISDN_UNASSIGNTTS"},
    {ISDN_RDASSIGNTTS, "ISDN_RDASSIGNTTS"},
    {ISDN_ASSIGNTTS, "ISDN_ASSIGNTTS"},
    {ISDN_MSG197, "ISDN_MSG197"},
    {ISDN_ERRRSP, "ISDN_ERRRSP"},
    {ISDN_SETGLOB, "ISDN_SETGLOB"},
    {ISDN_RETGLOB, "ISDN_RETGLOB"},
    {CALL_TRANSIT, "CALL_TRANSIT"},
    {CALL_MSG206, "CALL_MSG206"},
    {CALL_TRANSFER_ACK, "CALL_TRANSFER_ACK"},
    {CALL_MSG208, "CALL_MSG208"},
    {CALL_MSG210, "CALL_MSG210"},
    {CALL_MSG211, "CALL_MSG211"},
    {CALL_MSG212, "CALL_MSG212"},
    {CALL_MSG213, "CALL_MSG213"},
    {CALL_RET_REJ, "CALL_RET_REJ"},
    {CALL_RET_ACK, "CALL_RET_ACK"},
    {CALL_RETRIEVE, "CALL_RETRIEVE"},
    {CALL_HOLD_REJ, "CALL_HOLD_REJ"},
    {CALL_HOLD_ACK, "CALL_HOLD_ACK"},
    {CALL_HOLD, "CALL_HOLD"},
    {ISDN_SNDFRAME, "ISDN_SNDFRAME"},
    {ISDN_GETFRAME, "ISDN_GETFRAME"},
    {ISDN_RETL2ST, "ISDN_RETL2ST"},
    {ISDN_GETL2ST, "ISDN_GETL2ST"},
    {ISDN_ECHO_ABORT, "ISDN_ECHO_ABORT"},
    {ISDN_ECHO, "ISDN_ECHO"},
    {ISDN_MOREDIGIT, "ISDN_MOREDIGIT"},
    {ISDN_SETMINDIG, "ISDN_SETMINDIG"},
    {ISDN_RETPROT, "ISDN_RETPROT"},
    {ISDN_GETPROT, "ISDN_GETPROT"},
    {CALL_DEALLOC_ACK, "CALL_DEALLOC_ACK"},
    {CALL_DEALLOC, "CALL_DEALLOC"},
    {CALL_ALERT_ACK, "CALL_ALERT_ACK"},
    {ISDN_SETBILLING, "ISDN_SETBILLING"},
    {ISDN_RETCALLST, "ISDN_RETCALLST"},
    {ISDN_GETCALLST, "ISDN_GETCALLST"},
    {ISDN_TRCINFO, "ISDN_TRCINFO"},
    {ISDN_TRACE, "ISDN_TRACE"},
    {ISDN_DCHAN_STATUS, "ISDN_DCHAN_STATUS"},
    {ISDN_RETANI, "ISDN_RETANI"},
    {ISDN_REQANI, "ISDN_REQANI"},
    {ISDN_ERROR, "ISDN_ERROR"},
    {ISDN_BLOCK_TS, "ISDN_BLOCK_TS"},
    {ISDN_UNBLOCK_TS, "ISDN_UNBLOCK_TS"},
    {ISDN_MAINTREP, "ISDN_MAINTREP"},
    {ISDN_SETTSST, "ISDN_SETTSST"},
    {ISDN_RETTSST, "ISDN_RETTSST"},
    {ISDN_GETTSST, "ISDN_GETTSST"},
    {ISDN_RETMM, "ISDN_RETMM"},
    {ISDN_SETMM, "ISDN_SETMM"},
    {ISDN_GETMM, "ISDN_GETMM"},
    {ISDN_RETDEF, "ISDN_RETDEF"},
    {ISDN_SETDEF, "ISDN_SETDEF"},
    {ISDN_GETDEF, "ISDN_GETDEF"},
};

// The name of a message code, or fallback.
inline const char *msg_name(unsigned code, const char *fallback = "?") {
    return kvrn::name_of(kMsgNames, code, fallback);
}

}  // namespace isdn
