// Trace lines of the second-generation binding, the attribute getters and
// the tone-set application: one small helper per line kind, each a no-op
// while tracing is off. Device forms for a descriptor above 0, NoClient
// forms otherwise.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "tlg.h"
#include "vcxx_internal.h"

namespace vcb {

enum class Lbl {
    InEntry, InExit, InEntryArgs, InExitArgs,
    ExEntry, ExExit, ExEntryArgs, ExExitArgs,
    Error, Info
};

inline unsigned label_handle(Lbl l)
{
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

// One line; dev <= 0 (or noclient) takes the NoClient form.
inline void line(bool noclient, int dev, Lbl l, const char *text)
{
    if (!TlgEnabled())
        return;
    if (noclient || dev <= 0)
        TlgTraceNoClient(g_VceTlgModuleHandle, label_handle(l), text);
    else
        TlgTrace(g_VceTlgModuleHandle, dev, label_handle(l), text);
}

inline void linef(bool noclient, int dev, Lbl l, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
inline void linef(bool noclient, int dev, Lbl l, const char *fmt, ...)
{
    if (!TlgEnabled())
        return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    line(noclient, dev, l, text);
}

// The External entry pair of a public function taking a device: its name
// with "() Enter" and "ddd: %d".
inline void ext_enter(int ddd, const char *fn)
{
    VceTlgInit();
    linef(false, ddd, Lbl::ExEntry, "%s() Enter", fn);
    linef(false, ddd, Lbl::ExEntryArgs, "ddd: %d", ddd);
}

inline void ext_exit(int ddd, const char *fn, long result)
{
    linef(false, ddd, Lbl::ExExitArgs, "ddd: %d", ddd);
    linef(false, ddd, Lbl::ExExit, "%s() Return %ld", fn, result);
}

inline void ext_exitp(int ddd, const char *fn, const void *result)
{
    linef(false, ddd, Lbl::ExExitArgs, "ddd: %d", ddd);
    linef(false, ddd, Lbl::ExExit, "%s() Return %p", fn, result);
}

}  // namespace vcb
