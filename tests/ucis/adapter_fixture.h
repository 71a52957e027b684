// What the adapter's unit tests share: loading libucis into the stand-in
// core over the recording libtki, reaching both journals, calling the
// adapter's table words and firing events through the installed hook.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ccgen.h"
#include "isolated.h"
#include "tlg.h"
#include "ucis.h"

namespace ucistest {

// The recording libtki loaded under the adapter.
struct Tki {
    void *h = nullptr;
    template <typename F> F fn(const char *name) const { return reinterpret_cast<F>(dlsym(h, name)); }
    int calls(const char *name) const { return fn<int (*)(const char *)>("qn5_journal_calls")(name); }
    std::vector<std::string> journal() const {
        std::vector<std::string> out;
        int n = fn<int (*)()>("qn5_journal_count")();
        for (int i = 0; i < n; ++i)
            out.emplace_back(fn<const char *(*)(int)>("qn5_journal_entry")(i));
        return out;
    }
    // Journal entries of one entry name.
    std::vector<std::string> of(const char *name) const {
        std::vector<std::string> out;
        std::string prefix = std::string(name) + "(";
        for (auto &e : journal())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
    void clear() const { fn<void (*)()>("qn5_journal_clear")(); }
    void set_result(const char *name, long v) const { fn<void (*)(const char *, long)>("qn5_set_result")(name, v); }
    // A block the stand-in answers under name (it must outlive its use).
    void set_ptr(const char *name, void *p) const { fn<void (*)(const char *, void *)>("qn5_set_result_ptr")(name, p); }
    int fire(int dev, unsigned evt, int len, const void *data, int err = 0) const {
        return fn<int (*)(int, unsigned, int, void *, int)>("tkirec_fire")(dev, evt, len, const_cast<void *>(data),
                                                                           err);
    }
    const char *open_name(int dev) const { return fn<const char *(*)(int)>("tkirec_open_name")(dev); }
    int open_count() const { return fn<int (*)()>("tkirec_open_count")(); }
    void set_call(unsigned crn, int dev, const char *dnis, const char *ani) const {
        fn<void (*)(unsigned, int, const char *, const char *)>("tkirec_set_call")(crn, dev, dnis, ani);
    }
};

// Journal entries of the core with one slot name.
inline std::vector<std::string> core_of(const char *name) {
    std::vector<std::string> out;
    std::string prefix = std::string(name) + "(";
    for (int i = 0; i < ccgen_journal_count(); ++i) {
        std::string e = ccgen_journal_entry(i);
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    }
    return out;
}

inline std::vector<CcgenEvent> events() {
    std::vector<CcgenEvent> out;
    for (int i = 0; i < ccgen_event_count(); ++i) {
        CcgenEvent e;
        ccgen_event(i, &e);
        out.push_back(e);
    }
    return out;
}

// Loads the adapter and starts it (library id 7, the list given); fails the
// test when either step fails. The tki stand-in is then reachable.
inline Tki load(UCStartList *list = nullptr, int expect_start = 0) {
    Tki t;
    if (ccgen_load(UCIS_LIB) != 0) {
        ADD_FAILURE() << ccgen_dlerror();
        return t;
    }
    t.h = dlopen("libtki.so.1", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(t.h, nullptr);
    EXPECT_NE(t.fn<void *>("tkirec_fire"), nullptr) << "the recording libtki was not loaded";
    EXPECT_EQ(ccgen_start(list, CCGEN_LIBID), expect_start);
    return t;
}

// A word of a table called as the given function type.
template <typename F> F word(UC_FUNC *tbl, int w) { return reinterpret_cast<F>(tbl[w]); }
inline UC_FUNC *cclib() { return ccgen_cclib(); }

// Opens a device through the library table; its result, the device in *dev.
inline int open_dev(const char *name, int *dev, void **tbl = nullptr) {
    void *t = nullptr;
    int out = -1;
    std::string copy(name);
    int r = word<int (*)(int *, char *, void **, int *, int)>(cclib(), 13)(dev, copy.data(), &t, &out, 0);
    if (tbl)
        *tbl = t;
    return r;
}

inline int open_ex(const char *name, int *dev, int usr_attr) {
    void *t = nullptr;
    int out = -1;
    std::string copy(name);
    return word<int (*)(int *, char *, void **, int *, int, int)>(cclib(), 23)(dev, copy.data(), &t, &out, 0, usr_attr);
}

inline int close_dev(int dev) {
    void *t = nullptr;
    word<int (*)(int, void **)>(cclib(), 22)(dev, &t);
    return reinterpret_cast<int (*)(int)>(static_cast<UC_FUNC *>(t)[6])(dev);
}

inline UC_FUNC *isdnfunc() {
    void *t = nullptr;
    word<int (*)(int, void **)>(cclib(), 22)(0, &t);
    return static_cast<UC_FUNC *>(t);
}

// One entry of a parameter block, and the entries of a block in order.
struct Entry {
    int set, parm, size;
    std::vector<unsigned char> value;
    bool operator==(const Entry &) const = default;
};

inline std::vector<Entry> entries(const UCParmBlk *blk) {
    std::vector<Entry> out;
    for (const UCParmData *e = ccgen_parm_first(blk); e; e = ccgen_parm_next(blk, e))
        out.push_back({e->set_ID, e->parm_ID, e->value_size,
                       std::vector<unsigned char>(e->value_buf, e->value_buf + e->value_size)});
    return out;
}

// The n low bytes of v, little-endian.
inline std::vector<unsigned char> le(unsigned v, int n) {
    std::vector<unsigned char> b;
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return b;
}

// A block of the given entries, built by the core (release with
// ccgen_parm_free).
inline UCParmBlk *block(const std::vector<Entry> &list) {
    UCParmBlk *b = nullptr;
    for (const Entry &e : list)
        ccgen_parm_add_data(&b, e.set, e.parm, e.size, e.value.data());
    return b;
}

// Bytes as "06 00 70 ...", the stand-in's form of a recorded block.
inline std::string hex(const std::vector<unsigned char> &b) {
    std::string out;
    char t[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(t, sizeof t, "%s%02X", i ? " " : "", b[i]);
        out += t;
    }
    return out;
}

}  // namespace ucistest
