// Tables bound by name from a second-generation library: each row's entry
// starts as its default, a name is taken only when it lies in the loaded
// library itself, and a row still on its default is answered by the
// default with the caller's device.
#pragma once

#include <cstddef>

#include "lqi.h"

namespace tki::bindrows {

using Fn = void (*)(void);

template <typename F> Fn erase(F f) { return reinterpret_cast<Fn>(f); }

// Binds every row whose name the library of handle itself exports.
void bind(void *handle, QN5_BINDENTRY *rows, std::size_t n);

// Calls row's entry as F with args, or def(dev) while it holds the default.
template <typename R, typename D, typename... A> R call(const QN5_BINDENTRY &row, Fn deflt, D def, int dev, A... args) {
    if (row.func == deflt)
        return def(dev);
    return reinterpret_cast<R (*)(int, A...)>(row.func)(dev, args...);
}

}  // namespace tki::bindrows
