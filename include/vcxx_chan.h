/*
 * libvcxx: control of a voice channel and its board outside play and
 * record: call-status events and event masks, user events between the
 * processes that hold a device, the hook switch and the ring wait, the
 * digit buffer and the detectors, daughterboard memory, speed and volume,
 * MFC R2 signals, caller ID, and the printers of the firmware's replies.
 *
 * Every call begins like any voice call: a second-generation device goes to
 * the bound entry of the same name where the comment says "forwards".
 */
#ifndef KVRN_VCXX_CHAN_H
#define KVRN_VCXX_CHAN_H

#include "vcxx.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* ---- Call-status events and event masks ---- */
#define VC_EVTMASK_SZ 132 /* the driver's event-mask block */
#define VC_CSTREC_SZ 16 /* a call-status record: VC_CST and 12 bytes of a tone event */
#define EVFL_SENDALL 3

/* Sets the firmware events of a channel from an event mask (forwards). */
int vc_setevtmsk(int dev, unsigned int evtmask);
/* The driver's 132-byte event-mask block of a device into maskp. */
int vc_getevtmsk(int dev, void *maskp);
/* Waits for one call-status event into a 16-byte record; timeout in seconds,
 * -1 no limit (forwards). */
int vc_getevt(int dev, VC_CST *cstp, int timeout);
/* Sends an event of evttype with evtlen (0..256) bytes to the other holders
 * of the device; flags must have a bit of EVFL_SENDALL (forwards). */
int vc_sendevt(int dev, unsigned int evttype, void *evtdatap, short evtlen, unsigned short flags);
/* A signal handler that only notes the time-out. */
void kv_evnt_sighndlr(void);

/* ---- Hook, rings, driver housekeeping ---- */
/* state KV_ONHOOK or KV_OFFHOOK; mode EV_ASYNC or synchronous (forwards). */
int vc_sethook(int dev, int state, unsigned short mode);
/* Waits for nrings rings (timeout in seconds per call-status event, -1 none)
 * and, with hook 1, goes off-hook (forwards). */
int vc_wtring(int dev, int nrings, int hook, int timeout);
/* vc_wtring handing on the ring report byte (bit 0: caller ID came). */
int _vc_wtringEx(int dev, int nrings, int hook, int timeout, unsigned char *bcntp);
int _vc_bdreset(int dev);
/* Passes a 16-byte block to the driver's stop set-up unread. */
int _vc_setstop(int dev, void *dsp);

/* ---- Digit buffer and detectors ---- */
#define DM_DIGITS 0x1
#define DM_PULSE0 0x2
#define DM_PULSE1 0x4
#define DM_MF 0x8
#define DM_PULSE2 0x10
#define DM_PULSE2V1 0x20
#define HST_STARTDET 1
#define HST_STOPDET 2

int vc_clrdigbuf(int dev); /* forwards */
int vc_setdigtyp(int dev, unsigned short dmask); /* forwards */
int vc_setpulse(VC_DEVSTRUCT *devp, int on, int method, int variant);
int vc_setmfdet(VC_DEVSTRUCT *devp, unsigned short mode);
int vc_rearm(int dev);
void vc_clrcap(VC_CAP *capp);
int vc_clrtpt(DV_TPT *tptp, int size);

/* ---- Daughterboard memory (board devices) ---- */
#define VC_DBDNLD_MAX 255
int _vc_dbdnld(int dev, void *buffer, int len);
int _vc_dbstart(int dev, unsigned char hwsign);
int _vc_dbstop(int dev, unsigned char hwsign);

/* ---- Speed and volume ---- */
#define SV_SPEEDTBL 1
#define SV_VOLUMETBL 2
#define SV_ABSPOS 0x00
#define SV_RELCURPOS 0x10
#define SV_TOGGLE 0x20
#define SV_WRAPMOD 0x10
#define SV_SETDEFAULT 0x20
#define SV_SUB40PCT (-4)
#define SV_ADD50PCT 5
#define SV_SUB8DB (-4)
#define SV_ADD8DB 4
#define SV_NORMAL 255
#define VC_SVCB_SZ 6
#define VC_SVMT_SZ 21

/* One adjustment condition, sent to the board as it is (6 bytes). */
#pragma pack(push, 1)
struct VC_SVCB {
    unsigned short type; /* table bit | adjustment type */
    short adjsize;
    unsigned char digit;
    unsigned char digtype;
};
/* One modification table (21 bytes). */
struct VC_SVMT {
    signed char decrease[10];
    signed char origin;
    signed char increase[10];
};
#pragma pack(pop)

int vc_adjsv(int ddd, int tbltype, int action, int adjsize); /* forwards */
int vc_getcursv(int ddd, int *curvolp, int *curspeedp); /* forwards */
int vc_setsvcond(int ddd, int numblks, VC_SVCB *adjarrp); /* forwards */
int vc_clrsvcond(int ddd); /* forwards */
int vc_setsvmt(int ddd, int tbltype, VC_SVMT *svmtp, int flag); /* forwards */
int vc_getsvmt(int ddd, int tbltype, VC_SVMT *svmtp); /* forwards */
int vc_addspddig(int ddd, char digit, short adjval);
int vc_addvoldig(int ddd, char digit, short adjval);

/* ---- MFC R2 signals ---- */
#define R2_ALLSIG 255
#define R2_NSIG 15
#define R2_NSOCSIG 17
typedef struct R2_SIGFREQ {
    unsigned int f1, f2; /* Hz; f2 0 for a single tone */
} R2_SIGFREQ;
extern int r2_protocol; /* 1: fsig and bsig; 2: socsig */
extern const R2_SIGFREQ fsig[R2_NSIG];
extern const R2_SIGFREQ bsig[R2_NSIG];
extern const R2_SIGFREQ socsig[R2_NSOCSIG];

int r2_creatfsig(int chdev, int toneid); /* forwards */
int _r2_creatbsig(int chdev, int toneid);
int r2_playbsig(int chdev, int backwardsig, int forwardsig, int mode); /* forwards */
int _r2_playfsig(int chdev, int forwardsig, int backwardsig, int mode);
int vc_getr2mf(int chdev, char *src1_ptr, int src1_len, char *src2_ptr, int src2_len, char *dest_ptr, int dest_len,
               unsigned short mode); /* forwards */

/* ---- Caller ID ---- */
#define CLIDINFO_CALLID 258
#define CLIDINFO_GENERAL 256
#define VC_CLIDAREA_SZ 258

int vc_gtextcallid(int chdev, int infotype, unsigned char *bufp); /* forwards */
int vc_gtcallid(int chdev, unsigned char *bufp); /* forwards */
int vc_wtcallid(int chdev, int nrings, int timeout, unsigned char *bufp); /* forwards */

/* ---- Printers of firmware replies (standard output) and dumps (trace) ---- */
void vc_decode(const void *rp);
void pr_cmdtype(unsigned char cmd);
void pr_errcmd(unsigned char cmd);
void pr_cmd(unsigned char cmd);
void pr_lstat(unsigned char lstat);
void pr_reason(unsigned short data2);
void pr_transit(unsigned short data);
void dump_datab(const void *ptr, int len);

KVRN_API_END
#ifdef __cplusplus
}
static_assert(sizeof(VC_SVCB) == 6, "VC_SVCB is 6 bytes");
static_assert(sizeof(VC_SVMT) == 21, "VC_SVMT is 21 bytes");
#else
_Static_assert(sizeof(VC_SVCB) == 6, "VC_SVCB is 6 bytes");
_Static_assert(sizeof(VC_SVMT) == 21, "VC_SVMT is 21 bytes");
#endif
#endif
