/*
 * libvcxx: voice boards and voice channels.
 *
 * An application opens a voice board ("vcxxB1") or channel ("vcxxB1C1") with
 * vc_open and gets an event-runtime descriptor. First-generation devices are
 * bound to a driver handle on one STREAMS stream to the board driver, shared
 * by every voice device of the process; second-generation devices are handed
 * to the run-time loaded second-generation library (see vcxx_qn5.h).
 *
 * Commands travel as KV_DRVCMD control parts (204 bytes, little-endian, laid
 * out by the KVD_* offsets of kvdrvcmd.h) with an optional data part. Replies and
 * events come back on the same stream, are decoded on the event runtime's
 * thread and reach the application as events (VCEV_*), error events carrying
 * an EVC_* code (vcxx_attr.h).
 */
#ifndef KVRN_VCXX_H
#define KVRN_VCXX_H

#include <pthread.h>
#include <stdint.h>

#include "kql.h"
#include "kvdrvcmd.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Media records shared by the device record and the attribute record ---- */

/* One transfer-table entry. */
typedef struct VC_IOTT {
    unsigned short io_type;        /* low 3 bits chaining code, higher bits IO_* flags */
    unsigned short rfu;
    int io_fhandle;                /* file descriptor; -1 also marks a memory entry */
    char *io_bufp;                 /* memory entries: base of the buffer */
    unsigned int io_offset;        /* where the transfer starts */
    int io_length;                 /* bytes to transfer; -1 up to the end of the file */
    struct VC_IOTT *io_nextp;      /* next entry for IO_CHAIN_LINK */
    struct VC_IOTT *io_prevp;      /* written by the library */
} VC_IOTT;

#define IO_CHAIN_NEXT 0
#define IO_CHAIN_LINK 2
#define IO_CHAIN_LAST 4
#define IO_CHAIN_MASK 7
#define IO_MEM 0x08
#define IO_USERIO 0x10
#define IO_DIRECT 0x20
#define IO_WAVEAPPEND 0x80
#define VC_MAXRECLEN 0x7FFFFFFF

/* User I/O functions that replace read, write and lseek. */
typedef struct VC_UIO {
    int (*u_read)(int fd, char *buf, unsigned count);
    int (*u_write)(int fd, char *buf, unsigned count);
    long (*u_seek)(int fd, long offset, int whence);
} VC_UIO;

/* Zero-copy play and record callbacks. */
typedef struct VC_UIO_DIRECT {
    unsigned int uDirectFlags;
    int (*uPlayBufferAlloc)(int fd, char **bufpp, unsigned size);
    void (*uPlayBufferFree)(int fd, char *buf);
    int (*uRecordBufferAlloc)(int fd, char **bufpp, unsigned size);
    void (*uRecordBufferFree)(int fd, char *buf, unsigned size);
} VC_UIO_DIRECT;

/* Data format of a play or record. */
typedef struct VC_XPB {
    unsigned short wFileFormat;    /* FILE_FORMAT_VOX 1, FILE_FORMAT_WAVE 2 */
    unsigned short wDataFormat;    /* coding code */
    unsigned int nSamplesPerSec;   /* rate code (DRT_*), not Hz */
    unsigned short wBitsPerSample;
    unsigned short rfu;
} VC_XPB;

#define FILE_FORMAT_VOX 1
#define FILE_FORMAT_WAVE 2
#define DRT_6KHZ 48
#define DRT_8KHZ 64
#define DRT_11KHZ 88

/* Data of call-status event VCEV_CST (134). */
typedef struct VC_CST {
    unsigned short cst_event;
    unsigned short cst_data;
} VC_CST;

/* Collected digits: at most 31, ended by value 0 and type 0xFF. */
#define DG_MAXDIGS 31
typedef struct DV_DIGIT {
    char dg_value[DG_MAXDIGS + 1];
    char dg_type[DG_MAXDIGS + 1];
} DV_DIGIT;

/* Collected digits into caller-sized arrays of numdigits + 1 entries. */
typedef struct DV_DIGITEX {
    short numdigits;               /* capacity in, count out */
    char *dg_valuep;
    char *dg_typep;
} DV_DIGITEX;

