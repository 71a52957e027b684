/*
 * libvcxx: the exported internals. The device table and its records, the
 * voice firmware's reply record and codes, the command buffers, the
 * transport, the retriever and the message decoders, the code conversions,
 * the dump hooks and the hooks of the companion libraries (fax, PBX
 * integration). The second-generation library, the companion libraries and
 * the library's own tests use them; an application needs only vcxx.h.
 */
#ifndef KVRN_VCXX_INTERNAL_H
#define KVRN_VCXX_INTERNAL_H

#include "vcxx.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* ---- Device table ---- */

#define VC_MAX_DEVICES 2048
#define VCH_BOUND 0x1
#define VCH_DIALDONE 0x100 /* a dial or a call analysis completed */
#define VCH_RINGSEEN 0x200 /* set by the ring wait */

#define VC_CMDBUF_SZ 292 /* one command buffer */
#define VC_NCMDBUFS 3 /* command, stop, state */

typedef struct VC_HANDLE {
    int vc_ddd; /* event-runtime descriptor */
    unsigned int vc_flags; /* VCH_* */
    struct VC_DEVSTRUCT *vc_devp; /* owned by the entry */
    unsigned char *vc_cmdbufs; /* VC_NCMDBUFS zeroed buffers of VC_CMDBUF_SZ */
    unsigned char *vc_udatap; /* _vc_max_udata_sz zeroed bytes */
} VC_HANDLE;

typedef struct VC_GBLCTL {
    int vc_strfd; /* the driver stream's file descriptor */
    int vc_strid; /* stream id from _kq_streamreg */
    int vc_opencnt; /* open first-generation devices */
    int vc_misrouted; /* inbound messages for another stream id */
} VC_GBLCTL;

/* dv_flags */
#define VC_SEND_IDLE 2
#define VC_RCV_IDLE 4
#define VC_SENDING 8
#define VC_SEND_LAST 16
#define VC_RECEIVING 32
#define VC_RCV_LAST 64
#define VC_DIRECT_EOD 128
#define VC_SEND_MASK (VC_SEND_IDLE | VC_SENDING | VC_SEND_LAST) /* the send state */
#define VC_RCV_MASK (VC_RCV_IDLE | VC_RECEIVING | VC_RCV_LAST) /* the receive state */

typedef struct VC_DEVSTRUCT {
    unsigned int dv_flags;
    unsigned int dv_handle; /* driver handle */
    VC_IOTT *dv_curr_iotp; /* the application's current entry */
    VC_IOTT dv_iott; /* working copy of the current entry */
    VC_IOTT dv_rxiott; /* first entry of a record started by a play */
    VC_XPB dv_xpb; /* the running record's data format */
    unsigned short dv_ienable; /* firmware event-enable word */
    unsigned short dv_rfu1;
    union {
        void *dv_parmvalp; /* where a reply stores a requested value */
        unsigned short *dv_digcntp;
    };
    unsigned int dv_trcount; /* bytes moved by the current play or record */
    unsigned int dv_reccnt; /* bytes a record may take */
    struct VC_EXTATTR *dv_extattr; /* owned by the record */
    unsigned int dv_evtstate; /* CS_GETEVENT while waiting in vc_getevt */
    unsigned int dv_rscstatus; /* last DSP-resource reply */
    unsigned int dv_rsccount;
    unsigned int dv_rsccode; /* converted code of the last resource answer, 0 none */
    unsigned int dv_rfu2[3];
} VC_DEVSTRUCT;

#define VC_CHAN_IENABLE 295 /* event-enable word of a newly opened channel */

/* ---- Voice firmware reply record (KVD_RPY of kvdrvcmd.h) ---- */

/* VC_REPLY fields, relative to KVD_RPY */
#define KVR_CMD 0 /* u8 kv_cmd */
#define KVR_LSTAT 1 /* u8 kv_lstat */
#define KVR_DATA 2 /* u16 kv_data */
#define KVR_BCNT 4 /* u16 kv_bcnt */
#define KVR_SUB 6 /* u8 kv_sub; u16 termination word at 6-7 */
#define KVR_TERM 6
#define KVR_PLAYCNT 12 /* u32 final byte count of a play */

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
#define MC_CHCMD 7 /* firmware channel command */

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

