/*
 * Station-interface boards of libtki: the party record and control block,
 * the station error codes, the per-family operation table and the public
 * lq_ and ATLQ_ calls with their shared-stream (nlq_), old-driver (olq_)
 * and second-generation (Qn5_lq_) implementations. Compiles as C and C++.
 */
#ifndef KVRN_LQI_H
#define KVRN_LQI_H

#include "kvmode.h"
#include "kvrn_api.h"
#include "tki.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A conference party or station: what chan_num selects (chan_sel 1 is
 * refused), and its attribute. */
typedef struct LQ_CDT {
    int chan_num;
    int chan_sel;
    /* lq_getcde has no other output argument, so the attribute it reads can only come back in this
       field. The caller supplies the record and says in the two fields above which party is meant. */
    int chan_attr;
} LQ_CDT;

/* A station control block (lq_setcb). */
typedef struct LQ_NCB {
    /* The two bytes come before the shorts, so with 2-byte shorts the fields sit at offsets 0, 1,
       2 and 4 and leave no gap. Unlike CT_DEVINFO, no assertion pins this layout, so check it by
       hand if a field is added or moved. */
    unsigned char volume;
    unsigned char tone;
    short duration;
    short pulse;
} LQ_NCB;

/* Station error codes beyond the trunk's. */
#define E_LQINVPTYCNT 202 /* "Invalid Number of Parties in Message" */
#define E_LQBADRNGSTA 219 /* "Can't ring - station busy" */
#define E_LQINVPTYTYPE 221 /* "Invalid Conference Member Type" */
#define E_LQINVRNGCNT 234 /* "Invalid Ring Count" */
/* The same number as ETK_BADVAL in tki.h, so a last-error value of 172 matches either name. The
   four codes above have no counterpart among the ETK_ codes. */
#define E_LQBADVAL 172

/* The ring length is an unsigned short, which can hold up to 65535, so the argument type alone
   does not enforce this limit. */
#define MAXRINGS 255 /* most rings of one lq_genring */
/* This bounds numpty of one call, not the size of a conference: lq_addtoconf adds to an existing
   one. Six parties, for example, take one lq_estconf with four records and then two lq_addtoconf
   calls with one record each. */
#define MAXPTY_ESTCONF 4 /* most parties of one lq_estconf */
/* Most parties of a party list: five 12-party parts and a last part of up
 * to 12; the caller's array of lq_getcnflist holds this many records. */
#define MAXPTY_CNFLIST 72
#define TK_IDLE 1 /* the driver's idle state of a device */
#define LQ_ONHOOK 0
/* Off hook is 16 and not 1, so compare a hook state with these names instead of treating it as a 0
   or 1 flag. */
#define LQ_OFFHOOK 16
#define LQG_UDRNGCAD 49 /* user-defined ring cadence */
#define LQG_PDRNGCAD 52 /* predefined ring cadence (presets 1..6) */
#define LQSP_STPWR 'C' /* station parameter: power */
/* One number serves as both key and value, so a stored mark reads back as 129. Keep the key
   different from NTK_KEY_EXTATTR, which is 1 and is also a deposit key. */
#define LQ_GENERATION 129 /* deposit key and value of a second-generation device */

/* The operations of a station family, in slot order. */
typedef struct LQ_FUNCTBL {
    /* Slots are matched by position when a table is filled with a plain initializer list. The
       public, nlq_, olq_ and Qn5_ declarations below repeat these 27 operations in the same order,
       so a new operation has to go in at the same place in all of them. Neighbours such as this
       slot and the next share a signature, so the compiler would not notice if they were swapped. */
    int (*lq_setbrdparm)(int dev, char param, void *valuep);
    int (*lq_getbrdparm)(int dev, char param, void *valuep);
    int (*ATLQ_STATINFO)(int dev, char *statinfop);
    char *(*ATLQ_FEMINFO)(int dev);
    int (*lq_genziptone)(int dev);
    int (*lq_estconf)(int dev, LQ_CDT *cdt, int numpty, int confattr, int *confID);
    int (*lq_delconf)(int dev, int confID);
    int (*lq_addtoconf)(int dev, int confID, LQ_CDT *cdt);
    int (*lq_remfromconf)(int dev, int confID, LQ_CDT *cdt);
    int (*lq_setcb)(int dev, int param, LQ_CDT *cdt, void *valuep);
    int (*lq_getcb)(int dev, int param, LQ_CDT *cdt, void *valuep);
    int (*lq_getcde)(int dev, int confID, LQ_CDT *cdt);
    int (*lq_setcde)(int dev, int confID, LQ_CDT *cdt);
    int (*lq_monconf)(int dev, int confID, int *lts);
    int (*lq_unmonconf)(int dev, int confID);
    int (*lq_genring)(int dev, unsigned short len, unsigned short mode);
    int (*lq_setvol)(int dev, int steps, int type);
    /* Only reading the event mask has a slot. lq_setevtmsk is declared as a public call but is not
       part of this table, so a family table alone does not cover both directions. */
    int (*lq_getevtmsk)(int dev, int event, unsigned short *bitmaskp);
    int (*lq_stopfn)(int dev, int fctid);
    int (*ATLQ_NUMCHAN)(int dev);
    int (*ATLQ_TSSGBIT)(int dev);
    int (*lq_chgxtder)(int dev, int xid, LQ_CDT *cdt);
    int (*lq_delxtdcon)(int dev, int xid);
    int (*lq_estxtdcon)(int dev, LQ_CDT *cdt, int *xid);
    int (*lq_dsprescount)(int dev, int *res_count);
    /* No capacity is passed, so the callee cannot learn how long the array is. Give it
       MAXPTY_CNFLIST records even when few parties are expected; numpty is a pointer, which lets
       the count come back. */
    int (*lq_getcnflist)(int dev, int confID, int *numpty, LQ_CDT *cdt);
    int (*lq_setstparm)(int dev, char param, void *valuep);
} LQ_FUNCTBL;

