/*
 * libkql: the event runtime.
 *
 * Devices are registered under a driver handle and get a descriptor (from 1).
 * Driver streams are registered with a retriever that the runtime thread calls
 * once per message waiting on the stream; an application thread waiting
 * synchronously for a device whose events come on a stream reads that
 * stream itself meanwhile, calling the retriever on its own thread. Events are queued with a copy of
 * their data; a thread takes them either through a synchronous wait (atomic
 * matches, ored scans, kq_waitsync) or through handlers. Per device the runtime
 * keeps pointers under keys, a set-error function and attribute functions.
 *
 * Mode (parameter 2): 1, the default, runs handlers on the runtime thread,
 * and kq_waitevt takes only events that no handler takes; 0 is poll mode,
 * where handlers run only inside kq_waitevt on the caller's thread. Holds
 * keep events from handlers; they stay queued, in order. A wait on the
 * runtime thread (inside a handler or retriever) keeps reading the streams.
 * Every wait is scaled by KVRN_TIMESCALE.
 */
#ifndef KVRN_KQL_H
#define KVRN_KQL_H

#include <kvrn_api.h>

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* Event block, filled by synchronous waits and returned by retrievers. */
typedef struct EV_EBLK {
    unsigned int ev_dev;
    unsigned int ev_event;
    unsigned int ev_len; /* data length; data up to 8 bytes is inline */
    unsigned char ev_data[8];
    void *ev_datap; /* longer data: malloc'ed by the filler, freed by the receiver */
} EV_EBLK;

/* Deposit keys used by the system's libraries. */
#define VC_KEY_EXTATTR 1
#define KQ_KEY_CALLSTRUCT 128
#define VC_KEY_QN5TAG 129
#define VC_KEY_ECPAIR 257
#define EC_BACK_KEY 258

/* Attribute indexes for _kq_regattr. */
#define KQ_ATTR_DRVVER 0
#define KQ_ATTR_ERRMSGP 1
#define KQ_ATTR_FEATURE 2
#define KQ_ATTR_IRQNUM 4
#define KQ_ATTR_LASTERR 5
#define KQ_ATTR_LIBVER 6
#define KQ_ATTR_NAMEP 7
#define KQ_ATTR_RAMADDR 8
#define KQ_ATTR_SUBDEVS 9
#define KQ_ATTR_TECH 10
#define KQ_ATTR_TYPE 11
#define KQ_MAX_ATTR 16

#define KQ_PARM_MODE 2 /* parameter 2: 1 handlers on the runtime thread, 0 poll mode */

#define AT_FAILURE (-1)
#define AT_FAILUREP ((void *)-1)

typedef EV_EBLK *(*KQ_RETRIEVER)(int streamid);
typedef int (*KQ_SETERR)(int dev, int code);
typedef long (*KQ_HANDLER)(void);
/* Generic attribute function; the runtime calls it with the signature of its index:
 * indexes 1 (error text) and 7 (name) as char *(*)(int), the others as long (*)(int). */
typedef void (*KQ_ATTRFN)(void);

/* An entry of an atomic match list. The caller keeps the list until deleted. */
typedef struct KQ_MATCH {
    int mt_dev;
    long mt_evt;
    struct KQ_MATCH *mt_next;
    long mt_rt[2]; /* the runtime's own words */
    struct KQ_MATCH **mt_list; /* back to the list word (set by the runtime) */
} KQ_MATCH;

/* Devices. */
int _kq_regdev(int handle); /* descriptor, -1 on failure */
int _kq_deregdev(int dev); /* 0, -1 when not registered */
int kq_claimdev(int dev); /* the driver handle, -1 when not registered */

/* Values kept per device under a key. */
int _kq_deposit(int dev, long key, void *ptr);
int _kq_remove(int dev, long key);
void *_kq_claim(int dev, long key);

/* Set-error and attribute functions. */
int _kq_regseterr(int dev, KQ_SETERR fn);
int _kq_regattr(int dev, int index, KQ_ATTRFN fn);
long ATDV_LASTERR(int dev); /* AT_FAILURE when none */
char *ATDV_ERRMSGP(int dev); /* dev 0: the runtime's own last error text */
char *ATDV_NAMEP(int dev);
long ATDV_SUBDEVS(int dev);
long ATDV_DRVVER(int dev);
long ATDV_FEATURE(int dev);
long ATDV_IRQNUM(int dev);
long ATDV_LIBVER(int dev);
long ATDV_RAMADDR(int dev);
long ATDV_TECH(int dev);
long ATDV_TYPE(int dev);

/* Streams and retrievers. */
int _kq_streamreg(int rfd, int wfd, KQ_RETRIEVER retriever); /* stream id, -1 */
int _kq_streamdereg(int streamid); /* waits for a retriever call in progress */
int _kq_getstreamfd(int streamid); /* the read fd, -1 */
EV_EBLK *ev_getblk(int flags); /* a zeroed block for a retriever to return */

/* Posting events. */
int _kq_putevt(int dev, long type, long len, void *data, long err);

/* Atomic matches: matching events go to a synchronous waiter, never to handlers
 * nor to kq_waitevt. Events a match caught that no wait took return to the
 * ordinary flow (handlers, kq_waitevt) when the match is removed.
 * _kq_addatomicmatch gives 0, or -1 (also for a list registered already). */
int _kq_addatomicmatchpair(int dev, long evt, long errevt); /* id, -1 */
int _kq_delatomicmatchpair(int id);
int _kq_addatomicmatch(KQ_MATCH **list);
int _kq_delatomicmatch(KQ_MATCH **list);

/* Waiting. Time-outs are in milliseconds; a negative one has no limit.
 * pairs = {count, dev, evt, dev, evt, ...}. Result: time left, -1 time-out, -2 failure. */
long _kq_oredscanevt(long *pairs, long timeout);
/* kq_waitsync fills eblk (data over 8 bytes in a malloc'ed ev_datap that the
 * caller frees) and leaves the current event alone; time left, or -1. */
int kq_waitsync(KQ_MATCH **list, EV_EBLK *eblk, int flags, long timeout);
long kq_waitevt(long timeout); /* time left, -1 time-out (no current event) */

/* The current event of the calling thread. */
long kq_getevtdev(void);
long kq_getevttype(void); /* 0 when the last wait ended without an event */
long kq_getevtlen(void); /* -1 when there is no current event */
void *kq_getevtdatap(void);
long kq_getevterr(void); /* error of the last event a wait returned
                            (or a handler runs for); outlives the event */
int _kq_remevt(void);
void *_kq_current(void); /* detach the current event (a token) */
int _kq_setcurrent(void *token); /* make a detached event current again */
int _kq_pushcurr(void);
int _kq_popcurr(void);

/* Handlers. dev -1 is any device, evt -1 any type. */
int kq_enbhdlr(long dev, long evt, KQ_HANDLER handler);
int kq_dishdlr(long dev, long evt, KQ_HANDLER handler);
int _kq_inhdlr(void);

/* Holds nest as counters; -1 on failure (a release without a hold). */
int ev_holdevt(void); /* hold delivery of events to handlers */
int ev_relevt(void);
int kq_hold(void); /* hold the runtime thread's processing of streams (and handlers);
                      a retriever call in progress is not waited for */
int kq_release(void);
int _kq_holdall(void); /* hold all handlers */
int _kq_relseall(void);

/* Parameters: only (0, 2) the mode is known. */
int kq_getparm(int dev, int parm, void *valuep);
int kq_setparm(int dev, int parm, void *valuep);

KVRN_API_END

#ifdef __cplusplus
}
#endif
#endif
