// A stand-in the library under test has loaded: its journal and its
// per-device last error, read through its own handle; and the text of a
// pointer as the stand-ins record it.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "qn5_journal.h"

namespace ttest {

struct Loaded {
    void *h = nullptr;
    qn5_journal j{};
    int (*lasterr)(int) = nullptr;
    explicit Loaded(const char *lib) {
        h = dlopen(lib, RTLD_NOW | RTLD_NOLOAD);
        if (h) {
            qn5_journal_bind(h, &j);
            lasterr = reinterpret_cast<int (*)(int)>(dlsym(h, "qn5si_lasterr"));
        }
    }
    std::string entry(int i) const {
        const char *e = j.entry ? j.entry(i) : nullptr;
        return e ? e : "";
    }
};

inline std::string ptr(const void *p) {
    char b[32];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

}  // namespace ttest
