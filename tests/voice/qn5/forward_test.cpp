// Second-generation binding and forwarding, one process per stand-in
// variant (loading is tried once per process): devices are recognised,
// every forwarder passes its arguments and its result unchanged, names the
// library lacks answer the not-implemented default, InitToneManagers runs
// once, and without the library every device takes the driver path.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

#include "isolated.h"
#include "qn5_journal.h"
#include "standin_format.h"
#include "temp_root.h"
#include "tlg.h"
#include "vcxx_internal.h"

extern "C" int qn5si_lasterr(int dev);

namespace {

namespace fs = std::filesystem;

// The dynamic loader reads LD_LIBRARY_PATH when a process starts, so changing it in a running test
// would not redirect dlopen. Each test therefore hands one of these settings to a fresh process.
const std::string kFull = "LD_LIBRARY_PATH=" VCQN5_FULL_DIR;
const std::string kPartial = "LD_LIBRARY_PATH=" VCQN5_PARTIAL_DIR;
const std::string kBare = "LD_LIBRARY_PATH=" VCQN5_BARE_DIR;

// The stand-in loaded by the library, and its journal.
struct Loaded {
    void *h = nullptr;
    qn5_journal j{};
    int (*lasterr)(int) = nullptr;
    Loaded() {
        // RTLD_NOLOAD only finds a library that is already resident, so a Loaded has to be built
        // after the first open_qn5. Built earlier, or with no library, it keeps a null handle and
        // an empty journal, which is why tests assert on h or on a journal function before using
        // it.
        h = dlopen("libvcxqn5.so", RTLD_NOW | RTLD_NOLOAD);
        if (h != nullptr) {
            qn5_journal_bind(h, &j);
            lasterr = reinterpret_cast<int (*)(int)>(dlsym(h, "qn5si_lasterr"));
        }
    }
    // Answers an empty string where the journal has no such line, so that a comparison fails with
    // a readable message instead of building a std::string from null.
    std::string entry(int i) const {
        const char *e = j.entry ? j.entry(i) : nullptr;
        return e ? e : "";
    }
};

// Opens a second-generation device; the first call loads and binds.
int open_qn5(const char *name) {
    // The checks are EXPECT because a function that returns a value cannot use ASSERT; after a
    // failure the caller still goes on with the descriptor it gets.
    int dev = vc_open(name, 0);
    EXPECT_GT(dev, 0) << name;
    EXPECT_EQ(_vc_isqn5(dev), 1) << name;
    return dev;
}

// ---- argument values: distinct per entry and position ----
char g_text[8][16] = {"QN5arg0", "QN5arg1", "QN5arg2", "QN5arg3", "QN5arg4", "QN5arg5", "QN5arg6", "QN5arg7"};

// Makes the argument for one parameter from its type, the entry index and the position, so that
// swapped, dropped or truncated arguments change the journal line. The pointers and callbacks are
// invented addresses, fit to be passed on and compared but not to be followed or called.
template <typename T> T argval(int index, int pos) {
    if constexpr (std::is_same_v<T, VC_UIO>) {
        VC_UIO u;
        u.u_read = reinterpret_cast<int (*)(int, char *, unsigned)>(std::uintptr_t{0x7100} + index);
        u.u_write = reinterpret_cast<int (*)(int, char *, unsigned)>(std::uintptr_t{0x7200} + index);
        u.u_seek = reinterpret_cast<long (*)(int, long, int)>(std::uintptr_t{0x7300} + index);
        return u;
    } else if constexpr (std::is_same_v<T, char *> || std::is_same_v<T, const char *>) {
        // String parameters get real, terminated text, since they may be read as text. This branch
        // has to come before the general pointer branch, which would match them too, and g_text
        // has 8 strings, so a string parameter must be within the first 8 positions.
        return g_text[pos];
    } else if constexpr (std::is_pointer_v<T>) {
        // Entry 20, position 2 gives 0x100000 + 0x1400 + 0x10 = 0x101410. The steps of 0x100 and 8
        // keep entries apart for up to 32 positions.
        return reinterpret_cast<T>(std::uintptr_t{0x100000} + static_cast<std::uintptr_t>(index) * 0x100 +
                                   static_cast<std::uintptr_t>(pos) * 8);
    } else if constexpr (std::is_same_v<T, char>) {
        // The remainder keeps the value a capital letter: entry 30, position 1 gives 31 % 26 = 5,
        // which is 'F'.
        return static_cast<char>('A' + (index + pos) % 26);
    } else {
        // Entry 20, position 2 gives 203. Values stay distinct between entries up to ten
        // parameters, as long as the type is wide enough to hold them.
        return static_cast<T>(index * 10 + pos + 1);
    }
}

template <int Index, typename R, typename... A, std::size_t... I>
void check_one(const char *name, R (*fwd)(A...), const Loaded &l, std::index_sequence<I...>) {
    std::tuple<A...> args{argval<A>(Index, static_cast<int>(I))...};
    // The expected text goes through the formatter of standin_format.h with the same tuple that is
    // passed to the forwarder, giving the entry name followed by the arguments in parentheses.
    const std::string expected = std::string(name) + "(" + std::apply(qn5si::args<A...>, args) + ")";
    // Starting from an empty journal makes the count and entry 0 below belong to this call alone.
    l.j.reset();
    if constexpr (std::is_void_v<R>) {
        std::apply(fwd, args);
    } else if constexpr (std::is_pointer_v<R>) {
        // A pointer result is compared by address only, so any distinct number will do: entry 20
        // must give back 0x5014.
        void *want = reinterpret_cast<void *>(std::uintptr_t{0x5000} + Index);
        l.j.set_result_ptr(name, want);
        EXPECT_EQ(reinterpret_cast<void *>(std::apply(fwd, args)), want) << name;
    } else {
        // Entry 20 must give back 1020. A value that differs for each entry shows up a forwarder
        // that answers with another entry's result.
        const long want = 1000 + Index;
        l.j.set_result(name, want);
        R r = std::apply(fwd, args);
        // This entry answers 0 whatever result was set for it, so only its arguments are put to
        // the test.
        if constexpr (Index == vc_set_lasterr_ID) {
            EXPECT_EQ(r, 0) << name;
        } else if constexpr (Index != vc_open_ID) {  // the stand-in's open answers a new descriptor
            EXPECT_EQ(static_cast<long>(r), want) << name;
        }
    }
    // One line exactly: none would mean that the call never reached the library, and two that the
    // forwarder made an extra call.
    ASSERT_EQ(l.j.count(), 1) << name;
    EXPECT_EQ(l.entry(0), expected);
}

// Deduces the result and parameter types from the function pointer and adds the matching positions
// 0, 1, 2 and so on, which check_one needs to build its tuple.
template <int Index, typename R, typename... A> void check(const char *name, R (*fwd)(A...), const Loaded &l) {
    check_one<Index>(name, fwd, l, std::index_sequence_for<A...>{});
}

// One row of a plain run-time table. The lambda in run captures nothing, so it converts to a
// function pointer and hides the differing signatures of the forwarders behind one type.
struct FwdCase {
    int index;
    const char *name;
    void (*run)(const Loaded &);
};

// The comma is part of the expansion, so that kinds which expand to nothing leave no gap in the
// table. The index has to be a constant, as it becomes a template argument.
#define VCQN5_CASE(i, n, f) {i, #n, [](const Loaded &l) { check<i>(#n, &f, l); }},
#define VCQN5_DEV(i, n, f) VCQN5_CASE(i, n, f)
#define VCQN5_NOCL(i, n, f) VCQN5_CASE(i, n, f)
#define VCQN5_NOARG(i, n, f) VCQN5_CASE(i, n, f)
// Entries of these two kinds get no row: AI entries are reached through the ai_ calls, which have
// checks of their own, and nothing calls the others.
#define VCQN5_AI(i, n, f)
#define VCQN5_NONE(i, n, f)
// The kind column of each row is pasted onto VCQN5_ to choose a macro above, so a new kind in
// qn5_entries.def needs a macro here before this compiles.
const FwdCase kForwarders[] = {
#define Q(index, name, fwd, R, kind, params, args) VCQN5_##kind(index, name, fwd)
#include "qn5_entries.def"
#undef Q
};

// Indexes of the entries that nothing calls (bound but without forwarder).
const int kUnused[] = {42, 44, 45, 69, 73, 79, 82, 85, 110, 111, 124, 129, 133, 151};

void expect_bound_as_exported(const Loaded &l, int expected_defaults) {
    int defaults = 0;
    for (int i = 0; i < QN5_NUM_ENTRIES; ++i) {
        void *sym = dlsym(l.h, Qn5VcxFunc[i].name);
        if (sym != nullptr) {
            EXPECT_EQ(reinterpret_cast<void *>(Qn5VcxFunc[i].function), sym) << Qn5VcxFunc[i].name;
        } else {
            EXPECT_TRUE(_vc_qn5_isdefault(i)) << Qn5VcxFunc[i].name;
            ++defaults;
        }
    }
    EXPECT_EQ(defaults, expected_defaults);
}

// Runs in the parent process without a re-exec, so it relies on no test opening a device there:
// the first open would bind the table and replace the defaults.
TEST(QN5Table, NamesInIndexOrderAndDefaultsBeforeBinding) {
    EXPECT_STREQ(Qn5VcxFunc[ATVC_ANSRSIZ_ID].name, "ATVC_ANSRSIZ");
    EXPECT_STREQ(Qn5VcxFunc[vc_dial_ID].name, "vc_dial");
    EXPECT_STREQ(Qn5VcxFunc[vc_set_lasterr_ID].name, "vc_set_lasterr");
    // The names at known indexes, together with the closing name, show up a row that was dropped,
    // doubled or moved, since everything after it would shift.
    EXPECT_STREQ(Qn5VcxFunc[148].name, "vc_TxIottData");
    EXPECT_STREQ(Qn5VcxFunc[FUNC_ID_LAST].name, "FUNC_ID_LAST");
    EXPECT_EQ(sizeof kForwarders / sizeof kForwarders[0], 135u);
    for (int i = 0; i < QN5_NUM_ENTRIES; ++i)
        EXPECT_TRUE(_vc_qn5_isdefault(i)) << i;
    // Indexes just outside the table at either end must answer false rather than read a row that
    // does not exist.
    EXPECT_FALSE(_vc_qn5_isdefault(-1));
    EXPECT_FALSE(_vc_qn5_isdefault(QN5_NUM_ENTRIES));
}

TEST(QN5Unbound, DefaultsAnswerFailureAndRecordNothing) {
    // No library in this process: the defaults answer, the set-error default
    // does nothing, so nothing can recurse.
    EXPECT_EQ(QN5_vc_dial(5, nullptr, nullptr, 0), -1);
    // Entries that return a pointer answer null where the integer ones answer -1.
    EXPECT_EQ(QN5_ATVC_CHNAMES(5), nullptr);
    EXPECT_EQ(QN5_ATVC_BDNAMEP(5), nullptr);
    // The exception among the integer entries: its default answers 0 rather than -1.
    EXPECT_EQ(QN5_vc_set_lasterr(5, EVC_NOTIMP), 0);
    EXPECT_EQ(QN5_vc_open("QN5B1C1", 0), -1);
    EXPECT_EQ(QN5_vc_QueryDevice("QN5B1C1"), -1);
    EXPECT_EQ(QN5_VantrelInit(), -1);
    EXPECT_EQ(QN5_vc_get_tngencad(3), nullptr);
    QN5_vc_clrcap(nullptr);  // void entries answer nothing and touch nothing
}

TEST(QN5Full, EveryForwarderPassesArgumentsAndResultUnchanged) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = open_qn5("QN5B1C1");
    Loaded l;
    ASSERT_NE(l.h, nullptr);
    ASSERT_NE(l.j.count, nullptr);
    // dlopen gives the same handle for the same loaded object, so equality shows that the journal
    // in use belongs to the very library that was bound.
    EXPECT_EQ(l.h, QN5VcxxLibHandle);
    expect_bound_as_exported(l, static_cast<int>(std::size(kUnused)));
    for (int i : kUnused)
        EXPECT_TRUE(_vc_qn5_isdefault(i)) << i;
    for (const FwdCase &c : kForwarders) {
        SCOPED_TRACE(c.name);
        c.run(l);
    }
    // Drops the line and the result left by the last case, so that the close of the real
    // descriptor is counted by itself.
    l.j.reset();
    EXPECT_EQ(vc_close(dev), 0);
    EXPECT_EQ(l.j.calls("vc_close"), 1);
}

