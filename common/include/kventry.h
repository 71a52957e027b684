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
// and, for the calls that use them:
//   static bool second_generation(int dev);      the devices forward() takes
//   using Record = ...;                          claim()'s device record,
//   static Record *record(int dev, unsigned *handlep);  looked up,
//   static constexpr int kClaimError = ...;      and the code of its failure
#pragma once

#include <cerrno>

#include "kvtrace.h"

namespace kvrn {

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
    ~Guard() { leave(); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

    Result ret(Result r) {
        result_ = r;
        return r;
    }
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
        L::tracer().exit(internal_ ? Lbl::InExit : Lbl::ExExit, dev_, crn_, fn_, result_);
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
    int dev_;
    unsigned crn_;
    const char *fn_;
    bool internal_;
    bool left_ = false;
    long result_ = -1;
};

}  // namespace kvrn
