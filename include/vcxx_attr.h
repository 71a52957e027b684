/*
 * libvcxx: voice error codes, the extended attribute record of a voice
 * device, the attribute getters, the error texts and the tone-set file
 * application.
 *
 * Every first-generation voice device owns one VC_EXTATTR, allocated zeroed
 * at open, deposited with the event runtime under VC_KEY_EXTATTR and filled
 * once by vc_setstdatr from the device information the driver reports. The
 * getters read it; on a second-generation device they forward instead.
 * VC_EXTATTR holds pointers, so its field order is fixed, not its size.
 */
#ifndef KVRN_VCXX_ATTR_H
#define KVRN_VCXX_ATTR_H

#include "vcxx.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* Voice last-error codes; texts in vc_errtbl. */
#define EVC_NOERROR 0
#define EVC_SYSTEM 1
#define EVC_FWERROR 2
#define EVC_TIMEOUT 3
#define EVC_BADIOTT 4
#define EVC_BADTPT 5
#define EVC_BADPARM 6
#define EVC_BADDEV 7
#define EVC_BADPROD 8
#define EVC_BUSY 9
#define EVC_WTRINGSTOP 11
#define EVC_BADWAVEFILE 12
#define EVC_XPBPARM 13
#define EVC_NOSUPPORT 14
#define EVC_NOTIMP 15
#define EVC_TONEID 65
#define EVC_MAXTMPLT 66
#define EVC_INVSUBCMD 67
#define EVC_CHANNUM 68
#define EVC_FREQDET 69
#define EVC_CADENCE 70
#define EVC_ASCII 71
#define EVC_DIGTYPE 72
#define EVC_MSGSTATUS 73
#define EVC_SVADJBLKS 74
#define EVC_SPDVOL 75
#define EVC_SVMTSIZE 76
#define EVC_SVMTRANGE 77
#define EVC_NONZEROSIZE 78
#define EVC_FLAGGEN 79
#define EVC_FREQGEN 80
#define EVC_AMPLGEN 81
#define EVC_SH_CMDBLOCK 89
#define EVC_SH_BADCMD 96
#define EVC_SH_BADEXTTS 113
#define EVC_CLIDINFO 128
#define EVC_CLIDBLK 129
#define EVC_CLIDOOA 130
#define EVC_FEATUREDISABLED 147

/* Attribute answers and device kinds. */
#ifndef AT_FAILURE
#define AT_FAILURE (-1)
#endif
#define TYP_BOARD 1
#define TYP_CHANNEL 2
#define DT_CH 0x100 /* channel bit of the information block's type word */
#define DT_VCBD 0x101000 /* voice board */
#define DT_VCCH 0x101100 /* voice channel */
#define CR_ERROR 256 /* ATVC_CPTERM before any call analysis */
#define KV_ONHOOK 0
#define KV_OFFHOOK 1
#define CORVELCARD 0x90 /* product bits of the boards with tone identification */
#define VC_LIBVER 0x04020000
#define VC_MAXCHNAMES 12

/* Results of the last call analysis, copied field by field from the firmware (28 bytes). */
typedef struct VC_CAR {
    unsigned char cr_termtype; /* call-analysis result; 0 none */
    unsigned char cr_frqout;
    unsigned short cr_frqhz;
    unsigned short cr_sizehi;
    unsigned short cr_shortlow;
    unsigned short cr_longlow;
    unsigned short cr_ansrsize;
    unsigned char cr_conntype;
    unsigned char cr_dtnfail;
    unsigned short cr_freqdur;
    unsigned short cr_frqherz2;
    unsigned short cr_freqdur2;
    unsigned short cr_frqherz3;
    unsigned short cr_freqdur3;
    unsigned short cr_termbits;
    unsigned short cr_tn_id;
} VC_CAR;

typedef struct VC_DEVSTRUCT VC_DEVSTRUCT;

