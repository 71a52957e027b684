// The second-generation binding of the trunk library, one process per
// stand-in variant (the library is loaded once per process): names it
// claims open through it with tag 1, every call reaches its entry with the
// arguments and result unchanged, names it lacks answer the typed defaults,
// and a name found only in a library it links (libtki itself) is refused.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "isolated.h"
#include "kql.h"
#include "qn5_loaded.h"
#include "tki.h"

namespace {

using ttest::Loaded;
using ttest::ptr;

// The dynamic loader reads LD_LIBRARY_PATH when a process starts, so setting it inside a running
// test would come too late. A test hands one of these strings to KVRN_REEXEC_WITH_ENV as its first
// statement, before any trunk call can load the library.
const std::string kFull = "LD_LIBRARY_PATH=" TKIQN5_DIR "/full";
const std::string kNoQuery = "LD_LIBRARY_PATH=" TKIQN5_DIR "/noquery";
const std::string kNoLastErr = "LD_LIBRARY_PATH=" TKIQN5_DIR "/nolasterr";
const std::string kMissing = "LD_LIBRARY_PATH=" TKIQN5_DIR "/missing";
const std::string kLinked = "LD_LIBRARY_PATH=" TKIQN5_DIR "/linked";

// The checks are EXPECT because ASSERT needs a function returning void. A failed open is therefore
// reported here but still returned, and the calling test goes on with that descriptor.
int open_qn5() {
    int dev = tk_open(const_cast<char *>("QN5Trunk1"), 0);
    EXPECT_GT(dev, 0);
    EXPECT_EQ(get_tag(dev), TK_QN5);
    return dev;
}

// These addresses belong to no object and serve only as recognisable values: a forwarder must hand
// them on without reading through them. They differ so that a mixed-up pointer shows in the
// journal. g_digits is real storage because the journal is expected to show its text.
SC_TSINFO *const kTs = reinterpret_cast<SC_TSINFO *>(std::uintptr_t{0x1000});
CT_DEVINFO *const kCt = reinterpret_cast<CT_DEVINFO *>(std::uintptr_t{0x2000});
void *const kVal = reinterpret_cast<void *>(std::uintptr_t{0x3000});
char g_digits[] = "4711";

// One row per forwarded function: call makes the public call on a descriptor, and args builds the
// text the journal should hold between the parentheses. Both take the descriptor as a parameter
// because it is known only once the device is open.
struct Fwd {
    const char *name;
    std::function<long(int)> call;
    std::function<std::string(int)> args;
};

std::string d(int dev) { return std::to_string(dev); }

// The journal writes integers in decimal, so 0xBEEF is expected as 48879 and 0x1234 as 4660. High
// values also reveal a wrong conversion on the way: 0xBEEF taken as a signed 16-bit number would
// read -16657, and 0xF3 as a signed char -13. Numbers within a row differ, so swapped arguments
// are noticed.
const Fwd kForwarders[] = {
    {"tk_ATTK_BDMODE", [](int v) { return ATTK_BDMODE(v); }, [](int v) { return d(v); }},
    {"tk_ATTK_DNLDVER", [](int v) { return ATTK_DNLDVER(v); }, [](int v) { return d(v); }},
    {"tk_ATTK_IDLEST", [](int v) { return ATTK_IDLEST(v); }, [](int v) { return d(v); }},
    {"tk_ATTK_ROMVER", [](int v) { return ATTK_ROMVER(v); }, [](int v) { return d(v); }},
    {"tk_ATTK_STATUS", [](int v) { return ATTK_STATUS(v); }, [](int v) { return d(v); }},
    {"tk_ATTK_TSMODE", [](int v) { return ATTK_TSMODE(v); }, [](int v) { return d(v); }},
    {"tk_ATTK_TSSGBIT", [](int v) { return ATTK_TSSGBIT(v); }, [](int v) { return d(v); }},
    {"tk_assignxmitslot", [](int v) { return tk_assignxmitslot(v, kTs, 0xBEEF); },
     [](int v) { return d(v) + ", " + ptr(kTs) + ", 48879"; }},
    {"tk_dial", [](int v) { return tk_dial(v, g_digits, 7); }, [](int v) { return d(v) + ", \"4711\", 7"; }},
    {"tk_getctinfo", [](int v) { return tk_getctinfo(v, kCt); }, [](int v) { return d(v) + ", " + ptr(kCt); }},
    {"tk_getevtmsk", [](int v) { return tk_getevtmsk(v, 2, static_cast<unsigned short *>(kVal)); },
     [](int v) { return d(v) + ", 2, " + ptr(kVal); }},
    {"tk_getparm", [](int v) { return tk_getparm(v, 130, kVal); }, [](int v) { return d(v) + ", 130, " + ptr(kVal); }},
    {"tk_getxmitslot", [](int v) { return tk_getxmitslot(v, kTs); }, [](int v) { return d(v) + ", " + ptr(kTs); }},
    {"tk_listen", [](int v) { return tk_listen(v, kTs); }, [](int v) { return d(v) + ", " + ptr(kTs); }},
    {"tk_mtfcn", [](int v) { return tk_mtfcn(v, 9, 3); }, [](int v) { return d(v) + ", 9, 3"; }},
    {"tk_rundiag", [](int v) { return tk_rundiag(v, 4, static_cast<char *>(kVal)); },
     [](int v) { return d(v) + ", 4, " + ptr(kVal); }},
    {"tk_setalrm", [](int v) { return tk_setalrm(v, 2); }, [](int v) { return d(v) + ", 2"; }},
    {"tk_setevtmsk", [](int v) { return tk_setevtmsk(v, 3, 0x1234, 1); }, [](int v) { return d(v) + ", 3, 4660, 1"; }},
    {"tk_setidle", [](int v) { return tk_setidle(v, 1); }, [](int v) { return d(v) + ", 1"; }},
    {"tk_setparm", [](int v) { return tk_setparm(v, 77, kVal); }, [](int v) { return d(v) + ", 77, " + ptr(kVal); }},
    {"tk_setsigmod", [](int v) { return tk_setsigmod(v, 1); }, [](int v) { return d(v) + ", 1"; }},
    {"tk_settssig", [](int v) { return tk_settssig(v, 5, 2); }, [](int v) { return d(v) + ", 5, 2"; }},
    {"tk_settssigsim", [](int v) { return tk_settssigsim(v, 0xF3); }, [](int v) { return d(v) + ", 243"; }},
    {"tk_strtdn", [](int v) { return tk_strtdn(v); }, [](int v) { return d(v); }},
    {"tk_tstcom", [](int v) { return tk_tstcom(v, 6); }, [](int v) { return d(v) + ", 6"; }},
    {"tk_tstdat", [](int v) { return tk_tstdat(v, 8); }, [](int v) { return d(v) + ", 8"; }},
    {"tk_unassignxmitslot", [](int v) { return tk_unassignxmitslot(v, 0x1111); },
     [](int v) { return d(v) + ", 4369"; }},
    {"tk_unlisten", [](int v) { return tk_unlisten(v); }, [](int v) { return d(v); }},
    {"tk_xmitalrm", [](int v) { return tk_xmitalrm(v, 3, 1); }, [](int v) { return d(v) + ", 3, 1"; }},
    {"tk_xmittone", [](int v) { return tk_xmittone(v, 1); }, [](int v) { return d(v) + ", 1"; }},
    {"tk_xmitwink", [](int v) { return tk_xmitwink(v, 2); }, [](int v) { return d(v) + ", 2"; }},
    {"tk_sendevt", [](int v) { return tk_sendevt(v, 0x55, kVal, 12, 3); },
     [](int v) { return d(v) + ", 85, " + ptr(kVal) + ", 12, 3"; }},
};

TEST(TkiQn5Full, CallsReachTheirEntriesUnchanged) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_qn5();
    Loaded l("libtkiqn5.so");
    ASSERT_NE(l.h, nullptr);
    ASSERT_NE(l.j.count, nullptr);
    // Equal handles show that l looks at the very library the trunk code calls. With another copy,
    // the results set below would never reach the calls, and its journal would stay empty.
    EXPECT_EQ(QN5TkiHandle, l.h);
    // The result grows by one per row, from 501 on, so a value left over from the previous row or
    // a fixed default cannot pass for the one just set.
    long want = 500;
    for (const Fwd &f : kForwarders) {
        SCOPED_TRACE(f.name);
        l.j.reset();
        l.j.set_result(f.name, ++want);
        EXPECT_EQ(f.call(dev), want);
        ASSERT_EQ(l.j.count(), 1);
        EXPECT_EQ(l.entry(0), std::string(f.name) + "(" + f.args(dev) + ")");
    }
    // This attribute returns a pointer, which the long result of Fwd::call does not fit, so it is
    // checked outside the table.
    static char bits[] = "bits";
    l.j.reset();
    l.j.set_result_ptr("tk_ATTK_BDSGBIT", bits);
    EXPECT_EQ(ATTK_BDSGBIT(dev), bits);
    l.j.reset();
    EXPECT_EQ(tk_close(dev), 0);
    EXPECT_EQ(l.entry(0), "tk_close(" + d(dev) + ")");
    EXPECT_EQ(get_tag(dev), 0);
}

