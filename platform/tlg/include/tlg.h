/*
 * libtlg: the trace facility.
 *
 * Modules and labels are named once and then passed around as 32-bit handles.
 * Clients are devices registered under a module. Lines are dropped unless
 * tracing is on: KVRN_TRACE names a file to append lines to, and tests can
 * capture lines in memory. When off, a trace call costs one load and a branch.
 */
#ifndef KVRN_TLG_H
#define KVRN_TLG_H

#include <kvrn_api.h>

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

typedef unsigned int TLG_HANDLE;

int TlgGetModuleHandle(const char *module, TLG_HANDLE *handle);
int TlgGetLabelHandle(const char *label, TLG_HANDLE *handle);
int TlgRegisterClient(TLG_HANDLE module, int dev, const char *devname); /* 1 on failure */
int TlgUnRegisterClient(TLG_HANDLE module, int dev); /* 1 on failure */

void TlgTrace(TLG_HANDLE module, int dev, TLG_HANDLE label, const char *text);
void TlgTraceVarg(TLG_HANDLE module, int dev, TLG_HANDLE label, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
void TlgTraceNoClient(TLG_HANDLE module, TLG_HANDLE label, const char *text);
void TlgTraceNoClientVarg(TLG_HANDLE module, TLG_HANDLE label, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
void TlgTraceMessageVarg(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* Non-zero when lines are being written or captured (callers may skip formatting). */
int TlgEnabled(void);

/* Test hooks: capture lines in memory, read them back, fail registrations. */
void TlgTestCapture(int on); /* on: lines are kept (and tracing is on) */
int TlgTestLineCount(void);
const char *TlgTestLine(int index); /* "module|dev|label|text", NULL past the end */
void TlgTestClear(void);
void TlgTestFailRegistration(int on); /* TlgRegisterClient/TlgUnRegisterClient answer 1 */

KVRN_API_END

#ifdef __cplusplus
}
#endif
#endif
