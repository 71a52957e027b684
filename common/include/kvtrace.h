// Trace handles and lines shared by the libraries that trace through libtlg:
// each library keeps its own module and label handles (names of its
// interface) and looks them up from a table once; a line goes to the
// device's client, or without a client when there is no device.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "tlg.h"

namespace kvrn {

struct TraceLabel {
    const char *name;
    TLG_HANDLE *handle;
};

// Looks up the module's handle, then each label's, in the table's order.
template <std::size_t N>
void trace_handles(const char *module, TLG_HANDLE *module_handle, const TraceLabel (&labels)[N]) {
    TlgGetModuleHandle(module, module_handle);
    for (const TraceLabel &l : labels)
        TlgGetLabelHandle(l.name, l.handle);
}

// One line: for dev > 0 to its client, otherwise without a client.
inline void trace_line(TLG_HANDLE module, int dev, TLG_HANDLE label, const char *text) {
    if (dev > 0)
        TlgTrace(module, dev, label, text);
    else
        TlgTraceNoClient(module, label, text);
}

// The same, formatted (nothing is formatted while tracing is off).
inline void trace_vline(TLG_HANDLE module, int dev, TLG_HANDLE label, const char *fmt, va_list ap) {
    if (!TlgEnabled())
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    trace_line(module, dev, label, text);
}

}  // namespace kvrn