#define TYPE_DV_DIGIT 1
#define TYPE_DV_DIGITEX 2

#ifdef __cplusplus
}
#endif

/* Attribute record, error codes, device types and getters; second-generation forwarders. */
#include "vcxx_attr.h"
#include "vcxx_qn5.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Device table ---- */

#define VC_MAX_DEVICES 2048
#define VCH_BOUND 0x1
#define VCH_DIALDONE 0x100         /* a dial or a call analysis completed */
#define VCH_RINGSEEN 0x200         /* set by the ring wait */

#define VC_CMDBUF_SZ 292           /* one command buffer */
#define VC_NCMDBUFS 3              /* command, stop, state */

typedef struct VC_HANDLE {
    int vc_ddd;                    /* event-runtime descriptor */
    unsigned int vc_flags;         /* VCH_* */
    struct VC_DEVSTRUCT *vc_devp;  /* owned by the entry */
    unsigned char *vc_cmdbufs;     /* VC_NCMDBUFS zeroed buffers of VC_CMDBUF_SZ */
    unsigned char *vc_udatap;      /* _vc_max_udata_sz zeroed bytes */
} VC_HANDLE;

typedef struct VC_GBLCTL {
    int vc_strfd;                  /* the driver stream's file descriptor */
    int vc_strid;                  /* stream id from _kq_streamreg */
    int vc_opencnt;                /* open first-generation devices */
    int vc_misrouted;              /* inbound messages for another stream id */
} VC_GBLCTL;

/* dv_flags */
#define VC_SEND_IDLE 2
#define VC_RCV_IDLE 4
#define VC_SENDING 8
#define VC_SEND_LAST 16
#define VC_RECEIVING 32
#define VC_RCV_LAST 64
#define VC_DIRECT_EOD 128

typedef struct VC_DEVSTRUCT {
    unsigned int dv_flags;
    unsigned int dv_handle;        /* driver handle */
    VC_IOTT *dv_curr_iotp;         /* the application's current entry */
    VC_IOTT dv_iott;               /* working copy of the current entry */
    VC_IOTT dv_rxiott;             /* first entry of a record started by a play */
    VC_XPB dv_xpb;                 /* the running record's data format */
    unsigned short dv_ienable;     /* firmware event-enable word */
    unsigned short dv_rfu1;
    union {
        void *dv_parmvalp;         /* where a reply stores a requested value */
        unsigned short *dv_digcntp;
    };
    unsigned int dv_trcount;       /* bytes moved by the current play or record */
    unsigned int dv_reccnt;        /* bytes a record may take */
    struct VC_EXTATTR *dv_extattr; /* owned by the record */
    unsigned int dv_evtstate;      /* CS_GETEVENT while waiting in vc_getevt */
    unsigned int dv_rscstatus;     /* last DSP-resource reply */
    unsigned int dv_rsccount;
    unsigned int dv_rfu2[4];
} VC_DEVSTRUCT;

#define VC_CHAN_IENABLE 295        /* event-enable word of a newly opened channel */

/* ---- Voice firmware reply record (KVD_RPY of kvdrvcmd.h) ---- */

/* VC_REPLY fields, relative to KVD_RPY */
#define KVR_CMD 0                  /* u8 kv_cmd */
#define KVR_LSTAT 1                /* u8 kv_lstat */
#define KVR_DATA 2                 /* u16 kv_data */
#define KVR_BCNT 4                 /* u16 kv_bcnt */
#define KVR_SUB 6                  /* u8 kv_sub; u16 termination word at 6-7 */
#define KVR_TERM 6
#define KVR_PLAYCNT 12             /* u32 final byte count of a play */

/* fw_msg_ident of the voice driver commands (the generic ones are in kvdrvcmd.h) */
#define MC_SETBULKPRM 0x1007
#define MC_GETBULKPRM 0x1008
#define MC_PLAY 0x1009
#define MC_RECORD 0x100A
#define MC_MOREDATA 0x100B
#define MC_LASTDATA 0x100C
#define MC_BUFFMT 0x100D
#define MC_FLUSH 0x100F
#define MC_LINESTAT 0x2004
#define MC_RINGCNT 0x2008
#define MC_CHCMD 7                 /* firmware channel command */