/* One row of a table bound by name from a second-generation library. */
typedef struct QN5_BINDENTRY {
    const char *name;
    /* A generic function pointer, so that one row type can hold functions of different signatures;
       the conferencing table in mxr.h uses it too. Cast it back to the function's real type before
       calling, because a call through the wrong type is undefined. */
    void (*func)(void);
} QN5_BINDENTRY;

KVRN_API_BEGIN

/* ---- public station calls ---- */
int lq_open(char *name, int oflags);
/* This call and the others down to lq_SetMsgWaitInd have no slot in LQ_FUNCTBL, so adding a slot
   there does not route them. Each has a Qn5_ counterpart below. */
int lq_close(int devh);
int lq_getxmitslot(int devh, SC_TSINFO *tsinfop);
/* The list must name exactly one slot: sc_numts is 1 and sc_tsarrayp points to a single int from 0
   to 2047, since KV_BUS_SLOTS is 2048. */
int lq_listen(int devh, SC_TSINFO *tsinfop);
int lq_unlisten(int devh);
int lq_getctinfo(int devh, CT_DEVINFO *devinfop);
int lq_setevtmsk(int devh, int event, unsigned short bitmask, int action);
int lq_tstcom(int devh, int tmo);
int lq_tstdat(int devh, int tmo);
/* The mode is unsigned because EV_ASYNC is 0x8000, the top bit of a 16-bit word; a signed short
   would turn it negative and widen it to a different int. */
int lq_genringex(int devh, unsigned short len, unsigned short mode, unsigned short cadid);
int lq_genringCallerID(int devh, unsigned short len, unsigned short mode, unsigned short cadid, char *oa, void *rfu);
long ATLQ_DNLDVER(int devh);
int lq_SetMsgWaitInd(int dev, unsigned short IndicatorState, void *RFU1, void *RFU2);

int lq_setbrdparm(int dev, char param, void *valuep);
int lq_getbrdparm(int dev, char param, void *valuep);
int ATLQ_STATINFO(int dev, char *statinfop);
char *ATLQ_FEMINFO(int dev);
int lq_genziptone(int dev);
int lq_estconf(int dev, LQ_CDT *cdt, int numpty, int confattr, int *confID);
int lq_delconf(int dev, int confID);
int lq_addtoconf(int dev, int confID, LQ_CDT *cdt);
int lq_remfromconf(int dev, int confID, LQ_CDT *cdt);
int lq_setcb(int dev, int param, LQ_CDT *cdt, void *valuep);
int lq_getcb(int dev, int param, LQ_CDT *cdt, void *valuep);
int lq_getcde(int dev, int confID, LQ_CDT *cdt);
int lq_setcde(int dev, int confID, LQ_CDT *cdt);
int lq_monconf(int dev, int confID, int *lts);
int lq_unmonconf(int dev, int confID);
int lq_genring(int dev, unsigned short len, unsigned short mode);
int lq_setvol(int dev, int steps, int type);
int lq_getevtmsk(int dev, int event, unsigned short *bitmaskp);
int lq_stopfn(int dev, int fctid);
int ATLQ_NUMCHAN(int dev);
int ATLQ_TSSGBIT(int dev);
int lq_chgxtder(int dev, int xid, LQ_CDT *cdt);
int lq_delxtdcon(int dev, int xid);
/* The identifier is written through xid, and lq_chgxtder and lq_delxtdcon take it by value, so the
   caller has to keep it for as long as the connection exists. */