/* Transfer-buffer sets */
#define MAX_NUMBUFS 7
#define VC_XFR_WORDS 11
#define VC_BULKPRM_SZ 32
#define VC_DEVINFO_SZ 968

/* ---- Exported data ---- */
extern VC_HANDLE vc_handle[VC_MAX_DEVICES];
extern VC_GBLCTL vc_gblctl;
extern struct strioctl iocblk;
extern int sync_tmout; /* default wait of a synchronous command, in ms */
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
int _vc_sendbind(const char *name);
int _vc_unbind(int handle);
int _vc_pushmod(int fd, const char *module);
void _vc_init(void);
int is_chan(int dev);
int vc_set_cstevt(int dev, int evt);
int _vc_isqn5(int dev); /* 1 for a second-generation device */

/* ---- Command buffers and transport ---- */
unsigned char *vc_getfreecmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto);
unsigned char *vc_getfreestopcmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto);
unsigned char *vc_getfreestatecmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto);
unsigned char *vc_getfreebuf(unsigned int handle);
int vc_putfreecmd(unsigned char *buf);
int vc_putfreebuf(unsigned char *buf);
void vc_setreply(unsigned char *cmd, int index, int kind, int ident, int word);
int vc_send2drvr(int fd, const unsigned char *ctl, int ctlsz, const unsigned char *data, int datasz);
int _vc_send_sync(int fd, unsigned char *ctl, int ctlsz, unsigned char *data, int datasz, int dev, int atomic,
                  long waitevt, long errevt, long timeout_ms, EV_EBLK *eblk, int freebuf, int syncflag);
long _vc_sync(int dev, int atomic, long waitevt, long errevt, long timeout_ms, EV_EBLK *eblk);

/* The destination of a requested value: set before a command, cleared on
 * every exit of the waiting call. The reply decoder stores at most size
 * bytes, and only while a destination is set. */
void _vc_setparmdest(VC_DEVSTRUCT *devp, void *dest, unsigned int size);
void _vc_clrparmdest(VC_DEVSTRUCT *devp);
/* Sends an operation's termination table (NULL: the default, one record
 * {1, 0, 9, 0}) as the board's records, at most FW_TPT_MAX; 0 when the
 * message went to the driver. Awaits nothing. */
int vc_set_term(VC_DEVSTRUCT *devp, DV_TPT *tptp);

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
int _vc_setxferbuf512(void); /* all three sizes 512; 0, or -1 (EINVAL once chosen) */
void _vc_cp_blkprms(unsigned int *bpp, int bufnum);
int vc_setbulkparm(unsigned short handle);
int vc_getbulkparm(unsigned short handle);
int vc_setchxfercnt(int chdev, int bufnum);

/* ---- Device information ---- */
int vc_gtinf(VC_DEVSTRUCT *devp, void *infp);
void vc_dump_devinfo(void *p);

/* ---- Open-path pieces: event masks, state, daughterboards, stop ---- */
int vc_setien(int dev, unsigned short ien);
int vc_sendmask(int dev, unsigned int mask);
int _vc_state(int dev, unsigned short idlestate, unsigned short newstate, unsigned short *prevstatep);
int _vc_setidlestate(int dev, unsigned short state);
int _vc_getopencnt(int dev, unsigned int *countp);
int _vc_dbrab(int dev);
int vc_initdigbuf(int dev, int digflag);
int vc_flush(int dev);
int _vc_msleep(int millisec); /* sleeps millisec ms, scaled by KVRN_TIMESCALE */

/* ---- Data pumps and transfer tables ----
 * vc_getiotdata fills up to dbsz bytes from the device's chain (fewer: the
 * chain is exhausted; the direct variant may replace *dbpp), vc_putiotdata
 * stores dbsz received bytes; both -1 on failure, after _vc_error. */
int vc_getiotdata(VC_DEVSTRUCT *devp, char **dbpp, int dbsz);
int vc_getiotdata_direct(VC_DEVSTRUCT *devp, char **dbpp, int dbsz);
int vc_putiotdata(VC_DEVSTRUCT *devp, char *dbp, int dbsz);
int vc_get_reccnt(VC_IOTT *iotp); /* VC_MAXRECLEN with a to-end-of-file entry */
void vc_dump_iott(VC_IOTT *iotp);
extern VC_UIO_DIRECT vcuio_direct;
extern VC_UIO vcuio;
extern VC_UIO vc_standard_uio;
/* A WAVE file's descriptor through the device's lpCurrentIOFunctions. */
long _Vc_lseek(struct VC_EXTATTR *attr, VC_IOTT *iotp, long offset, int whence);
int _Vc_read(struct VC_EXTATTR *attr, VC_IOTT *iotp, void *buf, int size, long offset);
int _Vc_write(struct VC_EXTATTR *attr, VC_IOTT *iotp, void *buf, int size);

