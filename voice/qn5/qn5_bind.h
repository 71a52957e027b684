// The machinery behind the bound-function table: the kinds of entries, the
// typed not-implemented defaults and the forwarding pattern, shared by the
// table (qn5_table.cpp) and the forwarders (qn5_forward.cpp). Both expand
// qn5_entries.def, so an entry's signature is written once.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

#include "../core/trace.h"
#include "vcxx_internal.h"

namespace vcx {

enum Kind { DEV, NOCL, NOARG, AI, NONE };

// Which default an entry starts with (and answers while unbound).
enum class Dflt { LongNotimp, NullNotimp, LastErr };

constexpr Dflt default_of(int index) {
    if (index == ATVC_BDNAMEP_ID || index == ATVC_CHNAMES_ID)
        return Dflt::NullNotimp;
    if (index == vc_set_lasterr_ID)
        return Dflt::LastErr;
    return Dflt::LongNotimp;
}

// Typed view of an entry's function pointer.
template <typename Sig> Sig *entry_fn(int index) { return reinterpret_cast<Sig *>(Qn5VcxFunc[index].function); }

// ---- not-implemented defaults ----
// vc_long_notimp / vc_null_notimp: record EVC_NOTIMP for the device through
// the library's vc_set_lasterr (whose own default does nothing), answer -1 or
// NULL. Entries whose first argument is not a device record nothing: a name
// or a tone id is no descriptor to store an error for.
template <int Index, int K, typename Sig> struct Notimp;

template <int Index, int K, typename R, typename... A> struct Notimp<Index, K, R(A...)> {
    static R fn(A... a) {
        constexpr Dflt d = default_of(Index);
        const char *name = d == Dflt::NullNotimp ? "vc_null_notimp"
            : d == Dflt::LastErr                 ? "vc_dflt_lasterr"
                                                 : "vc_long_notimp";
        VceTlgInit();
        linef(true, 0, Lbl::InEntry, "%s() Enter", name);
        if constexpr (d != Dflt::LastErr && (K == DEV || K == NONE) && sizeof...(A) > 0) {
            record_first(a...);
        }
        ((void)a, ...);
        if constexpr (std::is_void_v<R>) {
            linef(true, 0, Lbl::InExit, "%s() Exit", name);
        } else if constexpr (std::is_pointer_v<R>) {
            linef(true, 0, Lbl::InExit, "%s() Return NULL", name);
            return nullptr;
        } else if constexpr (d == Dflt::LastErr) {
            linef(true, 0, Lbl::InExit, "%s() Return 0", name);
            return 0;
        } else {
            linef(true, 0, Lbl::InExit, "%s() Return -1", name);
            return static_cast<R>(-1);
        }
    }

private:
    template <typename F, typename... Rest> static void record_first(F first, Rest...) {
        if constexpr (std::is_integral_v<F>) {
            linef(true, 0, Lbl::Error, "Last error set to: EVC_NOTIMP, on ddd: %d", static_cast<int>(first));
            QN5_vc_set_lasterr(static_cast<int>(first), EVC_NOTIMP);
        }
    }
};

// ---- argument texts: "name: value, name: value" ----
// Parameter names come from the stringised parameter list of the entry.
std::string param_name(const char *params, int position);

inline std::string fmt_one(int v) { return std::to_string(v); }
inline std::string fmt_one(unsigned int v) { return std::to_string(v); }
inline std::string fmt_one(long v) { return std::to_string(v); }
inline std::string fmt_one(short v) { return std::to_string(v); }
inline std::string fmt_one(unsigned short v) { return std::to_string(v); }
inline std::string fmt_one(char v) {
    char b[8];
    std::snprintf(b, sizeof b, "%c", v);
    return b;
}
inline std::string fmt_one(const VC_UIO &u) {
    char b[96];
    std::snprintf(b, sizeof b, "{%p, %p, %p}", reinterpret_cast<void *>(u.u_read), reinterpret_cast<void *>(u.u_write),
                  reinterpret_cast<void *>(u.u_seek));
    return b;
}
template <typename P> std::string fmt_one(P *p) {
    char b[32];
    std::snprintf(b, sizeof b, "%p", static_cast<const void *>(p));
    return b;
}

template <typename... A> std::string arg_text(const char *params, const A &...a) {
    std::string out;
    int i = 0;
    (void)params;
    ((out += (i ? ", " : "") + param_name(params, i) + ": " + fmt_one(a), ++i), ...);
    return out;
}

template <typename F, typename... Rest> int first_dev(F f, const Rest &...) {
    if constexpr (std::is_integral_v<F>)
        return static_cast<int>(f);
    else
        return 0;
}
inline int first_dev() { return 0; }

// ---- the forwarding pattern ----
// Trace entry and arguments (Internal labels), call the bound entry with the
// same arguments, trace the arguments and the result, return it unchanged.
template <int Index, int K, typename Sig> struct Forward;

template <int Index, int K, typename R, typename... A> struct Forward<Index, K, R(A...)> {
    static R call(const char *fwd, const char *params, A... a) {
        VceTlgInit();
        const bool nocl = K != DEV;
        const int dev = nocl ? 0 : first_dev(a...);
        const bool on = TlgEnabled() != 0;
        std::string args;
        linef(nocl, dev, Lbl::InEntry, "%s() Enter", fwd);
        if (on && K != NOARG) {
            args = arg_text(params, a...);
            line(nocl, dev, Lbl::InEntryArgs, args.c_str());
        }
        auto *fn = entry_fn<R(A...)>(Index);
        if constexpr (std::is_void_v<R>) {
            fn(a...);
            if (on && K != NOARG)
                line(nocl, dev, Lbl::InExitArgs, args.c_str());
            linef(nocl, dev, Lbl::InExit, "%s() Exit", fwd);
        } else {
            R r = fn(a...);
            if (on && K != NOARG)
                line(nocl, dev, Lbl::InExitArgs, args.c_str());
            if constexpr (std::is_pointer_v<R>)
                linef(nocl, dev, Lbl::InExit, "%s() Return Qn5VcxFunc[%d].function() %p", fwd, Index,
                      static_cast<const void *>(r));
            else
                linef(nocl, dev, Lbl::InExit, "%s() Return Qn5VcxFunc[%d].function() %ld", fwd, Index,
                      static_cast<long>(r));
            return r;
        }
    }
};

}  // namespace vcx
