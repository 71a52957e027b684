// A test fixture for libtonebank: a temporary root with TMPDIR, KVRNCFGPATH
// and KVRN_ROOT pointed into it, the library started, and at the end the
// check that no working copy or scratchpad is left in the temporary folder.
// Helpers build tone sets and read files back as bytes.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "temp_root.h"
#include "tonebank.h"

namespace tbtest {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

inline Bytes read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string &path, const Bytes &b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes slice(const Bytes &b, std::size_t off, std::size_t n) {
    if (off + n > b.size())
        return Bytes();
    return Bytes(b.begin() + static_cast<long>(off), b.begin() + static_cast<long>(off + n));
}

inline std::string text_of(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline TSF_TONEDEF def(unsigned id, unsigned f1, unsigned d1, unsigned f2, unsigned d2, int on, int ondev, int off,
                       int offdev, unsigned rep = 10) {
    TSF_TONEDEF d;
    std::memset(&d, 0, sizeof d);
    d.td_id = static_cast<unsigned short>(id);
    d.td_freq1 = static_cast<unsigned short>(f1);
    d.td_freq1dev = static_cast<unsigned short>(d1);
    d.td_freq2 = static_cast<unsigned short>(f2);
    d.td_freq2dev = static_cast<unsigned short>(d2);
    d.td_on = static_cast<short>(on);
    d.td_ondev = static_cast<short>(ondev);
    d.td_off = static_cast<short>(off);
    d.td_offdev = static_cast<short>(offdev);
    d.td_repcnt = static_cast<unsigned short>(rep);
    return d;
}

// Ten definitions: the given ones first, the rest empty.
struct Tones {
    TSF_TONEDEF t[TSF_NUM_TONES];
    Tones(std::initializer_list<TSF_TONEDEF> defs = {}) {
        std::memset(t, 0, sizeof t);
        int i = 0;
        for (const TSF_TONEDEF &d : defs)
            t[i++] = d;
    }
};

inline TSF_TSETNAME names(const char *maker, const char *model, unsigned inbuild = 0) {
    TSF_TSETNAME n;
    std::memset(&n, 0, sizeof n);
    std::strncpy(n.nm_manufacturer, maker, TSF_NAME_LEN - 1);
    std::strncpy(n.nm_model, model, TSF_NAME_LEN - 1);
    n.nm_inbuild = static_cast<unsigned short>(inbuild);
    return n;
}

// The PBX dial tone of the examples: 350/50 and 440/50, on 120/20, off 300/50.
inline Tones pbx_dial() { return Tones{def(250, 350, 50, 440, 50, 120, 20, 300, 50, 10)}; }

class TonebankTest : public ::testing::Test {
protected:
    kvrn::test::TempRoot root{"tonebank"};
    kvrn::test::EnvGuard env;
    std::string tmp;

    void SetUp() override {
        tmp = root.path("tmp");
        fs::create_directories(tmp);
        fs::create_directories(root.path("D"));
        env.set("TMPDIR", tmp);
        env.set("KVRN_ROOT", root.str());
        env.set("KVRNCFGPATH", root.cfgdir());
        ASSERT_EQ(tsf_InitApp(), 0);
    }
    void TearDown() override {
        tsf_CloseFile();
        tsf_ExitApp();
        EXPECT_TRUE(fs::is_empty(tmp)) << "a working file is left in " << tmp;
    }

    std::string at(const std::string &rel) const { return root.path(rel); }

    // Adds a tone set to the open file; its index.
    int add(const char *model, const Tones &t, bool build = false) {
        TSF_TSETNAME n = names("Maker", model);
        int idx = -1;
        EXPECT_EQ(tsf_AddToneset(&idx, &n, t.t), 0);
        if (build) {
            EXPECT_EQ(tsf_MarkTonesetForBuild(idx), 0);
        }
        return idx;
    }

    // A new file holding the given sets, all marked for the build, saved.
    void make_file(const std::string &path, std::initializer_list<Tones> sets, bool compile = false) {
        TSF_FILEINFO fi;
        ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
        int i = 0;
        for (const Tones &t : sets)
            add(("Model " + std::to_string(i++)).c_str(), t, true);
        if (compile) {
            TSF_COMPCFG cfg;
            ASSERT_EQ(tsf_CompileGenTset(tsf_ClearCompcfg(&cfg)), 0) << G_caErrMsg;
        }
        ASSERT_EQ(tsf_SaveFile(path.c_str(), 1), 0);
        ASSERT_EQ(tsf_CloseFile(), 0);
    }
};

}  // namespace tbtest