/* Firmware reply commands */
#define KV_DIAL 5
#define KV_PLAYCMPLT 7
#define KV_RECORD 8
#define KV_ERROR 9
#define KV_ACK 12
#define KV_DIGITS 16
#define KV_RPTBUF 21
#define KV_WINK 23
#define KV_OFFHOOKC 48
#define KV_ONHOOKC 49
#define KV_CALLP 50

/* Board firmware reply commands (fw_protocol 1) */
#define SH_VC_CMD 3
#define SH_AG_CMD 4
#define SH_ASYNC_ERR 9
#define QT77_ID 16
#define FLN_ID 17
#define VCXX_BD_ID 64
#define VC_RSC_ID 80

/* FLN_ID sub-commands */
#define FLN_QUERY 1
#define FLN_DNLD_CMPLT 2
#define FLN_LINK_CMPLT 3
#define FLN_UNLINK_CMPLT 4
#define FLN_ERROR 8

/* Failed firmware commands named in an error reply */
#define PC_PLAYBACK 1
#define PC_RECORD 2
#define PC_SETTERMS 20
#define PC_GETPARM 24
#define PC_WINK 26

/* ---- Events ---- */
#define VCEV_PLAY 129              /* play done */
#define VCEV_RECORD 130            /* record done */
#define VCEV_GETDIG 131            /* digits collected */
#define VCEV_DIAL 132              /* dial done */
#define VCEV_CALLP 133             /* call analysis done */
#define VCEV_CST 134               /* call-status event, data VC_CST */
#define VCEV_SETHOOK 135           /* hook done */
#define VCEV_WINK 136              /* wink done */
#define VCEV_ERROR 137             /* channel error event */
#define VCEV_TONEGEN 138           /* tone generation done */
#define VCEV_R2 139                /* R2 collection done */
#define VCEV_PLAYTERM 140          /* play ended by termination mask 0x8000 */
#define VCEV_STOPPED 141           /* stop on an idle channel */
#define VCEV_FSKTX 144             /* FSK transmit done */
#define VCEV_FSKRX 145             /* FSK receive or prompted record done */
#define VCEV_RECPAIR 224           /* record done, posted on the paired device */
#define VCEV_VAD 225               /* voice activity */
#define VCEV_BDERROR 238           /* board or driver error event */

/* Call-status event codes (cst_event) */
#define DE_RINGS 1
#define DE_SILON 2
#define DE_SILOFF 3
#define DE_LCON 4
#define DE_LCOFF 5
#define DE_WINK 6
#define DE_RNGOFF 7
#define DE_DIGIT 8
#define DE_LCREV 13
#define DE_TONEON 17
#define DE_TONEOFF 18
#define DE_STOPGETEVT 19
#define DE_VAD 20

/* Termination types */
#define TM_BYTECOUNT 512
#define TM_ERROR 0x80000

/* Special I/O flags of the attribute record */
#define IOSF_FSKTX 0x01
#define IOSF_FSKRX 0x02
#define SET_PROMPTED_RECORD 0x80

/* Channel states (the driver's) */
#define CS_IDLE 1
#define CS_PLAY 2
#define CS_RECORD 3
#define CS_DIAL 4
#define CS_GETDIGITS 5
#define CS_TONEGEN 6
#define CS_STOPD 7
#define CS_HOOK 11
#define CS_WINK 12
#define CS_GETEVENT 15

#define EV_ASYNC 0x8000
#define EV_STOPGETEVT 0x400

/* User events delivered through the driver */
#define SND_EVTDATASZ 256
#define GN_SENDEVTINFO_SZ 264
#define VC_USEREVT_LIMIT 0x7FFFFFF0u

/* Transfer-buffer sets */
#define MAX_NUMBUFS 7
#define VC_XFR_WORDS 11
#define VC_BULKPRM_SZ 32
#define VC_DEVINFO_SZ 968

