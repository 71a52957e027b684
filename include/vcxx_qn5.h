/*
 * libvcxx: the second generation of voice boards.
 *
 * Devices of the second generation belong to the outside library
 * "libvcxqn5.so" (with its companion "libqn5csp.so"), loaded at run time once
 * per process. Its entries are bound by name into the table Qn5VcxFunc; each
 * entry starts as a not-implemented default (-1, or NULL for the two pointer
 * attributes, after asking the library's vc_set_lasterr to record EVC_NOTIMP
 * for the device). The forwarders QN5_* pass their arguments unchanged to the
 * bound entry and return its result unchanged. A device opened by that
 * library carries the generation value 129 under VC_KEY_QN5TAG.
 */
#ifndef KVRN_VCXX_QN5_H
#define KVRN_VCXX_QN5_H

#include "vcxx_attr.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Records passed through by pointer only (some are completed in vcxx_attr.h). */
typedef struct VC_CAP VC_CAP;
typedef struct TN_TMPLT TN_TMPLT;
typedef struct SC_TSINFO SC_TSINFO;
typedef struct DV_TPT DV_TPT;
typedef struct CT_DEVINFO CT_DEVINFO;
typedef struct FEATURE_TABLE FEATURE_TABLE;
typedef struct TN_GEN TN_GEN;
typedef struct TN_GENCAD TN_GENCAD;
typedef struct VC_SVCB VC_SVCB;
typedef struct VC_SVMT VC_SVMT;
typedef struct VC_ECRCT VC_ECRCT;

#define VC_QN5_TAG 129             /* generation value stored under VC_KEY_QN5TAG */
#define QN5_NUM_ENTRIES 152

/* One bound entry: the symbol looked up and the function the forwarders call. */
typedef void (*QN5_FUNC)(void);
typedef struct QN5_FUNCENTRY {
    const char *name;
    QN5_FUNC function;
} QN5_FUNCENTRY;
extern QN5_FUNCENTRY Qn5VcxFunc[QN5_NUM_ENTRIES];

/* Indexes of the entries used by name elsewhere (every index is <name>_ID). */
enum {
    ATVC_ANSRSIZ_ID = 0,
    ATVC_BDNAMEP_ID = 1,
    ATVC_CHNAMES_ID = 4,
    VantrelInit_ID = 37,
    vc_QueryDevice_ID = 43,
    vc_TSFStatus_ID = 46,
    vc_dial_ID = 68,
    vc_open_ID = 97,
    vc_set_lasterr_ID = 118,
    vc_settonelen_ID = 134,
    QN5ai_open_ID = 145,
    QN5ai_close_ID = 146,
    QN5ai_getxmitslot_ID = 147,
    FUNC_ID_LAST = 151
};

/* Binds the table from QN5VcxxLibHandle and runs "InitToneManagers" once; returns 0. */
int qn5vc_libinit(unsigned short flag);
/* Non-zero when the entry at index still holds its not-implemented default. */
int _vc_qn5_isdefault(int index);

/* The ai_ device interface of the second-generation library; -1 when not bound. */
int ai_open(char *name);
int ai_close(int dev);
int ai_getxmitslot(int dev, SC_TSINFO *sc_tsinfop);

