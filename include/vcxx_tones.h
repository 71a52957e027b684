/*
 * libvcxx: tone-detection templates.
 *
 * The builders fill the process-wide working template `current` (no lock:
 * two threads building at once overwrite each other); vc_creatone downloads
 * a template to a channel, vc_enbtone / vc_distone switch its tone-on and
 * tone-off events, vc_deltones removes every template of a channel. A
 * board's qualification templates (TN_QLT) are read and written whole.
 */
#ifndef KVRN_VCXX_TONES_H
#define KVRN_VCXX_TONES_H

#include <stdint.h>

#include "kvrn_api.h"
#include "vcxx_attr.h"
#include "vcxx_qn5.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* Frequency qualification. */
typedef struct TONE_QUAL {
    unsigned short q_nfrm, q_snr0, q_snr1, q_b0, q_b1, q_trat, q_qmax, q_tnfrm, q_tflg, q_minfrm, q_zidflg, q_oldprm;
} TONE_QUAL;

/* Voice-detection qualification. */
#pragma pack(push, 2)
typedef struct PVD_QUAL {
    unsigned short qminsnr;
    uint32_t qmaxsnr;
    unsigned short maxpk;
    unsigned short maxring;
    uint32_t ringthres;
    unsigned short pvdwin;
    uint32_t pvdthresh;
    unsigned short pvdrblow;
    unsigned short pvdrbhig;
} PVD_QUAL;
#pragma pack(pop)

/* Answering-machine detection qualification. */
typedef struct AMD_QUAL {
    unsigned short maxansiz, maxans2, maxans3, lohiss, hihiss, bhparm, cvthr1, cvthr2, maxcvth, nmaxbrod, nmaxerg,
        maxsil, voice_thres, sil_thres, bandf_low, bandf_high;
} AMD_QUAL;

/* A qualification template of a board (32 bytes). */
typedef union TN_QLT {
    TONE_QUAL tone;
    PVD_QUAL pvd;
    AMD_QUAL amd;
} TN_QLT;

#ifndef KVRN_TN_GEN_TYPEDEFS /* declared once, by whichever header comes first */
#define KVRN_TN_GEN_TYPEDEFS
typedef struct TN_GEN TN_GEN;
typedef struct TN_GENCAD TN_GENCAD;
#endif

/* A generated tone (12 bytes, a wire format; named in vcxx_qn5.h). */
struct TN_GEN {
    unsigned short tg_dflag; /* 1 dual tone */
    unsigned short tg_freq1; /* Hz */
    unsigned short tg_freq2; /* Hz, 0 for a single tone */
    short tg_ampl1; /* dB */
    short tg_ampl2;
    short tg_dur; /* board time units; -1 until a termination */
};

/* A cadence of up to four segments, repeated `cycles` times (58 bytes). */
#define TN_MAXSEGS 4
struct TN_GENCAD {
    unsigned char cycles;
    unsigned char numsegs; /* 1..4 */
    short offtime[TN_MAXSEGS]; /* silence after each segment */
    TN_GEN tone[TN_MAXSEGS]; /* a segment's tg_dur is its on time */
};

#define MAX_CP_TONES 16
extern TN_GENCAD default_tn_gencad[MAX_CP_TONES + 1];

void vc_bldtngen(TN_GEN *tngenp, unsigned short freq1, unsigned short freq2, short ampl1, short ampl2, short duration);
TN_GENCAD *vc_get_tngencad(int toneid);
int vc_playtone(int dev, TN_GEN *tngenp, DV_TPT *tptp, int mode);
int _vc_playtn(int dev, TN_GEN *tngenp, DV_TPT *tptp, int mode, unsigned short replytype);
int vc_playtoneEx(int dev, TN_GENCAD *tngencadp, DV_TPT *tptp, int mode);
int vc_settone(int dev, int toneid, TN_GEN *tngenp);

/* Call-progress tones 250..259: one row of Tones per id, frequencies in Hz,
 * times in the board's units. The change calls apply the tone-set file
 * first (vc_TSFInit); vc_initcallp downloads the set to a channel. */