TEST(QN5Full, DevicesAreRecognisedAndInitToneManagersRunsOnce) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int a = open_qn5("QN5B1C1");
    Loaded l;
    ASSERT_NE(l.j.calls, nullptr);
    // Loading, not opening, triggers this call: it stays at 1 after the second open below, and it
    // is the first line in the journal, ahead of the first name query and open.
    EXPECT_EQ(l.j.calls("InitToneManagers"), 1);
    EXPECT_NE(QN5CSPLibHandle, nullptr);
    const int b = open_qn5("QN5B1C2");
    EXPECT_NE(a, b);
    EXPECT_EQ(l.j.calls("InitToneManagers"), 1);
    EXPECT_EQ(l.j.calls("vc_open"), 2);
    EXPECT_EQ(l.entry(0), std::string("InitToneManagers()"));

    // A name the library does not own goes to the driver, which is absent here.
    l.j.clear();
    errno = 0;
    EXPECT_EQ(vc_open("vcxxB1C1", 0), -1);
    // The name is offered to the library first. Once that declines it, the library's own vc_open
    // must not be tried, hence one query and no open.
    EXPECT_EQ(l.j.calls("vc_QueryDevice"), 1);
    EXPECT_EQ(l.j.calls("vc_open"), 0);

    // Getters of a tagged device forward; those of other devices do not.
    l.j.set_result("ATVC_CHNUM", 77);
    EXPECT_EQ(ATVC_CHNUM(a), 77);
    char name[] = "board";
    l.j.set_result_ptr("ATVC_BDNAMEP", name);
    EXPECT_EQ(ATVC_BDNAMEP(a), name);
    l.j.set_result("ATVC_EVTCNT", 5);
    EXPECT_EQ(ATVC_EVTCNT(a), 5);
    l.j.clear();
    // 99999 was never opened here, so it carries no tag; the empty journal shows that the getter
    // decides before calling into the library.
    EXPECT_EQ(ATVC_CHNUM(99999), AT_FAILURE);
    EXPECT_EQ(l.j.count(), 0);

    // The ai_ entry points reach the library directly.
    l.j.set_result("QN5ai_open", 31);
    l.j.set_result("QN5ai_close", 32);
    l.j.set_result("QN5ai_getxmitslot", 33);
    char qn5name[] = "QN5B2C1";
    char other[] = "vcxxB2C1";
    EXPECT_EQ(ai_open(qn5name), 31);
    // The library does not own this name, so the answer is -1 even though a result of 31 is still
    // set for the open entry.
    EXPECT_EQ(ai_open(other), -1);
    EXPECT_EQ(ai_close(a), 32);
    EXPECT_EQ(ai_getxmitslot(a, nullptr), 33);
    EXPECT_EQ(vc_close(b), 0);
    EXPECT_EQ(vc_close(a), 0);
}

