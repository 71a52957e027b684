// The second-generation station and conferencing bindings, one process per
// stand-in variant (a library is loaded once per process): names the
// library claims open through it and are marked, every call reaches its
// entry with the arguments and result unchanged, names it lacks answer -1
// with last error 161 through the library's own setter, and a name found
// only in a library it links (libtki itself) is never taken.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "isolated.h"
#include "kql.h"
#include "mxr.h"
#include "qn5_loaded.h"
#include "tki_ntk.h"

namespace {

using ttest::Loaded;
using ttest::ptr;

const std::string kLqi = "LD_LIBRARY_PATH=" LQIQN5_DIR "/";
// Both prefixes end in a slash, and a test appends the variant's directory name, such as full or
// missing.
const std::string kMxr = "LD_LIBRARY_PATH=" MXRQN5_DIR "/";

// Decimal text of a device handle, used to build the argument list expected in the journal.
std::string d(int dev) { return std::to_string(dev); }

// Made-up addresses that are passed on and printed, not read. They differ from one another, so two
// pointers passed in the wrong order would show in the journal text.
LQ_CDT *const kCdt = reinterpret_cast<LQ_CDT *>(std::uintptr_t{0x1000});
int *const kInt = reinterpret_cast<int *>(std::uintptr_t{0x2000});
void *const kVal = reinterpret_cast<void *>(std::uintptr_t{0x3000});

struct Fwd {
    // Serves both as the key for setting the result and as the name expected in the journal, so it
    // is the library's entry name even where the wrapper is called differently, as with
    // ATLQ_DNLDVER.
    const char *name;
    std::function<long(int)> call;
    // Builds the argument text for a given device; its spacing and number format have to match the
    // journal's exactly.
    std::function<std::string(int)> args;
};

// Each call of table reaches its entry once, with its arguments, and
// returns the entry's result.
template <std::size_t N> void forwards(const Loaded &l, const Fwd (&table)[N], int dev, long want) {
    for (const Fwd &f : table) {
        SCOPED_TRACE(f.name);
        // An empty journal for each row lets a count of 1 and entry 0 speak for this call alone.
        l.j.reset();
        // The expected result grows by one per row, so with a base of 700 the first row wants 701
        // and the second 702. A wrapper that returned a fixed value or the previous row's result
        // would fail.
        l.j.set_result(f.name, ++want);
        EXPECT_EQ(f.call(dev), want);
        // Stops here if the call did not arrive exactly once, since entry 0 would then be absent
        // or ambiguous. The assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(l.j.count(), 1);
        // For device 5, the lq_delconf row expects the text lq_delconf(5, 7).
        EXPECT_EQ(l.entry(0), std::string(f.name) + "(" + f.args(dev) + ")");
    }
}

// Station rows, run by forwards. Arguments are written as the journal prints them, in decimal:
// 0x1234 is 4660 and 'C' is 67. 0x8000 has to appear as 32768, which would come out negative if it
// passed through a signed 16-bit value. ATLQ_FEMINFO has no row because it returns a pointer and a
// row's call returns a long; its test is separate.
const Fwd kStation[] = {
    {"lq_setbrdparm", [](int v) { return lq_setbrdparm(v, 52, kVal); },
     [](int v) { return d(v) + ", 52, " + ptr(kVal); }},
    {"lq_getbrdparm", [](int v) { return lq_getbrdparm(v, 2, kVal); },
     [](int v) { return d(v) + ", 2, " + ptr(kVal); }},
    {"ATLQ_STATINFO", [](int v) { return ATLQ_STATINFO(v, static_cast<char *>(kVal)); },
     [](int v) { return d(v) + ", " + ptr(kVal); }},
    {"lq_genziptone", [](int v) { return lq_genziptone(v); }, [](int v) { return d(v); }},
    {"lq_estconf", [](int v) { return lq_estconf(v, kCdt, 3, 9, kInt); },
     [](int v) { return d(v) + ", " + ptr(kCdt) + ", 3, 9, " + ptr(kInt); }},
    {"lq_delconf", [](int v) { return lq_delconf(v, 7); }, [](int v) { return d(v) + ", 7"; }},
    {"lq_addtoconf", [](int v) { return lq_addtoconf(v, 7, kCdt); }, [](int v) { return d(v) + ", 7, " + ptr(kCdt); }},
    {"lq_remfromconf", [](int v) { return lq_remfromconf(v, 7, kCdt); },
     [](int v) { return d(v) + ", 7, " + ptr(kCdt); }},
    {"lq_setcb", [](int v) { return lq_setcb(v, 1, kCdt, kVal); },
     [](int v) { return d(v) + ", 1, " + ptr(kCdt) + ", " + ptr(kVal); }},
    {"lq_getcb", [](int v) { return lq_getcb(v, 2, kCdt, kVal); },
     [](int v) { return d(v) + ", 2, " + ptr(kCdt) + ", " + ptr(kVal); }},
    {"lq_getcde", [](int v) { return lq_getcde(v, 7, kCdt); }, [](int v) { return d(v) + ", 7, " + ptr(kCdt); }},
    {"lq_setcde", [](int v) { return lq_setcde(v, 7, kCdt); }, [](int v) { return d(v) + ", 7, " + ptr(kCdt); }},
    {"lq_monconf", [](int v) { return lq_monconf(v, 7, kInt); }, [](int v) { return d(v) + ", 7, " + ptr(kInt); }},
    {"lq_unmonconf", [](int v) { return lq_unmonconf(v, 7); }, [](int v) { return d(v) + ", 7"; }},
    {"lq_genring", [](int v) { return lq_genring(v, 3, 0x8000); }, [](int v) { return d(v) + ", 3, 32768"; }},
    {"lq_setvol", [](int v) { return lq_setvol(v, 4, 1); }, [](int v) { return d(v) + ", 4, 1"; }},
    {"lq_getevtmsk", [](int v) { return lq_getevtmsk(v, 2, static_cast<unsigned short *>(kVal)); },
     [](int v) { return d(v) + ", 2, " + ptr(kVal); }},
    {"lq_stopfn", [](int v) { return lq_stopfn(v, 5); }, [](int v) { return d(v) + ", 5"; }},
    {"ATLQ_NUMCHAN", [](int v) { return ATLQ_NUMCHAN(v); }, [](int v) { return d(v); }},
    {"ATLQ_TSSGBIT", [](int v) { return ATLQ_TSSGBIT(v); }, [](int v) { return d(v); }},
    {"lq_chgxtder", [](int v) { return lq_chgxtder(v, 2, kCdt); }, [](int v) { return d(v) + ", 2, " + ptr(kCdt); }},
    {"lq_delxtdcon", [](int v) { return lq_delxtdcon(v, 2); }, [](int v) { return d(v) + ", 2"; }},
    {"lq_estxtdcon", [](int v) { return lq_estxtdcon(v, kCdt, kInt); },
     [](int v) { return d(v) + ", " + ptr(kCdt) + ", " + ptr(kInt); }},
    {"lq_dsprescount", [](int v) { return lq_dsprescount(v, kInt); }, [](int v) { return d(v) + ", " + ptr(kInt); }},
    {"lq_getcnflist", [](int v) { return lq_getcnflist(v, 7, kInt, kCdt); },
     [](int v) { return d(v) + ", 7, " + ptr(kInt) + ", " + ptr(kCdt); }},
    {"lq_setstparm", [](int v) { return lq_setstparm(v, 'C', kVal); },
     [](int v) { return d(v) + ", 67, " + ptr(kVal); }},
    {"lq_getxmitslot", [](int v) { return lq_getxmitslot(v, static_cast<SC_TSINFO *>(kVal)); },
     [](int v) { return d(v) + ", " + ptr(kVal); }},
    {"lq_listen", [](int v) { return lq_listen(v, static_cast<SC_TSINFO *>(kVal)); },
     [](int v) { return d(v) + ", " + ptr(kVal); }},
    {"lq_unlisten", [](int v) { return lq_unlisten(v); }, [](int v) { return d(v); }},
    {"lq_getctinfo", [](int v) { return lq_getctinfo(v, static_cast<CT_DEVINFO *>(kVal)); },
     [](int v) { return d(v) + ", " + ptr(kVal); }},
    {"lq_setevtmsk", [](int v) { return lq_setevtmsk(v, 2, 0x1234, 1); }, [](int v) { return d(v) + ", 2, 4660, 1"; }},
    {"lq_tstcom", [](int v) { return lq_tstcom(v, 6); }, [](int v) { return d(v) + ", 6"; }},
    {"lq_tstdat", [](int v) { return lq_tstdat(v, 8); }, [](int v) { return d(v) + ", 8"; }},
    {"lq_genringex", [](int v) { return lq_genringex(v, 2, 0x8000, 5); }, [](int v) { return d(v) + ", 2, 32768, 5"; }},
    {"lq_genringCallerID", [](int v) { return lq_genringCallerID(v, 2, 0, 5, const_cast<char *>("123"), kVal); },
     [](int v) { return d(v) + ", 2, 0, 5, \"123\", " + ptr(kVal); }},
    {"lq_SetMsgWaitInd", [](int v) { return lq_SetMsgWaitInd(v, 1, kVal, nullptr); },
     [](int v) { return d(v) + ", 1, " + ptr(kVal) + ", " + ptr(nullptr); }},
    {"ATLQ_DNLDVER", [](int v) { return Qn5_ATLQ_DNLDVER(v); }, [](int v) { return d(v); }},
};

int open_station() {
    int dev = lq_open(const_cast<char *>("QN5Station1"), 0);
    EXPECT_GT(dev, 0);
    // The value is read only if a mark was found, so an unmarked device fails the check instead of
    // crashing.
    const int *mark = static_cast<const int *>(_kq_claim(dev, 129));
    EXPECT_TRUE(mark && *mark == 129);
    return dev;
}

TEST(LqiQn5Full, StationCallsReachTheirEntriesUnchanged) {
    KVRN_REEXEC_WITH_ENV({kLqi + "full", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_station();
    // Comes after the open, so that the handle compared below is the one the library was bound
    // with.
    Loaded l("libqn5lqi.so");
    ASSERT_NE(l.j.count, nullptr);
    EXPECT_EQ(QN5LqiHandle, l.h);
    // Has to be checked before forwards runs, because its first reset empties the journal. It
    // shows that initialization was the first call the library received.
    EXPECT_EQ(l.entry(0), "Qn5LQILibraryInitialize()");
    forwards(l, kStation, dev, 700);
    // The check compares addresses, not text: the wrapper must return this very pointer.
    static char fem[] = "fem";
    l.j.set_result_ptr("ATLQ_FEMINFO", fem);
    EXPECT_EQ(ATLQ_FEMINFO(dev), fem);
    // Clears the calls made so far, so the count below covers only the close.
    l.j.reset();
    EXPECT_EQ(lq_close(dev), 0);
    EXPECT_EQ(l.j.calls("lq_close"), 1);
}

TEST(LqiQn5Full, RefusedOpenLeavesNoMark) {
    KVRN_REEXEC_WITH_ENV({kLqi + "full", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    EXPECT_EQ(lq_open(const_cast<char *>("lqiB1"), 0), -1);  // not claimed: the trunk open, no driver
    Loaded l("libqn5lqi.so");
    ASSERT_NE(l.j.set_result, nullptr);
    // The unclaimed name above never reached the library's open entry.
    EXPECT_EQ(l.j.calls("lq_open"), 0);
    // Makes the library refuse a name it does claim; the wrapper has to pass on the -1.
    l.j.set_result("lq_open", -1);
    EXPECT_EQ(lq_open(const_cast<char *>("QN5Station1"), 0), -1);
    // The journal has not been reset in this test, so these counts cover both opens.
    EXPECT_EQ(l.j.calls("lq_open"), 1);
    EXPECT_EQ(l.j.calls("Qn5LQILibraryInitialize"), 1);  // bound once
}

// A missing name answers -1, and 161 through the library's own setter.
void lacking_station_names(const Loaded &l, int dev) {
    // Without the library's own reader of the last error, the check for 161 below could not be
    // made.
    ASSERT_NE(l.lasterr, nullptr);
    l.j.reset();
    EXPECT_EQ(lq_genziptone(dev), -1);
    EXPECT_EQ(l.lasterr(dev), ETK_INVMSG);
    // Counted before the next missing name is called, so the single call to the setter belongs to
    // lq_genziptone.
    EXPECT_EQ(l.j.calls("lq_SetLastError"), 1);
    // An entry that returns a pointer answers null when it is missing, not -1.
    EXPECT_EQ(ATLQ_FEMINFO(dev), nullptr);
    l.j.set_result("lq_delconf", 3);
    EXPECT_EQ(lq_delconf(dev, 1), 3);  // the others still reach the library
}

// In this variant lq_genziptone and ATLQ_FEMINFO are absent, while lq_delconf is still present and
// keeps its result.
TEST(LqiQn5Missing, LackingNamesAnswerTheirDefaults) {
    KVRN_REEXEC_WITH_ENV({kLqi + "missing", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_station();
    Loaded l("libqn5lqi.so");
    lacking_station_names(l, dev);
}

// dlsym on a handle also searches the libraries it depends on, so a non-null answer does not prove
// that the library has the entry itself. Here the symbol found would be the wrapper in libtki, and
// binding to it would make the wrapper call itself without end.
TEST(LqiQn5Linked, NamesFoundOnlyInLibtkiAreNeverTaken) {
    KVRN_REEXEC_WITH_ENV({kLqi + "linked", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_station();
    Loaded l("libqn5lqi.so");
    ASSERT_NE(dlsym(l.h, "lq_genziptone"), nullptr);  // libtki's own, found through the stand-in
    lacking_station_names(l, dev);
    l.j.reset();
    // A second missing name, counted after a fresh reset, so the setter call is its own.
    EXPECT_EQ(lq_listen(dev, nullptr), -1);
    EXPECT_EQ(l.j.calls("lq_SetLastError"), 1);
}

TEST(LqiQn5NoOpen, ClaimedNameWithoutOpenFails) {
    KVRN_REEXEC_WITH_ENV({kLqi + "noopen", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    // Cleared first, so EINVAL below can only come from this open.
    errno = 0;
    EXPECT_EQ(lq_open(const_cast<char *>("QN5Station1"), 0), -1);
    EXPECT_EQ(errno, EINVAL);
    Loaded l("libqn5lqi.so");
    // The library was asked about the name once, so the failure comes after the query and not from
    // a failed load.
    EXPECT_EQ(l.j.calls("lq_QueryDevice"), 1);
}

// With no library to be found, both opens fail and the handle stays null after each, so the failed
// first attempt leaves nothing behind that the second could mistake for a loaded library.
TEST(LqiQn5Absent, EveryOpenTriesTheLoadAgain) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=/nonexistent", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    EXPECT_EQ(lq_open(const_cast<char *>("QN5Station1"), 0), -1);
    EXPECT_EQ(QN5LqiHandle, nullptr);
    EXPECT_EQ(lq_open(const_cast<char *>("QN5Station1"), 0), -1);
    EXPECT_EQ(QN5LqiHandle, nullptr);
    // Nothing was opened and no entry is bound, so the wrapper has to answer -1 by itself.
    EXPECT_EQ(lq_genringex(4000, 1, 0, 0), -1);
}

// Conferencing rows, run by the same template as the station ones. The character parameters '2'
// and '3' are expected as 50 and 51, and the mask 0x00F0 as 240. mxr_evtstatus is left out because
// it takes no device, while a row's call is always given one.
const Fwd kConf[] = {
    {"mxr_estconf", [](int v) { return mxr_estconf(v, kCdt, 3, 9, kInt); },
     [](int v) { return d(v) + ", " + ptr(kCdt) + ", 3, 9, " + ptr(kInt); }},
    {"mxr_delconf", [](int v) { return mxr_delconf(v, 7); }, [](int v) { return d(v) + ", 7"; }},
    {"mxr_addtoconf", [](int v) { return mxr_addtoconf(v, 7, kCdt); },
     [](int v) { return d(v) + ", 7, " + ptr(kCdt); }},
    {"mxr_remfromconf", [](int v) { return mxr_remfromconf(v, 7, kCdt); },
     [](int v) { return d(v) + ", 7, " + ptr(kCdt); }},
    {"mxr_getcde", [](int v) { return mxr_getcde(v, 7, kCdt); }, [](int v) { return d(v) + ", 7, " + ptr(kCdt); }},
    {"mxr_setcde", [](int v) { return mxr_setcde(v, 7, kCdt); }, [](int v) { return d(v) + ", 7, " + ptr(kCdt); }},
    {"mxr_monconf", [](int v) { return mxr_monconf(v, 7, kInt); }, [](int v) { return d(v) + ", 7, " + ptr(kInt); }},
    {"mxr_unmonconf", [](int v) { return mxr_unmonconf(v, 7); }, [](int v) { return d(v) + ", 7"; }},
    {"mxr_getbrdparm", [](int v) { return mxr_getbrdparm(v, '2', kVal); },
     [](int v) { return d(v) + ", 50, " + ptr(kVal); }},
    {"mxr_setbrdparm", [](int v) { return mxr_setbrdparm(v, '3', kVal); },
     [](int v) { return d(v) + ", 51, " + ptr(kVal); }},
    {"mxr_getcnflist", [](int v) { return mxr_getcnflist(v, 7, kInt, kCdt); },
     [](int v) { return d(v) + ", 7, " + ptr(kInt) + ", " + ptr(kCdt); }},
    {"mxr_dsprescount", [](int v) { return mxr_dsprescount(v, kInt); }, [](int v) { return d(v) + ", " + ptr(kInt); }},
    {"mxr_getatibits", [](int v) { return mxr_getatibits(v, reinterpret_cast<unsigned *>(kInt)); },
     [](int v) { return d(v) + ", " + ptr(kInt); }},
    {"mxr_DeleteAllConferences", [](int v) { return mxr_DeleteAllConferences(v, 2, kVal); },
     [](int v) { return d(v) + ", 2, " + ptr(kVal); }},
    {"mxr_getatibitsEx", [](int v) { return mxr_getatibitsEx(v, kInt, reinterpret_cast<unsigned *>(kVal), nullptr); },
     [](int v) { return d(v) + ", " + ptr(kInt) + ", " + ptr(kVal) + ", " + ptr(nullptr); }},
    {"mxr_setdigitmsk", [](int v) { return mxr_setdigitmsk(v, 7, 0x00F0, 1); },
     [](int v) { return d(v) + ", 7, 240, 1"; }},
    {"mxr_getdigitmsk", [](int v) { return mxr_getdigitmsk(v, 7, static_cast<unsigned short *>(kVal)); },
     [](int v) { return d(v) + ", 7, " + ptr(kVal); }},
    {"mxr_gettalkers", [](int v) { return mxr_gettalkers(v, 7, kInt, kCdt); },
     [](int v) { return d(v) + ", 7, " + ptr(kInt) + ", " + ptr(kCdt); }},
};

// The conferencing counterpart of open_station: it expects the same mark, 129, on a device opened
// through mxr_open.
int open_conf() {
    int dev = mxr_open(const_cast<char *>("QN5Conf1"), 0);
    EXPECT_GT(dev, 0);
    const int *mark = static_cast<const int *>(_kq_claim(dev, 129));
    EXPECT_TRUE(mark && *mark == 129);
    return dev;
}

TEST(MxrQn5Full, ConferencingCallsReachTheirEntriesUnchanged) {
    KVRN_REEXEC_WITH_ENV({kMxr + "full", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_conf();
    Loaded l("libqn5mxr.so");
    ASSERT_NE(l.j.count, nullptr);
    EXPECT_EQ(QN5MxrHandle, l.h);
    // Read before forwards resets the journal, as in the station test.
    EXPECT_EQ(l.entry(0), "Qn5MxrLibraryInitialize()");
    forwards(l, kConf, dev, 800);
    l.j.reset();
    unsigned char st = 1;
    // 'P' is 80 in the journal text. The address of st is expected unchanged, since the entry
    // receives the caller's own pointer.
    l.j.set_result("mxr_evtstatus", 44);
    EXPECT_EQ(mxr_evtstatus('P', 1, &st), 44);
    EXPECT_EQ(l.entry(0), "mxr_evtstatus(80, 1, " + ptr(&st) + ")");
    // The entry served the call, so the switch inside libtki stays at 0. Each test runs in its own
    // process, so a value set by another test cannot show up here.
    EXPECT_EQ(CTblUpdate, 0);
    l.j.reset();
    EXPECT_EQ(mxr_close(dev), 0);
    EXPECT_EQ(l.j.calls("mxr_close"), 1);
}

// A missing name answers -1, and 161 through the library's own setter; a
// missing mxr_evtstatus is served by the library's switch.
void lacking_conf_names(const Loaded &l, int dev) {
    // The last-error check below reads through this entry, so the helper stops if it is absent.
    ASSERT_NE(l.lasterr, nullptr);
    l.j.reset();
    EXPECT_EQ(mxr_delconf(dev, 1), -1);
    EXPECT_EQ(l.lasterr(dev), ETK_INVMSG);
    // Placed ahead of the mxr_evtstatus call, so it counts only the setter call made for
    // mxr_delconf.
    EXPECT_EQ(l.j.calls("mxr_SetLastError"), 1);
    unsigned char on = 1;
    // Unlike the other missing names this one succeeds: it returns 0 and the value passed in, 1,
    // ends up in CTblUpdate.
    EXPECT_EQ(mxr_evtstatus('P', 1, &on), 0);
    EXPECT_EQ(CTblUpdate, 1);
    // A name the variant does have still returns the library's result, so one missing entry does
    // not disable the rest.
    l.j.set_result("mxr_unmonconf", 6);
    EXPECT_EQ(mxr_unmonconf(dev, 1), 6);
}

TEST(MxrQn5Missing, LackingNamesAnswerTheirDefaults) {
    KVRN_REEXEC_WITH_ENV({kMxr + "missing", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_conf();
    Loaded l("libqn5mxr.so");
    lacking_conf_names(l, dev);
}

// The same trap as in the station test: the handle's dependencies also offer mxr_delconf, and that
// one is the wrapper itself. The shared checks then expect the same answers as when the name is
// missing altogether.
TEST(MxrQn5Linked, NamesFoundOnlyInLibtkiAreNeverTaken) {
    KVRN_REEXEC_WITH_ENV({kMxr + "linked", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    int dev = open_conf();
    Loaded l("libqn5mxr.so");
    ASSERT_NE(dlsym(l.h, "mxr_delconf"), nullptr);  // libtki's own, found through the stand-in
    lacking_conf_names(l, dev);
}

// Mirrors the station test for the conferencing library: two failed opens in a row, with the
// handle still null after each.
TEST(MxrQn5Absent, EveryOpenTriesTheLoadAgain) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=/nonexistent", "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    EXPECT_EQ(mxr_open(const_cast<char *>("QN5Conf1"), 0), -1);
    EXPECT_EQ(QN5MxrHandle, nullptr);
    EXPECT_EQ(mxr_open(const_cast<char *>("QN5Conf1"), 0), -1);
    EXPECT_EQ(QN5MxrHandle, nullptr);
}

}  // namespace
