// How the stand-ins write a call's arguments into their journal: values
// separated by commas, integers in decimal, pointers as %p, a user I/O
// record as its three pointers. Tests build the expected texts with the
// same helper, so a journal line shows exactly what arrived.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

#include "vcxx.h"

namespace qn5si {

inline std::string one(const VC_UIO &u) {
    char b[96];
    std::snprintf(b, sizeof b, "{%p;%p;%p}", reinterpret_cast<void *>(u.u_read), reinterpret_cast<void *>(u.u_write),
                  reinterpret_cast<void *>(u.u_seek));
    return b;
}

template <typename T> std::string one(T v) {
    char b[48];
    if constexpr (std::is_pointer_v<T>)
        std::snprintf(b, sizeof b, "%p", reinterpret_cast<const void *>(v));
    else if constexpr (std::is_signed_v<T>)
        std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v));
    else
        std::snprintf(b, sizeof b, "%llu", static_cast<unsigned long long>(v));
    return b;
}

template <typename... A> std::string args(const A &...a) {
    std::string out;
    int i = 0;
    ((out += (i++ ? "," : "") + one(a)), ...);
    return out;
}

}  // namespace qn5si