// The public getters, each with the entry its tagged device must reach.
struct PublicGetter {
    const char *entry;
    long (*fn)(int);
};

// Only getters of the form long(int) fit this table. ATVC_BDNAMEP and ATVC_CHNAMES return pointers
// and are checked separately at the end of the test.
const PublicGetter kPublicGetters[] = {
    {"ATVC_ANSRSIZ", ATVC_ANSRSIZ}, {"ATVC_BDTYPE", ATVC_BDTYPE},           {"ATVC_BUFDIGS", ATVC_BUFDIGS},
    {"ATVC_CHNUM", ATVC_CHNUM},     {"ATVC_CONNTYPE", ATVC_CONNTYPE},       {"ATVC_CPERROR", ATVC_CPERROR},
    {"ATVC_CPTERM", ATVC_CPTERM},   {"ATVC_CRTNID", ATVC_CRTNID},           {"ATVC_DBMASK", ATVC_DBMASK},
    {"ATVC_DEVTYPE", ATVC_DEVTYPE}, {"ATVC_DIGBUFMODE", ATVC_DIGBUFMODE},   {"ATVC_DTNFAIL", ATVC_DTNFAIL},
    {"ATVC_EVTCNT", ATVC_EVTCNT},   {"ATVC_FRQDUR2", ATVC_FRQDUR2},         {"ATVC_FRQDUR3", ATVC_FRQDUR3},
    {"ATVC_FRQDUR", ATVC_FRQDUR},   {"ATVC_FRQHZ2", ATVC_FRQHZ2},           {"ATVC_FRQHZ3", ATVC_FRQHZ3},
    {"ATVC_FRQHZ", ATVC_FRQHZ},     {"ATVC_FRQOUT", ATVC_FRQOUT},           {"ATVC_FWVER", ATVC_FWVER},
    {"ATVC_HOOKST", ATVC_HOOKST},   {"ATVC_LINEST", ATVC_LINEST},           {"ATVC_LONGLOW", ATVC_LONGLOW},
    {"ATVC_NUMCHAN", ATVC_NUMCHAN}, {"ATVC_PHYADDR", ATVC_PHYADDR},         {"ATVC_PRODUCT", ATVC_PRODUCT},
    {"ATVC_RINGCNT", ATVC_RINGCNT}, {"ATVC_SHORTLOW", ATVC_SHORTLOW},       {"ATVC_SIZEHI", ATVC_SIZEHI},
    {"ATVC_STATE", ATVC_STATE},     {"ATVC_TERMMSK", ATVC_TERMMSK},         {"ATVC_TONEID", ATVC_TONEID},
    {"ATVC_TRCOUNT", ATVC_TRCOUNT}, {"ATVC_XFERBUFSIZE", ATVC_XFERBUFSIZE},
};

