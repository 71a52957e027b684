// The voice library's tone-set application against the real tone-set
// library, found by the voice library's own dlopen("libtonebank.so") (no
// LD_LIBRARY_PATH but in sanitized builds, whose dlopen interceptor hides
// libvcxx's run path; the stand-in's folder is never named): a file with a
// consolidated download, named in pbxsetting.txt with support and the
// disconnect tone on, retunes the dial tone and sets the switch and the
// dial-tone debounce. Loading is once per process, so the application runs
// in a process of its own.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "isolated.h"
#include "temp_root.h"
#include "tonebank.h"
#include "tsf/cptones.h"
#include "vcxx.h"

namespace {

namespace fs = std::filesystem;

// The real library's entries, bound by path in the parent to write the file.
struct Bank {
    void *h = dlopen(TONEBANK_REAL_DIR "/libtonebank.so", RTLD_NOW | RTLD_LOCAL);
    template <class F> F fn(const char *name) { return reinterpret_cast<F>(h ? dlsym(h, name) : nullptr); }
    ~Bank() {
        if (h)
            dlclose(h);
    }
};

// Writes the example file: one PBX set marked for the build whose dial tone
// is 350/50 and 440/50, on 120/20, off 300/50, consolidated and saved.
void write_tone_set_file(const std::string &path) {
    Bank b;
    ASSERT_NE(b.h, nullptr) << dlerror();
    ASSERT_EQ(b.fn<int (*)()>("tsf_InitApp")(), 0);
    TSF_FILEINFO fi;
    ASSERT_EQ(b.fn<int (*)(const char *, TSF_FILEINFO *, unsigned short)>("tsf_OpenFile")(nullptr, &fi, 0), 0);
    TSF_TSETNAME n;
    std::memset(&n, 0, sizeof n);
    std::strcpy(n.nm_manufacturer, "Maker");
    std::strcpy(n.nm_model, "PBX");
    TSF_TONEDEF t[TSF_NUM_TONES];
    std::memset(t, 0, sizeof t);
    t[0] = {250, 350, 50, 440, 50, 120, 20, 300, 50, 10, {}};
    int idx = -1;
    ASSERT_EQ(b.fn<int (*)(int *, const TSF_TSETNAME *, const TSF_TONEDEF *)>("tsf_AddToneset")(&idx, &n, t), 0);
    ASSERT_EQ(b.fn<int (*)(int)>("tsf_MarkTonesetForBuild")(idx), 0);
    TSF_COMPCFG cfg = {0, 0};
    ASSERT_EQ(b.fn<int (*)(TSF_COMPCFG *)>("tsf_CompileGenTset")(&cfg), 0);
    ASSERT_EQ(b.fn<int (*)(const char *, unsigned short)>("tsf_SaveFile")(path.c_str(), 0), 0);
    b.fn<int (*)()>("tsf_ExitApp")();
}

TEST(ToneSetReal, FirstApplicationRetunesFromTheRealLibrary) {
    if (!::kvrn::test::in_reexec_child()) {
        kvrn::test::TempRoot root("vcqn5-tsf");
        const std::string tmp = root.path("tmp");
        fs::create_directories(tmp);
        kvrn::test::EnvGuard env({"TMPDIR=" + tmp});
        const std::string file = root.path("usr/kelvarin/data/tones.tsf");
        write_tone_set_file(file);
        if (HasFatalFailure())
            return;
        std::ofstream(root.cfgdir() + "/pbxsetting.txt")
            << "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH " << file << "\nKVRNDISCONNECTTONE YES\n";
#ifdef TONEBANK_SEARCH_DIR
        const std::string search = "LD_LIBRARY_PATH=" TONEBANK_SEARCH_DIR;
#else
        const std::string search = "LD_LIBRARY_PATH";
#endif
        auto child = ::kvrn::test::reexec_current_test(
            {search, "KVRN_TSF_STANDIN", "KVRNCFGPATH=" + root.cfgdir(), "TMPDIR=" + tmp});
        EXPECT_TRUE(child.passed) << child.describe();
        EXPECT_TRUE(fs::is_empty(tmp)) << "the application leaves no working file";
        return;
    }
    EXPECT_EQ(vc_TSFInit(), 0);
    EXPECT_EQ(vc_TSFStatus(), 0);
    EXPECT_EQ(disconn_tone, 1);
    EXPECT_EQ(pbxcap.ca_dtn_deboff, 350);
    const CP_TONEDEF want = {400, 125, 400, 125, 47, -47, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&Tones[0], &want, sizeof want), 0)
        << Tones[0].freq1 << " " << Tones[0].freq1dev << " " << Tones[0].freq2 << " " << Tones[0].freq2dev << " "
        << Tones[0].ontime << " " << Tones[0].ontdev << " " << Tones[0].offtime << " " << Tones[0].offtdev << " "
        << Tones[0].repcnt;
    EXPECT_EQ(TonebankLibHandle, nullptr);
    EXPECT_EQ(dlopen("libtonebank.so", RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded after the application";
}

}  // namespace
