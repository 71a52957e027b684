// Trace handles of the trunk library and the entry, exit and error lines
// every function writes; no-ops while tracing is off.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "kvtrace.h"
#include "ntk.h"
#include "tlg.h"

extern "C" {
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

int TkiTlgInit(void) {
    static std::once_flag once;
    bool first = false;
    std::call_once(once, [&] {
        static const kvrn::TraceLabel kLabels[] = {
            {"Internal_Entry", &g_TkiTlgInternalEntryLabel},
            {"Internal_Exit", &g_TkiTlgInternalExitLabel},
            {"Internal_Entry_Args", &g_TkiTlgInternalEntryArgs},
            {"Internal_Exit_Args", &g_TkiTlgInternalExitArgs},
            {"Error", &g_TkiTlgErrorLabel},
            {"Warning", &g_TkiTlgWarningLabel},
            {"External_Entry", &g_TkiTlgExternalEntryLabel},
            {"External_Exit", &g_TkiTlgExternalExitLabel},
            {"External_Entry_Args", &g_TkiTlgExternalEntryArgs},
            {"External_Exit_Args", &g_TkiTlgExternalExitArgs},
        };
        kvrn::trace_handles("libtki.so", &g_TkiTlgModuleHandle, kLabels);
        first = true;
    });
    return first ? 0 : -1;
}
}

namespace tki {

namespace {
void put(int dev, unsigned label, const char *text) { kvrn::trace_line(g_TkiTlgModuleHandle, dev, label, text); }
}  // namespace

void tr_enter(int dev, const char *fn) {
    TkiTlgInit();
    if (!TlgEnabled())
        return;
    char text[160];
    std::snprintf(text, sizeof text, "%s() Enter", fn);
    put(dev, g_TkiTlgExternalEntryLabel, text);
}

void tr_exit(int dev, const char *fn, long result) {
    if (!TlgEnabled())
        return;
    char text[160];
    std::snprintf(text, sizeof text, "%s() Return %ld", fn, result);
    put(dev, g_TkiTlgExternalExitLabel, text);
}

void tr_error(int dev, const char *fmt, ...) {
    TkiTlgInit();
    if (!TlgEnabled())
        return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    put(dev, g_TkiTlgErrorLabel, text);
}

void tr_args(int dev, const char *fmt, ...) {
    TkiTlgInit();
    if (!TlgEnabled())
        return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    put(dev, g_TkiTlgExternalEntryArgs, text);
}

}  // namespace tki
