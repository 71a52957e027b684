/*
 * The trunk library libtki: the trunk calls tk_* and extended attributes
 * ATTK_*, the family tags that choose a device's back end, the function
 * table every back end fills, the last-error codes and the error event.
 * Compiles as C and C++.
 */
#ifndef KVRN_TKI_H
#define KVRN_TKI_H

#include "kvbus.h"
#include "kvrn_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The signal list, passed by pointer only (the bus records are in kvbus.h). */
typedef struct TK_SIGINFO TK_SIGINFO;

/* ---- Family tags ---- */
#define TK_QN5 1 /* second-generation device, served by libtkiqn5.so */
#define TK_TKI 0x2000 /* node of the old per-device driver */
#define TK_SPAN 0x800000 /* bound by name on the shared driver stream */
#define TK_MAXDEVS 2048 /* trunk devices recorded at a time */

/* ---- Device types ---- */
#define TK_NTKTS 0x102200 /* a time slot on the shared stream */
#define TK_NTKBD 0x102000 /* a board on the shared stream */

/* ---- Events ---- */
#define TKEV_ERREVT 0x20F0 /* a command failed; the code is the event's error */

/* ---- Last-error codes ---- */
#define ETK_NOERR 0
#define ETK_RANGEERR 1
#define ETK_TMOERR 2
#define ETK_SIZEERR 3
#define ETK_BADBRDERR 4
#define ETK_NOMEMERR 5
#define ETK_BADCMDERR 6
#define ETK_PARAMERR 7
#define ETK_FWERR 8
#define ETK_SKIPRPLYERR 9
#define ETK_SYSTEM 11
#define ETK_BADDEV 12
#define ETK_BUSY 14
#define ETK_SH_BADEXTTS 97
#define ETK_INVMSG 161
#define ETK_MSGCNT 163
#define ETK_INVTS 167
#define ETK_INVBD 168
#define ETK_BADGLOB 170
#define ETK_BADVAL 172
#define ETK_NOWTCALL 185
#define ETK_CASTERR 189
#define ETK_CASDUPTMPL 190
#define ETK_CASTMPLTBLFULL 191
#define ETK_CASINVSUBCMD 192
#define ETK_CASTMPLNOTFND 193
#define ETK_CASTMPLSNDSTOP 194
#define ETK_CASTMPLSNDNOTDONE 195
#define ETK_CASNEXTTMPLNOTFND 196

/* ---- Event classes, mask actions, states ---- */
#define TKG_T1ERREVT 1
#define TKG_SIGEVT 2
#define TKG_PDIGEVT 3
#define TKA_SETMSK 0
#define TKA_ADDMSK 1
#define TKA_SUBMSK 2
#define TKIS_DISABLE 0
#define TKIS_ENABLE 1
#define TKM_SIGINS 0
#define TKM_TRANSP 1
#define TKB_ABIT 0x1
#define TKB_BBIT 0x2
#define TKB_CBIT 0x4
#define TKB_DBIT 0x8

/* Board parameters of tk_setparm and tk_getparm; any other number is a
 * parameter of the firmware. */
#define TKG_SETCLK 128
#define TKG_SETBDMD 129
#define TKG_IDLTYP 130
#define IDLE_7F 0
#define IDLE_FF 1
/* Alarm-handling modes of tk_setalrm (1 lies between them). */
#define TKA_NONE 0
#define TKA_DROP 2

/* A signalling pattern, sent as a dial string. */
typedef struct TK_SIGPATINFO {
    int wait_pattern;
    int wait_delay;
    int repeat;
    unsigned short sig_pattern1;
    unsigned short sig_delay1;
    unsigned short sig_pattern2;
    unsigned short sig_delay2;
    unsigned short sig_pattern3;
    unsigned short sig_delay3;
} TK_SIGPATINFO;

/* ---- The 36 operations of a family, in table order ---- */
typedef struct TK_FUNCTBL {
    char *(*ATTK_BDSGBIT)(int devh);
    long (*ATTK_BDMODE)(int devh);
    long (*ATTK_DNLDVER)(int devh);
    long (*ATTK_IDLEST)(int devh);
    long (*ATTK_ROMVER)(int devh);
    long (*ATTK_STATUS)(int devh);
    long (*ATTK_TSMODE)(int devh);
    long (*ATTK_TSSGBIT)(int devh);
    int (*tk_assignxmitslot)(int devh, SC_TSINFO *sc_tsinfop, unsigned short passwd);
    int (*tk_close)(int devh);
    int (*tk_dial)(int devh, char *dialstr, int tmo);
    int (*tk_getctinfo)(int devh, CT_DEVINFO *ct_devinfop);
    int (*tk_getevtmsk)(int devh, int event, unsigned short *bitmaskp);
    int (*tk_getparm)(int devh, unsigned long param, void *valuep);
    int (*tk_getxmitslot)(int devh, SC_TSINFO *sc_tsinfop);
    int (*tk_listen)(int devh, SC_TSINFO *sc_tsinfop);
    int (*tk_mtfcn)(int devh, unsigned char fncid, int tmo);
    int (*tk_open)(char *name, int oflags);
    int (*tk_rundiag)(int devh, int tmo, char *diagbufp);
    int (*tk_setalrm)(int devh, unsigned int mode);
    int (*tk_setevtmsk)(int devh, int event, unsigned short bitmask, int action);
    int (*tk_setidle)(int devh, unsigned int state);
    int (*tk_setparm)(int devh, unsigned long param, void *valuep);
    int (*tk_setsigmod)(int devh, unsigned int mode);
    int (*tk_settssig)(int devh, unsigned short bitmask, int action);
    int (*tk_settssigsim)(int devh, unsigned short bitmask);
    int (*tk_strtdn)(int devh);
    int (*tk_tstcom)(int devh, int tmo);
    int (*tk_tstdat)(int devh, int tmo);
    int (*tk_unassignxmitslot)(int devh, unsigned short passwd);
    int (*tk_unlisten)(int devh);
    int (*tk_xmitalrm)(int devh, unsigned char alrmtype, unsigned int state);
    int (*tk_xmittone)(int devh, unsigned int state);
    int (*tk_xmitwink)(int devh, int tmo);
    int (*tk_sendevt)(int devh, unsigned long evttype, void *evtdatap, short evtlen, unsigned short flags);
    int (*tk_setexpsig)(TK_SIGINFO *sigp);
} TK_FUNCTBL;

