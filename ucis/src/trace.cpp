// The adapter's trace lines, written through the trace facility the process
// has loaded: "<line device>,0x<call reference>,<function>(),<detail>".
#include <cstdarg>
#include <cstdio>

#include "adapter.h"
#include "tlg.h"

namespace ucis {
namespace {

TLG_HANDLE g_module = 0;
TLG_HANDLE g_labels[6] = {};

const char *const kAllLabels[] = {"Internal_Entry",
                                  "Internal_Exit",
                                  "Internal_Entry_Args",
                                  "Internal_Exit_Args",
                                  "Info",
                                  "Warning",
                                  "Warning",
                                  "Error",
                                  "External_Entry",
                                  "External_Exit",
                                  "External_Entry_Args",
                                  "External_Exit_Args",
                                  "External_Events",
                                  "Internal_Events",
                                  "External_Parms",
                                  "Internal_Parms"};

}  // namespace

void trace_init() {
    TlgGetModuleHandle("libucis.so", &g_module);
    for (const char *name : kAllLabels) {
        TLG_HANDLE h = 0;
        TlgGetLabelHandle(name, &h);
    }
    const char *used[6] = {"Internal_Entry", "Internal_Exit", "Info", "Warning", "Error", "Internal_Events"};
    for (int i = 0; i < 6; ++i)
        TlgGetLabelHandle(used[i], &g_labels[i]);
}

void trace(Label l, int dev, unsigned crn, const char *func, const char *fmt, ...) {
    if (!TlgEnabled())
        return;
    char detail[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(detail, sizeof detail, fmt, ap);
    va_end(ap);
    TLG_HANDLE label = g_labels[static_cast<int>(l)];
    if (dev != 0)
        TlgTraceVarg(g_module, dev, label, "%d,0x%X,%s(),%s", dev, crn, func, detail);
    else
        TlgTraceNoClientVarg(g_module, label, "%d,0x%X,%s(),%s", dev, crn, func, detail);
}

}  // namespace ucis
