/*
 * libtonebank: tone-set files, their consolidation into the ten download
 * templates of the call-progress tones (ids 250 to 259), and the entry
 * tsf_GetTSF that the voice library loads at run time.
 *
 * A tone-set file holds a 152-byte header, ten 35-byte download records at
 * byte 156 and 408-byte tone-set slots from byte 516; every number is
 * little-endian and every record is read and written field by field. A
 * process edits one file at a time: the file is copied into a private
 * working copy, all edits go there, and a save writes the working copy back
 * (moving the previous file aside as a backup until the save succeeds).
 * Every record access is guarded across processes by the System V semaphore
 * of key 150, taken with SEM_UNDO. The library keeps its state in the one
 * record ActiveFileInfo and is meant for one thread per process.
 *
 * Every tsf_ function answers one of the TSF_ result codes below.
 */
#ifndef KVRN_TONEBANK_H
#define KVRN_TONEBANK_H

#include <sys/sem.h>

#include "kvrn_api.h"
#include "vcxx_attr.h"

#ifdef __cplusplus
extern "C" {
#endif

KVRN_API_BEGIN

/* Result codes. */
#define TSF_SUCCESS 0
#define TSF_IOERR 1 /* input/output, semaphore or settings failure */
#define TSF_RANGE 2 /* tone-set or scratchpad index out of range */
#define TSF_ENDOFLIST 3 /* no (further) tone set */
#define TSF_BADSIG 5 /* the file does not begin with the signature */
#define TSF_EXISTS 6 /* save target exists, no overwrite asked */
#define TSF_NOMEM 7
#define TSF_BADARGS 8
#define TSF_DELETED 9 /* the tone set is deleted */
#define TSF_CANTCREATE 10 /* cannot create a file, or a save has no name */
#define TSF_ALREADYOPEN 11
#define TSF_READONLY 14 /* warning: opened, may only be read */
#define TSF_NODNLD 15 /* no valid download (tsf_GetTSF) */
#define TSF_NOSUPPORT 16 /* tone-set support switched off (tsf_GetTSF) */

/* Format constants, stored in every header the library writes. */
#define TSF_SIGNATURE "KLVRNSIG"
#define TSF_VERSION 0x21010000u
#define TSF_VERSION2 0x21000000u
#define TSF_DNLD_OFFSET 156
#define TSF_DNLD_SIZE 36
#define TSF_TSET_SIZE 408
#define TSF_NUM_DNLD 10
#define TSF_NUM_TONES 10
#define TSF_FIRST_TONE 250
#define TSF_NAME_LEN 41
#define TSF_PATH_MAX 1024
#define TSF_SEM_KEY 150

/* Summary of a file (header bytes 101-120). */
typedef struct TSF_FILEINFO {
    unsigned short fi_dnld_valid;
    unsigned short fi_num_tsets;
    unsigned short fi_rsvd1;
    unsigned short fi_num_dnld;
    unsigned short fi_rsvd2;
    unsigned short fi_tset_size;
    unsigned short fi_dnld_size;
    unsigned short fi_rsvd3;
    unsigned short fi_num_consolidated;
    unsigned char fi_dialtone;
} TSF_FILEINFO;

typedef struct TSF_HEADER {
    char th_signature[9];
    char th_text[80];
    unsigned int th_version;
    unsigned short th_rsvd;
    unsigned short th_dnld_offset;
    unsigned int th_version2;
    TSF_FILEINFO th_info;
    unsigned char th_spare[32];
} TSF_HEADER;

/* One tone of a tone set. */
typedef struct TSF_TONEDEF {
    unsigned short td_id;
    unsigned short td_freq1;
    unsigned short td_freq1dev;
    unsigned short td_freq2;
    unsigned short td_freq2dev;
    short td_on;
    short td_ondev;
    short td_off;
    short td_offdev;
    unsigned short td_repcnt;
    unsigned short td_rsvd[4];
} TSF_TONEDEF;

typedef struct TSF_TSETNAME {
    char nm_manufacturer[TSF_NAME_LEN];
    char nm_model[TSF_NAME_LEN];
    unsigned short nm_inbuild;
} TSF_TSETNAME;

typedef struct TONESET {
    unsigned short ts_kind;
    unsigned short ts_size;
    unsigned int ts_version;
    unsigned short ts_deleted;
    TSF_TONEDEF ts_tones[TSF_NUM_TONES];
    TSF_TSETNAME ts_names;
    unsigned char ts_spare[32];
} TONESET;

/* The library state, one per process. */
typedef struct TSF_LIBFILEINFO {
    TSF_FILEINFO lf_info;
    char lf_path[TSF_PATH_MAX];
    char lf_backup[TSF_PATH_MAX];
    int lf_filefd;
    char lf_workpath[TSF_PATH_MAX];
    int lf_workfd;
    char lf_scratchpath[TSF_PATH_MAX];
    int lf_scratchfd;
    int lf_scratchcount;
    int lf_lastindex;
    int lf_scratchadds;
    char lf_newfile;
    int lf_semid;
} TSF_LIBFILEINFO;

/* The consolidation's configuration. */
typedef struct TSF_COMPCFG {
    int cc_dialtone; /* tone id receiving every dial tone; 0 = 250 */
    int cc_nodefaults; /* nonzero: no built-in default tone set */
} TSF_COMPCFG;

extern TSF_LIBFILEINFO ActiveFileInfo;
extern struct sembuf TsfSemLock;
extern struct sembuf TsfSemUnlock;
extern struct sembuf tsf_lock;
extern struct sembuf tsf_unlock;

/* Compiler state. */
extern TSF_TONEDEF Build_tones[11][TSF_NUM_TONES];
extern int Total_tone_sets;
extern TN_TMPLT Comp_tones[TSF_NUM_TONES];
extern int Conflicts[TSF_NUM_TONES][4][10];
extern char G_caErrMsg[256];

/* Records. */
int tsf_ReadLmHeader(int fd, TSF_HEADER *hdr);
int tsf_WriteLmHeader(int fd, const TSF_HEADER *hdr);
int tsf_ReadDnldData(int fd, TN_TMPLT *tmplts);
int tsf_WriteDnldData(int fd, const TN_TMPLT *tmplts);
int tsf_ReadToneSet(int fd, int n, TONESET *ts);
int tsf_WriteToneSet(int fd, int n, const TONESET *ts);

/* Working copy, scratchpad, backup. */
int tsf_BuildTempFile(void);
void tsf_CloseTemp(void);
void tsf_CloseScratchpad(void);
int tsf_BackupFile(void);
void tsf_RecoverFile(void);
int tsf_GetActiveFileInfoFileHandle(void);
TSF_LIBFILEINFO *tsf_GetLibFileInfoPtr(void);

/* Start and end, files. */
int tsf_InitApp(void);
int tsf_ExitApp(void);
int tsf_OpenFile(const char *name, TSF_FILEINFO *fi, unsigned short untitled);
int tsf_CloseFile(void);
int tsf_SaveFile(const char *name, unsigned short overwrite);
int tsf_GetFileInfo(TSF_FILEINFO *fi);

/* Listing. */
int tsf_GetTonesetName(int number, int *index, TSF_TSETNAME *names);
int tsf_KGetTonesetName(int n, TSF_TSETNAME *names);
int tsf_GetTonesetData(int n, TSF_TONEDEF *tones);
int tsf_GetTonesetNameForBuild(unsigned short start, int *index, TSF_TSETNAME *names);
int tsf_FindToneset(const char *model, int *index, unsigned char *found, TSF_TSETNAME *names);

/* Editing. */
int tsf_ModifyToneset(int n, TSF_TSETNAME *names, const TSF_TONEDEF *tones);
int tsf_DuplicateToneset(int n, TSF_TSETNAME *names, int *newindex);
int tsf_AddToneset(int *newindex, const TSF_TSETNAME *names, const TSF_TONEDEF *tones);
int tsf_DeleteToneset(int n);
int tsf_MarkTonesetForBuild(int n);
int tsf_RemoveTonesetFromBuild(int n);

/* Download records. */
int tsf_GetDownloadData(TN_TMPLT *tmplts);
int tsf_PutDownloadData(const TN_TMPLT *tmplts, int count, int dialtone);

/* Scratchpad. */
int tsf_AddToScratchpad(int n, int *sindex);
int tsf_DeleteScratchpad(void);
int tsf_PasteFromScratchpad(int s, int *newindex);

/* Settings and the voice library's entry. */
int tsf_GetTSF(TN_TMPLT *tmplts, int *disconnectp, VC_CAP *capp);
int tsf_SetCAP(TN_TMPLT *tmplts, VC_CAP *capp);
int tsf_GetMaxDTDropOut(int *dropout);
int tsf_GetTSFFileName(char *path);
int tsf_IsTSFInEffect(void);
int tsf_IsDisconnectInEffect(void);

/* Consolidation and report. */
int tsf_CompileGenTset(TSF_COMPCFG *cfg);
TSF_COMPCFG *tsf_ClearCompcfg(TSF_COMPCFG *cfg);
int tsf_GenerateReport(int withdownload);
void resolveToneID(unsigned short id, char *name);

KVRN_API_END

#ifdef __cplusplus
}
static_assert(sizeof(TSF_TONEDEF) == 28, "TSF_TONEDEF is 28 bytes");
static_assert(sizeof(TSF_TSETNAME) == 84, "TSF_TSETNAME is 84 bytes");
#else
_Static_assert(sizeof(TSF_TONEDEF) == 28, "TSF_TONEDEF is 28 bytes");
_Static_assert(sizeof(TSF_TSETNAME) == 84, "TSF_TSETNAME is 84 bytes");
#endif

#endif