/* ---- WAVE container ----
 * The file functions answer 0 (or an offset) or -1 with an EVC_* code in errno. */
typedef unsigned int FOURCC; /* four characters, the first in the low byte */
#define VC_FOURCC(a, b, c, d)                                                                                          \
    ((FOURCC)(unsigned char)(a) | ((FOURCC)(unsigned char)(b) << 8) | ((FOURCC)(unsigned char)(c) << 16) |             \
     ((FOURCC)(unsigned char)(d) << 24))
#define CKID_RIFF VC_FOURCC('R', 'I', 'F', 'F')
#define CKID_WAVE VC_FOURCC('W', 'A', 'V', 'E')
#define CKID_FMT VC_FOURCC('f', 'm', 't', ' ')
#define CKID_DATA VC_FOURCC('d', 'a', 't', 'a')
#define WAVE_FMT_SZ 18 /* the "fmt " body read and written */
typedef struct CHUNK_HEADER {
    FOURCC ckID;
    unsigned int ckSize;
} CHUNK_HEADER;
typedef struct WAVEFORMATEXT {
    unsigned short wFormatTag;
    unsigned short nChannels;
    unsigned int nSamplesPerSec; /* Hz */
    unsigned int nAvgBytesPerSec;
    unsigned short nBlockAlign;
    unsigned short wBitsPerSample;
    unsigned short cbSize;
} WAVEFORMATEXT;
/* What _SearchChunk gives for "data": where the samples start and how many bytes. */
typedef struct WAVE_DATAPOS {
    unsigned int offset;
    unsigned int size;
} WAVE_DATAPOS;
int _IsWaveFile(struct VC_EXTATTR *attr, VC_IOTT *iotp);
int _ReadChunkHeader(struct VC_EXTATTR *attr, VC_IOTT *iotp, CHUNK_HEADER *ckp, long offset);
int _SearchChunk(struct VC_EXTATTR *attr, VC_IOTT *iotp, FOURCC ckID, void *datap);
int _WaveEncodingXlat(unsigned short value, int mode); /* mode 1: tag to coding; else coding to tag */
unsigned long _WavePlayRate(unsigned long hz);
int _WaveRecordRate(unsigned long code);
int _CreateRiffWaveHeader(struct VC_EXTATTR *attr, VC_IOTT *iotp, VC_XPB *xpbp);

/* ---- Play and record engines ---- */
int __vc_playiottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode, int bFSK);
int __vc_mreciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode, SC_TSINFO *sc_tsinfop,
                      unsigned short prflag, int bFSK);
VC_IOTT *VcPlayIottSetup(VC_DEVSTRUCT *devp, VC_IOTT *iotp, VC_XPB *pUserXferParameters, VC_XPB *pVoxXferParameters,
                         int *ipErrorCode);
int VcRecordIottSetup(int devd, VC_DEVSTRUCT *devp, VC_IOTT *lpRecordIott, VC_XPB *lpXferParameters);
VC_IOTT *_vc_PlayIottSetUp(VC_DEVSTRUCT *devp, VC_IOTT *iotp, VC_XPB *pUserXferParameters, VC_XPB *pVoxXferParameters,
                           int *ipErrorCode);
int _vc_RecordIottSetUp(VC_DEVSTRUCT *devp, VC_IOTT *iotp, VC_XPB *xpbp);
int _SetupXPB(int wType, void *lpParams, VC_XPB *xpbp, int rx);

/* ---- Driver-message dumps (trace only) ---- */
void dump_gn_drvhdr(const void *hdr);
void dump_vc_cmd(const void *cmdp);
void dump_vc_reply(const void *rp);

/* ---- WAVE chunk sizes at the end of a record ---- */
int _WriteWaveChunkSizes(struct VC_EXTATTR *attr, VC_IOTT *iotp, VC_XPB *xpbp);

KVRN_API_END
#ifdef __cplusplus
}
#endif
#endif
