// The frame of a library's entry point: traces the entry when made and the
// exit, with the result given to ret() or fail(), when it goes out of scope;
// the exit trace keeps the caller's errno.
//   kvrn::Guard<Traits> g(dev, "vc_comtest");
//   if (g.forward(QN5_vc_comtest)) return g.result();   // second generation
//   if (bad) return g.fail(EVC_BADPARM);                // last error, -1
//   Record *devp = g.claim(&h); if (!devp) return -1;  // fails with the library's code
//   return g.ret(r);
// The traits of a library give:
//   using Result = ...;                          what ret() takes and gives
//   static const kvrn::Tracer &tracer();         its trace lines
//   static void set_lasterr(int dev, int code);  the device's last error
// A call whose lines carry details of their own (see Detailed) gives its
// entry detail when made, its exit format with ret(r, format), the lines of
// its arguments with args(), or leaves without an exit line (no_exit()).
// and, for the calls that use them:
//   static bool second_generation(int dev);      the devices forward() takes
//   using Record = ...;                          claim()'s device record,
//   static Record *record(int dev, unsigned *handlep);  looked up,
//   static constexpr int kClaimError = ...;      and the code of its failure
#pragma once

#include <cerrno>
#include <cstdarg>

#include "kvtrace.h"

namespace kvrn {

// Picks the guard whose entry line carries a detail of the call's own
// (formatted); internal as for the plain guard. entry: the label of an
// entry line that goes under another than the entry label (Lbl::Count:
// the entry label).
struct Detailed {
    bool internal = true;
    Lbl entry = Lbl::Count;
};

template <class L> class Guard {
public:
    using Result = typename L::Result;

    // internal: the entry and exit go under the Internal labels (else the
    // External ones). crn: the call reference of the call-form lines.
    Guard(int dev, const char *fn, bool internal = false) : Guard(dev, 0u, fn, internal) {}
    Guard(int dev, unsigned crn, const char *fn, bool internal = false)
        : dev_(dev), crn_(crn), fn_(fn), internal_(internal) {
        const Tracer &t = L::tracer();
        t.ready();
        t.enter(internal ? Lbl::InEntry : Lbl::ExEntry, dev, crn, fn);
    }
    [[gnu::format(printf, 6, 7)]] Guard(Detailed d, int dev, unsigned crn, const char *fn, const char *fmt, ...)
        : dev_(dev), crn_(crn), fn_(fn), internal_(d.internal) {
        const Tracer &t = L::tracer();
        t.ready();
        if (!TlgEnabled())
            return;
        va_list ap;
        va_start(ap, fmt);
        Lbl l = d.entry != Lbl::Count ? d.entry : internal_ ? Lbl::InEntry : Lbl::ExEntry;
        t.vdetailf(l, dev, crn, fn, fmt, ap);
        va_end(ap);
    }
    ~Guard() { leave(); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

    Result ret(Result r) {
        result_ = r;
        return r;
    }
    // The same, the exit line written in a format of the call's own, which
    // takes the result as an int.
    Result ret(Result r, const char *exit_format) {
        exit_format_ = exit_format;
        return ret(r);
    }

    // The line of the call's arguments: traced now under the entry's Args
    // label and again, before the exit line, under the exit's (null: none).
    void args(const char *text) {
        L::tracer().line(dev_, internal_ ? Lbl::InEntryArgs : Lbl::ExEntryArgs, text);
        exit_args_ = text;
    }
    // The arguments line the exit traces, when it differs (null: none).
    void exit_args(const char *text) { exit_args_ = text; }
    // The call ends without an exit line.
    void no_exit() { left_ = true; }
    // Sets the device's last error to code and fails with -1.
    Result fail(int code) {
        L::set_lasterr(dev_, code);
        return ret(-1);
    }
    // The same, with an error line saying what failed.
    Result fail(int code, const char *what) {
        L::set_lasterr(dev_, code);
        L::tracer().error(dev_, crn_, fn_, what);
        return ret(-1);
    }
    // Fails with -1, the last error left as it is.
    Result fail() { return ret(-1); }

    Result result() const { return static_cast<Result>(result_); }
    int dev() const { return dev_; }
    const char *fn() const { return fn_; }
    // The device the exit is traced for, when the entry learns it later.
    void exit_dev(int dev) { dev_ = dev; }

    // Traces the exit now (once), for work that must follow it.
    void leave() {
        if (left_)
            return;
        left_ = true;
        int e = errno;
        const Tracer &t = L::tracer();
        if (exit_args_)
            t.line(dev_, internal_ ? Lbl::InExitArgs : Lbl::ExExitArgs, exit_args_);
        if (exit_format_)
            exit_as(t);
        else
            t.exit(internal_ ? Lbl::InExit : Lbl::ExExit, dev_, crn_, fn_, result_);
        errno = e;
    }

    // For a second-generation device: calls fn(dev, args...), keeps its
    // result and answers true; false for every other device.
    template <class F, class... A> bool forward(F fn, A... args) {
        if (!L::second_generation(dev_))
            return false;
        result_ = fn(dev_, args...);
        return true;
    }

    // The device's record (and its driver handle in *handlep); null, the
    // call failed with the library's code, when the device has none.
    template <class T = L> typename T::Record *claim(unsigned *handlep = nullptr) {
        typename T::Record *r = T::record(dev_, handlep);
        if (!r)
            fail(T::kClaimError);
        return r;
    }

private:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    void exit_as(const Tracer &t) const {
        t.detailf(internal_ ? Lbl::InExit : Lbl::ExExit, dev_, crn_, fn_, exit_format_, static_cast<int>(result_));
    }
#pragma GCC diagnostic pop

    int dev_;
    unsigned crn_;
    const char *fn_;
    bool internal_;
    bool left_ = false;
    long result_ = -1;
    const char *exit_format_ = nullptr;
    const char *exit_args_ = nullptr;
};

}  // namespace kvrn