/* The extended attribute record of a first-generation voice device. */
typedef struct VC_EXTATTR {
    char *chnamep[VC_MAXCHNAMES]; /* a board's channel names, into chnames; NULL past the last */
    char chnames[VC_MAXCHNAMES][32];
    unsigned short numchan; /* channels of a board; 0 for a channel */
    void *digbufp; /* digit buffer of a running collection */
    unsigned int digbuftype; /* TYPE_DV_DIGIT or TYPE_DV_DIGITEX; 0 for an R2 buffer */
    char bdnamep[32]; /* name of the device's board */
    unsigned int termtype; /* termination bits of the last completed function */
    unsigned int chno; /* channel number; 0 for a board */
    unsigned int fwvers;
    unsigned int bdtype; /* information block type word (DT_CH marks a channel) */
    unsigned short cstevt; /* last call-status event */
    unsigned short ringcnt;
    unsigned short digbufmode;
    unsigned int phyaddr;
    VC_CAR car;
    unsigned int drvver; /* always 1 */
    unsigned int feature;
    unsigned int irqnum;
    unsigned int lasterr;
    unsigned int libver; /* always VC_LIBVER */
    char devname[32];
    unsigned int sramaddr; /* (phyaddr >> 4) & 0xFFFF */
    unsigned int subdevs;
    unsigned int tech; /* always 2 */
    unsigned int devtype; /* DT_VCBD or DT_VCCH */
    unsigned char kx8sram[492]; /* information block bytes 476..967 */
    unsigned int errorcode; /* last failed I/O or call analysis */
    unsigned int dbmask; /* daughterboard bits; -1 query failed */
    VC_UIO devuio; /* per-device user I/O functions */
    unsigned int txrxplayevt; /* echo-canceller word */
    VC_IOTT *pIottExp; /* device-owned copy of a WAVE play chain */
    unsigned int nPlayIott;
    VC_XPB *lpRecordXpb;
    unsigned short IOSpecialFlags;
    VC_UIO *lpDeviceIOFunctions;
    VC_UIO *lpCurrentIOFunctions;
    VC_IOTT *lpRxIott; /* the application's first entry of a record prepared to follow a play */
} VC_EXTATTR;

/* Offset of the product code kv_product inside kx8sram (information block byte 961). */
#define VC_KX8_PRODUCT 485
/* Offset of the board's 16-byte ROM signature inside kx8sram. */
#define VC_KX8_ROMSIG 306

/* Error texts: pairs ended by code -1. */
typedef struct VC_ERRTBL {
    int errcode;
    const char *errmsg;
} VC_ERRTBL;
extern const VC_ERRTBL vc_errtbl[];

/* Filling at open (called by vc_open with open_mutex released); 0 or -1. */
int vc_setstdatr(VC_DEVSTRUCT *devp);
VC_EXTATTR *_vc_getattr(int dev);

/* Standard attribute functions registered with _kq_regattr. */
long vc_drvver(int dev);
char *vc_errmsgp(int dev);
long vc_feature(int dev);
long vc_irqnum(int dev);
long vc_lasterr(int dev);
long vc_libver(int dev);
char *vc_namep(int dev);
long vc_ramaddr(int dev);
long vc_subdevs(int dev);
long vc_tech(int dev);
long vc_type(int dev);

/* Getters: AT_FAILURE (NULL for the pointer ones) when the device has no record. */
long ATVC_ANSRSIZ(int ddd);
char *ATVC_BDNAMEP(int ddd);
long ATVC_BDTYPE(int ddd);
long ATVC_BUFDIGS(int ddd);
char **ATVC_CHNAMES(int ddd);
long ATVC_CHNUM(int ddd);
long ATVC_CONNTYPE(int ddd);
long ATVC_CPERROR(int ddd);
long ATVC_CPTERM(int ddd);
long ATVC_CRTNID(int ddd);
long ATVC_DBMASK(int ddd);
long ATVC_DEVTYPE(int ddd);
long ATVC_DIGBUFMODE(int ddd);
long ATVC_DTNFAIL(int ddd);
long ATVC_EVTCNT(int ddd);
long ATVC_FRQDUR(int ddd);
long ATVC_FRQDUR2(int ddd);
long ATVC_FRQDUR3(int ddd);
long ATVC_FRQHZ(int ddd);
long ATVC_FRQHZ2(int ddd);
long ATVC_FRQHZ3(int ddd);
long ATVC_FRQOUT(int ddd);
long ATVC_FWVER(int ddd);
long ATVC_HOOKST(int ddd);
long ATVC_LINEST(int ddd);
long ATVC_LONGLOW(int ddd);
long ATVC_NUMCHAN(int ddd);
long ATVC_PHYADDR(int ddd);
long ATVC_PRODUCT(int ddd);
long ATVC_RINGCNT(int ddd);
long ATVC_SHORTLOW(int ddd);
long ATVC_SIZEHI(int ddd);
long ATVC_STATE(int ddd);
long ATVC_TERMMSK(int ddd);
long ATVC_TONEID(int ddd);
long ATVC_TRCOUNT(int ddd);
long ATVC_XFERBUFSIZE(int ddd);
long _ATVC_CSTEVT(int ddd);

