// The stand-in frame seen from a test: a sample stand-in is loaded with dlopen
// and its journal and results are driven through its own handle.
#include "qn5_journal.h"

#include <gtest/gtest.h>
#include <temp_root.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Named like an entry of the sample and exported by this program: the sample's
// own calls of smp_open must not land here.
extern "C" int smp_open(const char *, int) { return -77; }

extern "C" int qn5_c_header_count(void *handle);

namespace {

using OpenFn = int (*)(const char *, int);
using DialFn = int (*)(int, const char *, unsigned short);
using NameFn = char *(*)(int);
using InitFn = int (*)(void);
using ReopenFn = int (*)(const char *);

// The result contains a slash, so dlopen takes exactly this file and does not search the library
// path.
std::string sample_path(const char *variant, const char *file = "libqn5sample.so") {
    return std::string(QN5_SAMPLE_DIR) + "/" + variant + "/" + file;
}

// One loaded sample with its journal; the journal starts empty.
class SampleStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        // The handle is never closed, so later tests in this process get the same loaded library
        // with its journal and chosen results still in place. That is why each test resets it on
        // both sides. RTLD_GLOBAL also puts the sample's names in the scope shared with this
        // program, which has an smp_open of its own.
        handle_ = dlopen(sample_path("full").c_str(), RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        ASSERT_EQ(qn5_journal_bind(handle_, &j_), 0);
        j_.reset();
    }
    void TearDown() override {
        // After a failed dlopen the journal functions were never bound, so there is nothing to
        // call.
        if (handle_ != nullptr)
            j_.reset();
    }
    // Looking up through the handle finds the library's own entry, not this program's function of
    // the same name. A missing entry gives null, so tests assert the pointer before calling it.
    template <typename F> F entry(const char *name) { return reinterpret_cast<F>(dlsym(handle_, name)); }
    // Copies the texts, so the result does not depend on the journal's storage.
    std::vector<std::string> records() {
        std::vector<std::string> out;
        for (int i = 0; i < j_.count(); ++i)
            out.emplace_back(j_.entry(i));
        return out;
    }
    static constexpr const char *QN5_JOURNAL_ENV_NAME = "KVRN_QN5_JOURNAL";
    kvrn::test::EnvGuard env_;  // the journal variable, restored after each test
    void *handle_ = nullptr;
    qn5_journal j_{};
};

TEST_F(SampleStandIn, RecordsEachCallWithItsArgumentsInOrder) {
    auto open = entry<OpenFn>("smp_open");
    auto dial = entry<DialFn>("smp_dial");
    auto init = entry<InitFn>("smp_init");
    ASSERT_TRUE(open && dial && init);
    // With no result chosen, each entry returns the default written in the sample: 1 for smp_open,
    // 0 for the other two.
    EXPECT_EQ(open("smpB1C1", 2), 1);
    EXPECT_EQ(dial(3, "12#", 0x8000), 0);
    EXPECT_EQ(init(), 0);
    // The mode 0x8000 must appear as 32768: it is an unsigned short, and reading it as signed
    // would give -32768.
    EXPECT_EQ(records(), (std::vector<std::string>{"smp_open(smpB1C1,2)", "smp_dial(3,12#,32768)", "smp_init()"}));
    // Valid indexes run from 0 to count() - 1. With three records, both -1 and 3 give null.
    EXPECT_EQ(j_.entry(-1), nullptr);
    EXPECT_EQ(j_.entry(3), nullptr);
    EXPECT_STREQ(j_.name(), "libqn5sample.so");
    EXPECT_EQ(qn5_c_header_count(handle_), 3);  // the same journal read from C
}

TEST_F(SampleStandIn, ChosenResultsReplaceDefaultsUntilCleared) {
    auto open = entry<OpenFn>("smp_open");
    auto name = entry<NameFn>("smp_name");
    ASSERT_TRUE(open && name);
    EXPECT_STREQ(name(1), "smpB1C1");
    // Static storage keeps the text alive for as long as the library may hold the pointer. The
    // check below compares addresses, so the very same pointer must come back.
    static char other[] = "other";
    j_.set_result("smp_open", -1);
    j_.set_result_ptr("smp_name", other);
    EXPECT_EQ(open("x", 0), -1);
    EXPECT_EQ(name(1), other);
    j_.set_result_ptr("smp_name", nullptr);  // NULL is a result like any other
    EXPECT_EQ(name(1), nullptr);
    j_.clear_results();
    EXPECT_EQ(open("x", 0), 1);
    EXPECT_STREQ(name(1), "smpB1C1");
    // Two calls of open and four of name; setting and clearing results adds no records.
    EXPECT_EQ(j_.count(), 6);  // results do not touch the journal
}

TEST_F(SampleStandIn, CountsCallsByExactName) {
    auto open = entry<OpenFn>("smp_open");
    auto reopen = entry<ReopenFn>("smp_reopen");
    ASSERT_TRUE(open && reopen);
    open("a", 0);
    reopen("b");  // records smp_reopen, then its own smp_open
    // One direct call plus the one made inside smp_reopen. Neither the prefix "smp_" nor a name
    // with its parenthesis matches, so counting is not a plain text search in the records.
    EXPECT_EQ(j_.calls("smp_open"), 2);
    EXPECT_EQ(j_.calls("smp_reopen"), 1);
    EXPECT_EQ(j_.calls("smp_"), 0);
    EXPECT_EQ(j_.calls("smp_reopen("), 0);
    EXPECT_EQ(j_.calls(nullptr), 0);
    j_.clear();
    EXPECT_EQ(j_.count(), 0);
    EXPECT_EQ(j_.calls("smp_open"), 0);
}

