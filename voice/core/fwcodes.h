// Names of the firmware's codes: the channel commands and the board
// messages' sub-commands the entry points send (with tables of their names
// for traces), the reply commands and sub-commands that the entry points
// await and the reply decoding dispatches on, the events it posts under
// codes of their own, and the resource error codes (16 to 23 of the
// error-text table).
#pragma once

#include "kvnames.h"

namespace vcx {

// ---- channel commands (kv_cmd of a command sent) ----
// Named apart from PC_RECORD and PC_PLAYBACK of vcxx_internal.h, which are
// operation kinds: on the wire a recording is command 1 and a play 2.
enum FwCmd : unsigned {
    CMD_STOP = 0,  // on the stop class
    CMD_RECORD = 1,
    CMD_PLAY = 2,
    CMD_ONHOOK = 3,
    CMD_OFFHOOK = 4,
    CMD_SETRINGS = 5,
    CMD_DIAL = 6,
    CMD_SETIEN = 7,  // the channel's event-enable mask
    CMD_COMTEST = 9,  // the communication test, answered by KV_ACK
    CMD_SETPULSE = 11,  // pulse-digit detection on or off
    CMD_INITDIGBUF = 16,  // empty the digit buffer
    CMD_CLRDIGBUF = 17,  // clear the digits in the buffer
    CMD_GETBUFDIGS = 18,  // count the digits in the buffer, answered by KV_RPTBUF
    CMD_GETDIGITS = 19,
    CMD_SETTERMS = 20,
    CMD_SETPARM = 23,
    CMD_GETPARM = 24,
    CMD_WINK = 26,
    CMD_R2COLLECT = 27,
    CMD_PLAYREC = 28,  // play, then record
    CMD_SETRAW = 31,
    CMD_GETRAW = 32,
    CMD_REARM = 33,  // re-arm the event detection, answered by KV_SETFLAG
};

inline constexpr kvrn::NameRow kCmdNames[] = {
    {CMD_STOP, "CMD_STOP"},           {CMD_SETIEN, "CMD_SETIEN"},       {CMD_INITDIGBUF, "CMD_INITDIGBUF"},
    {CMD_RECORD, "CMD_RECORD"},       {CMD_PLAY, "CMD_PLAY"},           {CMD_ONHOOK, "CMD_ONHOOK"},
    {CMD_OFFHOOK, "CMD_OFFHOOK"},     {CMD_SETRINGS, "CMD_SETRINGS"},   {CMD_DIAL, "CMD_DIAL"},
    {CMD_GETDIGITS, "CMD_GETDIGITS"}, {CMD_SETTERMS, "CMD_SETTERMS"},   {CMD_SETPARM, "CMD_SETPARM"},
    {CMD_GETPARM, "CMD_GETPARM"},     {CMD_R2COLLECT, "CMD_R2COLLECT"}, {CMD_PLAYREC, "CMD_PLAYREC"},
    {CMD_SETRAW, "CMD_SETRAW"},       {CMD_GETRAW, "CMD_GETRAW"},       {CMD_COMTEST, "CMD_COMTEST"},
    {CMD_SETPULSE, "CMD_SETPULSE"},   {CMD_CLRDIGBUF, "CMD_CLRDIGBUF"}, {CMD_GETBUFDIGS, "CMD_GETBUFDIGS"},
    {CMD_WINK, "CMD_WINK"},           {CMD_REARM, "CMD_REARM"},
};

// ---- TN_BD_ID sub-commands sent; the completions answer under their own codes ----
enum TnSub : unsigned {
    TN_CREATE = 16,  // a tone template
    TN_DELETE = 17,
    TN_SETMSG = 18,  // a template's tone events on or off
    TN_UPDQUAL = 19,  // a qualification template written
    TN_GETQUAL = 20,
    TN_LASTERM = 21,  // the last tone detected, answered by TN_LASTERMCMPLT
    TN_GENTONE = 22,
    SV_ADJPLAY = 23,  // move or read the speed and volume positions
    SV_SETPLADJ = 24,  // the adjustment conditions set or cleared
    SV_GETPLTBL = 25,  // a modification table read
    SV_UPDPLTBL = 26,  // a modification table written
    TN_GENTONECAD = 27,
};

inline constexpr kvrn::NameRow kTnSubNames[] = {
    {TN_CREATE, "TN_CREATE"},     {TN_DELETE, "TN_DELETE"},     {TN_SETMSG, "TN_SETMSG"},
    {TN_UPDQUAL, "TN_UPDQUAL"},   {TN_GETQUAL, "TN_GETQUAL"},   {TN_LASTERM, "TN_LASTERM"},
    {TN_GENTONE, "TN_GENTONE"},   {SV_ADJPLAY, "SV_ADJPLAY"},   {SV_SETPLADJ, "SV_SETPLADJ"},
    {SV_GETPLTBL, "SV_GETPLTBL"}, {SV_UPDPLTBL, "SV_UPDPLTBL"}, {TN_GENTONECAD, "TN_GENTONECAD"},
};

// ---- sub-commands of the other board messages sent ----
// The daughterboard's program (FLN_ID); each completes under its own number.
enum FlnSub : unsigned {
    FLN_STOP = 2,
    FLN_DNLD = 3,
    FLN_START = 4,
};
// The MF daughterboard's parameters (QT77_ID), answered by MFD_SETDONE or MFD_READ.
enum MfdSub : unsigned {
    MFD_SETPARM = 3,
    MFD_GETPARM = 4,
};
// The board's parameters (VCXX_BD_ID); a set and a read answer under their own number.
enum VcxxSub : unsigned {
    VCXX_SETPARM = 5,
    VCXX_READPARM = 6,
    VCXX_READINFO = 7,  // count word and 16 data bytes, answered by VCXX_INFO_RPY
};

// The identifier a reply-list entry expects for a board message (fw_protocol
// 1): the reply's command in the high byte, its sub-command in the low one.
constexpr int bd_reply(unsigned kv_cmd, unsigned sub) { return static_cast<int>((kv_cmd << 8) + sub); }

// The name of a channel command, or fallback.
inline const char *cmd_name(unsigned code, const char *fallback = "?") {
    return kvrn::name_of(kCmdNames, code, fallback);
}

// ---- channel replies (kv_cmd), each posted as the event of its code ----
constexpr unsigned KV_GETPARM = 19;  // a parameter read
constexpr unsigned KV_SETPARM = 22;  // a parameter set (data word not 0: refused)
constexpr unsigned KV_R2SIG = 27;  // R2 MF signals collected
// The two entries of a play-then-record: the first moves the channel into
// recording (see RL_KIND_TXRX), the second awaits the end of the command.
constexpr unsigned KV_TXRXREC = 28;
constexpr unsigned KV_TXRXPLAY = 29;
constexpr unsigned KV_SETPARM2 = 31;  // a second kind of parameter set
constexpr unsigned KV_GETCOUNT = 32;  // a count read (kv_bcnt)
constexpr unsigned KV_SETFLAG = 33;  // a flag set (data word not 0: refused)

// ---- board replies (kv_cmd, fw_protocol 1) without a name in vcxx_internal.h ----
constexpr unsigned TN_BD_ID = 1;  // tone templates and generation, speed and volume
constexpr unsigned PBX_BD_ID1 = 20;  // PBX-integration board messages
constexpr unsigned PBX_BD_ID2 = 21;
constexpr unsigned PBX_BD_ID3 = 22;
constexpr unsigned TS_ROUTE_ID = 48;  // time-slot routing
constexpr unsigned TS_ROUTE = 7;  // its sub-command: route a channel's slots

// ---- TN_BD_ID sub-commands ----
constexpr unsigned KV_DEVERROR = 7;
constexpr unsigned TN_CREATECMPLT = 16;
constexpr unsigned TN_DELETECMPLT = 17;
constexpr unsigned TN_SETMSGCMPLT = 18;
constexpr unsigned TN_UPDQUALCMPLT = 19;
constexpr unsigned TN_GETQUALCMPLT = 20;
constexpr unsigned TN_LASTERMCMPLT = 23;
constexpr unsigned TN_GENTONECMPLT = 24;
constexpr unsigned SV_ADJPLAYCMPLT = 25;
constexpr unsigned SV_SETPLADJCMLT = 26;
constexpr unsigned SV_GETPLTBLCMLT = 27;
constexpr unsigned SV_UPDPLTBLCMLT = 28;
constexpr unsigned TN_GENTONECADCMPLT = 29;
// The first reply-list entry of every TN_BD_ID message: the board's error reply.
constexpr int TN_DEVERROR_RPY = bd_reply(TN_BD_ID, KV_DEVERROR);

// ---- switching-handler sub-commands (SH_VC_CMD, SH_AG_CMD) ----
// Each call sends the sub-command of the reply that answers it.
constexpr unsigned SH_ERROR = 7;
constexpr unsigned SH_LISTEN_RPY = 16;
constexpr unsigned SH_UNLISTEN_RPY = 17;
constexpr unsigned SH_GETDEVINFO_RPY = 18;
constexpr unsigned SH_LISTENECR_RPY = 28;  // listen with the echo-cancel reference
constexpr unsigned SH_UNLISTENECR_RPY = 29;
constexpr unsigned SH_RdTxTsECR_RPY = 250;
constexpr unsigned SH_ASSIGNTTSECR_RPY = 251;
constexpr unsigned SH_UNASSIGNTTSECR_RPY = 252;
constexpr unsigned SH_RdTxTs_RPY = 253;
constexpr unsigned SH_TALK_RPY = 254;  // the transmit slot assigned
constexpr unsigned SH_UNTALK_RPY = 255;

// ---- QT77_ID, VCXX_BD_ID and PBX sub-commands ----
constexpr unsigned MFD_SETDONE = 1;  // a daughterboard parameter set
constexpr unsigned MFD_READ = 2;
constexpr unsigned MFD_ERROR = 4;
constexpr unsigned VCXX_SETPARM_RPY = 5;
constexpr unsigned VCXX_READPARM_RPY = 6;
constexpr unsigned VCXX_ERROR = 7;
constexpr unsigned VCXX_INFO_RPY = 8;  // count word and 16 data bytes
constexpr unsigned PBX_ACK = 5;
constexpr unsigned PBX_TEXT = 8;  // a NUL-terminated text

// ---- time-slot routing (TS_ROUTE_ID), by kv_data ----
constexpr unsigned TS_ROUTED = 1;
constexpr unsigned TS_BUSY = 3;
// The sub-commands of a routing's two reply-list entries (the decoding posts
// the identifier of the entry the driver matched): the error entry, and the
// accepted routing's, which the call awaits.
constexpr unsigned TS_ROUTE_ERROR = 7;
constexpr unsigned TS_ROUTE_DONE = 8;

// ---- VC_RSC_ID sub-commands ----
constexpr unsigned RSC_STATUS = 1;
constexpr unsigned RSC_ASSIGN = 2;
constexpr unsigned RSC_UNASSIGN = 3;
constexpr unsigned RSC_DSPINFO = 4;
constexpr unsigned RSC_ERROR = 7;

// ---- reply-list kinds of the entries whose word is a channel state ----
constexpr int RL_KIND_TXRX = 0x84;  // play-then-record: {RL_KIND_TXRX, 0, KV_TXRXPLAY, CS_RECORD}
constexpr int RL_KIND_CALLP = 0x88;  // a dial with call analysis: {RL_KIND_CALLP, 0, KV_DIAL, the state}

// ---- events posted under codes of their own ----
constexpr long EV_PARMSET = 22;  // a parameter was set
constexpr long EV_PARMREAD = 19;  // a parameter read is stored

// ---- resource error codes ----
constexpr int EVC_RSC_SUBCMD = 16;  // "Invalid Resource Sub Command"
constexpr int EVC_RSC_CHANNUM = 17;  // "Invalid channel number"
constexpr int EVC_RSC_ID = 18;  // "Invalid Resource ID"
constexpr int EVC_RSC_NONE = 19;  // "No resource available to assign"
constexpr int EVC_RSC_DSP = 20;  // "Resource DSP error"
constexpr int EVC_RSC_INUSE = 21;  // "Channel in use"
constexpr int EVC_RSC_ACKTMO = 22;  // "Resource Ack Timeout"
constexpr int EVC_RSC_CMDID = 23;  // "Unsupported Resource Command ID"

}  // namespace vcx