/* ---- Exported data ---- */
extern VC_HANDLE vc_handle[VC_MAX_DEVICES];
extern VC_GBLCTL vc_gblctl;
extern struct strioctl iocblk;
extern int sync_tmout;
extern unsigned int _vc_max_databuf_sz;
extern unsigned int _vc_max_udata_sz;
extern unsigned int _vc_playbuf_sz;
extern unsigned int _vc_bulkprm_dflt;
extern const unsigned int _vc_xfrbuf_data[MAX_NUMBUFS][VC_XFR_WORDS];
extern unsigned char *vc_udata;
extern const char *gendev_name;
extern const char *bdm_name;

extern void *QN5VcxxLibHandle;
extern void *QN5CSPLibHandle;
extern pthread_mutex_t QN5Vcxx_dlopen_mutex;

/* Trace handles */
extern unsigned int g_VceTlgModuleHandle;
extern unsigned int g_VceTlgInternalEntryLabel;
extern unsigned int g_VceTlgInternalExitLabel;
extern unsigned int g_VceTlgInternalEntryArgs;
extern unsigned int g_VceTlgInternalExitArgs;
extern unsigned int g_VceTlgErrorLabel;
extern unsigned int g_VceTlgWarningLabel;
extern unsigned int g_VceTlgInformationLabel;
extern unsigned int g_VceTlgExternalEntryLabel;
extern unsigned int g_VceTlgExternalExitLabel;
extern unsigned int g_VceTlgExternalEntryArgs;
extern unsigned int g_VceTlgExternalExitArgs;
int VceTlgInit(void);

/* Companion-library hooks (fax library, PBX-integration board library). */
struct strbuf;
typedef int (*VC_RETHOOK)(struct strbuf *ctl, struct strbuf *data);
typedef int (*VC_ERRHOOK)(int dev, char **textp);
extern VC_RETHOOK _fx_evtretrieverp;
extern VC_ERRHOOK _fx_errmsgp;
extern VC_RETHOOK _zp7_evtretrieverp;
extern VC_ERRHOOK _zp7_errmsgp;
void _vc_chainret(VC_RETHOOK fn);
void _vc_dechainret(VC_RETHOOK fn);
void _vc_chainerr(VC_ERRHOOK fn);
void _vc_dechainerr(VC_ERRHOOK fn);
void _vc_chainzp7ret(VC_RETHOOK fn);
void _vc_chainzp7err(VC_ERRHOOK fn);

/* ---- Open, close, device table ---- */
int vc_open(const char *name, int oflags);
int vc_close(int dev);
int _vc_sendbind(const char *name);
int _vc_unbind(int handle);
int _vc_pushmod(int fd, const char *module);
void _vc_init(void);
int is_chan(int dev);
int vc_set_lasterr(int dev, int code);
int vc_set_cstevt(int dev, int evt);
int _vc_isqn5(int dev);                  /* 1 for a second-generation device */

/* ---- Command buffers and transport ---- */
unsigned char *vc_getfreecmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto);
unsigned char *vc_getfreestopcmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto);
unsigned char *vc_getfreestatecmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto);
unsigned char *vc_getfreebuf(unsigned int handle);
int vc_putfreecmd(unsigned char *buf);
int vc_putfreebuf(unsigned char *buf);
void vc_setreply(unsigned char *cmd, int index, int kind, int ident, int word);
int vc_send2drvr(int fd, const unsigned char *ctl, int ctlsz, const unsigned char *data, int datasz);
int _vc_send_sync(int fd, unsigned char *ctl, int ctlsz, unsigned char *data, int datasz,
                  int dev, int atomic, long waitevt, long errevt, long timeout,
                  EV_EBLK *eblk, int freebuf, int syncflag);
long _vc_sync(int dev, int atomic, long waitevt, long errevt, long timeout, EV_EBLK *eblk);

/* The destination of a requested value: set before a command, cleared on
 * every exit of the waiting call. The reply decoder stores at most size
 * bytes, and only while a destination is set. */
void _vc_setparmdest(VC_DEVSTRUCT *devp, void *dest, unsigned int size);
void _vc_clrparmdest(VC_DEVSTRUCT *devp);

int vc_getlstat(int dev, unsigned int *lstatp);
int vc_comtest(int dev);
int vc_wink(int dev, unsigned short mode);
int vc_set_ringcnt(int dev, unsigned int ringcnt);

