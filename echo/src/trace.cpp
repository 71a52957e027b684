// Trace handles of the echo-canceller library and the lines every operation
// writes through its tracer: the voice library's trace module, ten labels
// fetched once.
#include <cstdarg>
#include <cstdio>

#include "echo.h"
#include "kvtrace.h"

extern "C" {
TLG_HANDLE g_CspTlgModuleHandle = 0;
TLG_HANDLE g_CspTlgInternalEntryLabel = 0;
TLG_HANDLE g_CspTlgInternalExitLabel = 0;
TLG_HANDLE g_CspTlgInternalEntryArgs = 0;
TLG_HANDLE g_CspTlgInternalExitArgs = 0;
TLG_HANDLE g_CspTlgErrorLabel = 0;
TLG_HANDLE g_CspTlgWarningLabel = 0;
TLG_HANDLE g_CspTlgExternalEntryLabel = 0;
TLG_HANDLE g_CspTlgExternalExitLabel = 0;
TLG_HANDLE g_CspTlgExternalEntryArgs = 0;
TLG_HANDLE g_CspTlgExternalExitArgs = 0;
}

namespace {

using kvrn::Lbl;
using kvrn::Tracer;
constexpr Tracer::Row kRows[] = {
    {Lbl::InEntry, &g_CspTlgInternalEntryLabel},   {Lbl::InExit, &g_CspTlgInternalExitLabel},
    {Lbl::InEntryArgs, &g_CspTlgInternalEntryArgs}, {Lbl::InExitArgs, &g_CspTlgInternalExitArgs},
    {Lbl::Error, &g_CspTlgErrorLabel},             {Lbl::Warning, &g_CspTlgWarningLabel},
    {Lbl::ExEntry, &g_CspTlgExternalEntryLabel},   {Lbl::ExExit, &g_CspTlgExternalExitLabel},
    {Lbl::ExEntryArgs, &g_CspTlgExternalEntryArgs}, {Lbl::ExExitArgs, &g_CspTlgExternalExitArgs},
};
// The voice library's module, as it is when the first line is traced.
void share_module() { g_CspTlgModuleHandle = g_VceTlgModuleHandle; }
// Every line in the device form.
constinit const Tracer kTracer(nullptr, &g_CspTlgModuleHandle, kRows, {Tracer::Client::Always, Tracer::Form::Plain},
                               share_module);

}  // namespace

extern "C" int CspTlgInit(void) { return kTracer.ready() ? 0 : -1; }

namespace ec {

void trace_enter(int ddd, const char *name, const char *args) {
    kTracer.enter(Lbl::InEntry, ddd, 0, name);
    kTracer.line(ddd, Lbl::InEntryArgs, args);
}

void trace(int ddd, TLG_HANDLE label, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    kTracer.vlinef(ddd, label, fmt, ap);
    va_end(ap);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int trace_exit(int ddd, const char *args, const char *retfmt, int rc) {
    kTracer.line(ddd, Lbl::InExitArgs, args);
    trace(ddd, g_CspTlgInternalExitLabel, retfmt, rc);
    return rc;
}
int refuse(int ddd, int code, const char *errline, const char *args, const char *retline) {
    trace(ddd, g_CspTlgErrorLabel, errline, ddd);
    vc_set_lasterr(ddd, code);
    return trace_exit(ddd, args, retline, -1);
}
#pragma GCC diagnostic pop

}  // namespace ec