typedef struct CP_TONEDEF {
    int freq1, freq1dev;
    int freq2, freq2dev;
    int ontime, ontdev;
    int offtime, offtdev;
    int repcnt;
} CP_TONEDEF;

#define CP_FIRST_TONE 250
#define CP_NTONES 10

extern CP_TONEDEF Tones[CP_NTONES];
extern int GqualTmplt; /* qualification value of the set's templates */

int vc_chgfreq(int toneid, int freq1, int freq1dev, int freq2, int freq2dev);
int vc_chgdur(int toneid, int ontime, int ontdev, int offtime, int offtdev);
int vc_chgrepcnt(int toneid, int repcnt);
int vc_chgqualid(int qid);
int vc_initcallp(int dev);

/* Event-mask bits of vc_enbtone and vc_distone. */
#define DM_TONEON 0x1
#define DM_TONEOFF 0x2

#define TN_QUALDEFAULT 6 /* default qualification values */

extern TN_TMPLT current; /* the working template of the builders */
extern int _vc_qualval;
extern int _vc_pqualval;
extern unsigned char Gl_GtdAmpSet;
extern short Gl_TnMinAmp1, Gl_TnMaxAmp1, Gl_TnMinAmp2, Gl_TnMaxAmp2;

int vc_blddt(int toneid, int freq1, int freq1dev, int freq2, int freq2dev, int mode);
int vc_bldst(int toneid, int freq, int freqdev, int mode);
int vc_blddtcad(int toneid, int freq1, int freq1dev, int freq2, int freq2dev, int ontime, int ontdev, int offtime,
                int offtdev, int repcnt);
int vc_bldstcad(int toneid, int freq, int freqdev, int ontime, int ontdev, int offtime, int offtdev, int repcnt);
int vc_buildtone(int toneid, int tnmode, TN_TMPLT *tntp, int freq1, int freq2);
int vc_gettone(unsigned int *toneidp, unsigned int *freq1p, unsigned int *freq1devp, unsigned int *freq2p,
               unsigned int *freq2devp, unsigned int *ontimep, unsigned int *ontdevp, unsigned int *offtimep,
               unsigned int *offtdevp, unsigned int *repcntp);
void vc_setgtdamp(short minamp1, short maxamp1, short minamp2, short maxamp2);
int _vc_modefqual(int newval);
int _vc_modefpqual(int newval);

int vc_creatone(int dev, TN_TMPLT *tntp);
int vc_addtone(int dev, char digit, int digtype);
int vc_deltones(int dev);
int vc_enbtone(int dev, int toneid, int evtmask);
int vc_distone(int dev, int toneid, int evtmask);
int vc_getqualtmplate(int dev, unsigned int qualid, TN_QLT *qltp);
int vc_getextqualtmplate(int dev, unsigned int qualid, unsigned int size, TN_QLT *qltp);
int vc_setqualtmplate(int dev, unsigned int qualid, TN_QLT *qltp);
int vc_setextqualtmplate(int dev, unsigned int qualid, unsigned int size, TN_QLT *qltp);

KVRN_API_END
#ifdef __cplusplus
}
static_assert(sizeof(TONE_QUAL) == 24, "TONE_QUAL is 24 bytes");
static_assert(sizeof(PVD_QUAL) == 24, "PVD_QUAL is 24 bytes");
static_assert(sizeof(AMD_QUAL) == 32, "AMD_QUAL is 32 bytes");
static_assert(sizeof(TN_QLT) == 32, "TN_QLT is 32 bytes");
static_assert(sizeof(TN_GEN) == 12, "TN_GEN is 12 bytes");
static_assert(sizeof(CP_TONEDEF) == 36, "CP_TONEDEF is 36 bytes");
static_assert(sizeof(TN_GENCAD) == 58, "TN_GENCAD is 58 bytes");
#else
_Static_assert(sizeof(TN_QLT) == 32, "TN_QLT is 32 bytes");
#endif

#endif