/* Forwarders, in table order. */
long QN5_ATVC_ANSRSIZ(int ddd);
char *QN5_ATVC_BDNAMEP(int ddd);
long QN5_ATVC_BDTYPE(int ddd);
long QN5_ATVC_BUFDIGS(int ddd);
char **QN5_ATVC_CHNAMES(int ddd);
long QN5_ATVC_CHNUM(int ddd);
long QN5_ATVC_CONNTYPE(int ddd);
long QN5_ATVC_CPERROR(int ddd);
long QN5_ATVC_CPTERM(int ddd);
long QN5_ATVC_CRTNID(int ddd);
long QN5_ATVC_DBMASK(int ddd);
long QN5_ATVC_DEVTYPE(int ddd);
long QN5_ATVC_DIGBUFMODE(int ddd);
long QN5_ATVC_DTNFAIL(int ddd);
long QN5_ATVC_EVTCNT(int ddd);
long QN5_ATVC_FRQDUR2(int ddd);
long QN5_ATVC_FRQDUR3(int ddd);
long QN5_ATVC_FRQDUR(int ddd);
long QN5_ATVC_FRQHZ2(int ddd);
long QN5_ATVC_FRQHZ3(int ddd);
long QN5_ATVC_FRQHZ(int ddd);
long QN5_ATVC_FRQOUT(int ddd);
long QN5_ATVC_FWVER(int ddd);
long QN5_ATVC_HOOKST(int ddd);
long QN5_ATVC_LINEST(int ddd);
long QN5_ATVC_LONGLOW(int ddd);
long QN5_ATVC_NUMCHAN(int ddd);
long QN5_ATVC_PHYADDR(int ddd);
long QN5_ATVC_PRODUCT(int ddd);
long QN5_ATVC_RINGCNT(int ddd);
long QN5_ATVC_SHORTLOW(int ddd);
long QN5_ATVC_SIZEHI(int ddd);
long QN5_ATVC_STATE(int ddd);
long QN5_ATVC_TERMMSK(int ddd);
long QN5_ATVC_TONEID(int ddd);
long QN5_ATVC_TRCOUNT(int ddd);
long QN5_ATVC_XFERBUFSIZE(int ddd);
int QN5_VantrelInit(void);
int QN5_ag_getctinfo(int chDev, CT_DEVINFO *ct_devinfop);
int QN5_ag_getxmitslot(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_ag_listen(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_ag_unlisten(int chDev);
int QN5_vc_QueryDevice(const char *name);
int QN5_vc_TSFStatus(void);
int QN5_vc_addspddig(int ddd, char digit, short adjval);
int QN5_vc_addtone(int dev, char digit, int digtype);
int QN5_vc_addvoldig(int ddd, char digit, short adjval);
int QN5_vc_adjsv(int ddd, int tbltype, int action, int adjsize);
int QN5_vc_blddt(int toneid, int freq1, int freq1dev, int freq2, int freq2dev, int mode);
int QN5_vc_blddtcad(int toneid, int freq1, int freq1dev, int freq2, int freq2dev, int ontime, int ontdev, int offtime, int offtdev, int repcnt);
int QN5_vc_bldst(int toneid, int freq, int freqdev, int mode);
int QN5_vc_bldstcad(int toneid, int freq, int freqdev, int ontime, int ontdev, int offtime, int offtdev, int repcnt);
void QN5_vc_bldtngen(TN_GEN *tngenp, unsigned short freq1, unsigned short freq2, short ampl1, short ampl2, short duration);
int QN5_vc_chgdur(int toneid, int ontime, int ontdev, int offtime, int offtdev);
int QN5_vc_chgfreq(int toneid, int freq1, int freq1dev, int freq2, int freq2dev);
int QN5_vc_chgqualid(int qid);
int QN5_vc_chgrepcnt(int toneid, int repcnt);
int QN5_vc_close(int dev);
void QN5_vc_clrcap(VC_CAP *capp);
int QN5_vc_clrdigbuf(int dev);
int QN5_vc_clrsvcond(int ddd);
int QN5_vc_clrtpt(DV_TPT *tptp, int size);
int QN5_vc_comtest(int dev);
int QN5_vc_creatone(int dev, TN_TMPLT *tntp);
int QN5_vc_deltones(int dev);
int QN5_vc_dial(int devh, char *dialstr, VC_CAP *capp, unsigned short mode);
int QN5_vc_distone(int dev, int toneid, int evtmask);
int QN5_vc_enbtone(int dev, int toneid, int evtmask);
TN_GENCAD *QN5_vc_get_tngencad(int toneid);
int QN5_vc_getctinfo(int chDev, CT_DEVINFO *ct_devinfop);
int QN5_vc_getcursv(int ddd, int *curvolp, int *curspeedp);
int QN5_vc_getdig(int dev, DV_TPT *tptp, DV_DIGIT *digbufp, unsigned short mode);
int QN5_vc_getdigEx(int dev, DV_TPT *tptp, DV_DIGITEX *digbufp, unsigned short mode);
int QN5_vc_getevt(int dev, VC_CST *cstp, int timeout);
int QN5_vc_getfeaturelist(int chDev, FEATURE_TABLE *feature_table);
int QN5_vc_getparm(int dev, unsigned int pno, void *valp);
int QN5_vc_getr2mf(int chdev, char *src1_ptr, int src1_len, char *src2_ptr, int src2_len, char *dest_ptr, int dest_len, unsigned short mode);
int QN5_vc_getsvmt(int ddd, int tbltype, VC_SVMT *svmtp);
int QN5_vc_getxmitslot(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_vc_getxmitslotecr(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_vc_gtcallid(int chdev, unsigned char *bufp);
int QN5_vc_gtextcallid(int chdev, int infotype, unsigned char *bufp);
int QN5_vc_gtromsig(int dev, void *bufp);
int QN5_vc_gtsernum(int dev, unsigned int subfcn, void *buffp);
int QN5_vc_initcallp(int dev);
int QN5_vc_listen(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_vc_listenecr(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_vc_listenecrex(int chDev, SC_TSINFO *sc_tsinfop, VC_ECRCT *EcrCTp);
int QN5_vc_mreciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode, SC_TSINFO *sc_tsinfop);
int QN5_vc_open(const char *name, int oflags);
int QN5_vc_pause(int ddd);
int QN5_vc_play(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode);
int QN5_vc_playf(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int QN5_vc_playiottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int QN5_vc_playtoneEx(int dev, TN_GENCAD *tngencadp, DV_TPT *tptp, int mode);
int QN5_vc_playtone(int dev, TN_GEN *tngenp, DV_TPT *tptp, int mode);
int QN5_vc_playvox(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int QN5_vc_playwav(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int QN5_vc_readsram(int ddd, void *pBuffer, int Buffersize, int Offset, char *pFileName);
int QN5_vc_rec(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode);
int QN5_vc_recf(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int QN5_vc_reciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int QN5_vc_recvox(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int QN5_vc_recwav(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int QN5_vc_resume(int ddd);
int QN5_vc_route(int devd, int devchan, int tslot);
int QN5_vc_routerxtx(int ddd, int channel, int rxslot, int txslot);
int QN5_vc_sendevt(int dev, unsigned int evttype, void *evtdatap, short evtlen, unsigned short flags);
int QN5_vc_set_lasterr(int dev, int code);
int QN5_vc_setchxfercnt(int chdev, int bufnum);
int QN5_vc_setdevuio(int devd, VC_UIO *newp, VC_UIO *oldp);
int QN5_vc_setdigbuf(int dev, int mode);
int QN5_vc_setdigtyp(int dev, unsigned short dmask);
int QN5_vc_setevtmsk(int dev, unsigned int evtmask);
void QN5_vc_setgtdamp(short minamp1, short maxamp1, short minamp2, short maxamp2);
int QN5_vc_sethook(int dev, int state, unsigned short mode);
int QN5_vc_setiostatus(int ddd, int Status);
int QN5_vc_setparm(int dev, unsigned int pno, void *valp);
int QN5_vc_setrings(int dev, unsigned int nrings);
int QN5_vc_setsvcond(int ddd, int numblks, VC_SVCB *adjarrp);
int QN5_vc_setsvmt(int ddd, int tbltype, VC_SVMT *svmtp, int flag);
int QN5_vc_settonelen(int tonelength);
int QN5_vc_setuio(VC_UIO uio);
int QN5_vc_setuio_direct(VC_UIO_DIRECT *p);
int QN5_vc_stopch(int dev, unsigned short mode);
int QN5_vc_unlisten(int chDev);
int QN5_vc_unlistenecr(int chDev);
int QN5_vc_wink(int dev, unsigned short mode);
int QN5_vc_wtcallid(int chdev, int nrings, int timeout, unsigned char *bufp);
int QN5_vc_wtring(int dev, int nrings, int hook, int timeout);
int QN5_r2_creatfsig(int chdev, int toneid);
int QN5_r2_playbsig(int chdev, int backwardsig, int forwardsig, int mode);
int Qn5_vc_TxIottData(int devd, VC_IOTT *iotp, DV_TPT *tptp, int wType, void *lpParams, unsigned short mode);
int Qn5_vc_RxIottData(int devd, VC_IOTT *iotp, DV_TPT *tptp, int wType, void *lpParams, unsigned short mode);
int Qn5_vc_TxRxIottData(int devd, VC_IOTT *lpTxIott, DV_TPT *lpTxTerms, VC_IOTT *lpRxIott, DV_TPT *lpRxTerms, int wType, void *lpParams, unsigned short mode);

#ifdef __cplusplus
}
#endif
#endif
