/*
 * The KV_DRVCMD driver message: the control part of every command, reply and
 * event on a board driver's stream, and the bind block of the bind ioctl.
 * Every board library (voice, trunk, ...) speaks it; the voice library's
 * reply record and its firmware codes are in vcxx.h.
 *
 * All fields are little-endian at the byte offsets below; they are built and
 * read byte by byte (kvbytes.h), never by casting a struct over the buffer.
 */
#ifndef KVRN_KVDRVCMD_H
#define KVRN_KVDRVCMD_H

/* ---- Layout (byte offsets) ---- */
#define KV_DRVCMD_SZ 204 /* control part as sent */
#define KV_DRVCMD_INMAX 252 /* largest inbound control part read */
#define KV_DRVCMD_BUFSZ 292 /* a buffer holding one inbound control part */
#define KVD_HANDLE 0 /* u32 driver handle */
#define KVD_MSGTYPE 8 /* u16 cm_msg_type */
#define KVD_WORD10 10 /* u16: 1, or 2 for long-running commands */
#define KVD_TIMEOUT 12 /* u32 */
#define KVD_NREPLIES 18 /* u16 cm_nreplies */
#define KVD_REPLIES 20 /* reply list, KVD_REPLY_SZ bytes per entry */
#define KVD_REPLY_SZ 8
#define KVD_MAXREPLIES 12
#define KVD_FWPROTO 118 /* u16 fw_protocol */
#define KVD_FWIDENT 120 /* u16 fw_msg_ident */
#define KVD_FWERR 122 /* u16 fw_errcode, inbound only */
#define KVD_BODY 124 /* 40 bytes of message body */
#define KVD_CMD 164 /* firmware command: kv_cmd, kv_sub, six data bytes */
#define KVD_CMD_SUB2 170 /* sub-command byte of kv_cmd 1 */
#define KVD_RPY 172 /* firmware reply, 32 bytes */
#define KVD_RPY_SZ 32

/* Reply-list entry fields, relative to the entry */
#define KVD_RL_KIND 0 /* u16 RL_* kind */
#define KVD_RL_IDENT 4 /* u16 awaited identifier */
#define KVD_RL_WORD 6 /* u16 extra word */

#define KVD_TMO_VALUE 30000 /* time-out word of every command */
#define KV_BADHANDLE 0xFFFFFFFFu /* the handle of a command bound to no device */

/* ---- Bind block: the body of the bind ioctl (MC_BIND) ---- */
#define KVD_BIND_LEN 188 /* header, body and a 32-byte name */
#define KVD_BIND_HANDLE 148 /* u32, filled by the driver */
#define KVD_BIND_NAMELEN 152 /* u32 length of the name with its NUL */
#define KVD_BIND_NAME 156 /* the name and its NUL */

/* ---- cm_msg_type ---- */
#define MT_DRVCMD 1
#define MT_FWCMD 2
#define MT_BULK 3
#define MT_VIRTEVENT 4
#define MT_EVENT 5
#define MT_REPLY 6
#define MT_ERRORREPLY 7

/* ---- Reply-list kinds ---- */
#define RL_KIND 0x20
#define RL_KIND_LONG 0xA0
#define RL_MATCHED 0x01

/* ---- fw_msg_ident of the driver commands every board library uses ---- */
#define MC_BIND 0x1001
#define MC_UNBIND 0x1002
#define MC_EVTMASK 0x1003
#define MC_GETEVTMASK 0x1004
#define MC_STATE 0x1005
#define MC_IDLESTATE 0x1006
#define MC_SENDEVT 0x1010
#define MC_IPCEVENT 0x1011
#define MC_STOP 0x2001
#define MC_BDMSG 0x2002
#define MC_DEVINFO 0x2003
#define MC_OPENCNT 0x2005
#define MC_BDRESET 0x2006
#define MC_SETSTOP 0x2007

#endif
