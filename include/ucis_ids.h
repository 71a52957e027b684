/*
 * Set and parameter ids of the generic call-control parameter blocks that
 * the ISDN adapter libucis reads and writes, shared by the adapter, the
 * stand-in core and the tests. Ids with a fixed value are the core's; the
 * others are this system's own choice. Compiles as C and C++.
 */
#ifndef KVRN_UCIS_IDS_H
#define KVRN_UCIS_IDS_H

/* Sets of the generic core. */
#define UCSET_CALL_CONFIG 0x1003
#define UCSET_CHAN_CAPABILITY 0x1004
#define UCSET_SERVREQ 0x1006

/* Sets of the ISDN adapter. */
#define UCIS_SET_ADDRESS 0x4201
#define UCIS_SET_BEARERCHNL 0x4211
#define UCIS_SET_DLINK 0x4231
#define UCIS_SET_DLINKCFG 0x4232
#define UCIS_SET_DCHANCFG 0x4233
#define UCIS_SET_EVENTMSK 0x4241
#define UCIS_SET_FACILITY 0x4242
#define UCIS_SET_GENERIC 0x4251
#define UCIS_SET_SERVREQ 0x4261
#define UCIS_SET_TONE 0x4262
#define UCIS_SET_IE 0x4263
#define UCIS_SET_SNDMSG 0x4264
#define UCIS_SET_CALLPROGRESS 0x4265
#define UCIS_SET_CHANSTATE 0x4266

/* UCSET_CALL_CONFIG / UCSET_CHAN_CAPABILITY parameters. */
#define UCPARM_TYPE 1
#define UCPARM_CAPABILITY 2
#define UCPARM_RATE 3

/* UCIS_SET_GENERIC parameters. */
#define UCIS_PARM_EVENTDATAP 5
#define UCIS_PARM_EXTENSION_EVENTS 9
#define UCIS_PARM_NEW_MODEL 10

/* UCIS_SET_DLINK parameters. */
#define UCIS_PARM_DLINK_CES 1
#define UCIS_PARM_DLINK_SAPI 2
#define UCIS_PARM_DLINK_STATE 3

/* UCIS_SET_SERVREQ parameters (a terminal's registration answer). */
#define UCIS_PARM_SERVREQ_CAUSE 1
#define UCIS_PARM_SERVREQ_INTERPRETER 2
#define UCIS_PARM_SERVREQ_TID 3
#define UCIS_PARM_SERVREQ_USID 4

/* Further parameters of the adapter's sets. */
#define UCIS_PARM_IEDATA 1
#define UCIS_PARM_SNDMSGTYPE 1
#define UCIS_PARM_CALLPROGRESS_INDICATOR 1
#define UCIS_PARM_CALLPROGRESS_TONETYPE 2
#define UCIS_PARM_FACILITY_CODINGVALUE 1
#define UCIS_PARM_FACILITY_FEATURESERVICE 2
#define UCIS_PARM_TRANSFERMODE 1
#define UCIS_PARM_TRANSFERRATE 2

/* Extension ids of the line-device table's extension entry. */
#define UCIS_EXID_CALLPROGRESS 1
#define UCIS_EXID_GETBCHANSTATE 2
#define UCIS_EXID_GETDCHANSTATE 3
#define UCIS_EXID_GETDLINKSTATE 4
#define UCIS_EXID_GETENDPOINT 5
#define UCIS_EXID_GETFRAME 6
#define UCIS_EXID_GETNETCRV 7
#define UCIS_EXID_GETNONCALLMSG 8
#define UCIS_EXID_PLAYTONE 9
#define UCIS_EXID_SETDLINKSTATE 10
#define UCIS_EXID_SNDFRAME 11
#define UCIS_EXID_SNDMSG 12
#define UCIS_EXID_SNDNONCALLMSG 13
#define UCIS_EXID_STOPTONE 14
#define UCIS_EXID_TONEREDEFINE 15

/* UCIS_SET_TONE parameters (fields of a tone, 2 bytes each). */
#define UCIS_PARM_TONE_AMP1 1
#define UCIS_PARM_TONE_AMP2 2
#define UCIS_PARM_TONE_DURATION 3
#define UCIS_PARM_TONE_FREQ1 4
#define UCIS_PARM_TONE_FREQ2 5
#define UCIS_PARM_TONE_OFF1 6
#define UCIS_PARM_TONE_ON1 7

/* Further UCIS_SET_GENERIC parameters of the extensions. */
#define UCIS_PARM_CRNTYPE 3
#define UCIS_PARM_NETCRV 6

/* UCIS_SET_CHANSTATE parameters of the channel-state answers. */
#define UCIS_PARM_BCHANSTATE 1
#define UCIS_PARM_DCHANSTATE 2

/* The largest element data an extension takes. */
#define UCIS_MAXLEN_IEDATA 254

#endif
