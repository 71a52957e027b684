/*
 * ccgen: a stand-in of the generic call-control core for tests and the
 * demonstration. It loads the adapter libucis, starts it with a library
 * record, offers the core slots the adapter calls (each journaled in the
 * stand-in frame, answering the result a test chose), keeps copies of the
 * events and alarm records it receives, and builds and walks parameter
 * blocks in the core's format. Exports ucdb_InsertLinedev to the process.
 */
#ifndef KVRN_CCGEN_H
#define KVRN_CCGEN_H

#include "ucis.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library id a start uses when the test gives none. */
#define CCGEN_LIBID 7
/* The source id slot 16 writes into the alarm source. */
#define CCGEN_ASO_ID 0x51

/* Loads the adapter (file name or path) with RTLD_NOW | RTLD_GLOBAL; 0 or -1
 * (ccgen_dlerror tells why). */
int ccgen_load(const char *path);
const char *ccgen_dlerror(void);
/* Calls is_Start with the list and a library record of that id; its result. */
int ccgen_start(UCStartList *list, int libid);
/* The library table is_Start handed back, NULL before. */
UC_FUNC *ccgen_cclib(void);
/* The alarm source slot 16 was given, NULL before. */
LogicalASO *ccgen_aso(void);

/* Journal of the core slots: "name(args)" per call. Slot names:
 * find_board, deregister_aso, register_aso, deliver_event, insert_board,
 * insert_timeslot, delete_board, delete_timeslot, change_flags,
 * add_parm_data, add_parm, next_parm, free_extdata, ucdb_InsertLinedev and
 * post_alarm. A result chosen for the name is what the slot answers. */
int ccgen_journal_count(void);
const char *ccgen_journal_entry(int i);
int ccgen_journal_calls(const char *name);
void ccgen_journal_clear(void);
void ccgen_set_result(const char *name, long value);
void ccgen_clear_results(void);

/* One event received through slot 19, copied during the call. */
typedef struct CcgenEvent {
    UCEvtInfo info;
    int has_data;
    unsigned char data[UC_EVTDATA_ALLOC];
} CcgenEvent;
int ccgen_event_count(void);
/* Copy of event i into *out; 0, or -1 out of range. */
int ccgen_event(int i, CcgenEvent *out);
void ccgen_events_clear(void);
/* Waits up to timeout_ms until at least count events were kept (events
 * arrive on the thread that posts them, such as the event runtime's); the
 * number kept when it returns. */
int ccgen_wait_events(int count, long timeout_ms);
/* Called during each delivery, after the copy is kept (NULL: none). */
typedef void (*ccgen_event_fn)(const UCEvtInfo *info, void *arg);
void ccgen_on_event(ccgen_event_fn fn, void *arg);

/* Alarm records posted through word 1 of the alarm-manager table. */
int ccgen_alarm_count(void);
/* Copy of record i (48 bytes) into out; 0, or -1 out of range. */
int ccgen_alarm(int i, unsigned char out[48]);
void ccgen_alarms_clear(void);

/* Parameter blocks in the core's format (the same code as slots 33 to 37). */
int ccgen_parm_add_data(UCParmBlk **blk, int set, int parm, int size, const void *data);
int ccgen_parm_add(UCParmBlk **blk, int set, int parm, int size, int value);
const UCParmData *ccgen_parm_next(const UCParmBlk *blk, const UCParmData *e);
const UCParmData *ccgen_parm_first(const UCParmBlk *blk);
void ccgen_parm_free(void *blk);

/* Exported to the process for the adapter. */
int ucdb_InsertLinedev(int libid, int linedev, void *functbl, int flags, int *linedevp);

#ifdef __cplusplus
}
#endif
#endif
