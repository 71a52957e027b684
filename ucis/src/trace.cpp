// The adapter's trace lines, written through the trace facility the process
// has loaded: "<line device>,0x<call reference>,<function>(),<detail>".
#include <cstdarg>

#include "adapter.h"
#include "kvtrace.h"
#include "tlg.h"

namespace ucis {
namespace {

using kvrn::Lbl;
using kvrn::Tracer;

TLG_HANDLE g_module = 0;
TLG_HANDLE g_labels[6] = {};  // by Label

constexpr Tracer::Row kRows[] = {
    {Lbl::InEntry, &g_labels[static_cast<int>(Label::Entry)]},
    {Lbl::InExit, &g_labels[static_cast<int>(Label::Exit)]},
    {Lbl::Info, &g_labels[static_cast<int>(Label::Info)]},
    {Lbl::Warning, &g_labels[static_cast<int>(Label::Warning)]},
    {Lbl::Error, &g_labels[static_cast<int>(Label::Error)]},
    {Lbl::InEvents, &g_labels[static_cast<int>(Label::Events)]},
};
// Details cut at 511 characters, lines kept whole; a device other than 0
// takes the device form.
constinit const Tracer kTracer("libucis.so", &g_module, kRows, {Tracer::Client::NonZero, Tracer::Form::Call, 512, 0});

}  // namespace

const kvrn::Tracer &Traits::tracer() { return kTracer; }

void trace_init() { kTracer.ready(); }

void trace(Label l, int dev, unsigned crn, const char *func, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    kTracer.vcallf(g_labels[static_cast<int>(l)], dev, crn, func, fmt, ap);
    va_end(ap);
}

}  // namespace ucis
