// Trace handles of the voice library, its tracer, and the line helpers that
// every function uses at entry, exit and on each error (trace.h).
#include <cstdarg>
#include <cstdio>

#include "kvtrace.h"
#include "vc_core.h"

extern "C" {
// Zero until they are filled in. kRows and kTracer hold the addresses of these variables, not
// their values, so a handle stored later is seen without rebuilding the table.
unsigned int g_VceTlgModuleHandle;
unsigned int g_VceTlgInternalEntryLabel;
unsigned int g_VceTlgInternalExitLabel;
unsigned int g_VceTlgInternalEntryArgs;
unsigned int g_VceTlgInternalExitArgs;
unsigned int g_VceTlgErrorLabel;
unsigned int g_VceTlgWarningLabel;
unsigned int g_VceTlgInformationLabel;
unsigned int g_VceTlgExternalEntryLabel;
unsigned int g_VceTlgExternalExitLabel;
unsigned int g_VceTlgExternalEntryArgs;
unsigned int g_VceTlgExternalExitArgs;

// Once per process: 0 the first time, -1 after.
int VceTlgInit(void) { return vcx::tracer().ready() ? 0 : -1; }
}

namespace vcx {

namespace {
using kvrn::Tracer;
constexpr Tracer::Row kRows[] = {
    {Lbl::InEntry, &g_VceTlgInternalEntryLabel},   {Lbl::InExit, &g_VceTlgInternalExitLabel},
    {Lbl::InEntryArgs, &g_VceTlgInternalEntryArgs}, {Lbl::InExitArgs, &g_VceTlgInternalExitArgs},
    {Lbl::Error, &g_VceTlgErrorLabel},             {Lbl::Warning, &g_VceTlgWarningLabel},
    {Lbl::Info, &g_VceTlgInformationLabel},        {Lbl::ExEntry, &g_VceTlgExternalEntryLabel},
    {Lbl::ExExit, &g_VceTlgExternalExitLabel},     {Lbl::ExEntryArgs, &g_VceTlgExternalEntryArgs},
    {Lbl::ExExitArgs, &g_VceTlgExternalExitArgs},
};
// constinit makes the compiler build the tracer before any code runs, so a trace call from another
// file's static initialiser finds a finished object.
constinit const Tracer kTracer("libvcxx.so", &g_VceTlgModuleHandle, kRows,
                               {Tracer::Client::Positive, Tracer::Form::Plain});
}  // namespace

const kvrn::Tracer &tracer() { return kTracer; }

// Looks the handles up first, so that the first traced call of a process can already write its
// entry line. The answer of ready() is ignored because it only tells the first call from later
// ones.
void tr_enter(int dev, const char *fn, bool internal) {
    tracer().ready();
    tracer().enter(internal ? Lbl::InEntry : Lbl::ExEntry, dev, 0, fn);
}

// Does no look-up of its own but relies on the tr_enter before it. Pass the same internal value to
// both, or the two lines land under different label families.
void tr_exit(int dev, const char *fn, long result, bool internal) {
    tracer().exit(internal ? Lbl::InExit : Lbl::ExExit, dev, 0, fn, result);
}

void tr_error(int dev, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    tracer().vlinef(dev, Lbl::Error, fmt, ap);
    va_end(ap);
}

void tr_info(int dev, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    tracer().vlinef(dev, Lbl::Info, fmt, ap);
    va_end(ap);
}

// Takes no device, so the line goes out with device 0, in the NoClient form.
void tr_internal(const char *fmt, ...) {
    tracer().ready();
    va_list ap;
    va_start(ap, fmt);
    tracer().vlinef(0, Lbl::InEntry, fmt, ap);
    va_end(ap);
}

void line(bool noclient, int dev, Lbl l, const char *text) {
    if (!TlgEnabled())
        return;
    tracer().line(noclient ? 0 : dev, l, text);
}

void linef(bool noclient, int dev, Lbl l, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    tracer().vlinef(noclient ? 0 : dev, l, fmt, ap);
    va_end(ap);
}

// Writes the name and then the argument; the exit helpers write the argument first and the name
// last. For device 5 the order is "f() Enter", "ddd: 5", and later "ddd: 5", "f() Return 0".
void ext_enter(int ddd, const char *fn) {
    tracer().ready();
    linef(false, ddd, Lbl::ExEntry, "%s() Enter", fn);
    linef(false, ddd, Lbl::ExEntryArgs, "ddd: %d", ddd);
}

void ext_exit(int ddd, const char *fn, long result) {
    linef(false, ddd, Lbl::ExExitArgs, "ddd: %d", ddd);
    linef(false, ddd, Lbl::ExExit, "%s() Return %ld", fn, result);
}

void ext_exitp(int ddd, const char *fn, const void *result) {
    linef(false, ddd, Lbl::ExExitArgs, "ddd: %d", ddd);
    linef(false, ddd, Lbl::ExExit, "%s() Return %p", fn, result);
}

}  // namespace vcx