TEST(QN5Full, EveryPublicGetterReachesItsOwnEntry) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = open_qn5("QN5B1C1");
    Loaded l;
    ASSERT_NE(l.j.reset, nullptr);
    const std::string arg = "(" + std::to_string(dev) + ")";
    long want = 2000;
    for (const PublicGetter &g : kPublicGetters) {
        SCOPED_TRACE(g.entry);
        l.j.reset();
        // The first getter must answer 2001, the second 2002 and so on, so one wired to its
        // neighbour's entry fails on the value as well as on the journal line.
        l.j.set_result(g.entry, ++want);
        EXPECT_EQ(g.fn(dev), want);
        ASSERT_EQ(l.j.count(), 1);
        EXPECT_EQ(l.entry(0), g.entry + arg);
    }
    char name[] = "board";
    char *names[2] = {name, nullptr};
    l.j.reset();
    l.j.set_result_ptr("ATVC_BDNAMEP", name);
    l.j.set_result_ptr("ATVC_CHNAMES", names);
    EXPECT_EQ(ATVC_BDNAMEP(dev), name);
    EXPECT_EQ(ATVC_CHNAMES(dev), names);
    ASSERT_EQ(l.j.count(), 2);
    EXPECT_EQ(l.entry(0), "ATVC_BDNAMEP" + arg);
    EXPECT_EQ(l.entry(1), "ATVC_CHNAMES" + arg);
    EXPECT_EQ(vc_close(dev), 0);
}

