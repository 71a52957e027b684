// Trace handles of the echo-canceller library and its tracer, which the
// entry guard writes through: the voice library's trace module, ten labels
// fetched once; and the entries' formatted argument lines.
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
    {Lbl::InEntry, &g_CspTlgInternalEntryLabel},
    {Lbl::InExit, &g_CspTlgInternalExitLabel},
    {Lbl::InEntryArgs, &g_CspTlgInternalEntryArgs},
    {Lbl::InExitArgs, &g_CspTlgInternalExitArgs},
    {Lbl::Error, &g_CspTlgErrorLabel},
    {Lbl::Warning, &g_CspTlgWarningLabel},
    {Lbl::ExEntry, &g_CspTlgExternalEntryLabel},
    {Lbl::ExExit, &g_CspTlgExternalExitLabel},
    {Lbl::ExEntryArgs, &g_CspTlgExternalEntryArgs},
    {Lbl::ExExitArgs, &g_CspTlgExternalExitArgs},
};
// The voice library's module, as it is when the first line is traced.
void share_module() { g_CspTlgModuleHandle = g_VceTlgModuleHandle; }
// Every line in the device form.
constinit const Tracer kTracer(nullptr, &g_CspTlgModuleHandle, kRows, {Tracer::Client::Always, Tracer::Form::Plain},
                               share_module);

}  // namespace

extern "C" int CspTlgInit(void) { return kTracer.ready() ? 0 : -1; }

namespace ec {

const kvrn::Tracer &Traits::tracer() { return kTracer; }

void trace(int ddd, TLG_HANDLE label, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    kTracer.vlinef(ddd, label, fmt, ap);
    va_end(ap);
}

Args::Args(Guard &g, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text_, sizeof text_, fmt, ap);
    va_end(ap);
    g.args(text_);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int refuse(Guard &g, int code, const char *errline) {
    trace(g.dev(), g_CspTlgErrorLabel, errline, g.dev());
    return g.fail(code);
}
#pragma GCC diagnostic pop

}  // namespace ec
