/*
 * libvcxx: play and record on voice channels.
 *
 * A play or record moves its data through a chain of transfer-table entries
 * (VC_IOTT, vcxx.h): files, memory buffers, or descriptors the application
 * serves itself through user I/O functions (VC_UIO), process-wide, per device
 * or as zero-copy play callbacks (VC_UIO_DIRECT). The data format is a
 * VC_XPB: headerless (VOX) data with a coding and rate code, or a RIFF/WAVE
 * file whose header gives them. The operations end on their termination
 * tables (DV_TPT); synchronous calls wait for the completion, EV_ASYNC calls
 * return after the start and the completion arrives as an event.
 */
#ifndef KVRN_VCXX_MEDIA_H
#define KVRN_VCXX_MEDIA_H

#include "kvbus.h"
#include "vcxx.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* Coding codes of VC_XPB.wDataFormat */
#define DATA_FORMAT_ADPCM_4BIT 1
#define DATA_FORMAT_ALAW 3
#define DATA_FORMAT_RAW 5
#define DATA_FORMAT_MULAW 7
#define DATA_FORMAT_PCM 8
#define DATA_FORMAT_GSM610 13
#define DATA_FORMAT_FFF 0xFF

/* Mode bits of vc_play and vc_rec */
#define MD_ADPCM 0x0000
#define MD_ALAW 0x0020
#define MD_PCM_MULAW 0x0100
#define MD_RAW 0x0080
#define MD_RATE8K 0x4000
#define MD_RATE6K 0x2000
#define PM_TXRX 0x0800 /* play, then record (vc_TxRxIottData) */

/* FSK transfer parameters (transfer types 1 and 2). */
#define FSK_ADSI 1
#define FSK_RAWDATA 2
typedef struct ADSI_XFERSTRUC {
    unsigned int cbSize;
    unsigned int dwTxDataMode;
    unsigned int dwRxDataMode;
} ADSI_XFERSTRUC;
typedef struct RAWDATA_XFERSTRUC {
    unsigned int cbSize;
    unsigned int dwTxDataMode;
    unsigned int dwRxDataMode;
} RAWDATA_XFERSTRUC;

/* Sent at byte 167 of every play and record command; 1. */
extern unsigned char vc_tonelen;

/* User I/O: 0, or -1 for a missing record or function (nothing stored). */
int vc_setuio(VC_UIO uio);
int vc_getuio(VC_UIO *uio);
int vc_setdevuio(int devd, VC_UIO *newp, VC_UIO *oldp);
int vc_setuio_direct(VC_UIO_DIRECT *p);
void *VcSetIOFunctions(void *attrp);

/* Play and record on a transfer table: 0, or -1 with the last error set. */
int vc_play(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode);
int vc_rec(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode);
int vc_playiottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int vc_reciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int vc_mreciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode, SC_TSINFO *sc_tsinfop);
int vc_recm(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode, SC_TSINFO *sc_tsinfop);

/* One whole file by name; synchronous only. */
int vc_playf(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int vc_recf(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int vc_recmf(int devd, char *filep, DV_TPT *tptp, unsigned short mode, SC_TSINFO *sc_tsinfop);
int vc_playvox(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int vc_playwav(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int vc_recvox(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int vc_recwav(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);

/* FSK data transfers. */
int vc_TxIottData(int devd, VC_IOTT *iotp, DV_TPT *tptp, int wType, void *lpParams, unsigned short mode);
int vc_RxIottData(int devd, VC_IOTT *iotp, DV_TPT *tptp, int wType, void *lpParams, unsigned short mode);
int vc_TxRxIottData(int devd, VC_IOTT *lpTxIott, DV_TPT *lpTxTerms, VC_IOTT *lpRxIott, DV_TPT *lpRxTerms, int wType,
                    void *lpParams, unsigned short mode);

KVRN_API_END
#ifdef __cplusplus
}
#endif
#endif
