/*
 * libtonestudy: learning a call-progress tone's frequencies and cadence on a
 * live first-generation voice channel, and classifying a tone as single- or
 * dual-frequency.
 *
 * The library drives the channel only through the voice library's public
 * calls and the event runtime of the application (it links neither). It
 * downloads broad detection templates, collects the board's tone reports
 * (call-status events 134 with cst_event 17) and posts its outcome as event
 * 145 (learned), 146 (classified) or 147 (failed, the reason as the event's
 * error code). One request exists per process; call it from one thread.
 */
#ifndef KVRN_TONESTUDY_H
#define KVRN_TONESTUDY_H

#include "kvrn_api.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* Completion events, posted on the channel with no data. */
#define LMEV_LEARNED 145
#define LMEV_CLASSIFIED 146
#define LMEV_FAILED 147

/* Own error codes (last errors and the error of event 147). */
#define ELM_FEWSAMPLES 145 /* fewer than three reports (event 147) */
#define ELM_UNSTEADY 146 /* neither frequency steady (event 147) */
#define ELM_CYCLES 147
#define ELM_MINONTIME 148
#define ELM_TONETYPE 149
#define ELM_KNOWNDESC 150
#define ELM_AMPLITUDE 151
#define ELM_TOLTYPE 152
#define ELM_FREQTOL 153
#define ELM_TIMETOL 154
#define ELM_TONECLASS 155
#define ELM_TEMPLATE 156
#define ELM_QUALID 157

/* Tone types, tolerance types and tone classes. */
#define LM_EITHER 0
#define LM_CADENCED 1
#define LM_CONTINUOUS 2
#define LM_TOL_ABSOLUTE 1
#define LM_TOL_RELATIVE 2
#define LM_TOL_STATISTICAL 3
#define LM_CLASS_ANY 0
#define LM_CLASS_SINGLE 1
#define LM_CLASS_DUAL 2

/* Samples an area given to lm_learntone holds. */
#define LM_MAXSAMPLES 129

/* Learning parameters; 0 in a field means its default. */
typedef struct LM_PARM {
    unsigned short lm_tonetype; /* 0 either, 1 cadenced, 2 continuous */
    unsigned short lm_minontime; /* 0: 400; learning 2..999, classification 1..1000 */
    unsigned short lm_cycles; /* reports evaluated; 0: 10; 5..127 */
    unsigned short lm_qualid; /* 0: 8; 7, 8 or 9 */
    unsigned short lm_toltype; /* 0: 2; 1 absolute, 2 relative, 3 statistical */
    float lm_freqtol; /* 0: the type's default */
    float lm_timetol;
} LM_PARM;

/* Amplitude limits, each -60..0; checked only. */
typedef struct LM_AMP {
    short lm_minamp1, lm_maxamp1, lm_minamp2, lm_maxamp2;
} LM_AMP;

/* A tone description: four windows as centre and deviation. */
typedef struct LM_DESC {
    unsigned short lm_freq1, lm_freq1dev;
    unsigned short lm_freq2, lm_freq2dev; /* 0 for a single-frequency tone */
    short lm_ontime, lm_ontdev; /* deviation < 0: continuous, at least centre - deviation */
    short lm_offtime, lm_offtdev;
    unsigned short lm_qualid; /* qualification id it was learned with */
} LM_DESC;

/* One request: description words (centre/deviation in, low/high bounds after
 * validation), check words, repetition count, amplitudes and parameters. */
typedef struct LM_LEARN {
    unsigned short lm_desc[8];
    short lm_checka; /* 0, 1 or 2 */
    short lm_checkb; /* 0 or 1 */
    short lm_repcnt;
    LM_AMP lm_amp;
    unsigned short lm_cycles;
    unsigned short lm_qualid;
    unsigned short lm_toltype;
    unsigned short lm_minontime;
    unsigned short lm_tonetype;
    unsigned short lm_toneclass;
    float lm_freqtol;
    float lm_timetol;
} LM_LEARN;

/* One tone measurement of the board (12 bytes). */
typedef struct TN_INFO {
    unsigned short tn_freq1, tn_freq2, tn_on, tn_off, tn_rep_cnt, rfu;
} TN_INFO;

void lm_clramp(LM_AMP *amp);
LM_DESC *lm_clrdesc(LM_DESC *desc);
LM_PARM *lm_clrparm(LM_PARM *parm);
LM_LEARN *lm_clrlearn(LM_LEARN *learn);

int lm_learntone(int dev, LM_PARM *parm, LM_AMP *amp, unsigned short *tnclass, LM_DESC *known, LM_DESC *desc,
                 TN_INFO *work, unsigned short mode);
int lm_classify(int dev, LM_PARM *parm, LM_AMP *amp, unsigned short *tnclass, unsigned short mode);

/* The steps behind the two requests. */
int lm_checkparm(LM_LEARN *learn);
int lm_lninit(int dev, LM_DESC *seed, LM_LEARN *learn);
int lm_disinit(int dev, LM_LEARN *learn);
int lm_stmachine(int dev, LM_DESC *seed, TN_INFO *samples, LM_LEARN *learn, int *done, int *finish);
int lm_discrim(int dev, LM_LEARN *learn, int *done, int *finish);
int lm_gettninfo(int ignored, TN_INFO *dest);
void save_tninfo(unsigned int *freq1, unsigned int *freq2, unsigned int *on, unsigned int *off, TN_INFO *samples);
void select_f1(unsigned int *v, int runs);
void select_f2(unsigned int *a, unsigned int *b);
void select_f3(unsigned int *v, int runs);

KVRN_API_END
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(TN_INFO) == 12, "TN_INFO is 12 bytes");
static_assert(sizeof(LM_DESC) == 18, "LM_DESC is 18 bytes");
#else
_Static_assert(sizeof(TN_INFO) == 12, "TN_INFO is 12 bytes");
_Static_assert(sizeof(LM_DESC) == 18, "LM_DESC is 18 bytes");
#endif

#endif
