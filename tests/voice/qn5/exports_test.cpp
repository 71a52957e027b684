// The second-generation stand-in against the library's exports: every entry
// the stand-in defines is reachable from an application through a name that
// libvcxx exports (its QN5_ forwarder, or the ai_ call of an AI entry), and
// entries that nothing calls have neither. A forwarder hidden by the version
// script, or an entry the stand-in lost, fails here.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "vcxx.h"

namespace {

enum Kind { DEV, NOCL, NOARG, AI, NONE };

struct Entry {
    int index;
    const char *name;  // the symbol looked up in the second-generation library
    const char *forwarder;  // "-" when the entry has none
    Kind kind;
};

const Entry kEntries[] = {
#define Q(index, name, fwd, R, kind, params, args) {index, #name, #fwd, kind},
#include "qn5_entries.def"
#undef Q
};

// The exported call of an AI entry: QN5ai_open is reached by ai_open.
std::string ai_call(const std::string &name) { return name.substr(name.find("ai_")); }

struct Libraries : ::testing::Test {
    void *standin = nullptr;
    void *vcxx = nullptr;
    void SetUp() override {
        standin = dlopen(VCQN5_FULL_DIR "/libvcxqn5.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(standin, nullptr) << dlerror();
        Dl_info info{};
        ASSERT_NE(dladdr(reinterpret_cast<void *>(&vc_open), &info), 0);
        vcxx = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(vcxx, nullptr) << dlerror();
    }
    void TearDown() override {
        if (vcxx)
            dlclose(vcxx);
        if (standin)
            dlclose(standin);
    }
};

TEST_F(Libraries, EveryStandinEntryHasAnExportedCaller) {
    ASSERT_EQ(sizeof kEntries / sizeof kEntries[0], static_cast<size_t>(QN5_NUM_ENTRIES));
    for (const Entry &e : kEntries) {
        SCOPED_TRACE(e.name);
        bool in_standin = dlsym(standin, e.name) != nullptr;
        switch (e.kind) {
        case DEV:
        case NOCL:
        case NOARG:
            EXPECT_TRUE(in_standin);
            EXPECT_NE(dlsym(vcxx, e.forwarder), nullptr) << "forwarder " << e.forwarder << " not exported";
            break;
        case AI:
            EXPECT_TRUE(in_standin);
            EXPECT_NE(dlsym(vcxx, ai_call(e.name).c_str()), nullptr) << ai_call(e.name) << " not exported";
            break;
        case NONE:
            EXPECT_FALSE(in_standin) << "an entry nothing calls";
            EXPECT_EQ(dlsym(vcxx, (std::string("QN5_") + e.name).c_str()), nullptr);
            break;
        }
    }
}

}  // namespace
