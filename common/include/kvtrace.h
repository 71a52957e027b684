// The tracer of the libraries that trace through libtlg: a library names its
// module and the labels it writes under (its exported handles), looks them up
// once, and writes its entry, exit, error and message lines through it. A
// line goes to the device's client or, for other devices, without a client;
// nothing is formatted while tracing is off.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>

#include "tlg.h"

namespace kvrn {

// The labels of the trace lines, in the order of kLabelNames.
enum class Lbl : unsigned char {
    InEntry,
    InExit,
    InEntryArgs,
    InExitArgs,
    Error,
    Warning,
    Info,
    ExEntry,
    ExExit,
    ExEntryArgs,
    ExExitArgs,
    ExEvents,
    InEvents,
    ExParms,
    InParms,
    Count
};

inline constexpr const char *kLabelNames[] = {
    "Internal_Entry", "Internal_Exit",       "Internal_Entry_Args", "Internal_Exit_Args", "Error",
    "Warning",        "Info",                "External_Entry",      "External_Exit",      "External_Entry_Args",
    "External_Exit_Args", "External_Events", "Internal_Events",     "External_Parms",     "Internal_Parms"};
static_assert(sizeof kLabelNames / sizeof kLabelNames[0] == static_cast<std::size_t>(Lbl::Count));

class Tracer {
public:
    // Which devices take the device form; the others go without a client.
    enum class Client { Positive, NonZero, Always };
    // Plain: "<fn>() Enter", "<fn>() Return <result>", bare texts.
    // Call: "<dev>,0x<crn>,<fn>(),<detail>" with the details "entry" and
    // "return i_ret=<result>".
    enum class Form { Plain, Call };
    // How a call line is cut: its detail to detail_room - 1 characters, the
    // whole line to line_room - 1 (0: kept whole).
    struct Shape {
        Client client;
        Form form;
        std::size_t detail_room = 400;
        std::size_t line_room = 512;
    };
    // One label the library writes under and its exported handle.
    struct Row {
        Lbl label;
        TLG_HANDLE *handle;
    };

    // module null: the library sets *module_handle itself, from first (run
    // once before the labels are looked up).
    template <std::size_t N>
    constexpr Tracer(const char *module, TLG_HANDLE *module_handle, const Row (&rows)[N], Shape shape,
                     void (*first)() = nullptr)
        : module_name_(module), module_(module_handle), shape_(shape), first_(first) {
        for (const Row &r : rows)
            handles_[static_cast<std::size_t>(r.label)] = r.handle;
    }
    Tracer(const Tracer &) = delete;
    Tracer &operator=(const Tracer &) = delete;

    // Looks the module and the labels up, once per process: true the first time.
    bool ready() const {
        bool first = false;
        std::call_once(once_, [&] {
            if (first_)
                first_();
            if (module_name_)
                TlgGetModuleHandle(module_name_, module_);
            for (std::size_t i = 0; i < static_cast<std::size_t>(Lbl::Count); ++i)
                if (handles_[i])
                    TlgGetLabelHandle(kLabelNames[i], handles_[i]);
            first = true;
        });
        return first;
    }

    TLG_HANDLE label(Lbl l) const {
        TLG_HANDLE *h = handles_[static_cast<std::size_t>(l)];
        return h ? *h : 0;
    }

    // One line, as it is (under a label or a label's handle).
    void line(int dev, Lbl l, const char *text) const { line(dev, label(l), text); }
    void line(int dev, TLG_HANDLE label, const char *text) const {
        if (client(dev))
            TlgTrace(*module_, dev, label, text);
        else
            TlgTraceNoClient(*module_, label, text);
    }
    void vlinef(int dev, Lbl l, const char *fmt, va_list ap) const { vlinef(dev, label(l), fmt, ap); }
    void vlinef(int dev, TLG_HANDLE label, const char *fmt, va_list ap) const {
        if (!TlgEnabled())
            return;
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        line(dev, label, text);
    }
    [[gnu::format(printf, 4, 5)]] void linef(int dev, Lbl l, const char *fmt, ...) const {
        va_list ap;
        va_start(ap, fmt);
        vlinef(dev, l, fmt, ap);
        va_end(ap);
    }