int lq_estxtdcon(int dev, LQ_CDT *cdt, int *xid);
int lq_dsprescount(int dev, int *res_count);
int lq_getcnflist(int dev, int confID, int *numpty, LQ_CDT *cdt);
int lq_setstparm(int dev, char param, void *valuep);

/* ---- the shared-stream implementations ---- */
int nlq_setbrdparm(int dev, char param, void *valuep);
int nlq_getbrdparm(int dev, char param, void *valuep);
int nATLQ_STATINFO(int dev, char *statinfop);
char *nATLQ_FEMINFO(int dev);
int nlq_genziptone(int dev);
int nlq_estconf(int dev, LQ_CDT *cdt, int numpty, int confattr, int *confID);
int nlq_delconf(int dev, int confID);
int nlq_addtoconf(int dev, int confID, LQ_CDT *cdt);
int nlq_remfromconf(int dev, int confID, LQ_CDT *cdt);
int nlq_setcb(int dev, int param, LQ_CDT *cdt, void *valuep);
int nlq_getcb(int dev, int param, LQ_CDT *cdt, void *valuep);
int nlq_getcde(int dev, int confID, LQ_CDT *cdt);
int nlq_setcde(int dev, int confID, LQ_CDT *cdt);
int nlq_monconf(int dev, int confID, int *lts);
int nlq_unmonconf(int dev, int confID);
int nlq_genring(int dev, unsigned short len, unsigned short mode);
int nlq_setvol(int dev, int steps, int type);
int nlq_getevtmsk(int dev, int event, unsigned short *bitmaskp);
int nlq_stopfn(int dev, int fctid);
int nATLQ_NUMCHAN(int dev);
int nATLQ_TSSGBIT(int dev);
int nlq_chgxtder(int dev, int xid, LQ_CDT *cdt);
int nlq_delxtdcon(int dev, int xid);
int nlq_estxtdcon(int dev, LQ_CDT *cdt, int *xid);
int nlq_dsprescount(int dev, int *res_count);
int nlq_getcnflist(int dev, int confID, int *numpty, LQ_CDT *cdt);
int nlq_setstparm(int dev, char param, void *valuep);
/* This call and the two after it have no LQ_FUNCTBL slot and no lq_ name. Their signatures match
   mxr_alloctslot, mxr_unalloctslot and mxr_gettsreq in mxr.h, so change both sides together. */
int nlq_alloctslot(int dev, int numts, int basets, int type, unsigned short passwd);
int nlq_unalloctslot(int dev, int type, unsigned short passwd);
int nlq_gettsreq(int dev, int type, unsigned short *numtsp);

/* ---- the old-driver implementations ---- */
int olq_setbrdparm(int msdev, char param, void *valuep);
int olq_getbrdparm(int msdev, char param, void *valuep);
int oATLQ_STATINFO(int msdev, char *statinfop);
char *oATLQ_FEMINFO(int msdev);
int olq_genziptone(int msdev);
int olq_estconf(int msdev, LQ_CDT *cdt, int numpty, int confattr, int *confIDp);
int olq_delconf(int msdev, int confID);
int olq_addtoconf(int msdev, int confID, LQ_CDT *cdt);
int olq_remfromconf(int msdev, int confID, LQ_CDT *cdt);
int olq_setcb(int msdev, int param, LQ_CDT *cdt, void *valuep);
int olq_getcb(int msdev, int param, LQ_CDT *cdt, void *valuep);
int olq_getcde(int msdev, int confid, LQ_CDT *cdt);
int olq_setcde(int msdev, int confid, LQ_CDT *cdt);
int olq_monconf(int msdev, int confid, int *lts);
int olq_unmonconf(int msdev, int confid);
int olq_genring(int msdev, unsigned short len, unsigned short mode);
int olq_setvol(int msdev, int steps, int type);
int olq_getevtmsk(int devh, int event, unsigned short *bitmaskp);
int olq_stopfn(int msdev, int fctid);
int oATLQ_NUMCHAN(int msdev);
int oATLQ_TSSGBIT(int devh);
int olq_chgxtder(int msdev, int xid, LQ_CDT *cdt);
int olq_delxtdcon(int msdev, int xid);
int olq_estxtdcon(int msdev, LQ_CDT *cdt, int *xid);
int olq_dsprescount(int msdev, int *res_count);
int olq_getcnflist(int msdev, int confID, int *numpty, LQ_CDT *cdt);
int olq_setstparm(int msdev, char param, void *paramvalue);
/* From here to olq_setparm the functions lie outside LQ_FUNCTBL and have to be called by name. */
int oATLQ_TERMMSK(int msdev);
/* Both xid and lts are outputs; olq_unmonx later needs the xid value, not the pointer. */
int olq_monx(int msdev, LQ_CDT *xde1, LQ_CDT *xde2, int *xid, int *lts);
int olq_unmonx(int msdev, int xid);
/* The parameter number is an unsigned long, as in tk_getparm, while the board-parameter calls take
   a char. Numbers such as TKG_SETCLK, 128, fit here but would become negative in a signed char. */
