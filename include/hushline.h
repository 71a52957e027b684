/*
 * libhushline: echo-cancelled recording and streaming on voice channels, the
 * routing of a channel's echo-cancel reference input and the parameters that
 * go with them.
 *
 * A first-generation voice channel is paired with the echo-canceller device
 * of the same board and channel ("csp" followed by the channel name from its
 * fifth character), which the library opens through the voice library once;
 * recording runs there. On a second-generation channel every call goes to the
 * function of the same name in the second-generation CSP library.
 *
 * The voice library and the event runtime are the application's: the library
 * links neither. Every call returns 0 (or a non-negative result) or -1 with
 * the voice channel's last error set (read with ATDV_LASTERR).
 */
#ifndef KVRN_HUSHLINE_H
#define KVRN_HUSHLINE_H

#include "kvrn_api.h"
#include "vcxx.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* Parameters treated by the library itself. */
#define ECCH_XFERBUFFERSIZE 0x30000005UL /* refused on a channel */
#define ECCH_VADINITIATED 0x2000021FUL /* kept by the csp device */
#define ECCH_PLAYEVTREPORT 0x30000009UL /* 1: no extra event before play end 140 */
#define VCCH_SPEECHSNR 0x20000214UL /* speech parameters: set on the csp device */
#define VCCH_SPEECHTHRESH 0x20000215UL /* first, then on the channel */
#define VCCH_SPEECHPLAYTRIGG 0x20000216UL
#define VCCH_SPEECHPLAYWINDOW 0x20000218UL

/* Last errors of the library's own refusals. */
#define EEC_UNSUPPORTED 8

/* A write function that receives recorded data: (descriptor, data, length). */
typedef int (*EC_WRITEFN)(int, char *, unsigned);

int ec_getparm(int ddd, unsigned long parm, void *valuep);
int ec_setparm(int ddd, unsigned long parm, void *valuep);
int ec_getxmitslot(int ddd, SC_TSINFO *sc_tsinfop);
int ec_listen(int ddd, SC_TSINFO *sc_tsinfop);
int ec_unlisten(int ddd);
int ec_rearm(int ddd);
int ec_stopch(int ddd, unsigned long flags, unsigned short mode);
int ec_reciottdata(int ddd, VC_IOTT *iotp, DV_TPT *tptp, VC_XPB *xpbp, unsigned short mode);
int ec_stream(int ddd, DV_TPT *tptp, VC_XPB *xpbp, EC_WRITEFN writefn, unsigned short mode);

KVRN_API_END
#ifdef __cplusplus
}
#endif
#endif