/* ---- Retriever and decoding ---- */
EV_EBLK *_vc_evtretriever(int id);
/* Dispatches one inbound message (ctl.len and data.len as read; -1 no part). */
void _vc_dispatch(int streamdev, struct strbuf *ctl, struct strbuf *data);
void *_vc_mt_bulk(struct strbuf *ctl, struct strbuf *data);
void *_vc_mt_virtevent(struct strbuf *ctl, struct strbuf *data);
void *_vc_mt_event(struct strbuf *ctl, struct strbuf *data);
void *_vc_mt_reply(struct strbuf *ctl, struct strbuf *data);
void *_vc_mt_error(struct strbuf *ctl, struct strbuf *data);
int vc_sendmoredata(VC_DEVSTRUCT *devp);
int vc_sendmoredata_direct(VC_DEVSTRUCT *devp);
int update_termtype(int ddd, unsigned int ttype);
int update_car(int ddd, const unsigned char *fwcar, const unsigned char *reply);

/* ---- Errors ---- */
unsigned int vcErrTyp(const unsigned char *msg);
unsigned short vc_error_type(const unsigned char *msg);
int vc_conv_err(int drvcode);
int vc_conv_evt(int fwcode);
int _vc_gtderr(int status);
int _vc_spdvolerr(int sub, int status);
unsigned short _vc_sherr(const unsigned char *reply);
int _vc_error(VC_DEVSTRUCT *devp, int code);

/* ---- Transfer buffers, bulk parameters ---- */
int _vc_setxferbufsz(int bufnum);
void _vc_cp_blkprms(unsigned int *bpp, int bufnum);
int vc_setbulkparm(unsigned short handle);
int vc_getbulkparm(unsigned short handle);
int vc_setchxfercnt(int chdev, int bufnum);

/* ---- Device information ---- */
int vc_gtinf(VC_DEVSTRUCT *devp, void *infp);
int vc_gtromsig(int dev, void *bufp);
int vc_gtsernum(int dev, unsigned int subfcn, void *buffp);
void vc_dump_devinfo(void *p);

/* ---- Open-path pieces: event masks, state, daughterboards, stop ---- */
int vc_setien(int dev, unsigned short ien);
int vc_sendmask(int dev, unsigned int mask);
int _vc_state(int dev, unsigned short idlestate, unsigned short newstate, unsigned short *prevstatep);
int _vc_setidlestate(int dev, unsigned short state);
int _vc_getopencnt(int dev, unsigned int *countp);
int _vc_dbrab(int dev);
int vc_initdigbuf(int dev, int digflag);
int vc_stopch(int dev, unsigned short mode);
int vc_flush(int dev);
int _vc_msleep(int millisec);

/* ---- Data pumps (filled by the transfer-table code) ---- */
int vc_getiotdata(VC_DEVSTRUCT *devp, char **dbpp, int dbsz);
int vc_putiotdata(VC_DEVSTRUCT *devp, char *dbp, int dbsz);
extern VC_UIO_DIRECT vcuio_direct;
extern VC_UIO vcuio;

/* ---- Driver-message dumps (trace only) ---- */
void dump_gn_drvhdr(const void *hdr);
void dump_vc_cmd(const void *cmdp);
void dump_vc_reply(const void *rp);

/* ---- WAVE chunk sizes at the end of a record (filled by the WAVE code) ---- */
int _WriteWaveChunkSizes(struct VC_EXTATTR *attr, VC_IOTT *iotp, VC_XPB *xpbp);

#ifdef __cplusplus
}
static_assert(sizeof(VC_XPB) == 12, "VC_XPB is 12 bytes");
static_assert(sizeof(VC_CST) == 4, "VC_CST is 4 bytes");
static_assert(sizeof(DV_DIGIT) == 64, "DV_DIGIT is 64 bytes");
#else
_Static_assert(sizeof(VC_XPB) == 12, "VC_XPB is 12 bytes");
_Static_assert(sizeof(VC_CST) == 4, "VC_CST is 4 bytes");
_Static_assert(sizeof(DV_DIGIT) == 64, "DV_DIGIT is 64 bytes");
#endif
#endif