// The refusal has to be set up in the library before the QN5 name is opened, so an open that fails
// elsewhere comes first. The journal is not reset in between: the single tk_open counted at the
// end also shows that tkiB1 never reached the library.
TEST(TkiQn5Full, FailedOpenRecordsNothingAndTriesNoOtherFamily) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    ASSERT_EQ(tk_open(const_cast<char *>("tkiB1"), 0), -1);  // loads the library; no driver
    Loaded l("libtkiqn5.so");
    ASSERT_NE(l.j.set_result, nullptr);
    l.j.set_result("tk_open", -1);
    EXPECT_EQ(tk_open(const_cast<char *>("QN5Trunk1"), 0), -1);
    EXPECT_EQ(l.j.calls("tk_open"), 1);
}

TEST(TkiQn5Full, FullTagListRefusesTheOpen) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    // Opening the same name again takes a further entry of the tag list, so TK_MAXDEVS opens fill
    // it. The reset after the loop leaves only the refused open to be counted.
    for (int i = 0; i < TK_MAXDEVS; ++i)
        ASSERT_GT(tk_open(const_cast<char *>("QN5Trunk1"), 0), 0) << i;
    Loaded l("libtkiqn5.so");
    l.j.reset();
    errno = 0;
    EXPECT_EQ(tk_open(const_cast<char *>("QN5Trunk1"), 0), -1);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(l.j.calls("tk_open"), 1);
    EXPECT_EQ(l.j.calls("tk_close"), 1);  // the device it could not record is closed again
}

