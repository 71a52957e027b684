// Trace handles of the voice library and the line helpers that every
// function uses at entry, exit and on each error (trace.h).
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "kvtrace.h"
#include "vc_core.h"

extern "C" {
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
int VceTlgInit(void) {
    static std::once_flag once;
    bool first = false;
    std::call_once(once, [&] {
        static const kvrn::TraceLabel kLabels[] = {
            {"Internal_Entry", &g_VceTlgInternalEntryLabel},
            {"Internal_Exit", &g_VceTlgInternalExitLabel},
            {"Internal_Entry_Args", &g_VceTlgInternalEntryArgs},
            {"Internal_Exit_Args", &g_VceTlgInternalExitArgs},
            {"Error", &g_VceTlgErrorLabel},
            {"Warning", &g_VceTlgWarningLabel},
            {"Info", &g_VceTlgInformationLabel},
            {"External_Entry", &g_VceTlgExternalEntryLabel},
            {"External_Exit", &g_VceTlgExternalExitLabel},
            {"External_Entry_Args", &g_VceTlgExternalEntryArgs},
            {"External_Exit_Args", &g_VceTlgExternalExitArgs},
        };
        kvrn::trace_handles("libvcxx.so", &g_VceTlgModuleHandle, kLabels);
        first = true;
    });
    return first ? 0 : -1;
}
}

namespace vcx {

namespace {
void vline(int dev, unsigned label, const char *fmt, va_list ap) {
    kvrn::trace_vline(g_VceTlgModuleHandle, dev, label, fmt, ap);
}
}  // namespace

void tr_enter(int dev, const char *fn, bool internal) {
    VceTlgInit();
    if (!TlgEnabled())
        return;
    char text[160];
    std::snprintf(text, sizeof text, "%s() Enter", fn);
    kvrn::trace_line(g_VceTlgModuleHandle, dev, internal ? g_VceTlgInternalEntryLabel : g_VceTlgExternalEntryLabel,
                     text);
}

void tr_exit(int dev, const char *fn, long result, bool internal) {
    if (!TlgEnabled())
        return;
    char text[160];
    std::snprintf(text, sizeof text, "%s() Return %ld", fn, result);
    kvrn::trace_line(g_VceTlgModuleHandle, dev, internal ? g_VceTlgInternalExitLabel : g_VceTlgExternalExitLabel,
                     text);
}

void tr_error(int dev, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vline(dev, g_VceTlgErrorLabel, fmt, ap);
    va_end(ap);
}

void tr_info(int dev, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vline(dev, g_VceTlgInformationLabel, fmt, ap);
    va_end(ap);
}

void tr_internal(const char *fmt, ...) {
    VceTlgInit();
    va_list ap;
    va_start(ap, fmt);
    vline(0, g_VceTlgInternalEntryLabel, fmt, ap);
    va_end(ap);
}

namespace {
unsigned label_handle(Lbl l) {
    switch (l) {
    case Lbl::InEntry: return g_VceTlgInternalEntryLabel;
    case Lbl::InExit: return g_VceTlgInternalExitLabel;
    case Lbl::InEntryArgs: return g_VceTlgInternalEntryArgs;
    case Lbl::InExitArgs: return g_VceTlgInternalExitArgs;
    case Lbl::ExEntry: return g_VceTlgExternalEntryLabel;
    case Lbl::ExExit: return g_VceTlgExternalExitLabel;
    case Lbl::ExEntryArgs: return g_VceTlgExternalEntryArgs;
    case Lbl::ExExitArgs: return g_VceTlgExternalExitArgs;
    case Lbl::Error: return g_VceTlgErrorLabel;
    case Lbl::Info: return g_VceTlgInformationLabel;
    }
    return g_VceTlgInformationLabel;
}
}  // namespace

void line(bool noclient, int dev, Lbl l, const char *text) {
    if (!TlgEnabled())
        return;
    if (noclient || dev <= 0)
        TlgTraceNoClient(g_VceTlgModuleHandle, label_handle(l), text);
    else
        TlgTrace(g_VceTlgModuleHandle, dev, label_handle(l), text);
}

void linef(bool noclient, int dev, Lbl l, const char *fmt, ...) {
    if (!TlgEnabled())
        return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    line(noclient, dev, l, text);
}

void ext_enter(int ddd, const char *fn) {
    VceTlgInit();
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
