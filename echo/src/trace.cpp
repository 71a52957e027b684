// Trace handles of the echo-canceller library and the lines every operation
// writes: the voice library's trace module, ten labels fetched once.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "echo.h"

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

struct LabelRow {
    const char *name;
    TLG_HANDLE *handle;
};

const LabelRow kLabels[] = {
    {"Internal_Entry", &g_CspTlgInternalEntryLabel},
    {"Internal_Exit", &g_CspTlgInternalExitLabel},
    {"Internal_Entry_Args", &g_CspTlgInternalEntryArgs},
    {"Internal_Exit_Args", &g_CspTlgInternalExitArgs},
    {"Error", &g_CspTlgErrorLabel},
    {"Warning", &g_CspTlgWarningLabel},
    {"External_Entry", &g_CspTlgExternalEntryLabel},
    {"External_Exit", &g_CspTlgExternalExitLabel},
    {"External_Entry_Args", &g_CspTlgExternalEntryArgs},
    {"External_Exit_Args", &g_CspTlgExternalExitArgs},
};

std::atomic<bool> g_tlg_done{false};

}  // namespace

extern "C" int CspTlgInit(void) {
    if (g_tlg_done.exchange(true))
        return -1;
    g_CspTlgModuleHandle = g_VceTlgModuleHandle;
    for (const LabelRow &row : kLabels)
        TlgGetLabelHandle(row.name, row.handle);
    return 0;
}

namespace ec {

void trace_enter(int ddd, const char *name, const char *args) {
    TlgTraceVarg(g_CspTlgModuleHandle, ddd, g_CspTlgInternalEntryLabel, "%s() Enter", name);
    TlgTrace(g_CspTlgModuleHandle, ddd, g_CspTlgInternalEntryArgs, args);
}

void trace(int ddd, TLG_HANDLE label, const char *fmt, ...) {
    if (!TlgEnabled())
        return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    TlgTrace(g_CspTlgModuleHandle, ddd, label, line);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int trace_exit(int ddd, const char *args, const char *retfmt, int rc) {
    TlgTrace(g_CspTlgModuleHandle, ddd, g_CspTlgInternalExitArgs, args);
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
