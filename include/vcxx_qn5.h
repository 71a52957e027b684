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

#include "vcxx_bus.h"
#include "vcxx_attr.h"

#ifdef __cplusplus
extern "C" {
#endif
/* Gives callers typed C functions over a run-time table of untyped pointers, so that code handling
   a second-generation device need not look up symbols itself. A call goes from a QN5_ prototype to
   the row of Qn5VcxFunc at the matching _ID, through the pointer held there, and back with the
   same result. The table is the shared state: qn5vc_libinit has to bind it first, since a
   forwarder called earlier reaches only the default. Names, indexes and signatures are tied
   together by convention alone, so a change to one of them has to be carried through the others. */
KVRN_API_BEGIN

/* Records passed through by pointer only (some are completed in vcxx_attr.h). */
typedef struct VC_CAP VC_CAP;
/* Left incomplete here, which is enough because the forwarders hand over only its address. Code
   that builds or reads a template needs the full definition from another header. */
typedef struct TN_TMPLT TN_TMPLT;
#ifndef KVRN_TN_GEN_TYPEDEFS /* declared once, by whichever header comes first */
#define KVRN_TN_GEN_TYPEDEFS
/* The guard matters because vcxx_tones.h includes this header and also names these two types.
   Before C11 a repeated typedef is an error in C, so whichever header comes first defines
   KVRN_TN_GEN_TYPEDEFS and the other skips its pair. */
typedef struct TN_GEN TN_GEN;
typedef struct TN_GENCAD TN_GENCAD;
#endif
typedef struct VC_SVCB VC_SVCB;
typedef struct VC_SVMT VC_SVMT;

/* Tells apart the devices whose calls belong to the forwarders below. A handle from the other
   generation means nothing to the outside library. */
#define VC_QN5_TAG 129 /* generation value stored under VC_KEY_QN5TAG */
/* Has to equal FUNC_ID_LAST + 1, here 151 + 1 = 152, because indexes start at 0 and the closing
   row takes a slot too. If the enum grows and this does not, the highest index falls outside the
   table. */
#define QN5_NUM_ENTRIES 152

/* One bound entry: the symbol looked up and the function the forwarders call. */
typedef void (*QN5_FUNC)(void);
/* One type holds entries of many different signatures, so a pointer has to be cast back to the
   exact signature of its entry before the call. Calling through any other type is undefined
   behaviour, and the compiler cannot notice it. */
typedef struct QN5_FUNCENTRY {
    /* The symbol is matched as text at run time, so a misspelt name still compiles and shows up
       only as a row that keeps its default. */
    const char *name;
    /* Holds a callable function from the start, which lets a forwarder call it without a null
       test. Code that rebinds a row has to keep this true: after a failed lookup the default must
       stay, not a null pointer. */
    QN5_FUNC function;
} QN5_FUNCENTRY;
/* Writable and shared by the whole process, so replacing a row changes the behaviour for every
   device of this generation at once. Rows are picked by index: for ATVC_CHNUM that is row 5,
   called as a function taking an int and returning a long. */
extern QN5_FUNCENTRY Qn5VcxFunc[QN5_NUM_ENTRIES];

/* Index of each entry of Qn5VcxFunc, <name>_ID; FUNC_ID_LAST closes the table. */
enum {
    /* Each value is a position in Qn5VcxFunc, so the rows there must stand in exactly this order.
       Swapping two rows without their values would send a call to a different function with the
       wrong arguments. */
    ATVC_ANSRSIZ_ID = 0,
    ATVC_BDNAMEP_ID = 1,
    ATVC_BDTYPE_ID = 2,
    ATVC_BUFDIGS_ID = 3,
    ATVC_CHNAMES_ID = 4,
    ATVC_CHNUM_ID = 5,
    ATVC_CONNTYPE_ID = 6,
    ATVC_CPERROR_ID = 7,
    ATVC_CPTERM_ID = 8,
    ATVC_CRTNID_ID = 9,
    ATVC_DBMASK_ID = 10,
    ATVC_DEVTYPE_ID = 11,
    ATVC_DIGBUFMODE_ID = 12,
    ATVC_DTNFAIL_ID = 13,
    ATVC_EVTCNT_ID = 14,
    /* The numbered variants come before the plain name, here and for FRQHZ. Indexes 15, 16 and 17
       therefore mean the second, third and first of the group, and adding 1 to the plain index
       does not give variant 2. */
    ATVC_FRQDUR2_ID = 15,
    ATVC_FRQDUR3_ID = 16,
    ATVC_FRQDUR_ID = 17,
    ATVC_FRQHZ2_ID = 18,
    ATVC_FRQHZ3_ID = 19,
    ATVC_FRQHZ_ID = 20,
    ATVC_FRQOUT_ID = 21,
    ATVC_FWVER_ID = 22,
    ATVC_HOOKST_ID = 23,
    ATVC_LINEST_ID = 24,
    ATVC_LONGLOW_ID = 25,
    ATVC_NUMCHAN_ID = 26,
    ATVC_PHYADDR_ID = 27,
    ATVC_PRODUCT_ID = 28,
    ATVC_RINGCNT_ID = 29,
    ATVC_SHORTLOW_ID = 30,
    ATVC_SIZEHI_ID = 31,
    ATVC_STATE_ID = 32,
    ATVC_TERMMSK_ID = 33,
    ATVC_TONEID_ID = 34,
    ATVC_TRCOUNT_ID = 35,
    ATVC_XFERBUFSIZE_ID = 36,
    VantrelInit_ID = 37,
    ag_getctinfo_ID = 38,
    ag_getxmitslot_ID = 39,
    ag_listen_ID = 40,
    ag_unlisten_ID = 41,
    vc_InitializeBargeIn_ID = 42,
    vc_QueryDevice_ID = 43,
    vc_SendReadRequest_ID = 44,
    vc_SendWriteRequest_ID = 45,
    vc_TSFStatus_ID = 46,
    vc_addspddig_ID = 47,
    vc_addtone_ID = 48,
    vc_addvoldig_ID = 49,
    vc_adjsv_ID = 50,
    vc_blddt_ID = 51,
    vc_blddtcad_ID = 52,
    vc_bldst_ID = 53,
    vc_bldstcad_ID = 54,
    vc_bldtngen_ID = 55,
    vc_chgdur_ID = 56,
    vc_chgfreq_ID = 57,
    vc_chgqualid_ID = 58,
    vc_chgrepcnt_ID = 59,
    vc_close_ID = 60,
    vc_clrcap_ID = 61,
    vc_clrdigbuf_ID = 62,
    vc_clrsvcond_ID = 63,
    vc_clrtpt_ID = 64,
    vc_comtest_ID = 65,
    vc_creatone_ID = 66,
    vc_deltones_ID = 67,
    vc_dial_ID = 68,
    vc_dialtpt_ID = 69,
    vc_distone_ID = 70,
    vc_enbtone_ID = 71,
    vc_get_tngencad_ID = 72,
    vc_getctexinfo_ID = 73,
    vc_getctinfo_ID = 74,
    vc_getcursv_ID = 75,
    /* The order is not a strict sort: vc_getdig precedes vc_getdigEx, yet vc_playtoneEx precedes
       vc_playtone. Find a row by its _ID, not by a binary search on the name. */
    vc_getdig_ID = 76,
    vc_getdigEx_ID = 77,
    vc_getevt_ID = 78,
    vc_getextqualtmplate_ID = 79,
    vc_getfeaturelist_ID = 80,
    vc_getparm_ID = 81,
    vc_getqualtmplate_ID = 82,
    vc_getr2mf_ID = 83,
    vc_getsvmt_ID = 84,
    vc_getuio_ID = 85,
    vc_getxmitslot_ID = 86,
    vc_getxmitslotecr_ID = 87,
    vc_gtcallid_ID = 88,
    vc_gtextcallid_ID = 89,
    vc_gtromsig_ID = 90,
    vc_gtsernum_ID = 91,
    vc_initcallp_ID = 92,
    vc_listen_ID = 93,
    vc_listenecr_ID = 94,
    vc_listenecrex_ID = 95,
    vc_mreciottdata_ID = 96,
    vc_open_ID = 97,
    vc_pause_ID = 98,
    vc_play_ID = 99,
    vc_playf_ID = 100,
    vc_playiottdata_ID = 101,
    vc_playtoneEx_ID = 102,
    vc_playtone_ID = 103,
    vc_playvox_ID = 104,
    vc_playwav_ID = 105,
    vc_readsram_ID = 106,
    vc_rec_ID = 107,
    vc_recf_ID = 108,
    vc_reciottdata_ID = 109,
    vc_recm_ID = 110,
    vc_recmf_ID = 111,
    vc_recvox_ID = 112,
    vc_recwav_ID = 113,
    vc_resume_ID = 114,
    vc_route_ID = 115,
    vc_routerxtx_ID = 116,
    vc_sendevt_ID = 117,
    /* This row also serves the others: their defaults call it to record EVC_NOTIMP. Binding it
       wrongly therefore spoils the error report of entries that are otherwise unrelated. */
    vc_set_lasterr_ID = 118,
    vc_setchxfercnt_ID = 119,
    vc_setdevuio_ID = 120,
    vc_setdigbuf_ID = 121,
    vc_setdigtyp_ID = 122,
    vc_setevtmsk_ID = 123,
    vc_setextqualtmplate_ID = 124,
    vc_setgtdamp_ID = 125,
    vc_sethook_ID = 126,
    vc_setiostatus_ID = 127,
    vc_setparm_ID = 128,
    vc_setqualtmplate_ID = 129,
    vc_setrings_ID = 130,
    vc_setsvcond_ID = 131,
    vc_setsvmt_ID = 132,
    vc_settone_ID = 133,
    vc_settonelen_ID = 134,
    vc_setuio_ID = 135,
    vc_setuio_direct_ID = 136,
    vc_stopch_ID = 137,
    vc_unlisten_ID = 138,
    vc_unlistenecr_ID = 139,
    vc_wink_ID = 140,
    vc_wtcallid_ID = 141,
    vc_wtring_ID = 142,
    /* From here on the entries no longer follow the name order of those above. Appending in front
       of FUNC_ID_LAST leaves the existing indexes alone, whereas an insertion higher up renumbers
       everything after it. */
    r2_creatfsig_ID = 143,
    r2_playbsig_ID = 144,
    /* The symbols of these three rows carry the prefix QN5ai_, while the functions declared for
       callers are plain ai_open, ai_close and ai_getxmitslot. */
    QN5ai_open_ID = 145,
    QN5ai_close_ID = 146,
    QN5ai_getxmitslot_ID = 147,
    vc_TxIottData_ID = 148,
    vc_RxIottData_ID = 149,
    vc_TxRxIottData_ID = 150,
    /* Takes a slot of its own. To add one entry, give it 151, move this to 152 and raise
       QN5_NUM_ENTRIES to 153, then add the table row in the same place. */
    FUNC_ID_LAST = 151
};

/* Binds the table from QN5VcxxLibHandle and runs "InitToneManagers" once; returns 0. */
int qn5vc_libinit(unsigned short flag);
/* Non-zero when the entry at index still holds its not-implemented default. */
int _vc_qn5_isdefault(int index);

/* The ai_ device interface of the second-generation library; -1 when not bound. */
int ai_open(char *name);
/* Expects the handle that ai_open returned, not one from QN5_vc_open: the two interfaces have
   separate open and close entries. */
int ai_close(int dev);
int ai_getxmitslot(int dev, SC_TSINFO *sc_tsinfop);

/* Forwarders, in table order. */
long QN5_ATVC_ANSRSIZ(int ddd);
/* An unbound row gives NULL here, not -1, so test the pointer before reading the name. The same
   holds for QN5_ATVC_CHNAMES. */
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
/* Takes no device, so the call cannot be chosen by a device's generation tag; the caller has to
   decide that this library is meant. */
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
/* Neither a device nor a template pointer is passed, so the tone built has to be kept behind the
   call until QN5_vc_addtone, which takes no template either, puts it on a channel. Keep the two
   calls together, with no other build in between. */
int QN5_vc_blddt(int toneid, int freq1, int freq1dev, int freq2, int freq2dev, int mode);
int QN5_vc_blddtcad(int toneid, int freq1, int freq1dev, int freq2, int freq2dev, int ontime, int ontdev, int offtime,
                    int offtdev, int repcnt);
int QN5_vc_bldst(int toneid, int freq, int freqdev, int mode);
int QN5_vc_bldstcad(int toneid, int freq, int freqdev, int ontime, int ontdev, int offtime, int offtdev, int repcnt);
/* Returns nothing, so a caller cannot tell from the call whether tngenp was filled. Where that
   matters, ask _vc_qn5_isdefault with vc_bldtngen_ID first. */
void QN5_vc_bldtngen(TN_GEN *tngenp, unsigned short freq1, unsigned short freq2, short ampl1, short ampl2,
                     short duration);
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
/* The untyped valp goes through as it is, so the compiler cannot check it against pno. The caller
   must point it at storage of the type which that parameter uses. */
int QN5_vc_getparm(int dev, unsigned int pno, void *valp);
int QN5_vc_getr2mf(int chdev, char *src1_ptr, int src1_len, char *src2_ptr, int src2_len, char *dest_ptr, int dest_len,
                   unsigned short mode);
int QN5_vc_getsvmt(int ddd, int tbltype, VC_SVMT *svmtp);
int QN5_vc_getxmitslot(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_vc_getxmitslotecr(int chDev, SC_TSINFO *sc_tsinfop);
/* No length accompanies bufp, so the caller must supply a buffer large enough for the longest
   result. */
int QN5_vc_gtcallid(int chdev, unsigned char *bufp);
int QN5_vc_gtextcallid(int chdev, int infotype, unsigned char *bufp);
int QN5_vc_gtromsig(int dev, void *bufp);
int QN5_vc_gtsernum(int dev, unsigned int subfcn, void *buffp);
int QN5_vc_initcallp(int dev);
int QN5_vc_listen(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_vc_listenecr(int chDev, SC_TSINFO *sc_tsinfop);
int QN5_vc_listenecrex(int chDev, SC_TSINFO *sc_tsinfop, VC_ECRCT *EcrCTp);
int QN5_vc_mreciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode,
                        SC_TSINFO *sc_tsinfop);
/* Takes a name because no handle exists yet, so the generation tag cannot guide this call. The tag
   can be consulted only for the calls that follow a successful open. */
int QN5_vc_open(const char *name, int oflags);
int QN5_vc_pause(int ddd);
/* The data format travels in the mode bits, as there is no VC_XPB: mu-law at 6 kHz is 0x0100 |
   0x2000 = 0x2100. QN5_vc_playiottdata takes the format from its xpbp instead. */
int QN5_vc_play(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode);
int QN5_vc_playf(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int QN5_vc_playiottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
/* Takes a whole cadence, while QN5_vc_playtone takes a single TN_GEN. The record is read by the
   outside library, so its packed size of 58 bytes must be the same on both sides. */
int QN5_vc_playtoneEx(int dev, TN_GENCAD *tngencadp, DV_TPT *tptp, int mode);
int QN5_vc_playtone(int dev, TN_GEN *tngenp, DV_TPT *tptp, int mode);
int QN5_vc_playvox(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int QN5_vc_playwav(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int QN5_vc_readsram(int ddd, void *pBuffer, int Buffersize, int Offset, char *pFileName);
int QN5_vc_rec(int devd, VC_IOTT *iotp, DV_TPT *tptp, unsigned short mode);
int QN5_vc_recf(int devd, char *filep, DV_TPT *tptp, unsigned short mode);
int QN5_vc_reciottdata(int devd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int QN5_vc_recvox(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
/* Needs a VC_XPB although QN5_vc_playwav does not: playing reads the format from the RIFF header,
   but a file about to be recorded has no header to read yet. */
int QN5_vc_recwav(int devd, char *filep, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int QN5_vc_resume(int ddd);
int QN5_vc_route(int devd, int devchan, int tslot);
/* The receive slot comes before the transmit slot. Both are plain int, so swapped arguments
   compile without a warning. */
int QN5_vc_routerxtx(int ddd, int channel, int rxslot, int txslot);
/* evtlen is a signed short, so a length above 32767 does not fit and would arrive as a different
   value. */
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
/* The array's length is known only from numblks, which must not exceed the number of VC_SVCB
   records at adjarrp. */
int QN5_vc_setsvcond(int ddd, int numblks, VC_SVCB *adjarrp);
int QN5_vc_setsvmt(int ddd, int tbltype, VC_SVMT *svmtp, int flag);
int QN5_vc_settonelen(int tonelength);
/* The record is passed by value, unlike in QN5_vc_setdevuio, so its size and layout are part of
   the calling convention. A field added on one side alone would break the call itself. */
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
/* The three FSK forwarders are spelt Qn5_ with a small n, unlike the QN5_ names above. wType tells
   what lpParams points to: 1 for an ADSI_XFERSTRUC, 2 for a RAWDATA_XFERSTRUC. */
int Qn5_vc_TxIottData(int devd, VC_IOTT *iotp, DV_TPT *tptp, int wType, void *lpParams, unsigned short mode);
int Qn5_vc_RxIottData(int devd, VC_IOTT *iotp, DV_TPT *tptp, int wType, void *lpParams, unsigned short mode);
/* The transmit table and its terminations come first, then the receive pair. Both pairs have the
   same types, so exchanging them compiles but reverses the data directions. */
int Qn5_vc_TxRxIottData(int devd, VC_IOTT *lpTxIott, DV_TPT *lpTxTerms, VC_IOTT *lpRxIott, DV_TPT *lpRxTerms, int wType,
                        void *lpParams, unsigned short mode);

KVRN_API_END
#ifdef __cplusplus
}
#endif
#endif
