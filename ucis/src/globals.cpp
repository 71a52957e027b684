// Process-wide state of the adapter.
#include <dlfcn.h>

#include "adapter.h"

namespace ucis {

Globals &globals() {
    static Globals g;
    return g;
}

int insert_linedev(int libid, int linedev, UC_FUNC *functbl, int flags, int *out) {
    // Called through the type the core exports it with.
    using Fn = int (*)(int, int, void *, int, int *);
    static Fn fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "ucdb_InsertLinedev"));
    return fn ? fn(libid, linedev, static_cast<void *>(functbl), flags, out) : -1;
}

}  // namespace ucis
