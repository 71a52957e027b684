// The trace entry points. Each first reads the mode with one relaxed load and
// returns when tracing is off, before any formatting; formatted texts of any
// length are kept whole.
#include "tlg_internal.h"

#include <cstdio>
#include <vector>

namespace {

// Takes the place of a null text or format, since a string_view must not be built from a null
// pointer.
constexpr const char *kNullText = "(null)";

// Formats into a stack buffer, or the heap for a longer text, and emits.
void emit_formatted(int m, tlg::Line line, const char *fmt, va_list ap) noexcept {
    if (fmt == nullptr) {
        line.text = kNullText;
        tlg::emit(m, line);
        return;
    }
    // Holds texts of up to 511 characters and the terminator: a result of 511 is emitted from
    // here, one of 512 takes the heap path.
    char small[512];
    va_list again;
    // The first vsnprintf uses up ap, so the copy for a possible second pass has to be taken
    // before it.
    va_copy(again, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    if (n < 0) {
        line.text = "<bad trace format>";
        tlg::emit(m, line);
    } else if (static_cast<size_t>(n) < sizeof small) {
        line.text = std::string_view(small, static_cast<size_t>(n));
        tlg::emit(m, line);
    } else {
        // emit is noexcept, so what can throw here is the allocation of the larger buffer.
        try {
            std::vector<char> big(static_cast<size_t>(n) + 1);
            std::vsnprintf(big.data(), big.size(), fmt, again);
            line.text = std::string_view(big.data(), static_cast<size_t>(n));
            tlg::emit(m, line);
        } catch (...) {
            // The first pass already left the leading 511 characters in small, so the line goes
            // out cut short instead of being lost.
            line.text = std::string_view(small, sizeof small - 1);  // what fits
            tlg::emit(m, line);
        }
    }
    // Each branch after va_copy ends here; the null format returned before the copy was made.
    va_end(again);
}

}  // namespace

extern "C" void TlgTrace(TLG_HANDLE module, int dev, TLG_HANDLE label, const char *text) {
    int m = tlg::mode();
    if (m == 0)
        return;
    tlg::emit(m, {tlg::Form::Client, module, label, dev, text ? text : kNullText});
}

extern "C" void TlgTraceVarg(TLG_HANDLE module, int dev, TLG_HANDLE label, const char *fmt, ...) {
    int m = tlg::mode();
    if (m == 0)
        return;
    va_list ap;
    va_start(ap, fmt);
    emit_formatted(m, {tlg::Form::Client, module, label, dev, {}}, fmt, ap);
    va_end(ap);
}

extern "C" void TlgTraceNoClient(TLG_HANDLE module, TLG_HANDLE label, const char *text) {
    int m = tlg::mode();
    if (m == 0)
        return;
    // The -1 only fills the field: the sinks go by the form and do not read dev for this one.
    tlg::emit(m, {tlg::Form::NoClient, module, label, -1, text ? text : kNullText});
}

extern "C" void TlgTraceNoClientVarg(TLG_HANDLE module, TLG_HANDLE label, const char *fmt, ...) {
    int m = tlg::mode();
    if (m == 0)
        return;
    va_list ap;
    va_start(ap, fmt);
    emit_formatted(m, {tlg::Form::NoClient, module, label, -1, {}}, fmt, ap);
    va_end(ap);
}

extern "C" void TlgTraceMessageVarg(const char *fmt, ...) {
    int m = tlg::mode();
    if (m == 0)
        return;
    va_list ap;
    va_start(ap, fmt);
    // Module and label 0 are never looked up, because the sinks skip both names for the Message
    // form.
    emit_formatted(m, {tlg::Form::Message, 0, 0, -1, {}}, fmt, ap);
    va_end(ap);
}
