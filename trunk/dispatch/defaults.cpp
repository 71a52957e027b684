// The typed defaults of the second-generation slots the library lacks:
// each traces its arguments and fails; those that take a device and return
// an int set the device's last error ETK_INVMSG through the library's own
// setter.
#include <cstdint>
#include "kql.h"
#include "taglist.h"
#include "tki_ntk.h"
#include "tlg.h"

namespace {

// Shared body of the int defaults that take a device. The two optional values serve the trace
// alone, and an argument a default does not have shows as 0.
int notimp(const char *fn, int devh, long a = 0, long b = 0) {
    TlgTraceVarg(g_TkiTlgModuleHandle, devh, g_TkiTlgErrorLabel, "%s(%d, %ld, %ld): not provided", fn, devh, a, b);
    // The pointer is null until qn5tk_libinit has run. If the library has no setter of its own it
    // holds qn5_notimpvii, which traces and sets nothing.
    if (qn5tk_SetLastErr)
        qn5tk_SetLastErr(devh, ETK_INVMSG);
    return -1;
}

// Turns a pointer into a number for the trace's %ld; the pointer is not followed.
long lp(const void *p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); }

}  // namespace

extern "C" {

// There is one default for each slot signature, because bind deduces a single type from the slot
// and its fallback: a default with a different parameter list would not compile there.
int qn5_notimpi(int devh) { return notimp("qn5_notimpi", devh); }
int qn5_notimpii(int devh, int a) { return notimp("qn5_notimpii", devh, a); }
int qn5_notimpicpi(int devh, char *s, int a) { return notimp("qn5_notimpicpi", devh, lp(s), a); }
int qn5_notimpiuci(int devh, unsigned char c, int a) { return notimp("qn5_notimpiuci", devh, c, a); }
int qn5_notimpiscp(int devh, SC_TSINFO *ts) { return notimp("qn5_notimpiscp", devh, lp(ts)); }
int qn5_notimpiulvp(int devh, unsigned long l, void *p) {
    return notimp("qn5_notimpiulvp", devh, static_cast<long>(l), lp(p));
}
int qn5_notimpiusi(int devh, unsigned short u, int a) { return notimp("qn5_notimpiusi", devh, u, a); }
int qn5_notimpiui(int devh, unsigned int u) { return notimp("qn5_notimpiui", devh, u); }
int qn5_notimpibui(int devh, unsigned char b, unsigned int u) { return notimp("qn5_notimpibui", devh, b, u); }
int qn5_notimpictp(int devh, CT_DEVINFO *ct) { return notimp("qn5_notimpictp", devh, lp(ct)); }
int qn5_notimpius(int devh, unsigned short u) { return notimp("qn5_notimpius", devh, u); }
int qn5_notimpiscpus(int devh, SC_TSINFO *ts, unsigned short u) { return notimp("qn5_notimpiscpus", devh, lp(ts), u); }
int qn5_notimpiiusp(int devh, int a, unsigned short *p) { return notimp("qn5_notimpiiusp", devh, a, lp(p)); }
int qn5_notimpiicp(int devh, int a, char *p) { return notimp("qn5_notimpiicp", devh, a, lp(p)); }
int qn5_notimpiiusi(int devh, int a, unsigned short u, int b) {
    (void)b;
    // The trace has room for two values, so the last argument is left out.
    return notimp("qn5_notimpiiusi", devh, a, u);
}
int qn5_notimpiulvpsus(int devh, unsigned long l, void *p, short s, unsigned short u) {
    (void)s;
    (void)u;
    return notimp("qn5_notimpiulvpsus", devh, static_cast<long>(l), lp(p));
}

// Null is the failure value here, which the public ATTK_BDSGBIT traces as -1. No last error is
// set.
char *qn5_notimpcp(int devh) {
    TlgTraceVarg(g_TkiTlgModuleHandle, devh, g_TkiTlgErrorLabel, "qn5_notimpcp(%d): not provided", devh);
    return nullptr;
}
long qn5_notimpli(int devh) {
    TlgTraceVarg(g_TkiTlgModuleHandle, devh, g_TkiTlgErrorLabel, "qn5_notimpli(%d): not provided", devh);
    return AT_FAILURE;
}
// No device exists yet, so the trace names no client. The -1 makes tk_open skip the tag list.
int qn5_notimpcpi(char *name, int oflags) {
    TlgTraceNoClientVarg(g_TkiTlgModuleHandle, g_TkiTlgErrorLabel, "qn5_notimpcpi(%s, %d): not provided",
                         name ? name : "(null)", oflags);
    return -1;
}
int qn5_notimpdtp(TK_SIGINFO *sigp) {
    TlgTraceNoClientVarg(g_TkiTlgModuleHandle, g_TkiTlgErrorLabel, "qn5_notimpdtp(%p): not provided",
                         static_cast<void *>(sigp));
    return -1;
}
// Answers 0, not -1: tk_open picks the library only on an answer of 1, so a library without this
// query claims no names.
int qn5_notimpicp(char *name) {
    TlgTraceNoClientVarg(g_TkiTlgModuleHandle, g_TkiTlgErrorLabel, "qn5_notimpicp(%s): not provided",
                         name ? name : "(null)");
    return 0;
}
// Must not go through notimp: this function can be the setter that notimp calls, and the two would
// then call each other without end.
void qn5_notimpvii(int devh, int err) {
    TlgTraceVarg(g_TkiTlgModuleHandle, devh, g_TkiTlgErrorLabel, "qn5_notimpvii(%d, %d): not provided", devh, err);
}
}
