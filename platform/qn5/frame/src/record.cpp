// Recording a call: "name(" + the arguments as the entry formats them + ")".
#include "frame_internal.h"
#include "qn5_standin.h"

#include <cstdio>
#include <vector>

namespace {

// Builds the whole record in memory before anything is stored. A null or empty fmt skips the
// formatting and leaves ap unread, so an entry without arguments gives "name()".
std::string format_record(const char *name, const char *fmt, va_list ap) {
    std::string rec = name ? name : "?";
    rec += '(';
    if (fmt != nullptr && *fmt != '\0') {
        char small[256];
        va_list again;
        // vsnprintf leaves ap indeterminate after the first pass, so the copy for a possible
        // second pass has to be taken before it.
        va_copy(again, ap);
        int n = std::vsnprintf(small, sizeof small, fmt, ap);
        // n is the full length without the terminator, even when the text was cut: 255 still fits
        // in small, while 256 goes to the 257-byte vector.
        if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
            rec.append(small, static_cast<size_t>(n));
        } else if (n >= 0) {
            std::vector<char> big(static_cast<size_t>(n) + 1);
            std::vsnprintf(big.data(), big.size(), fmt, again);
            rec.append(big.data(), static_cast<size_t>(n));
        } else {
            rec += "<bad format>";
        }
        va_end(again);
    }
    rec += ')';
    return rec;
}

}  // namespace

extern "C" void qn5_vrecord(const char *name, const char *fmt, va_list ap) {
    try {
        qn5frame::journal_append(format_record(name, fmt, ap));
    } catch (...) {
        // Out of memory: the call goes on unrecorded rather than ending the process.
    }
}

extern "C" void qn5_record(const char *name, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    qn5_vrecord(name, fmt, ap);
    va_end(ap);
}

extern "C" long qn5_call(const char *name, long dflt, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    qn5_vrecord(name, fmt, ap);
    va_end(ap);
    // The lookup follows the recording, so a call is journalled whether or not a result was
    // chosen.
    return qn5_result(name, dflt);
}

extern "C" void *qn5_call_ptr(const char *name, void *dflt, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    qn5_vrecord(name, fmt, ap);
    va_end(ap);
    return qn5_result_ptr(name, dflt);
}
