// Trace registration of the ISDN code under the module "libcallsig.so" and
// the lines it writes: the line device in decimal, the CRN in hexadecimal,
// the function and a detail; lines without a device go without a client.
#include <cstdarg>

#include "isdn.h"
#include "kvtrace.h"
#include "tlg.h"

extern "C" {
// Zero until the tracer is made ready. The addresses of this handle and of the labels below go
// into kTracer, so they must stay plain globals with static lifetime.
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

// The C entry to the same ready() call that trace and trace_error make themselves; the result is 0
// in every case.
int IsdnTlgInit(void) {
    isdn::tracer().ready();
    return 0;
}
}

namespace isdn {

namespace {
using kvrn::Lbl;
using kvrn::Tracer;
// A label missing here would have no link to the tracer, so a new global above needs its own row.
// The module handle is passed separately.
constexpr Tracer::Row kRows[] = {
    {Lbl::InEntry, &g_IsdnTlgInternalEntryLabel},   {Lbl::InExit, &g_IsdnTlgInternalExitLabel},
    {Lbl::InEntryArgs, &g_IsdnTlgInternalEntryArgs}, {Lbl::InExitArgs, &g_IsdnTlgInternalExitArgs},
    {Lbl::Info, &g_IsdnTlgInformationLabel},        {Lbl::Warning, &g_IsdnTlgWarningLabel},
    {Lbl::Error, &g_IsdnTlgErrorLabel},             {Lbl::ExEntry, &g_IsdnTlgExternalEntryLabel},
    {Lbl::ExExit, &g_IsdnTlgExternalExitLabel},     {Lbl::ExEntryArgs, &g_IsdnTlgExternalEntryArgs},
    {Lbl::ExExitArgs, &g_IsdnTlgExternalExitArgs},  {Lbl::ExEvents, &g_IsdnTlgExternalEvents},
    {Lbl::InEvents, &g_IsdnTlgInternalEvents},      {Lbl::ExParms, &g_IsdnTlgExternalParms},
    {Lbl::InParms, &g_IsdnTlgInternalParms},
};
// Details cut at 399 characters, lines at 511.
constinit const Tracer kTracer("libcallsig.so", &g_IsdnTlgModuleHandle, kRows,
                               {Tracer::Client::Positive, Tracer::Form::Call, 400, 512});
}  // namespace

// kTracer is constant-initialised, so this reference is usable even from static constructors that
// run before main.
const kvrn::Tracer &tracer() { return kTracer; }

// The label comes by value, so the caller has read its global before ready() runs here.
void trace(unsigned label, int dev, unsigned crn, const char *fn, const char *fmt, ...) {
    kTracer.ready();
    va_list ap;
    va_start(ap, fmt);
    kTracer.vcallf(label, dev, crn, fn, fmt, ap);
    va_end(ap);
}

// Passes the kind Lbl::Error and not a global's value, so nothing is read ahead of ready().
void trace_error(int dev, unsigned crn, const char *fn, const char *fmt, ...) {
    kTracer.ready();
    va_list ap;
    va_start(ap, fmt);
    kTracer.vcallf(Lbl::Error, dev, crn, fn, fmt, ap);
    va_end(ap);
}

// Built on the first call, which the language makes thread-safe. The mutex is not recursive: a
// thread that holds it must not lock it again.
std::mutex &open_critical() {
    static std::mutex m;
    return m;
}

}  // namespace isdn