TEST(QN5Full, ForwardersTraceEntryArgumentsAndResult) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL", "KVRN_TRACE"});
    const int dev = open_qn5("QN5B1C1");
    Loaded l;
    l.j.set_result("vc_dial", 4);
    // Capture starts only after the device is open, which keeps the trace lines of loading and
    // opening out of the count of four below.
    TlgTestCapture(1);
    TlgTestClear();
    char digits[] = "55";
    EXPECT_EQ(QN5_vc_dial(dev, digits, nullptr, 3), 4);
    // The lines are copied into strings before capture is switched off, so the checks do not
    // depend on what the trace buffer does afterwards.
    std::vector<std::string> lines;
    for (int i = 0; i < TlgTestLineCount(); ++i)
        lines.emplace_back(TlgTestLine(i));
    TlgTestCapture(0);
    char args[128];
    // The pointers are printed with %p here too, so that the expected text follows the platform's
    // own form, including the one for null.
    std::snprintf(args, sizeof args, "devh: %d, dialstr: %p, capp: %p, mode: 3", dev, static_cast<void *>(digits),
                  static_cast<void *>(nullptr));
    // The order is fixed: entry, the arguments twice, then the return with its result.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("QN5_vc_dial() Enter"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(args), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(args), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("QN5_vc_dial() Return"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find(" 4"), std::string::npos) << lines[3];
    // Device forms: the descriptor is the line's client.
    EXPECT_NE(lines[0].find("|" + std::to_string(dev) + "|"), std::string::npos) << lines[0];
}

TEST(QN5Full, CompanionCspLibraryIsLoadedBesideIt) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    open_qn5("QN5B1C1");
    ASSERT_NE(QN5CSPLibHandle, nullptr);
    for (const char *n : {"ec_getparm", "ec_getxmitslot", "ec_listen", "ec_rearm", "ec_reciottdata", "ec_setparm",
                          "ec_stopch", "ec_stream", "ec_unlisten"})
        EXPECT_NE(dlsym(QN5CSPLibHandle, n), nullptr) << n;
    qn5_journal cj;
    ASSERT_EQ(qn5_journal_bind(QN5CSPLibHandle, &cj), 0);
    EXPECT_STREQ(cj.name(), "libqn5csp.so");
    cj.set_result("ec_rearm", 0);
    // The call goes straight through the looked-up symbol, with no forwarder in between, so the
    // cast has to match the function's real signature.
    EXPECT_EQ(reinterpret_cast<int (*)(int)>(dlsym(QN5CSPLibHandle, "ec_rearm"))(7), 0);
    EXPECT_EQ(cj.calls("ec_rearm"), 1);
    EXPECT_STREQ(cj.entry(0), "ec_rearm(7)");
}

