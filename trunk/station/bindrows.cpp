// Binding of a second-generation table: a row takes the library's address
// of its name only when the address lies in that library.
#include "bindrows.h"

#include <dlfcn.h>

#include "../dispatch/taglist.h"

namespace tki::bindrows {

void bind(void *handle, QN5_BINDENTRY *rows, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (void *sym = own_symbol(handle, rows[i].name))
            rows[i].func = reinterpret_cast<Fn>(sym);
}

}  // namespace tki::bindrows
