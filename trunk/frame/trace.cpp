// Trace handles of the trunk library, its tracer, and the error and argument
// lines; no-ops while tracing is off.
#include <cstdarg>
#include <cstdio>

#include "kvtrace.h"
#include "ntk.h"
#include "tlg.h"

extern "C" {
// Gives the trunk library one shared tracer and the label words it works with. kRows ties label
// kinds to these exported globals, and kTracer holds the table together with the module handle.
// tr_error and tr_args call ready() before they hand their variable arguments to vlinef, and
// differ only in the label they pass.
unsigned int g_TkiTlgModuleHandle;
unsigned int g_TkiTlgInternalEntryLabel;
unsigned int g_TkiTlgInternalExitLabel;
unsigned int g_TkiTlgInternalEntryArgs;
unsigned int g_TkiTlgInternalExitArgs;
unsigned int g_TkiTlgErrorLabel;
unsigned int g_TkiTlgWarningLabel;
unsigned int g_TkiTlgExternalEntryLabel;
unsigned int g_TkiTlgExternalExitLabel;
unsigned int g_TkiTlgExternalEntryArgs;
unsigned int g_TkiTlgExternalExitArgs;

int TkiTlgInit(void) { return tki::tracer().ready() ? 0 : -1; }
}

namespace tki {

namespace {
using kvrn::Lbl;
using kvrn::Tracer;
constexpr Tracer::Row kRows[] = {
    {Lbl::InEntry, &g_TkiTlgInternalEntryLabel},   {Lbl::InExit, &g_TkiTlgInternalExitLabel},
    {Lbl::InEntryArgs, &g_TkiTlgInternalEntryArgs}, {Lbl::InExitArgs, &g_TkiTlgInternalExitArgs},
    {Lbl::Error, &g_TkiTlgErrorLabel},             {Lbl::Warning, &g_TkiTlgWarningLabel},
    {Lbl::ExEntry, &g_TkiTlgExternalEntryLabel},   {Lbl::ExExit, &g_TkiTlgExternalExitLabel},
    {Lbl::ExEntryArgs, &g_TkiTlgExternalEntryArgs}, {Lbl::ExExitArgs, &g_TkiTlgExternalExitArgs},
};
// constinit makes the tracer a constant-initialized object, so static constructors elsewhere can
// already use it, whatever order they run in.
constinit const Tracer kTracer("libtki.so", &g_TkiTlgModuleHandle, kRows,
                               {Tracer::Client::Positive, Tracer::Form::Plain});
}  // namespace

const kvrn::Tracer &tracer() { return kTracer; }

void tr_error(int dev, const char *fmt, ...) {
    kTracer.ready();
    va_list ap;
    va_start(ap, fmt);
    kTracer.vlinef(dev, Lbl::Error, fmt, ap);
    // vlinef may have consumed ap, so nothing reads it after the call; va_end still has to run in
    // the function that called va_start.
    va_end(ap);
}

void tr_args(int dev, const char *fmt, ...) {
    kTracer.ready();
    va_list ap;
    va_start(ap, fmt);
    kTracer.vlinef(dev, Lbl::ExEntryArgs, fmt, ap);
    va_end(ap);
}

}  // namespace tki
