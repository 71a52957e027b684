// The tone-set file application: every result of tsf_GetTSF maps to its
// status, the templates retune Tones as the rules say, and the file is
// applied once per process (again after vc_resetcallp), also when threads
// race for it. Each test that loads the library runs in its own process.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "isolated.h"
#include "temp_root.h"
#include "tsf/cptones.h"
#include "vcxx.h"

namespace {

namespace fs = std::filesystem;

// The dynamic loader reads the search path when a process starts, so setting it in the running
// test would come too late. It is therefore handed to a child process.
const std::string kTonebank = "LD_LIBRARY_PATH=" VCQN5_TONEBANK_DIR;

// A temporary folder for the stand-in's directive file and journal.
struct TempDir : kvrn::test::TempRoot {
    TempDir() : TempRoot("vcqn5-tsf", Plain) {}
};

// Writes the directives for the stand-in and points it at them.
void directives(const fs::path &dir, const std::string &text) {
    // The temporary stream is closed at the end of the statement that writes it, so the text is on
    // disk before the library is called. Overwriting the variable lets one test give new
    // directives again and again.
    const fs::path f = dir / "tsf.txt";
    std::ofstream(f) << text;
    setenv("KVRN_TSF_STANDIN", f.c_str(), 1);
}

// Counts the lines that hold the name between a space and an opening parenthesis, so a longer name
// that merely contains it does not match. A journal that was never created counts as 0.
int journal_calls(const char *journal, const char *name) {
    std::ifstream in(journal);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.find(std::string(" ") + name + "(") != std::string::npos)
            ++n;
    return n;
}