TEST_F(SampleStandIn, OwnCallsStayInsideTheStandIn) {
    auto reopen = entry<ReopenFn>("smp_reopen");
    ASSERT_NE(reopen, nullptr);
    // This program's smp_open is visible to the dynamic loader too. If the sample's inner call
    // were bound to it, the result would be -77 and the second record would be absent.
    EXPECT_EQ(reopen("smpB2C1"), 1);  // the sample's smp_open, not this program's -77
    EXPECT_EQ(records(), (std::vector<std::string>{"smp_reopen(smpB2C1)", "smp_open(smpB2C1,0)"}));
}

TEST_F(SampleStandIn, KeepsLongAndMultiLineArgumentsWholeOnOneRecord) {
    auto open = entry<OpenFn>("smp_open");
    ASSERT_NE(open, nullptr);
    // Long enough to show up a record cut to a small fixed buffer.
    std::string long_name(1000, 'n');
    open(long_name.c_str(), 7);
    open("two\nlines", 1);
    open(nullptr, 0);
    ASSERT_EQ(j_.count(), 3);
    EXPECT_EQ(std::string(j_.entry(0)), "smp_open(" + long_name + ",7)");
    // The line break becomes a space, because the journal file holds one record per line.
    EXPECT_STREQ(j_.entry(1), "smp_open(two lines,1)");
    EXPECT_STREQ(j_.entry(2), "smp_open((null),0)");
}

TEST_F(SampleStandIn, EntryTextsStayValidWhileCallsGoOn) {
    auto init = entry<InitFn>("smp_init");
    ASSERT_NE(init, nullptr);
    init();
    // Keeps the raw pointer across 5000 more records. Storage that moved or freed old texts while
    // growing would leave it dangling.
    const char *first = j_.entry(0);
    for (int i = 0; i < 5000; ++i)
        init();
    EXPECT_STREQ(first, "smp_init()");
    EXPECT_EQ(j_.count(), 5001);
}

TEST_F(SampleStandIn, AppendsToTheJournalFileNamedByTheEnvironment) {
    kvrn::test::TempRoot root("qn5journal");
    std::string file = root.path("journal");
    auto open = entry<OpenFn>("smp_open");
    auto init = entry<InitFn>("smp_init");
    ASSERT_TRUE(open && init);
    init();  // before the variable is set: memory only
    // The library is already loaded and has been called, so this takes effect only because the
    // variable is looked up again on later calls.
    env_.set(QN5_JOURNAL_ENV_NAME, file);
    open("smpB1C1", 0);
    init();
    env_.unset(QN5_JOURNAL_ENV_NAME);
    init();  // after: memory only again
    std::ifstream in(file);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "libqn5sample.so smp_open(smpB1C1,0)\nlibqn5sample.so smp_init()\n");
    EXPECT_EQ(j_.count(), 4);
}

TEST_F(SampleStandIn, UnwritableJournalFileLosesNoMemoryRecord) {
    // The folder does not exist, so the file cannot be opened. The call must still return its
    // default and be recorded in memory.
    env_.set(QN5_JOURNAL_ENV_NAME, "/nonexistent-dir/journal");
    auto init = entry<InitFn>("smp_init");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(j_.count(), 1);
}

TEST(StandInVariants, EachStandInKeepsItsOwnJournal) {
    void *a = dlopen(sample_path("full").c_str(), RTLD_NOW | RTLD_GLOBAL);
    void *b = dlopen(sample_path("other", "libqn5other.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(a, nullptr) << dlerror();
    ASSERT_NE(b, nullptr) << dlerror();
    // Both libraries export the same names into the global scope. Binding through each handle
    // keeps the journals apart, and the result 9 chosen for the second must not change what the
    // first returns.
    qn5_journal ja{}, jb{};
    ASSERT_EQ(qn5_journal_bind(a, &ja), 0);
    ASSERT_EQ(qn5_journal_bind(b, &jb), 0);
    ja.reset();
    jb.reset();
    jb.set_result("smp_init", 9);
    auto init_a = reinterpret_cast<InitFn>(dlsym(a, "smp_init"));
    auto init_b = reinterpret_cast<InitFn>(dlsym(b, "smp_init"));
    ASSERT_TRUE(init_a && init_b);
    EXPECT_EQ(init_a(), 0);
    EXPECT_EQ(init_b(), 9);
    EXPECT_EQ(init_b(), 9);
    EXPECT_EQ(ja.count(), 1);
    EXPECT_EQ(jb.count(), 2);
    EXPECT_STREQ(jb.name(), "libqn5other.so");
    ja.reset();
    jb.reset();
}

TEST(StandInVariants, LackingVariantHasNoSuchEntry) {
    void *h = dlopen(sample_path("lacking").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    // The lookup covers this library and its dependencies only, so an smp_dial from a full variant
    // loaded earlier in the process is not found.
    EXPECT_EQ(dlsym(h, "smp_dial"), nullptr);
    EXPECT_NE(dlsym(h, "smp_open"), nullptr);
    qn5_journal j{};
    EXPECT_EQ(qn5_journal_bind(h, &j), 0);
}

TEST(StandInVariants, BindRefusesWhatIsNotAStandIn) {
    qn5_journal j{};
    EXPECT_EQ(qn5_journal_bind(nullptr, &j), -1);
    EXPECT_EQ(j.count, nullptr);
    // RTLD_NOLOAD only returns a handle to a library already in the process. It gives a valid
    // handle that lacks the journal functions, and a refused bind must leave the struct's pointers
    // null.
    void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(libc, nullptr);
    EXPECT_EQ(qn5_journal_bind(libc, &j), -1);
    EXPECT_EQ(j.count, nullptr);
    EXPECT_EQ(qn5_journal_bind(libc, nullptr), -1);
}

}  // namespace
