/*
 * The old per-device driver family of libtki: the ioctl command frame, the
 * device's attribute record, the command call, the event fetcher, the open
 * and close of a node and the standard attribute functions. Compiles as C
 * and C++.
 */
#ifndef KVRN_TKI_OTK_H
#define KVRN_TKI_OTK_H

#include <stddef.h>

#include "kdv.h"
#include "kvrn_api.h"
#include "tki.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- TK_DRVCMD: the ioctl buffer, a 92-byte header and a data area ---- */
#define TK_DRVCMD_HDRSZ 92
#define TK_DRVCMD_MINDATA 48 /* least data area */
#define TK_MAXREPLIES 10
#define TK_OFF_FLAGS 2 /* 16 bits */
#define TK_OFF_REPCNT 5 /* 8 bits */
#define TK_OFF_REPLIES 6 /* 10 x {qualifier 16, reply command 16} */
#define TK_OFF_DATLEN 46 /* 32 bits */
#define TK_OFF_TMO 50 /* 16 bits */
#define TK_OFF_MSGCMD 74 /* 8 bits */
#define TK_OFF_REPLYCMD 77 /* 8 bits, written by the driver */
#define TK_FLAG_NOREPLY 2 /* set when no reply is listed */
#define TK_DEFAULT_TMO 60 /* time-out word for a caller's -1 */

/* ioctl commands */
#define TK_IOC_FWCMD 7
#define TK_IOC_ATTR 8
#define TK_IOC_SETLOCAL 9
#define TK_IOC_GETLOCAL 10
#define TK_MSG_NODATA 0x40 /* bit of a firmware command that sends no data */
#define TK_ABORT_CMD 254
#define TKT_DATRSP 0x80 /* reply command of the data test */

/* One entry of the reply list. */
typedef struct TK_REPLY {
    unsigned short qualifier;
    unsigned short command;
} TK_REPLY;

/* The attribute record of one open device. */
typedef struct DV_ATTR {
    int drvver;
    int feature;
    int ioport;
    int irqnum;
    int lasterr;
    int libver;
    char devname[81];
    int subdevs; /* time slots of a board; -1 for a time slot */
    int tech;
    int devtype;
} DV_ATTR;

KVRN_API_BEGIN

int tk_sndcmd(DV_DEVSTRUCT *devp, int ioctlcmd, int msgcmd, void *datbufp, int datsize, int repcnt, TK_REPLY *repliesp,
              unsigned short flags, int tmo);
void tk_sndabort(int handle);
int tk_setexpsig(TK_SIGINFO *siginfop);
struct EV_EBLK *tk_getevt(DV_DEVSTRUCT *devp);
int otk_open(char *name, int oflags);
int otk_close(int handle);
int tk_setstdatr(DV_DEVSTRUCT *devp);

long tk_drvver(DV_DEVSTRUCT *devp);
char *tk_errmsgp(DV_DEVSTRUCT *devp);
long tk_feature(DV_DEVSTRUCT *devp);
long tk_ioport(DV_DEVSTRUCT *devp);
long tk_irqnum(DV_DEVSTRUCT *devp);
long tk_lasterr(DV_DEVSTRUCT *devp);
long tk_libver(DV_DEVSTRUCT *devp);
char *tk_namep(DV_DEVSTRUCT *devp);
long tk_ramaddr(DV_DEVSTRUCT *devp);
long tk_subdevs(DV_DEVSTRUCT *devp);
long tk_tech(DV_DEVSTRUCT *devp);
long tk_type(DV_DEVSTRUCT *devp);

/* Extended attributes (the board's signalling bits: 30 bytes, one per
 * time slot, overwritten by the next call). */
char *oATTK_BDSGBIT(int devh);
long oATTK_BDMODE(int devh);
long oATTK_DNLDVER(int devh);
long oATTK_IDLEST(int devh);
long oATTK_ROMVER(int devh);
long oATTK_STATUS(int devh);
long oATTK_TSMODE(int devh);
long oATTK_TSSGBIT(int devh);

/* Board operations. otk_rundiag's buffer receives up to 48 bytes. */
int otk_setparm(int devh, unsigned long param, void *valuep);
int otk_getparm(int devh, unsigned long param, void *valuep);
int otk_tstcom(int devh, int tmo);
int otk_tstdat(int devh, int tmo);
int otk_rundiag(int devh, int tmo, char *diagbufp);
int otk_setalrm(int devh, unsigned int mode);
int otk_xmitalrm(int devh, unsigned char alrmtype, unsigned int state);
int otk_strtdn(int devh);

/* Signalling and time-slot operations. */
int otk_setevtmsk(int devh, int event, unsigned short bitmask, int action);
int otk_getevtmsk(int devh, int event, unsigned short *bitmaskp);
int otk_setidle(int devh, unsigned int state);
int otk_setsigmod(int devh, unsigned int mode);
int otk_settssig(int devh, unsigned short bitmask, int action);
int otk_settssigsim(int devh, unsigned short bits);
int otk_xmittone(int devh, unsigned int state);
int otk_dial(int devh, char *dialstr, int tmo);
int otk_xmitwink(int devh, int tmo);
int otk_mtfcn(int devh, unsigned char fncid, int tmo);
int otk_sendevt(int devh, unsigned long evttype, void *evtdatap, short evtlen, unsigned short flags);

/* Bus time-slot routing, which these boards do not offer. */
int otk_assignxmitslot(int devh, SC_TSINFO *sc_tsinfop, unsigned short passwd);
int otk_getctinfo(int devh, CT_DEVINFO *ct_devinfop);
int otk_getxmitslot(int devh, SC_TSINFO *sc_tsinfop);
int otk_listen(int devh, SC_TSINFO *sc_tsinfop);
int otk_unassignxmitslot(int devh, unsigned short passwd);
int otk_unlisten(int devh);

void _tk_free(void *p);
void _tk_memset(void *p, int val, size_t n);

KVRN_API_END

#ifdef __cplusplus
}
#endif
#endif