// Runs the rest of the test in a process of its own that can load the
// stand-in, with a fresh journal file named in VCQN5_JOURNAL.
#define VCQN5_TSF_PROCESS()                                                                                            \
    do {                                                                                                               \
        if (!::kvrn::test::in_reexec_child()) {                                                                        \
            TempDir jdir;                                                                                              \
            const std::string j = (jdir.dir() / "journal").string();                                                   \
            auto child = ::kvrn::test::reexec_current_test(                                                            \
                {kTonebank, "KVRN_TSF_STANDIN", "KVRN_QN5_JOURNAL=" + j, "VCQN5_JOURNAL=" + j});                       \
            EXPECT_TRUE(child.passed) << child.describe();                                                             \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

struct MapCase {
    int result;
    int status;
};

// Several results share a status: 5, 10 and 14 give 145, and 13 and 15 give 146. Results without a
// status of their own, -1 among them, give 1.
const MapCase kMap[] = {
    {0, 0},    {5, 145}, {10, 145}, {14, 145}, {12, 144}, {13, 146}, {15, 146},
    {16, 147}, {1, 1},   {3, 1},    {11, 1},   {17, 1},   {-1, 1},
};

TEST(ToneSet, EveryResultMapsToItsStatus) {
    VCQN5_TSF_PROCESS();
    TempDir t;
    for (const MapCase &c : kMap) {
        SCOPED_TRACE(c.result);
        directives(t.dir(), "result " + std::to_string(c.result) + "\n");
        ::testing::internal::CaptureStdout();
        // vc_resetcallp is used because vc_TSFInit applies the file only once per process, while
        // every row here needs a new reading.
        const int r = vc_resetcallp();
        const std::string out = ::testing::internal::GetCapturedStdout();
        // The return value only tells failure from success; the exact status has to be read from
        // vc_TSFStatus or lm_error_code.
        EXPECT_EQ(r, c.status != 0 ? 1 : 0);
        EXPECT_EQ(vc_TSFStatus(), c.status);
        EXPECT_EQ(lm_error_code, c.status);
        // Only results that fall through to status 1 print a line, which names the raw number, as
        // the status no longer shows it.
        const bool unknown = c.status == 1;
        EXPECT_EQ(out, unknown ? "tsf_GetTSF failed at default:" + std::to_string(c.result) + "\n" : "");
        EXPECT_EQ(TonebankLibHandle, nullptr);
        EXPECT_EQ(CalledTonebank, 1);
    }
}

TEST(ToneSet, SwitchedOffKeepsWhatTheLibraryWrote) {
    VCQN5_TSF_PROCESS();
    TempDir t;
    const CP_TONEDEF before = Tones[4];
    // The template is one that would retune row 4 to 450 if the result were 0. The switch is
    // written straight into the library's variable and so survives the failure, while templates
    // are applied only after success.
    directives(t.dir(), "disconnect 1\nresult 16\ntemplate 0 254 0 300 600 0 0 100 161 0 0 0\n");
    EXPECT_EQ(vc_TSFInit(), 1);
    EXPECT_EQ(vc_TSFStatus(), EVC_FEATUREDISABLED);
    EXPECT_EQ(disconn_tone, 1);
    EXPECT_EQ(std::memcmp(&Tones[4], &before, sizeof before), 0) << "a failed application retunes nothing";
}

TEST(ToneSet, SuccessRetunesTonesOncePerProcess) {
    VCQN5_TSF_PROCESS();
    const char *journal = getenv("VCQN5_JOURNAL");
    ASSERT_NE(journal, nullptr);
    TempDir t;
    // A template line gives the slot, the id, the dual flag, the low and high ends of both
    // frequencies and of the on and off times, and the repeat count. Of the three, only 254 may
    // change a row.
    directives(t.dir(),
               "deboff 77\ndisconnect 1\n"
               "template 0 254 0 300 600 0 0 100 161 0 0 3\n"
               "template 1 259 0 300 600 0 0 100 161 0 0 0\n"
               "template 2 253 0 0 600 0 0 100 161 0 0 0\n"
               "result 0\n");
    const CP_TONEDEF fax2 = Tones[9];
    const CP_TONEDEF busy = Tones[3];
    EXPECT_EQ(vc_TSFInit(), 0);
    EXPECT_EQ(vc_TSFStatus(), 0);
    // 300 to 600 has its middle at 450, 150 above the minimum. 100 to 161 has its middle at 130.5,
    // cut to 130, and the deviation is counted from the maximum: 161 - 130 = 31.
    EXPECT_EQ(Tones[4].freq1, 450);
    EXPECT_EQ(Tones[4].freq1dev, 150);
    EXPECT_EQ(Tones[4].ontime, 130);
    EXPECT_EQ(Tones[4].ontdev, 31);
    EXPECT_EQ(Tones[4].repcnt, 3);
    EXPECT_EQ(std::memcmp(&Tones[9], &fax2, sizeof fax2), 0) << "259 is never retuned";
    EXPECT_EQ(std::memcmp(&Tones[3], &busy, sizeof busy), 0) << "tn1_min 0 is ignored";
    EXPECT_EQ(pbxcap.ca_dtn_deboff, 77);
    EXPECT_EQ(disconn_tone, 1);
    EXPECT_EQ(journal_calls(journal, "tsf_GetTSF"), 1);

    // Later applications and the change calls do not read the file again.
    EXPECT_EQ(vc_TSFInit(), 0);
    EXPECT_EQ(vc_chgfreq(250, 1, 2, 3, 4), 0);
    EXPECT_EQ(journal_calls(journal, "tsf_GetTSF"), 1);
    // vc_resetcallp loads the library again and re-reads the file.
    EXPECT_EQ(vc_resetcallp(), 0);
    EXPECT_EQ(journal_calls(journal, "tsf_GetTSF"), 2);
}

TEST(ToneSet, RacingThreadsWaitForTheOneApplication) {
    VCQN5_TSF_PROCESS();
    const char *journal = getenv("VCQN5_JOURNAL");
    TempDir t;
    // The delay holds the first caller inside the library long enough for the other threads to
    // arrive while the application is still running.
    directives(t.dir(), "sleep_ms 150\ntemplate 0 254 0 300 600 0 0 100 161 0 0 0\nresult 0\n");
    std::atomic<int> ready{0};
    std::atomic<int> saw_retuned{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 6; ++i) {
        ts.emplace_back([&] {
            ++ready;
            // Spins until all six threads are up, so that they enter vc_TSFInit as close together
            // as possible.
            while (ready < 6) {
            }
            // Threads that only waited get 0 as well, and they may not return before the table is
            // retuned.
            EXPECT_EQ(vc_TSFInit(), 0);
            // Whoever returns sees the retuned table, not the built-in one.
            if (Tones[4].freq1 == 450 && Tones[4].ontime == 130 && Tones[4].ontdev == 31)
                ++saw_retuned;
        });
    }
    for (auto &th : ts)
        th.join();
    EXPECT_EQ(saw_retuned, 6);
    // One journal entry for six callers shows that the file was read by a single thread.
    EXPECT_EQ(journal_calls(journal, "tsf_GetTSF"), 1);
}

TEST(ToneSet, MissingLibraryLeavesBuiltInTonesAndIsNotRetried) {
    if (!::kvrn::test::in_reexec_child()) {
        // The real library is always found through libvcxx's run path; a
        // file of that name that cannot be loaded, found first, stands for
        // a library that is missing.
        TempDir d;
        // Creates an empty file, which the loader finds but cannot load. The folder has to exist
        // until the child has ended, so d lives in the parent.
        std::ofstream(d.dir() / "libtonebank.so").close();
        auto child = ::kvrn::test::reexec_current_test({"LD_LIBRARY_PATH=" + d.dir().string(), "KVRN_TSF_STANDIN"});
        EXPECT_TRUE(child.passed) << child.describe();
        return;
    }
    const CP_TONEDEF before = Tones[0];
    EXPECT_EQ(vc_TSFInit(), 1);
    EXPECT_EQ(vc_TSFStatus(), EVC_SYSTEM);
    EXPECT_EQ(TonebankLibHandle, nullptr);
    // A second call returns 0 because there is nothing left to do, not because the tones were
    // applied. The failure stays visible only in vc_TSFStatus.
    EXPECT_EQ(vc_TSFInit(), 0);
    EXPECT_EQ(vc_TSFStatus(), EVC_SYSTEM);
    EXPECT_EQ(std::memcmp(&Tones[0], &before, sizeof before), 0);
}

TEST(ToneSet, LibraryWithoutTheEntryIsUnloadedAndCountsAsFailed) {
    if (!::kvrn::test::in_reexec_child()) {
        // Another stand-in under the tone-set library's name: it loads, but
        // has no tsf_GetTSF.
        TempDir d;
        fs::copy_file(fs::path(VCQN5_FULL_DIR) / "libqn5csp.so", d.dir() / "libtonebank.so");
        auto child = ::kvrn::test::reexec_current_test({"LD_LIBRARY_PATH=" + d.dir().string(), "KVRN_TSF_STANDIN"});
        EXPECT_TRUE(child.passed) << child.describe();
        return;
    }
    CP_TONEDEF before[CP_NTONES];
    std::memcpy(before, Tones, sizeof before);
    EXPECT_EQ(vc_TSFInit(), 1);
    EXPECT_EQ(vc_TSFStatus(), EVC_SYSTEM);
    EXPECT_EQ(CalledTonebank, 1);
    EXPECT_EQ(TonebankLibHandle, nullptr);
    // RTLD_NOLOAD gives a handle only for a library that is already in the process, so null proves
    // that the failed lookup did not leave it loaded.
    EXPECT_EQ(dlopen("libtonebank.so", RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded again";
    EXPECT_EQ(std::memcmp(Tones, before, sizeof before), 0);
    EXPECT_EQ(vc_TSFInit(), 0) << "a failed application is not retried";
}

// ---- retuning rules, straight on vc_OverwriteTemplates ----

TN_TMPLT tmpl(unsigned id, unsigned dflag, unsigned f1lo, unsigned f1hi, unsigned f2lo, unsigned f2hi, unsigned onlo,
              unsigned onhi, unsigned offlo, unsigned offhi, unsigned rep) {
    TN_TMPLT t;
    // Zeroes the fields that the arguments do not cover. The values are cut to the width of their
    // fields, so callers keep the id, windows and count within 16 bits.
    std::memset(&t, 0, sizeof t);
    t.tn_id = static_cast<unsigned short>(id);
    t.tn_dflag = static_cast<unsigned char>(dflag);
    t.tn1_min = static_cast<unsigned short>(f1lo);
    t.tn1_max = static_cast<unsigned short>(f1hi);
    t.tn2_min = static_cast<unsigned short>(f2lo);
    t.tn2_max = static_cast<unsigned short>(f2hi);
    t.tnon_min = static_cast<unsigned short>(onlo);
    t.tnon_max = static_cast<unsigned short>(onhi);
    t.tnoff_min = static_cast<unsigned short>(offlo);
    t.tnoff_max = static_cast<unsigned short>(offhi);
    t.tn_rep_cnt = static_cast<unsigned short>(rep);
    return t;
}

// The row is the id minus 250, so 254 belongs to Tones[4]. The record in want lists each centre
// followed by its deviation, then the repeat count.
struct RetuneCase {
    const char *name;
    TN_TMPLT t;
    int row;
    CP_TONEDEF want;
};

// For 100 to 201 the middle is 150; a frequency deviates by 150 - 100 = 50 but a time by 201 - 150
// = 51. The inverted window 1 to 0 passes the check for a zero minimum. A single tone then takes
// 400 to 500 from frequency 2, while a dual tone keeps both, and its first becomes 0 with
// deviation 0 - 1 = -1.
const RetuneCase kRetune[] = {
    {"254 as in the rules", tmpl(254, 0, 300, 600, 0, 0, 100, 161, 0, 0, 0), 4, {450, 150, 0, 0, 130, 31, 0, 0, 0}},
    {"deviations: frequency from the minimum, time from the maximum",
     tmpl(250, 1, 100, 201, 100, 201, 100, 201, 100, 201, 2),
     0,
     {150, 50, 150, 50, 150, 51, 150, 51, 2}},
    {"frequency 2 moves to 1 for a single tone",
     tmpl(252, 0, 1, 0, 400, 500, 0, 0, 0, 0, 0),
     2,
     {450, 50, 0, 0, 0, 0, 0, 0, 0}},
    {"a dual tone keeps frequency 2", tmpl(252, 1, 1, 0, 400, 500, 0, 0, 0, 0, 0), 2, {0, -1, 450, 50, 0, 0, 0, 0, 0}},
    {"258 stores only its on time",
     tmpl(258, 0, 2000, 2300, 0, 0, 20, 30, 400, 600, 1),
     8,
     {2150, 150, 0, 0, 25, 5, 0, 0, 1}},
};

TEST(ToneSetRetune, TemplatesRetuneTheirRows) {
    CP_TONEDEF saved[CP_NTONES];
    std::memcpy(saved, Tones, sizeof saved);
    for (const RetuneCase &c : kRetune) {
        SCOPED_TRACE(c.name);
        // Every case starts from the untouched table, so a row changed by an earlier case cannot
        // hide a mistake in this one.
        std::memcpy(Tones, saved, sizeof saved);
        TN_TMPLT ten[VC_TSF_NTEMPLATES];
        std::memset(ten, 0, sizeof ten);
        // The record sits in slot 3 among zeroed ones, which shows that the row is chosen by tn_id
        // and not by position, and that empty slots are skipped.
        ten[3] = c.t;
        EXPECT_EQ(vc_OverwriteTemplates(ten), 0);
        EXPECT_EQ(std::memcmp(&Tones[c.row], &c.want, sizeof c.want), 0)
            << Tones[c.row].freq1 << " " << Tones[c.row].freq1dev << " " << Tones[c.row].freq2 << " "
            << Tones[c.row].freq2dev << " " << Tones[c.row].ontime << " " << Tones[c.row].ontdev << " "
            << Tones[c.row].offtime << " " << Tones[c.row].offtdev << " " << Tones[c.row].repcnt;
        // All other rows must stay byte for byte as they were, which catches a write to a wrong
        // row.
        for (int r = 0; r < CP_NTONES; ++r) {
            if (r != c.row) {
                EXPECT_EQ(std::memcmp(&Tones[r], &saved[r], sizeof saved[r]), 0) << "row " << r;
            }
        }
    }
    // These tests run in the shared test process, not in a child, so the table has to be restored
    // for the tests that follow.
    std::memcpy(Tones, saved, sizeof saved);
}

TEST(ToneSetRetune, IgnoredRecordsChangeNothing) {
    CP_TONEDEF saved[CP_NTONES];
    std::memcpy(saved, Tones, sizeof saved);
    TN_TMPLT ten[VC_TSF_NTEMPLATES];
    std::memset(ten, 0, sizeof ten);
    // Three separate reasons to skip a record: 259 is never retuned, 249 has no row, and 255 has a
    // first minimum of 0. A null array is accepted too and changes nothing.
    ten[0] = tmpl(259, 0, 300, 600, 0, 0, 100, 161, 0, 0, 0);
    ten[1] = tmpl(249, 0, 300, 600, 0, 0, 100, 161, 0, 0, 0);
    ten[2] = tmpl(255, 0, 0, 600, 0, 0, 100, 161, 0, 0, 0);
    EXPECT_EQ(vc_OverwriteTemplates(ten), 0);
    EXPECT_EQ(vc_OverwriteTemplates(nullptr), 0);
    EXPECT_EQ(std::memcmp(Tones, saved, sizeof saved), 0);
}

// 249 and 260 lie just outside the ids 250 to 259 that have rows, and 0 lies far from them. All
// three calls answer such an id with -2.
TEST(ToneSetRetune, ChangeCallsRefuseOtherIds) {
    EXPECT_EQ(vc_chgfreq(249, 1, 1, 1, 1), -2);
    EXPECT_EQ(vc_chgdur(260, 1, 1, 1, 1), -2);
    EXPECT_EQ(vc_chgrepcnt(0, 1), -2);
}

}  // namespace