// Here the library does load, as l.h shows, but its tk_open is never called because nothing claims
// the name. The default for a call taking a string answers 0, unlike the -1 of the defaults for
// device calls.
TEST(TkiQn5NoQuery, NoNameIsSecondGeneration) {
    KVRN_REEXEC_WITH_ENV({kNoQuery, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    EXPECT_EQ(tk_open(const_cast<char *>("QN5Trunk1"), 0), -1);  // tried on the shared stream: no driver
    Loaded l("libtkiqn5.so");
    ASSERT_NE(l.h, nullptr);
    EXPECT_EQ(l.j.calls("tk_open"), 0);
    EXPECT_EQ(qn5_notimpicp(const_cast<char *>("QN5Trunk1")), 0);
}

TEST(TkiQn5NoLastErr, DefaultsLeaveTheLastErrorAlone) {
    KVRN_REEXEC_WITH_ENV({kNoLastErr, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_qn5();
    Loaded l("libtkiqn5.so");
    ASSERT_NE(l.lasterr, nullptr);
    // Both defaults still return -1, but no tk_set_lasterr call is made, whereas in lacking_names
    // a default also records ETK_INVMSG.
    EXPECT_EQ(qn5_notimpi(dev), -1);
    EXPECT_EQ(qn5_notimpicpi(dev, g_digits, 1), -1);
    EXPECT_EQ(l.lasterr(dev), -1);
    EXPECT_EQ(l.j.calls("tk_set_lasterr"), 0);
}

// A stand-in without "tk_dial" and "tk_ATTK_BDSGBIT", linked or not to libtki.
void lacking_names(const Loaded &l, int dev) {
    // A failed ASSERT leaves only this helper, not the test that called it, so both callers use it
    // as their last step.
    ASSERT_NE(l.lasterr, nullptr);
    l.j.reset();
    EXPECT_EQ(tk_dial(dev, g_digits, 3), -1);
    EXPECT_EQ(l.lasterr(dev), ETK_INVMSG);
    EXPECT_EQ(l.j.calls("tk_set_lasterr"), 1);
    EXPECT_EQ(ATTK_BDSGBIT(dev), nullptr);
    EXPECT_EQ(l.j.calls("tk_set_lasterr"), 1);  // the attribute default sets none
    l.j.set_result("tk_settssig", 9);
    EXPECT_EQ(tk_settssig(dev, 1, 0), 9);  // the others still reach the library
}

TEST(TkiQn5Missing, LackingNamesAnswerTheirDefaults) {
    KVRN_REEXEC_WITH_ENV({kMissing, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_qn5();
    Loaded l("libtkiqn5.so");
    lacking_names(l, dev);
}

TEST(TkiQn5Linked, NamesFoundOnlyInLibtkiAreRefused) {
    KVRN_REEXEC_WITH_ENV({kLinked, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_qn5();
    Loaded l("libtkiqn5.so");
    ASSERT_NE(dlsym(l.h, "tk_dial"), nullptr);  // libtki's own, found through the stand-in
    lacking_names(l, dev);
}

// The second open repeats the first to show that a failed load leaves the handle null and later
// opens still get an ordinary -1.
TEST(TkiQn5Absent, EveryNameTakesTheFirstGenerationPaths) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=/nonexistent", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    EXPECT_EQ(tk_open(const_cast<char *>("QN5Trunk1"), 0), -1);
    EXPECT_EQ(QN5TkiHandle, nullptr);
    EXPECT_EQ(tk_open(const_cast<char *>("QN5Trunk1"), 0), -1);
    EXPECT_EQ(QN5TkiHandle, nullptr);
}

}  // namespace
