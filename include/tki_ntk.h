/*
 * The shared-stream frame of libtki: open and close of devices bound by
 * name on the board driver's stream, command blocks and data buffers, the
 * send and the send-and-wait, the stream retriever, the generic driver
 * messages and the error conversion. Used by the trunk, station,
 * conferencing and ISDN code; compiles as C and C++.
 */
#ifndef KVRN_TKI_NTK_H
#define KVRN_TKI_NTK_H

#include <stddef.h>

#include "kql.h"
#include "kvdrvcmd.h"
#include "kvmode.h"
#include "kvrn_api.h"
#include "tki.h"

struct strbuf; /* STREAMS message part (kvos.h) */

#ifdef __cplusplus
extern "C" {
#endif

#define NTK_BOUND 1u /* ntk_handle entry belongs to an open device */
#define NTK_CMDSZ 204 /* a command block */
#define NTK_BUFSZ 4096 /* a data buffer */
#define NTK_TMO_WORD 60000000u /* time-out word of every block */
#define NTK_SYNC_TMOUT 10000 /* ms: an atomic wait given time-out -1 */
#define SND_EVTDATASZ 256 /* data bytes of a user event */
#define GN_SENDEVTINFO_SZ 264
#define EVFL_SENDALL 3
#define NTK_KEY_EXTATTR 1 /* deposit key of the attribute record */

/* fw_msg_ident of the frame beyond kvdrvcmd.h */
#define MC_BINDCMPLT 0x1001
#define MC_CURSTATE 0x1005
#define KQ_DEVSEND 0x2002
#define KQ_OPENCNTCMPLT 0x2005
#define KQ_TKIPARMINFOCMPLT 0x2008
#define MC_ATIBITS 0x200C

/* The process-wide control record of the stream. */
typedef struct NTK_GBLCTL {
    int ntk_fd; /* the stream's descriptor */
    int ntk_ddd; /* its id with the event runtime */
    unsigned int ntk_opencnt; /* devices open in this process */
    unsigned int ntk_foreign; /* retriever calls for another stream id */
    unsigned int ntk_spare[4];
} NTK_GBLCTL;

/* The per-device record and the attribute record; their layouts are the
 * library's own. */
typedef struct NTK_DEVSTRUCT NTK_DEVSTRUCT;
typedef struct NTK_EXTATTR NTK_EXTATTR;

KVRN_API_BEGIN

extern const char *ntk_devname; /* the shared stream's node, "/dev/kvln" */

int TkiTlgInit(void);

int ntk_open(char *name, int oflags);
int ntk_close(int dev);

unsigned char *ntk_getfreecmd(unsigned short type, unsigned short id, unsigned short handle, unsigned short replies,
                              unsigned short protocol);
void ntk_initfreecmd(unsigned char *block, unsigned short type, unsigned short id, unsigned short handle,
                     unsigned short replies, unsigned short protocol);
void ntk_putfreecmd(unsigned char *block);
unsigned char *ntk_getfreebuf(void);
unsigned char *ntk_evt_getfreebuf(void);
int ntk_putfreebuf(unsigned char *buf);
void *_tk_malloc(size_t size);

int ntk_send2drvr(int fd, unsigned char *ctl, int ctlsz, unsigned char *data, int datasz);
int _ntk_send_sync(int fd, unsigned char *ctl, int ctlsz, unsigned char *data, int datasz, int dev, int atomic,
                   unsigned short waitevt, unsigned short errevt, int timeout, EV_EBLK *eblk, int freebuf,
                   int syncflag);
long _ntk_sync(int dev, int atomic, unsigned short waitevt, unsigned short errevt, long timeout_ms, EV_EBLK *eblk);

int ntk_set_lasterr(int dev, int code);
int ntk_conv_err(int code);

EV_EBLK *_ntk_evtretriever(int ddd);
/* One message received on stream ddd, routed as the retriever routes it. */
EV_EBLK *_ntk_dispatch(int ddd, struct strbuf *ctl, struct strbuf *data);

int ntk_sendmask(int dev);
int _ntk_setidlestate(int dev, unsigned short idlestate);
int _ntk_state(int dev, unsigned short idlestate, unsigned short newstate, unsigned short *prevstatep);
int _ntk_getopencnt(int dev, unsigned int *countp);
int _ntk_getatibits(int dev, unsigned int *bitsp);
int ntk_sendevt(int dev, unsigned long evttype, void *evtdatap, short evtlen, unsigned short flags);
int ntk_echo(int dev, unsigned char status);
int _ntk_sendbind(char *name);
int _ntk_unbind(unsigned short handle);
void _ntk_init(void);
void hexdump_stderr(const void *p, int size);

int ntk_setstdatr(NTK_DEVSTRUCT *devp);

/* CAS signalling-template messages: bytes of the request or answer at
 * msgp, copied to the second buffer (nothing when both are the same); -1
 * for an unknown message code. */
int _tk_castencode(void *msgp, void *encmsgbufp);
int _tk_castdecode(void *msgp, void *decmsgbufp);
unsigned short _dv_xchg(unsigned short w);
/* 1: conference-table updates are posted to the application as 0x8097. */
extern unsigned char CTblUpdate;
NTK_EXTATTR *_ntk_getattr(int ddd);

/* Standard attributes of a shared-stream device (the runtime's ATDV_*). */
long ntk_drvver(int ddd);
char *ntk_errmsgp(int ddd);
long ntk_feature(int ddd);
long ntk_irqnum(int ddd);
long ntk_lasterr(int ddd);
long ntk_libver(int ddd);
char *ntk_namep(int ddd);
long ntk_ramaddr(int ddd);
long ntk_subdevs(int ddd);
long ntk_tech(int ddd);
long ntk_type(int ddd);
/* Extended attributes of a shared-stream trunk device (slots 0..7). */
char *nATTK_BDSGBIT(int devh);
long nATTK_BDMODE(int devh);
long nATTK_DNLDVER(int devh);
long nATTK_IDLEST(int devh);
long nATTK_ROMVER(int devh);
long nATTK_STATUS(int devh);
long nATTK_TSMODE(int devh);
long nATTK_TSSGBIT(int devh);
/* Trunk signalling of shared-stream devices (the family's slots). */
int ntk_getevtmsk(int dev, int event, unsigned short *bitmaskp);
int ntk_setevtmsk(int dev, int event, unsigned short bitmask, int action);
int ntk_setidle(int dev, unsigned int state);
int ntk_setsigmod(int dev, unsigned int mode);
int ntk_settssig(int dev, unsigned short bitmask, int action);
int ntk_settssigsim(int dev, unsigned short bitmask);
int ntk_xmittone(int dev, unsigned int state);
int ntk_xmitwink(int dev, int tmo);
int ntk_mtfcn(int dev, unsigned char fncid, int tmo);
int ntk_dial(int dev, char *dialstr, int tmo);
int isbri(int dev);
/* Board operations of shared-stream trunk boards. */
int ntk_getparm(int devh, unsigned long param, void *valuep);
int ntk_setparm(int devh, unsigned long param, void *valuep);
int ntk_tstcom(int devh, int tmo);
int ntk_rundiag(int devh, int tmo, char *diagbufp);
int ntk_tstdat(int devh, int tmo);
int ntk_strtdn(int devh);
int ntk_setalrm(int devh, unsigned int mode);
int ntk_xmitalrm(int devh, unsigned char alrmtype, unsigned int state);
/* Bus time-slot routing of shared-stream time slots. */
int ntk_assignxmitslot(int dev, SC_TSINFO *sc_tsinfop, unsigned short passwd);
int ntk_unassignxmitslot(int dev, unsigned short passwd);
int ntk_listen(int dev, SC_TSINFO *sc_tsinfop);
int ntk_unlisten(int dev);
int ntk_getxmitslot(int dev, SC_TSINFO *sc_tsinfop);
int ntk_getctinfo(int dev, CT_DEVINFO *ct_devinfop);
/* The time-slot names of a board: 32 pointers, NULL past the count. */
char **nATTK_TSNAMES(int ddd);

/* Trace handles of the library. */
extern unsigned int g_TkiTlgModuleHandle;
extern unsigned int g_TkiTlgInternalEntryLabel;
extern unsigned int g_TkiTlgInternalExitLabel;
extern unsigned int g_TkiTlgInternalEntryArgs;
extern unsigned int g_TkiTlgInternalExitArgs;
extern unsigned int g_TkiTlgErrorLabel;
extern unsigned int g_TkiTlgWarningLabel;
extern unsigned int g_TkiTlgExternalEntryLabel;
extern unsigned int g_TkiTlgExternalExitLabel;
extern unsigned int g_TkiTlgExternalEntryArgs;
extern unsigned int g_TkiTlgExternalExitArgs;

/* The process's stream and its counters (zero until the first open). */
extern NTK_GBLCTL ntk_gblctl;

KVRN_API_END

#ifdef __cplusplus
}
#endif

#endif