int olq_getparm(int devh, unsigned long param, void *valuep);
int olq_setparm(int devh, unsigned long param, void *valuep);

/* ---- the second-generation station binding ---- */
extern void *QN5LqiHandle;
/* The bound is part of the declaration, so the definition must change with it when a row is added. */
extern QN5_BINDENTRY Qn5LqiFunc[43];
int Qn5_lq_libinit(void *handle);
/* Takes a name and not a device handle, so it can be asked about a device that is not open. */
int Qn5_lq_QueryDevice(char *name);
int Qn5_lq_open(char *name, int oflags);
int Qn5_lq_close(int dev);
int Qn5_lq_getxmitslot(int dev, SC_TSINFO *tsinfop);
int Qn5_lq_listen(int dev, SC_TSINFO *tsinfop);
int Qn5_lq_unlisten(int dev);
int Qn5_lq_getctinfo(int dev, CT_DEVINFO *devinfop);
int Qn5_lq_setevtmsk(int dev, int event, unsigned short bitmask, int action);
int Qn5_lq_tstcom(int dev, int tmo);
int Qn5_lq_tstdat(int dev, int tmo);
int Qn5_lq_genringex(int dev, unsigned short len, unsigned short mode, unsigned short cadid);
int Qn5_lq_genringCallerID(int dev, unsigned short len, unsigned short mode, unsigned short cadid, char *oa, void *rfu);
int Qn5_lq_SetMsgWaitInd(int dev, unsigned short IndicatorState, void *RFU1, void *RFU2);
/* Returns int where ATLQ_DNLDVER returns long. If long is wider, a result with its top bit set is
   sign-extended and becomes a negative long. */
int Qn5_ATLQ_DNLDVER(int dev);
int Qn5_lq_setbrdparm(int dev, char param, void *valuep);
int Qn5_lq_getbrdparm(int dev, char param, void *valuep);
int Qn5_ATLQ_STATINFO(int dev, char *statinfop);
char *Qn5_ATLQ_FEMINFO(int dev);
int Qn5_lq_genziptone(int dev);
int Qn5_lq_estconf(int dev, LQ_CDT *cdt, int numpty, int confattr, int *confID);
int Qn5_lq_delconf(int dev, int confID);
int Qn5_lq_addtoconf(int dev, int confID, LQ_CDT *cdt);
int Qn5_lq_remfromconf(int dev, int confID, LQ_CDT *cdt);
int Qn5_lq_setcb(int dev, int param, LQ_CDT *cdt, void *valuep);
int Qn5_lq_getcb(int dev, int param, LQ_CDT *cdt, void *valuep);
int Qn5_lq_getcde(int dev, int confID, LQ_CDT *cdt);
int Qn5_lq_setcde(int dev, int confID, LQ_CDT *cdt);
int Qn5_lq_monconf(int dev, int confID, int *lts);
int Qn5_lq_unmonconf(int dev, int confID);
int Qn5_lq_genring(int dev, unsigned short len, unsigned short mode);
int Qn5_lq_setvol(int dev, int steps, int type);
int Qn5_lq_getevtmsk(int dev, int event, unsigned short *bitmaskp);
int Qn5_lq_stopfn(int dev, int fctid);
int Qn5_ATLQ_NUMCHAN(int dev);
int Qn5_ATLQ_TSSGBIT(int dev);
int Qn5_lq_chgxtder(int dev, int xid, LQ_CDT *cdt);
int Qn5_lq_delxtdcon(int dev, int xid);
int Qn5_lq_estxtdcon(int dev, LQ_CDT *cdt, int *xid);
int Qn5_lq_dsprescount(int dev, int *res_count);
int Qn5_lq_getcnflist(int dev, int confID, int *numpty, LQ_CDT *cdt);
int Qn5_lq_setstparm(int dev, char param, void *valuep);

/* Closes the region opened by KVRN_API_BEGIN. mxr.h includes this header and then opens a region
   of its own, so the pair has to balance within this header. */
KVRN_API_END

#ifdef __cplusplus
}
#endif

#endif
