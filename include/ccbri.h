/*
 * ISDN call control of libtki, basic rate and D-channel trace: the D-channel
 * configuration, the answer to a terminal registration and the tones of a
 * B channel; the basic-rate board parameters, tests and bus time slots that
 * the trunk calls hand over for every device whose name holds "bri"; the
 * capture of a board's D-channel traffic into a trace file and the read of
 * board memory behind it. Compiles as C and C++.
 */
#ifndef KVRN_CCBRI_H
#define KVRN_CCBRI_H

#include "kvbus.h"
#include "kvmode.h"
#include "kvrn_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* D-channel configuration of a board interface: 82 bytes, sent as they stand. */
typedef struct DCHAN_CFG {
    unsigned char layer2_access;
    unsigned char switch_type;
    unsigned char switch_side;
    unsigned char number_of_endpoints;
    unsigned char feature_controlA;
    unsigned char feature_controlB;
    unsigned char rfu[2];
    struct {
        unsigned char tei_assignment;
        unsigned char fixed_tei_value;
        union {
            struct {
                unsigned char auto_init_flag;
                char SPID[71]; /* zero-terminated */
            } no_am;
        } protocol_specific;
    } user;
} DCHAN_CFG;
#define DCHAN_CFG_SZ 82

/* The answer to a terminal registration: 6 bytes sent. */
typedef struct TERM_BLK {
    struct {
        unsigned char sapi;
        unsigned char ces;
    } data_link;
    unsigned char ack_type;
    union {
        unsigned char cause_value; /* a refusal */
        struct {
            unsigned char usid;
            unsigned char tid;
            unsigned char interpreter;
        } uspid; /* an acceptance */
    } ack_info;
} TERM_BLK;
#define TERM_BLK_SZ 6

/* A tone of a B channel: 18 bytes sent, little-endian. */
typedef struct TONE_PARM {
    unsigned short duration;
    unsigned short freq1;
    short amp1;
    unsigned short freq2;
    short amp2;
    unsigned short toneon1;
    unsigned short toneoff1;
    unsigned char rfu[4]; /* passed on as it stands */
} TONE_PARM;
#define TONE_PARM_SZ 18

/* Errors of the trace calls. */
#define E_ISOPENFILE 904 /* the trace file cannot be created or written */
#define E_ISTRACEON 905 /* a trace already runs, or none does */
#define E_ISTRACEINFO 970 /* a board-memory read failed: see gn_errno */

/* The read block of a board-memory read: the memory and device names, the
 * offset and count asked for, and the bytes read at SRAM_DATA. */
#define SRAM_READ_BLK_SZ 8272
#define SRAM_NAME 0 /* memory name, at most 7 characters and a zero */
#define SRAM_SIZE 8 /* u32 size of the whole block */
#define SRAM_DEVNAME 16 /* device name, at most 31 characters and a zero */
#define SRAM_ONE 48 /* u32 1 */
#define SRAM_OFFSET 64 /* u32 offset in board memory */
#define SRAM_COUNT 68 /* u32 bytes to read */
#define SRAM_DATA 80
#define SRAM_DATA_MAX 8192
#define GN_READMEM 10 /* the generic driver's memory-read command */
#define GN_NODE_MISSING 4120 /* gn_errno: the driver node cannot be opened */

KVRN_API_BEGIN

int cc_SetDChanCfg(int linedev, DCHAN_CFG *cfgp);
int cc_TermRegisterResponse(int linedev, TERM_BLK *termp);
int cc_PlayTone(int linedev, TONE_PARM *tonep, void *rfu, unsigned int mode);
int cc_StopTone(int linedev, unsigned int mode);
int cc_ToneRedefine(int linedev, unsigned char sigType, TONE_PARM *tonep, unsigned int mode);

int bri_getparm(int dev, unsigned long param, void *valuep);
int bri_setparm(int dev, unsigned long param, void *valuep);
int bri_tstcom(int dev, int tmo);
int bri_tstdat(int dev, int tmo);
int bri_listen(int dev, SC_TSINFO *sc_tsinfop);
int bri_unlisten(int dev);
int bri_assignxmitslot(int dev, SC_TSINFO *sc_tsinfop, unsigned short passwd);
int bri_unassignxmitslot(int dev, unsigned short passwd);
int bri_getxmitslot(int dev, SC_TSINFO *sc_tsinfop);
int bri_getctinfo(int dev, CT_DEVINFO *ct_devinfop);

int cc_StartTrace(int linedev, char *filename);
int cc_StopTrace(int linedev);
/* Reads board memory through the generic driver node into blockp (size
 * bytes, SRAM_READ_BLK_SZ for a whole block); 0, or -1 with gn_errno set. */
int is_debug(char *memname, void *blockp, unsigned int size);

extern int _is_trace_fh_; /* the open trace file, -1 when none */
extern int _is_trace_devhdl_; /* the traced line device, 0 when none */
extern void *_is_gdbp_; /* the read block of the running trace */
extern int gn_errno; /* result of the last board-memory read */

KVRN_API_END

#ifdef __cplusplus
}
#endif

#endif
