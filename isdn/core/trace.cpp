// Trace registration of the ISDN code under the module "libcallsig.so" and
// the lines it writes: the line device in decimal, the CRN in hexadecimal,
// the function and a detail; lines without a device go without a client.
#include <cstdio>

#include "isdn.h"
#include "kvtrace.h"
#include "tlg.h"

extern "C" {
unsigned int g_IsdnTlgModuleHandle;
unsigned int g_IsdnTlgInternalEntryLabel;
unsigned int g_IsdnTlgInternalExitLabel;
unsigned int g_IsdnTlgInternalEntryArgs;
unsigned int g_IsdnTlgInternalExitArgs;
unsigned int g_IsdnTlgInformationLabel;
unsigned int g_IsdnTlgWarningLabel;
unsigned int g_IsdnTlgErrorLabel;
unsigned int g_IsdnTlgExternalEntryLabel;
unsigned int g_IsdnTlgExternalExitLabel;
unsigned int g_IsdnTlgExternalEntryArgs;
unsigned int g_IsdnTlgExternalExitArgs;
unsigned int g_IsdnTlgExternalEvents;
unsigned int g_IsdnTlgInternalEvents;
unsigned int g_IsdnTlgExternalParms;
unsigned int g_IsdnTlgInternalParms;

int IsdnTlgInit(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        static const kvrn::TraceLabel kLabels[] = {
            {"Internal_Entry", &g_IsdnTlgInternalEntryLabel},
            {"Internal_Exit", &g_IsdnTlgInternalExitLabel},
            {"Internal_Entry_Args", &g_IsdnTlgInternalEntryArgs},
            {"Internal_Exit_Args", &g_IsdnTlgInternalExitArgs},
            {"Info", &g_IsdnTlgInformationLabel},
            {"Warning", &g_IsdnTlgWarningLabel},
            {"Error", &g_IsdnTlgErrorLabel},
            {"Warning", &g_IsdnTlgWarningLabel},
            {"External_Entry", &g_IsdnTlgExternalEntryLabel},
            {"External_Exit", &g_IsdnTlgExternalExitLabel},
            {"External_Entry_Args", &g_IsdnTlgExternalEntryArgs},
            {"External_Exit_Args", &g_IsdnTlgExternalExitArgs},
            {"External_Events", &g_IsdnTlgExternalEvents},
            {"Internal_Events", &g_IsdnTlgInternalEvents},
            {"External_Parms", &g_IsdnTlgExternalParms},
            {"Internal_Parms", &g_IsdnTlgInternalParms},
        };
        kvrn::trace_handles("libcallsig.so", &g_IsdnTlgModuleHandle, kLabels);
    });
    return 0;
}
}

namespace isdn {

namespace {
void vline(unsigned label, int dev, unsigned crn, const char *fn, const char *fmt, va_list ap) {
    IsdnTlgInit();
    if (!TlgEnabled())
        return;
    char detail[400];
    std::vsnprintf(detail, sizeof detail, fmt, ap);
    char text[512];
    std::snprintf(text, sizeof text, "%d,0x%X,%s(),%s", dev, crn, fn, detail);
    kvrn::trace_line(g_IsdnTlgModuleHandle, dev, label, text);
}
}  // namespace

void trace(unsigned label, int dev, unsigned crn, const char *fn, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vline(label, dev, crn, fn, fmt, ap);
    va_end(ap);
}

void trace_error(int dev, unsigned crn, const char *fn, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vline(g_IsdnTlgErrorLabel, dev, crn, fn, fmt, ap);
    va_end(ap);
}

Traced::Traced(int dev, unsigned crn, const char *fn) : dev_(dev), crn_(crn), fn_(fn) {
    IsdnTlgInit();
    trace(g_IsdnTlgExternalEntryLabel, dev_, crn_, fn_, "entry");
}

Traced::~Traced() { trace(g_IsdnTlgExternalExitLabel, dev_, crn_, fn_, "return i_ret=%d", result_); }

int Traced::fail(int err, const char *what) {
    isdntk_set_lasterr(dev_, err);
    trace_error(dev_, crn_, fn_, "%s", what);
    return ret(-1);
}

std::mutex &open_critical() {
    static std::mutex m;
    return m;
}

}  // namespace isdn
