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
 *
 * This header is the application's; the library's exported internals (device
 * table, command buffers, transport, retriever, conversions, dumps and the
 * companion-library hooks) are declared in vcxx_internal.h.
 */
#ifndef KVRN_VCXX_H
#define KVRN_VCXX_H

#include <pthread.h>
#include <stdint.h>

#include "kql.h"
#include "kvdrvcmd.h"
#include "kvmode.h"
#include "kvrn_api.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* ---- Media records shared by the device record and the attribute record ---- */

/* One transfer-table entry. */
typedef struct VC_IOTT {
    unsigned short io_type; /* low 3 bits chaining code, higher bits IO_* flags */
    unsigned short rfu;
    int io_fhandle; /* file descriptor; -1 also marks a memory entry */
    char *io_bufp; /* memory entries: base of the buffer */
    unsigned int io_offset; /* where the transfer starts */
    int io_length; /* bytes to transfer; -1 up to the end of the file */
    struct VC_IOTT *io_nextp; /* next entry for IO_CHAIN_LINK */
    struct VC_IOTT *io_prevp; /* written by the library */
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
    unsigned short wFileFormat; /* FILE_FORMAT_VOX 1, FILE_FORMAT_WAVE 2 */
    unsigned short wDataFormat; /* coding code */
    unsigned int nSamplesPerSec; /* rate code (DRT_*), not Hz */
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
    short numdigits; /* capacity in, count out */
    char *dg_valuep;
    char *dg_typep;
} DV_DIGITEX;

#define TYPE_DV_DIGIT 1
#define TYPE_DV_DIGITEX 2

/* One termination condition of an operation. tp_type chains the table:
 * 0 or 1 the next entry follows in the array, 2 follow tp_nextp, any other
 * value (IO_EOT) ends it. */
typedef struct DV_TPT {
    unsigned short tp_type;
    unsigned short tp_termno; /* condition number, the board's */
    unsigned short tp_length; /* its count or time */
    unsigned short tp_flags;
    unsigned short tp_data;
    unsigned short rfu; /* not sent */
    struct DV_TPT *tp_nextp;
} DV_TPT;

#define IO_CONT 0
#define IO_LINK 2
#define IO_EOT 4

/* The board's form of one condition: four 16-bit words, 8 bytes. */
typedef struct FW_TPT {
    unsigned short termno;
    unsigned short length;
    unsigned short flags;
    unsigned short data;
} FW_TPT;

#define FW_TPT_MAX 21 /* records per message; later entries are not sent */
#define T_NORML 0 /* kv_termno of an empty mask */

KVRN_API_END
#ifdef __cplusplus
}
#endif

/* Attribute record, error codes, device types and getters; second-generation forwarders. */
#include "vcxx_attr.h"
#include "vcxx_qn5.h"
/* Play and record. */
#include "vcxx_media.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* ---- Events ---- */
#define VCEV_PLAY 129 /* play done */
#define VCEV_RECORD 130 /* record done */
#define VCEV_GETDIG 131 /* digits collected */
#define VCEV_DIAL 132 /* dial done */
#define VCEV_CALLP 133 /* call analysis done */
#define VCEV_CST 134 /* call-status event, data VC_CST */
#define VCEV_SETHOOK 135 /* hook done */
#define VCEV_WINK 136 /* wink done */
#define VCEV_ERROR 137 /* channel error event */
#define VCEV_TONEGEN 138 /* tone generation done */
#define VCEV_R2 139 /* R2 collection done */
#define VCEV_PLAYTERM 140 /* play ended by termination mask 0x8000 */
#define VCEV_STOPPED 141 /* stop on an idle channel */
#define VCEV_FSKTX 144 /* FSK transmit done */
#define VCEV_FSKRX 145 /* FSK receive or prompted record done */
#define VCEV_RECPAIR 224 /* record done, posted on the paired device */
#define VCEV_VAD 225 /* voice activity */
#define VCEV_BDERROR 238 /* board or driver error event */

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

#define EV_STOPGETEVT 0x400

/* User events delivered through the driver */
#define SND_EVTDATASZ 256
#define GN_SENDEVTINFO_SZ 264
#define VC_USEREVT_LIMIT 0x7FFFFFF0u

