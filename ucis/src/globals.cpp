// Process-wide state of the adapter.
#include <dlfcn.h>

#include "adapter.h"

namespace ucis {

Globals &globals() {
    static Globals g;
    return g;
}

int insert_linedev(int libid, int linedev, UC_FUNC *functbl, int flags, int *out) {
    using Fn = int (*)(int, int, UC_FUNC *, int, int *);
    static Fn fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "ucdb_InsertLinedev"));
    return fn ? fn(libid, linedev, functbl, flags, out) : -1;
}

}  // namespace ucis
