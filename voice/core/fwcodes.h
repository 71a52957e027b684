// Names of the firmware's codes: the channel commands and tone sub-commands
// the entry points send (with a table of their names for traces), the reply
// commands and sub-commands that the reply decoding dispatches on, the
// events it posts under codes of their own, and the resource error codes
// (16 to 23 of the error-text table).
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
    CMD_INITDIGBUF = 16,  // empty the digit buffer
    CMD_GETDIGITS = 19,
    CMD_SETTERMS = 20,
    CMD_SETPARM = 23,
    CMD_GETPARM = 24,
    CMD_R2COLLECT = 27,
    CMD_PLAYREC = 28,  // play, then record
    CMD_SETRAW = 31,
    CMD_GETRAW = 32,
};

inline constexpr kvrn::NameRow kCmdNames[] = {
    {CMD_STOP, "CMD_STOP"},           {CMD_SETIEN, "CMD_SETIEN"},       {CMD_INITDIGBUF, "CMD_INITDIGBUF"},
    {CMD_RECORD, "CMD_RECORD"},       {CMD_PLAY, "CMD_PLAY"},           {CMD_ONHOOK, "CMD_ONHOOK"},
    {CMD_OFFHOOK, "CMD_OFFHOOK"},     {CMD_SETRINGS, "CMD_SETRINGS"},   {CMD_DIAL, "CMD_DIAL"},
    {CMD_GETDIGITS, "CMD_GETDIGITS"}, {CMD_SETTERMS, "CMD_SETTERMS"},   {CMD_SETPARM, "CMD_SETPARM"},
    {CMD_GETPARM, "CMD_GETPARM"},     {CMD_R2COLLECT, "CMD_R2COLLECT"}, {CMD_PLAYREC, "CMD_PLAYREC"},
    {CMD_SETRAW, "CMD_SETRAW"},       {CMD_GETRAW, "CMD_GETRAW"},
};

// ---- TN_BD_ID sub-commands sent; the completions answer under their own codes ----
enum TnSub : unsigned {
    TN_CREATE = 16,  // a tone template
    TN_DELETE = 17,
    TN_SETMSG = 18,  // a template's tone events on or off
    TN_UPDQUAL = 19,  // a qualification template written
    TN_GETQUAL = 20,
    TN_GENTONE = 22,
    TN_GENTONECAD = 27,
};

inline constexpr kvrn::NameRow kTnSubNames[] = {
    {TN_CREATE, "TN_CREATE"},         {TN_DELETE, "TN_DELETE"},   {TN_SETMSG, "TN_SETMSG"},
    {TN_UPDQUAL, "TN_UPDQUAL"},       {TN_GETQUAL, "TN_GETQUAL"}, {TN_GENTONE, "TN_GENTONE"},
    {TN_GENTONECAD, "TN_GENTONECAD"},
};

// The name of a channel command, or fallback.
inline const char *cmd_name(unsigned code, const char *fallback = "?") {
    return kvrn::name_of(kCmdNames, code, fallback);
}

// ---- channel replies (kv_cmd), each posted as the event of its code ----
constexpr unsigned KV_GETPARM = 19;  // a parameter read
constexpr unsigned KV_SETPARM = 22;  // a parameter set (data word not 0: refused)
constexpr unsigned KV_R2SIG = 27;  // R2 MF signals collected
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

// ---- switching-handler sub-commands (SH_VC_CMD, SH_AG_CMD) ----
constexpr unsigned SH_ERROR = 7;
constexpr unsigned SH_GETDEVINFO_RPY = 18;
constexpr unsigned SH_RdTxTsECR_RPY = 250;
constexpr unsigned SH_RdTxTs_RPY = 253;

// ---- QT77_ID, VCXX_BD_ID and PBX sub-commands ----
constexpr unsigned MFD_SETDONE = 1;  // a daughterboard parameter set
constexpr unsigned MFD_READ = 2;
constexpr unsigned VCXX_SETPARM_RPY = 5;
constexpr unsigned VCXX_READPARM_RPY = 6;
constexpr unsigned VCXX_INFO_RPY = 8;  // count word and 16 data bytes
constexpr unsigned PBX_ACK = 5;
constexpr unsigned PBX_TEXT = 8;  // a NUL-terminated text

// ---- time-slot routing (TS_ROUTE_ID), by kv_data ----
constexpr unsigned TS_ROUTED = 1;
constexpr unsigned TS_BUSY = 3;

// ---- VC_RSC_ID sub-commands ----
constexpr unsigned RSC_STATUS = 1;
constexpr unsigned RSC_ASSIGN = 2;
constexpr unsigned RSC_UNASSIGN = 3;
constexpr unsigned RSC_DSPINFO = 4;
constexpr unsigned RSC_ERROR = 7;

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