/* Operations offered only by second-generation devices. */
int vc_pause(int ddd);
int vc_resume(int ddd);
int vc_readsram(int ddd, void *pBuffer, int Buffersize, int Offset, char *pFileName);
int vc_setiostatus(int ddd, int Status);
int vc_settonelen(int tonelength);

/* Tone-detection template (36 bytes, a wire format). */
typedef struct TN_TMPLT {
    unsigned char tn_dflag;
    unsigned char tn_ampflg;
    unsigned short tn1_min;
    unsigned short tn1_max;
    unsigned short tn2_min;
    unsigned short tn2_max;
    unsigned short tn_quality;
    unsigned short tn_pquality;
    unsigned short tn_id;
    unsigned char tn_ascii;
    unsigned char tn_digtype;
    unsigned short tn_rep_cnt;
    unsigned short tnon_min;
    unsigned short tnon_max;
    unsigned short tnoff_min;
    unsigned short tnoff_max;
    unsigned short tn_minampl1;
    unsigned short tn_maxampl1;
    unsigned short tn_minampl2;
    unsigned short tn_maxampl2;
} TN_TMPLT;

/* Call-progress analysis parameters (112 bytes). */
typedef struct VC_CAP {
    unsigned short ca_nbrdna, ca_stdely, ca_cnosig, ca_lcdly, ca_lcdly1, ca_hedge, ca_cnosil;
    unsigned short ca_lo1tola, ca_lo1tolb, ca_lo2tola, ca_lo2tolb, ca_hi1tola, ca_hi1tolb;
    unsigned short ca_lo1bmax, ca_lo2bmax, ca_hi1bmax, ca_nsbusy, ca_logltch, ca_higltch;
    unsigned short ca_lo1rmax, ca_lo2rmin, ca_intflg, ca_intfltr, rfu1, rfu2, rfu3, rfu4;
    unsigned short ca_hisiz, ca_alowmax, ca_blowmax, ca_nbrbeg, ca_hi1ceil, ca_lo1ceil;
    unsigned short ca_lowerfrq, ca_upperfrq, ca_timefrq, ca_rejctfrq, ca_maxansr, ca_ansrdgl;
    unsigned short ca_mxtimefrq, ca_lower2frq, ca_upper2frq, ca_time2frq, ca_mxtime2frq;
    unsigned short ca_lower3frq, ca_upper3frq, ca_time3frq, ca_mxtime3frq;
    unsigned short ca_dtn_pres, ca_dtn_npres, ca_dtn_deboff, ca_pamd_failtime, ca_pamd_minring;
    unsigned char ca_pamd_spdval, ca_pamd_qtemp;
    unsigned short ca_noanswer, ca_maxintering;
} VC_CAP;

#define VC_TSF_NTEMPLATES 10

/* Tone-set file application. */
extern unsigned char CalledTonebank; /* set once an application has started */
extern void *TonebankLibHandle; /* libtonebank while an application runs */
extern int lm_error_code; /* outcome of the last application */
extern int disconn_tone; /* 1: disconnect tone 257 is in the set */
extern VC_CAP pbxcap; /* call-progress defaults of the tone-set file */
int vc_TSFInit(void); /* 0 done or succeeded, 1 this application failed */
int vc_resetcallp(void);
int vc_TSFStatus(void);
int vc_OverwriteTemplates(TN_TMPLT *templates);

KVRN_API_END
#ifdef __cplusplus
}
static_assert(sizeof(VC_CAR) == 28, "VC_CAR is 28 bytes");
static_assert(sizeof(TN_TMPLT) == 36, "TN_TMPLT is 36 bytes");
static_assert(sizeof(VC_CAP) == 112, "VC_CAP is 112 bytes");
#else
_Static_assert(sizeof(VC_CAR) == 28, "VC_CAR is 28 bytes");
_Static_assert(sizeof(TN_TMPLT) == 36, "TN_TMPLT is 36 bytes");
_Static_assert(sizeof(VC_CAP) == 112, "VC_CAP is 112 bytes");
#endif

/* Tone-detection templates build on TN_TMPLT. */
#include "vcxx_tones.h"
#endif
