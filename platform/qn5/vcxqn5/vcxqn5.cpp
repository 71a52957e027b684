// Stand-in of the second-generation voice library "libvcxqn5.so". It
// exports the entries that libvcxx binds by name; each records
// "name(arguments)" in the journal and answers the result a test chose
// (qn5_set_result), else -1 (NULL for pointers). A few entries behave:
//   vc_QueryDevice  0 for names starting with "QN5", else -1;
//   vc_open         registers a device with the event runtime, returns its
//                   descriptor; vc_close deregisters it;
//   vc_set_lasterr  keeps a last error per device (qn5si_lasterr reads it);
//                   a variant with it registers that last error as its
//                   devices' ATDV_LASTERR and set-error function, as a
//                   library that keeps last errors does;
//   InitToneManagers records its call.
// Variants lacking names are built by renaming an entry away with a
// definition such as vc_dial=absent_vc_dial; QN5SI_NO_TONEMANAGERS leaves
// InitToneManagers out.
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>

#include "kql.h"
#include "qn5_standin.h"
#include "standin_format.h"
#include "vcxx.h"

namespace qn5si {
namespace {

std::mutex g_lock;
std::map<int, int> g_lasterr;
int g_next_handle = 3000;

int seterr(int dev, int code) {
    std::lock_guard<std::mutex> g(g_lock);
    g_lasterr[dev] = code;
    return 0;
}

// A variant that keeps last errors (one with vc_set_lasterr) makes them its
// devices' ATDV_LASTERR and set-error function.
#ifndef vc_set_lasterr
long lasterr_attr(int dev) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_lasterr.find(dev);
    return it == g_lasterr.end() ? 0 : it->second;
}

void keep_lasterr(int dev) {
    _kq_regattr(dev, KQ_ATTR_LASTERR, reinterpret_cast<KQ_ATTRFN>(&lasterr_attr));
    _kq_regseterr(dev, &seterr);
}
#else
void keep_lasterr(int) {}
#endif

template <typename R> R answer(const char *name) {
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return static_cast<R>(qn5_result_ptr(name, nullptr));
    else
        return static_cast<R>(qn5_result(name, -1));
}

template <int Index, typename Sig> struct Entry;

template <int Index, typename R, typename... A> struct Entry<Index, R(A...)> {
    static R call(const char *name, A... a) {
        qn5_record(name, "%s", args(a...).c_str());
        if constexpr (Index == 43) {  // vc_QueryDevice
            const char *n = reinterpret_cast<const char *>(first(a...));
            return static_cast<R>(qn5_result(name, (n && std::strncmp(n, "QN5", 3) == 0) ? 0 : -1));
        } else if constexpr (Index == 97) {  // vc_open
            std::lock_guard<std::mutex> g(g_lock);
            if (qn5_result(name, 0) == -1)
                return -1;
            int dev = _kq_regdev(g_next_handle++);
            if (dev > 0)
                keep_lasterr(dev);
            return dev;
        } else if constexpr (Index == 60) {  // vc_close
            const int dev = static_cast<int>(first(a...));
            {
                std::lock_guard<std::mutex> g(g_lock);
                g_lasterr.erase(dev);
            }
            _kq_deregdev(dev);
            return static_cast<R>(qn5_result(name, 0));
        } else if constexpr (Index == 118) {  // vc_set_lasterr
            set_lasterr(a...);
            return 0;
        } else {
            return answer<R>(name);
        }
    }

private:
    template <typename F, typename... Rest> static auto first(F f, Rest...) {
        if constexpr (std::is_pointer_v<F>)
            return reinterpret_cast<const void *>(f);
        else if constexpr (std::is_integral_v<F>)
            return static_cast<long>(f);
        else
            return 0L;
    }
    static void set_lasterr(int dev, int code) { seterr(dev, code); }
    template <typename... X> static void set_lasterr(X...) {}
};

}  // namespace
}  // namespace qn5si

extern "C" {

// Every entry with a forwarder or an ai_ caller; the entries that nothing
// calls are not exported.
#define QN5SI_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
#define QN5SI_DEF(index, name, R, params, args)                                                                        \
    QN5_EXPORT R name params { return qn5si::Entry<index, R params>::call(#name QN5SI_ARGS args); }
#define QN5SI_DEV(index, name, R, params, args) QN5SI_DEF(index, name, R, params, args)
#define QN5SI_NOCL(index, name, R, params, args) QN5SI_DEF(index, name, R, params, args)
#define QN5SI_NOARG(index, name, R, params, args) QN5SI_DEF(index, name, R, params, args)
#define QN5SI_AI(index, name, R, params, args) QN5SI_DEF(index, name, R, params, args)
#define QN5SI_NONE(index, name, R, params, args)
#define Q(index, name, fwd, R, kind, params, args) QN5SI_##kind(index, name, R, params, args)
#include "qn5_entries.def"
#undef Q

#ifndef QN5SI_NO_TONEMANAGERS
QN5_EXPORT int InitToneManagers(void) {
    qn5_record("InitToneManagers", "%s", "");
    return 0;
}
#endif

// For tests: the last error this library keeps for a device, -1 when none.
QN5_EXPORT int qn5si_lasterr(int dev) {
    std::lock_guard<std::mutex> g(qn5si::g_lock);
    auto it = qn5si::g_lasterr.find(dev);
    return it == qn5si::g_lasterr.end() ? -1 : it->second;
}
}