/* ---- Application calls ---- */
int vc_open(const char *name, int oflags);
int vc_close(int dev);
int vc_set_lasterr(int dev, int code);
int vc_getlstat(int dev, unsigned int *lstatp);
int vc_comtest(int dev);
int vc_wink(int dev, unsigned short mode);
int vc_set_ringcnt(int dev, unsigned int ringcnt);
int vc_gtromsig(int dev, void *bufp);
int vc_gtsernum(int dev, unsigned int subfcn, void *buffp);
int vc_stopch(int dev, unsigned short mode);
/* Stops what runs on a channel and waits for its completion event. */
int vc_idlech(int dev);
void vc_clrevtblk(void);

/* Digit collection under terminations: synchronous, the number of digits
 * plus one (vc_getdig) or the number stored, 1 for none (vc_getdigEx); with
 * EV_ASYNC 0, event 131 follows. */
int vc_getdig(int dev, DV_TPT *tptp, DV_DIGIT *digbufp, unsigned short mode);
int vc_getdigEx(int dev, DV_TPT *tptp, DV_DIGITEX *digbufp, unsigned short mode);

/* Dialling; VC_CALLP adds call-progress analysis (synchronous: its result). */
#define VC_CALLP 1
typedef struct VC_CAP VC_CAP; /* vcxx_attr.h */
int vc_dial(int dev, char *dialstrp, VC_CAP *capp, unsigned short mode);
int vc_dialtpt(int dev, char *dialstrp, DV_TPT *tptp, VC_CAP *capp, unsigned short mode);

/* Termination reason mask to termination number (bit 0 is 1, none is 0). */
unsigned long kv_termno(unsigned long tmask);

/* ---- Parameters by number ----
 * Bits 0-15 the firmware's number, 16-22 the length of a buffer-valued board
 * parameter, PM_BD a board parameter, VC_DEVID the class that selects the
 * message, PRM_DATTYP the value type of class PM_R7YDEV. */
#define PM_BD 0x800000u
#define VC_DEVID 0x7000000u
#define PM_VCXX 0x0u
#define PM_R7Y 0x1000000u
#define PM_QT77 0x2000000u
#define PM_R7YDEV 0x4000000u
#define PRM_DATTYP 0xE0000000u
#define PRM_WORD 0x20000000u
#define PRM_BUFFER 0xA0000000u
#define VCXX_SIGN 0x80 /* product bit of the boards with the extra classes */
#define DB_QT77ID 0x1 /* ATVC_DBMASK: MF-detection daughterboard */
/* Numbers the library handles itself; their value is a 32-bit int. */
#define VCPM_RINGCNT 0x28000001u
#define VCPM_DIGBUFMODE 0x30000002u
#define VC_DIGCYCLIC 1
#define VC_DIGTRUNC 2

int vc_setparm(int dev, unsigned int pno, void *valp);
int vc_getparm(int dev, unsigned int pno, void *valp);
int vc_getparm2(int dev, unsigned int pno, void *valp, unsigned int *rcodep);
int vc_setparm_nobuff(int dev, unsigned int pno, unsigned short *valp);
int vc_getparm_nobuff(int dev, unsigned int pno, unsigned short *valp);
int vc_setrings(int dev, unsigned int nrings);
int vc_setdigbuf(int dev, int mode);

KVRN_API_END
#ifdef __cplusplus
}
static_assert(sizeof(VC_XPB) == 12, "VC_XPB is 12 bytes");
static_assert(sizeof(VC_CST) == 4, "VC_CST is 4 bytes");
static_assert(sizeof(DV_DIGIT) == 64, "DV_DIGIT is 64 bytes");
static_assert(sizeof(FW_TPT) == 8, "FW_TPT is 8 bytes");
#else
_Static_assert(sizeof(VC_XPB) == 12, "VC_XPB is 12 bytes");
_Static_assert(sizeof(VC_CST) == 4, "VC_CST is 4 bytes");
_Static_assert(sizeof(DV_DIGIT) == 64, "DV_DIGIT is 64 bytes");
_Static_assert(sizeof(FW_TPT) == 8, "FW_TPT is 8 bytes");
#endif
#endif