    // A line of the call form.
    void vcallf(Lbl l, int dev, unsigned crn, const char *fn, const char *fmt, va_list ap) const {
        vcallf(label(l), dev, crn, fn, fmt, ap);
    }
    void vcallf(TLG_HANDLE label, int dev, unsigned crn, const char *fn, const char *fmt, va_list ap) const {
        if (!TlgEnabled())
            return;
        char detail[512];
        std::vsnprintf(detail, shape_.detail_room < sizeof detail ? shape_.detail_room : sizeof detail, fmt, ap);
        if (shape_.line_room == 0) {
            if (client(dev))
                TlgTraceVarg(*module_, dev, label, "%d,0x%X,%s(),%s", dev, crn, fn, detail);
            else
                TlgTraceNoClientVarg(*module_, label, "%d,0x%X,%s(),%s", dev, crn, fn, detail);
            return;
        }
        char text[1024];
        std::snprintf(text, shape_.line_room < sizeof text ? shape_.line_room : sizeof text, "%d,0x%X,%s(),%s", dev,
                      crn, fn, detail);
        line(dev, label, text);
    }
    [[gnu::format(printf, 6, 7)]] void callf(Lbl l, int dev, unsigned crn, const char *fn, const char *fmt,
                                             ...) const {
        va_list ap;
        va_start(ap, fmt);
        vcallf(l, dev, crn, fn, fmt, ap);
        va_end(ap);
    }

    // The entry, exit and error lines of an entry point in the tracer's form.
    void enter(Lbl l, int dev, unsigned crn, const char *fn) const {
        if (!TlgEnabled())
            return;
        if (shape_.form == Form::Call)
            return callf(l, dev, crn, fn, "entry");
        char text[160];
        std::snprintf(text, sizeof text, "%s() Enter", fn);
        line(dev, l, text);
    }
    void exit(Lbl l, int dev, unsigned crn, const char *fn, long result) const {
        if (!TlgEnabled())
            return;
        if (shape_.form == Form::Call)
            return callf(l, dev, crn, fn, "return i_ret=%d", static_cast<int>(result));
        char text[160];
        std::snprintf(text, sizeof text, "%s() Return %ld", fn, result);
        line(dev, l, text);
    }
    // An entry or exit line with a detail of the call's own: the call form
    // with that detail, or the plain form's text.
    void vdetailf(Lbl l, int dev, unsigned crn, const char *fn, const char *fmt, va_list ap) const {
        if (shape_.form == Form::Call)
            return vcallf(l, dev, crn, fn, fmt, ap);
        vlinef(dev, l, fmt, ap);
    }
    [[gnu::format(printf, 6, 7)]] void detailf(Lbl l, int dev, unsigned crn, const char *fn, const char *fmt,
                                               ...) const {
        va_list ap;
        va_start(ap, fmt);
        vdetailf(l, dev, crn, fn, fmt, ap);
        va_end(ap);
    }
    void error(int dev, unsigned crn, const char *fn, const char *text) const {
        if (!TlgEnabled())
            return;
        if (shape_.form == Form::Call)
            return callf(Lbl::Error, dev, crn, fn, "%s", text);
        line(dev, Lbl::Error, text);
    }

private:
    bool client(int dev) const {
        switch (shape_.client) {
        case Client::Positive: return dev > 0;
        case Client::NonZero: return dev != 0;
        case Client::Always: return true;
        }
        return false;
    }

    const char *module_name_;
    TLG_HANDLE *module_;
    TLG_HANDLE *handles_[static_cast<std::size_t>(Lbl::Count)] = {};
    Shape shape_;
    void (*first_)();
    mutable std::once_flag once_;
};

}  // namespace kvrn