KVRN_API_BEGIN

/* ---- Extended attributes ---- */
char *ATTK_BDSGBIT(int devh);
long ATTK_BDMODE(int devh);
long ATTK_DNLDVER(int devh);
long ATTK_IDLEST(int devh);
long ATTK_ROMVER(int devh);
long ATTK_STATUS(int devh);
long ATTK_TSMODE(int devh);
long ATTK_TSSGBIT(int devh);

/* ---- Trunk calls ---- */
int tk_open(char *name, int oflags);
int tk_close(int devh);
int tk_assignxmitslot(int devh, SC_TSINFO *sc_tsinfop, unsigned short passwd);
int tk_dial(int devh, char *dialstr, int tmo);
int tk_getctinfo(int devh, CT_DEVINFO *ct_devinfop);
int tk_getevtmsk(int devh, int event, unsigned short *bitmaskp);
int tk_getparm(int devh, unsigned long param, void *valuep);
int tk_getxmitslot(int devh, SC_TSINFO *sc_tsinfop);
int tk_listen(int devh, SC_TSINFO *sc_tsinfop);
int tk_mtfcn(int devh, unsigned char fncid, int tmo);
int tk_rundiag(int devh, int tmo, char *diagbufp);
int tk_setalrm(int devh, unsigned int mode);
int tk_setevtmsk(int devh, int event, unsigned short bitmask, int action);
int tk_setidle(int devh, unsigned int state);
int tk_setparm(int devh, unsigned long param, void *valuep);
int tk_setsigmod(int devh, unsigned int mode);
int tk_settssig(int devh, unsigned short bitmask, int action);
int tk_settssigsim(int devh, unsigned short bitmask);
int tk_strtdn(int devh);
int tk_tstcom(int devh, int tmo);
int tk_tstdat(int devh, int tmo);
int tk_unassignxmitslot(int devh, unsigned short passwd);
int tk_unlisten(int devh);
int tk_xmitalrm(int devh, unsigned char alrmtype, unsigned int state);
int tk_xmittone(int devh, unsigned int state);
int tk_xmitwink(int devh, int tmo);
int tk_sendevt(int devh, unsigned long evttype, void *evtdatap, short evtlen, unsigned short flags);

/* Routing of a channel of an old-driver board onto the bus. */
int tk_route(int devh, int chan, int tms, int mode);

int tk_sigpatfcn(int devh, int tmo, TK_SIGPATINFO *sigpatinfop);
int tk_castmgmt(int devh, void *cmdmsgp, void *replymsgp);

/* ---- Family of a device ---- */
int get_tag(int ddd); /* the tag recorded at open, 0 when none */
int is_timeslot(int ddd); /* 1 for a shared-stream time slot, else 0 */

/* ---- Binding of the second-generation library ---- */
extern TK_FUNCTBL qn5func;
extern void *QN5TkiHandle;
extern int (*Qn5tk_QueryDevice)(char *name);
extern void (*qn5tk_SetLastErr)(int devh, int err);
int qn5tk_libinit(void *handle);

/* Typed defaults of the slots the library lacks. */
int qn5_notimpi(int devh);
int qn5_notimpii(int devh, int a);
int qn5_notimpicpi(int devh, char *s, int a);
int qn5_notimpiuci(int devh, unsigned char c, int a);
int qn5_notimpiscp(int devh, SC_TSINFO *ts);
int qn5_notimpiulvp(int devh, unsigned long l, void *p);
int qn5_notimpiusi(int devh, unsigned short u, int a);
int qn5_notimpiui(int devh, unsigned int u);
int qn5_notimpibui(int devh, unsigned char b, unsigned int u);
int qn5_notimpictp(int devh, CT_DEVINFO *ct);
int qn5_notimpius(int devh, unsigned short u);
int qn5_notimpiscpus(int devh, SC_TSINFO *ts, unsigned short u);
int qn5_notimpiiusp(int devh, int a, unsigned short *p);
int qn5_notimpiicp(int devh, int a, char *p);
int qn5_notimpiiusi(int devh, int a, unsigned short u, int b);
int qn5_notimpiulvpsus(int devh, unsigned long l, void *p, short s, unsigned short u);
char *qn5_notimpcp(int devh);
long qn5_notimpli(int devh);
int qn5_notimpcpi(char *name, int oflags);
int qn5_notimpdtp(TK_SIGINFO *sigp);
int qn5_notimpicp(char *name);
void qn5_notimpvii(int devh, int err);

KVRN_API_END

#ifdef __cplusplus
}
#endif

#endif