TEST(QN5Partial, MissingNamesAnswerNotImplemented) {
    KVRN_REEXEC_WITH_ENV({kPartial, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = open_qn5("QN5B1C1");
    Loaded l;
    ASSERT_NE(l.lasterr, nullptr);
    // The 14 unused entries plus 3 that this variant leaves out make 17 defaults; vc_dial,
    // ATVC_CHNAMES and QN5ai_open are the missing ones exercised below.
    expect_bound_as_exported(l, static_cast<int>(std::size(kUnused)) + 3);
    EXPECT_EQ(l.j.calls("InitToneManagers"), 1);

    l.j.clear();
    char digits[] = "123";
    EXPECT_EQ(QN5_vc_dial(dev, digits, nullptr, 0), -1);
    EXPECT_EQ(l.lasterr(dev), EVC_NOTIMP);
    // The missing vc_dial leaves no line itself. Its default reports the error through the
    // library's own vc_set_lasterr, which is present here, and that becomes entry 0; 15 is the
    // value of EVC_NOTIMP as journaled.
    EXPECT_EQ(l.entry(0), "vc_set_lasterr(" + std::to_string(dev) + ",15)");

    EXPECT_EQ(ATVC_CHNAMES(dev), nullptr);
    // vc_QueryDevice accepts the name, but without QN5ai_open there is no ai_ device.
    char qn5name[] = "QN5B1C1";
    EXPECT_EQ(QN5_vc_QueryDevice(qn5name), 0);
    // The query just made is in the journal too and would turn the count of 1 below into 2.
    l.j.clear();
    EXPECT_EQ(ai_open(qn5name), -1);
    EXPECT_EQ(l.j.calls("vc_QueryDevice"), 1) << "the name is asked about before the missing open shows";
    // Only the open is missing: the close entry is bound separately and still forwards.
    l.j.set_result("QN5ai_close", 4);
    EXPECT_EQ(ai_close(dev), 4);
}

TEST(QN5Bare, WithoutSetLastErrorNothingIsRecorded) {
    KVRN_REEXEC_WITH_ENV({kBare, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = open_qn5("QN5B1C1");
    Loaded l;
    ASSERT_NE(l.j.count, nullptr);
    EXPECT_EQ(QN5CSPLibHandle, nullptr);
    EXPECT_NE(QN5VcxxLibHandle, nullptr);
    EXPECT_EQ(l.j.calls("InitToneManagers"), 0);
    // With this entry missing as well, the defaults have nowhere to report an error, so the
    // failures below must leave the journal empty.
    EXPECT_TRUE(_vc_qn5_isdefault(vc_set_lasterr_ID));

    l.j.clear();
    EXPECT_EQ(QN5_vc_dial(dev, nullptr, nullptr, 0), -1);
    EXPECT_EQ(ATVC_CHNAMES(dev), nullptr);
    EXPECT_EQ(l.j.count(), 0);
    // The reverse of the partial variant: here the close answers its default while the open below
    // forwards.
    EXPECT_EQ(ai_close(dev), -1);
    l.j.set_result("QN5ai_open", 12);
    char qn5name[] = "QN5B3C1";
    EXPECT_EQ(ai_open(qn5name), 12);
}

TEST(QN5Absent, EveryDeviceTakesTheDriverPathAndLoadingIsNotRetried) {
    if (!kvrn::test::in_reexec_child()) {
        // The directory has to exist before the child starts, since its path goes into the child's
        // LD_LIBRARY_PATH. The object stays in scope until the child has finished, and
        // VCQN5_LIBDIR tells the child where to put the library later.
        kvrn::test::TempRoot nolib("vcqn5-nolib", kvrn::test::TempRoot::Plain);
        auto r = kvrn::test::reexec_current_test(
            {"LD_LIBRARY_PATH=" + nolib.str(), "VCQN5_LIBDIR=" + nolib.str(), "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
        EXPECT_TRUE(r.passed) << r.describe();
        return;
    }
    const char *dir = getenv("VCQN5_LIBDIR");
    ASSERT_NE(dir, nullptr);
    // Cleared so that the ENOENT checked below can only come from this open.
    errno = 0;
    EXPECT_EQ(vc_open("QN5B1C1", 0), -1);
    EXPECT_EQ(errno, ENOENT);  // the driver node, not the library
    EXPECT_EQ(QN5VcxxLibHandle, nullptr);
    EXPECT_EQ(vc_settonelen(5), -1);
    char qn5name[] = "QN5B1C1";
    EXPECT_EQ(ai_open(qn5name), -1);
    EXPECT_EQ(ai_close(3), -1);
    EXPECT_EQ(ai_getxmitslot(3, nullptr), -1);

    // The library appears later: the open does not try again.
    fs::copy_file(fs::path(VCQN5_FULL_DIR) / "libvcxqn5.so", fs::path(dir) / "libvcxqn5.so");
    errno = 0;
    EXPECT_EQ(vc_open("QN5B1C1", 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(QN5VcxxLibHandle, nullptr);
    // Asks the loader itself, which would also notice a library that was loaded and its handle
    // then dropped.
    EXPECT_EQ(dlopen("libvcxqn5.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// The channel-control calls on a tagged device: those with an entry of the
// same name reach it and send nothing; the transmit-slot assign and release
// calls, vc_getctexinfo and the resource calls take the driver path (absent
// here), never the entry.
TEST(QN5Full, ChannelControlCallsForwardOrTakeTheDriverPath) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = open_qn5("QN5B1C1");
    Loaded l;
    ASSERT_NE(l.j.reset, nullptr);
    unsigned short v = 0;
    int slot = 3;
    SC_TSINFO ts{1, &slot};
    VC_ECRCT ecr{4, 0};
    CT_DEVINFO ct{};
    FEATURE_TABLE ft{};
    struct Case {
        const char *entry;
        std::function<int()> call;
    } forwarded[] = {
        {"vc_setparm", [&] { return vc_setparm(dev, 0x12, &v); }},
        {"vc_getparm", [&] { return vc_getparm(dev, 0x12, &v); }},
        {"vc_setrings", [&] { return vc_setrings(dev, 2); }},
        {"vc_setdigbuf", [&] { return vc_setdigbuf(dev, VC_DIGTRUNC); }},
        {"vc_listen", [&] { return vc_listen(dev, &ts); }},
        {"vc_unlisten", [&] { return vc_unlisten(dev); }},
        {"vc_getxmitslot", [&] { return vc_getxmitslot(dev, &ts); }},
        {"vc_listenecr", [&] { return vc_listenecr(dev, &ts); }},
        {"vc_listenecrex", [&] { return vc_listenecrex(dev, &ts, &ecr); }},
        {"vc_unlistenecr", [&] { return vc_unlistenecr(dev); }},
        {"vc_getxmitslotecr", [&] { return vc_getxmitslotecr(dev, &ts); }},
        {"ag_listen", [&] { return ag_listen(dev, &ts); }},
        {"ag_unlisten", [&] { return ag_unlisten(dev); }},
        {"ag_getxmitslot", [&] { return ag_getxmitslot(dev, &ts); }},
        {"vc_route", [&] { return vc_route(dev, 1, 2); }},
        {"vc_routerxtx", [&] { return vc_routerxtx(dev, 1, 2, 3); }},
        {"ag_getctinfo", [&] { return ag_getctinfo(dev, &ct); }},
        {"vc_getctinfo", [&] { return vc_getctinfo(dev, &ct); }},
        {"vc_getfeaturelist", [&] { return vc_getfeaturelist(dev, &ft); }},
        {"vc_creatone", [&] { return vc_creatone(dev, &current); }},
        {"vc_addtone", [&] { return vc_addtone(dev, 'a', 1); }},
        {"vc_deltones", [&] { return vc_deltones(dev); }},
        {"vc_enbtone", [&] { return vc_enbtone(dev, 250, 3); }},
        {"vc_distone", [&] { return vc_distone(dev, 250, 3); }},
        {"vc_playtone",
         [&] {
             TN_GEN t{};
             return vc_playtone(dev, &t, nullptr, 0);
         }},
        {"vc_playtoneEx", [&] { return vc_playtoneEx(dev, vc_get_tngencad(1), nullptr, 0); }},
        {"vc_initcallp", [&] { return vc_initcallp(dev); }},
        {"vc_getdig",
         [&] {
             DV_DIGIT d{};
             return vc_getdig(dev, nullptr, &d, 0);
         }},
        {"vc_getdigEx",
         [&] {
             DV_DIGITEX x{};
             return vc_getdigEx(dev, nullptr, &x, 0);
         }},
        {"vc_dial",
         [&] {
             char s[] = "123";
             return vc_dial(dev, s, nullptr, 0);
         }},
    };
    // Each case gets its own result, 3001 for vc_setparm, 3002 for vc_getparm and so on, so a call
    // that reaches the wrong entry cannot return the expected number.
    int want = 3000;
    for (const Case &c : forwarded) {
        SCOPED_TRACE(c.entry);
        l.j.reset();
        l.j.set_result(c.entry, ++want);
        EXPECT_EQ(c.call(), want);
        ASSERT_EQ(l.j.count(), 1);
        // Only the start of the line is compared, since the arguments include addresses of locals.
        // The opening parenthesis matters: without it vc_getdig would also accept a line from
        // vc_getdigEx.
        EXPECT_EQ(l.entry(0).rfind(std::string(c.entry) + "(", 0), 0u) << l.entry(0);
    }
    CTEX_DEVINFO ex{};
    unsigned status = 0, total = 0, ndsp = 0;
    unsigned char usage[48];
    std::function<int()> driver_path[] = {
        [&] { return vc_assignxmitslot(dev, &ts, 1); },
        [&] { return vc_unassignxmitslot(dev, 1); },
        [&] { return vc_assignxmitslotecr(dev, &ts, 1); },
        [&] { return vc_unassignxmitslotecr(dev, 1); },
        [&] { return ag_assignxmitslot(dev, &ts, 1); },
        [&] { return ag_unassignxmitslot(dev, 1); },
        [&] { return vc_getctexinfo(dev, &ex); },
        [&] { return vc_assignresource(dev, 1); },
        [&] { return vc_unassignresource(dev, 1); },
        [&] { return vc_GetRscStatus(dev, 1, &status); },
        [&] { return vc_getdsprs(dev, 1, usage, &total, &ndsp); },
    };
    // The empty journal is the real proof here, as -1 alone could also be a failure answered by
    // the library.
    l.j.reset();
    for (auto &call : driver_path)
        EXPECT_EQ(call(), -1);
    EXPECT_EQ(l.j.count(), 0);
    EXPECT_EQ(vc_close(dev), 0);
}

// Play and record on a tagged device: every entry point reaches the entry of
// its name (the FSK ones through their Qn5_ forwarders), except the two-slot
// records vc_recm and vc_recmf, which never forward.
TEST(QN5Full, PlayAndRecordCallsForward) {
    KVRN_REEXEC_WITH_ENV({kFull, "KVRN_DEVROOT", "KVRN_QN5_JOURNAL"});
    const int dev = open_qn5("QN5B1C1");
    Loaded l;
    ASSERT_NE(l.j.reset, nullptr);
    VC_IOTT io{};
    io.io_type = IO_CHAIN_LAST;
    VC_XPB x{FILE_FORMAT_VOX, 7, DRT_8KHZ, 8, 0};
    // A path that cannot be opened: a call that handled the file itself instead of forwarding the
    // name would not come back with the result set for its entry.
    char file[] = "/nonexistent/f.vox";
    int slots[2] = {1, 2};
    SC_TSINFO ts{2, slots};
    ADSI_XFERSTRUC p{sizeof p, 1, 2};
    VC_UIO u{}, old{};
    struct Case {
        const char *entry;
        std::function<int()> call;
    } forwarded[] = {
        {"vc_play", [&] { return vc_play(dev, &io, nullptr, 0); }},
        {"vc_rec", [&] { return vc_rec(dev, &io, nullptr, 0); }},
        {"vc_playiottdata", [&] { return vc_playiottdata(dev, &io, nullptr, &x, 0); }},
        {"vc_reciottdata", [&] { return vc_reciottdata(dev, &io, nullptr, &x, 0); }},
        {"vc_mreciottdata", [&] { return vc_mreciottdata(dev, &io, nullptr, &x, 0, &ts); }},
        {"vc_playf", [&] { return vc_playf(dev, file, nullptr, 0); }},
        {"vc_recf", [&] { return vc_recf(dev, file, nullptr, 0); }},
        {"vc_playvox", [&] { return vc_playvox(dev, file, nullptr, &x, 0); }},
        {"vc_playwav", [&] { return vc_playwav(dev, file, nullptr, 0); }},
        {"vc_recvox", [&] { return vc_recvox(dev, file, nullptr, &x, 0); }},
        {"vc_recwav", [&] { return vc_recwav(dev, file, nullptr, &x, 0); }},
        {"vc_TxIottData", [&] { return vc_TxIottData(dev, &io, nullptr, 1, &p, 0); }},
        {"vc_RxIottData", [&] { return vc_RxIottData(dev, &io, nullptr, 1, &p, 0); }},
        {"vc_TxRxIottData", [&] { return vc_TxRxIottData(dev, &io, nullptr, &io, nullptr, 1, &p, 0); }},
        {"vc_setdevuio", [&] { return vc_setdevuio(dev, &u, &old); }},
    };
    // Results run from 4001 for vc_play upwards, one for each call, as in the channel-control
    // test.
    int want = 4000;
    for (const Case &c : forwarded) {
        SCOPED_TRACE(c.entry);
        l.j.reset();
        l.j.set_result(c.entry, ++want);
        EXPECT_EQ(c.call(), want);
        ASSERT_EQ(l.j.count(), 1);
        EXPECT_EQ(l.entry(0).rfind(std::string(c.entry) + "(", 0), 0u) << l.entry(0);
    }
    // Without this reset the line of the last forwarded call, vc_setdevuio, would still be
    // counted.
    l.j.reset();
    EXPECT_EQ(vc_recm(dev, &io, nullptr, 0, &ts), -1);
    EXPECT_EQ(vc_recmf(dev, file, nullptr, 0, &ts), -1);
    EXPECT_EQ(l.j.count(), 0) << "the two-slot records run the driver path";
    EXPECT_EQ(vc_close(dev), 0);
}

}  // namespace
