// The isolated-process helpers: failures, crashes and hangs of a child reach
// the parent; a test re-run with LD_LIBRARY_PATH loads the stand-in variant of
// that directory by its plain name.
#include "isolated.h"
#include "qn5_journal.h"

#include <gtest/gtest.h>
#include <temp_root.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

using kvrn::test::ChildResult;
using kvrn::test::run_isolated;
using kvrn::test::run_with_env;

TEST(IsolatedChild, PassingBodyPasses) {
    int seen = 0;
    // The body runs in a forked copy of the process, so its assignment cannot reach the parent's
    // variable. The printed text is not flushed here and must still arrive in the output.
    ChildResult r = run_isolated([&] {
        seen = 1;  // the child's copy only
        std::printf("hello from the child\n");
        EXPECT_EQ(seen, 1);
    });
    EXPECT_TRUE(r.passed) << r.describe();
    EXPECT_NE(r.output.find("hello from the child"), std::string::npos);
    EXPECT_EQ(seen, 0);
}

TEST(IsolatedChild, FailuresCrashesAndHangsFailWithTheChildsOutput) {
    // The signal is 0 when the child ends by itself, even if it fails. Only the abort and the kill
    // after the time limit report one.
    struct Case {
        const char *what;
        std::function<void()> body;
        bool timed_out;
        int signal;
        const char *text;
    };
    const Case cases[] = {
        {"expect", [] { EXPECT_EQ(1, 2) << "marker-expect"; }, false, 0, "marker-expect"},
        {"assert", [] { ASSERT_TRUE(false) << "marker-assert"; }, false, 0, "marker-assert"},
        {"throw", [] { throw std::runtime_error("marker-throw"); }, false, 0, "marker-throw"},
        {"abort",
         [] {
             std::fprintf(stderr, "marker-abort\n");
             std::abort();
         },
         false, SIGABRT, "marker-abort"},
        {"exit",
         [] {
             // _exit skips the flushing of stdio buffers, so without the explicit flush the marker
             // would be lost. The body never returns to the helper, and that too must count as a
             // failure.
             std::printf("marker-exit\n");
             std::fflush(stdout);
             ::_exit(3);
         },
         false, 0, "marker-exit"},
        {"hang",
         [] {
             // The child is ended by SIGKILL, which leaves it no chance to flush, so the text has
             // to go out before the wait.
             std::printf("marker-hang\n");
             std::fflush(stdout);
             // pause returns after a handled signal; the loop keeps the child hanging until it is
             // killed.
             for (;;)
                 ::pause();
         },
         true, SIGKILL, "marker-hang"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the hanging case uses up the 1500 ms; the others end on their own.
        ChildResult r = run_isolated(c.body, std::chrono::milliseconds(1500));
        EXPECT_FALSE(r.passed);
        EXPECT_EQ(r.timed_out, c.timed_out);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
        EXPECT_NE(r.describe().find(c.text), std::string::npos);
    }
}

TEST(IsolatedChild, FailuresBeforeTheForkAreNotTheChilds) {
    // The outer child fails first, then runs an inner child that passes: the
    // outer failure must not be counted against the inner child.
    ChildResult outer = run_isolated([] {
        // This marks the current test as failed in the outer child, and the inner child inherits
        // that state through the fork. The inner verdict can only travel up as printed text, since
        // the outer child's memory is gone when it ends.
        ADD_FAILURE() << "outer failure";
        ChildResult inner = run_isolated([] {});
        std::printf(inner.passed ? "inner-passed\n" : "inner-failed\n");
    });
    EXPECT_FALSE(outer.passed);
    EXPECT_NE(outer.output.find("outer failure"), std::string::npos) << outer.output;
    EXPECT_NE(outer.output.find("inner-passed"), std::string::npos) << outer.output;
}

TEST(IsolatedChild, EndsWhenTheChildEndsEvenIfItsOwnChildKeepsTheOutput) {
    // The child leaves a background process holding its standard output.
    auto start = std::chrono::steady_clock::now();
    // The background sleep inherits the output, so reading until end of file would block for 30
    // seconds. The shell prints its process id so that it can be killed afterwards.
    ChildResult r = run_isolated([] { std::system("sleep 30 & echo pid=$!"); });
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.passed) << r.describe();
    // Ten seconds leaves room for a slow machine yet stays well below the 30 of the sleep.
    EXPECT_LT(took, std::chrono::seconds(10));
    auto at = r.output.find("pid=");
    ASSERT_NE(at, std::string::npos) << r.output;
    // Skips the four characters of "pid=" and reads the digits; atoi stops at the line break.
    pid_t left = static_cast<pid_t>(std::atoi(r.output.c_str() + at + 4));
    // The id must be positive: kill with 0 signals the caller's whole process group, and -1 nearly
    // every process it may signal.
    ASSERT_GT(left, 0);
    ::kill(left, SIGKILL);
}

TEST(IsolatedChild, MacroRunsTheBlockInAChild) {
    int n = 5;
    KVRN_IN_CHILD({
        n += 1;
        EXPECT_EQ(n, 6);
        EXPECT_NE(::getpid(), 0);
    });
    EXPECT_EQ(n, 5);
}

TEST(RunWithEnv, SetsAndUnsetsVariables) {
    // Gives the variable a value in the parent, so "unset" in the child's output proves it was
    // removed rather than never there.
    kvrn::test::EnvGuard env({"KVRN_ISOLATED_PROBE=parent"});
    // An entry with = sets a variable and a bare name removes it. The shell form ${NAME-unset}
    // prints "unset" only for a missing variable, not for an empty one.
    ChildResult r = run_with_env({"sh", "-c", "echo \"a=$KVRN_A b=${KVRN_ISOLATED_PROBE-unset}\"; exit 4"},
                                 {"KVRN_A=1", "KVRN_ISOLATED_PROBE"});
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.output, "a=1 b=unset\n");

    r = run_with_env({"sh", "-c", "exit 0"}, {});
    EXPECT_TRUE(r.passed) << r.describe();
}

TEST(RunWithEnv, MissingProgramIsAFailureWithAReason) {
    ChildResult r = run_with_env({"/nonexistent/program"}, {});
    EXPECT_FALSE(r.passed);
    // 127 is the shell's usual status for a command that is not found.
    EXPECT_EQ(r.exit_code, 127);
    EXPECT_NE(r.output.find("/nonexistent/program"), std::string::npos);
    // An empty command must come back as a failed result too.
    r = run_with_env({}, {});
    EXPECT_FALSE(r.passed);
}

// Loads the sample by its plain name, as the system's loaders do: which variant
// comes is decided by LD_LIBRARY_PATH at the start of the process.
void expect_variant(bool has_dial) {
    // The loader takes LD_LIBRARY_PATH from the environment the process started with. Changing it
    // in a running process would not move this search, hence the re-run of the tests that call
    // this function.
    void *h = dlopen("libqn5sample.so", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_EQ(dlsym(h, "smp_dial") != nullptr, has_dial);
    qn5_journal j{};
    ASSERT_EQ(qn5_journal_bind(h, &j), 0);
    auto init = reinterpret_cast<int (*)(void)>(dlsym(h, "smp_init"));
    ASSERT_NE(init, nullptr);
    init();
    // The process is fresh and has just loaded the library, so the count is exact without a reset.
    EXPECT_EQ(j.calls("smp_init"), 1);
}

TEST(ReexecWithEnv, FullVariantFromLibraryPath) {
    // The lines after the macro run in the re-run child, which starts with the new variable; the
    // parent does not go on to them.
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" QN5_SAMPLE_DIR "/full"});
    EXPECT_TRUE(kvrn::test::in_reexec_child());
    expect_variant(true);
}

TEST(ReexecWithEnv, LackingVariantFromLibraryPath) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" QN5_SAMPLE_DIR "/lacking"});
    expect_variant(false);
}

TEST(ReexecWithEnv, AbsentLibraryLoadsNothing) {
    KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=" QN5_SAMPLE_DIR "/nothing-here"});
    EXPECT_EQ(dlopen("libqn5sample.so", RTLD_NOW | RTLD_GLOBAL), nullptr);
}

TEST(ReexecWithEnv, ChildsJournalFileReachesTheParent) {
    kvrn::test::TempRoot root("qn5reexec");
    std::string file = root.path("journal");
    // A test re-run on its own: its child loads the full sample and calls it.
    ChildResult r = run_with_env({"/proc/self/exe", "--gtest_filter=ReexecWithEnv.FullVariantFromLibraryPath"},
                                 {"KVRN_QN5_JOURNAL=" + file});
    // The command starts this same test binary, and that test re-runs itself once more. The
    // journal variable passes down through both starts to the process that loads the sample.
    EXPECT_TRUE(r.passed) << r.describe();
    FILE *f = std::fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256] = {0};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    // fgets keeps the line break, so it belongs to the expected text.
    EXPECT_STREQ(line, "libqn5sample.so smp_init()\n");
}

TEST(ReexecWithEnv, ChildsFailureFailsTheParent) {
    // One body plays both sides, and the probe variable tells them apart.
    if (std::getenv("KVRN_REEXEC_PROBE") == nullptr) {
        // Parent side: re-run this test with the probe set and expect failure.
        ChildResult r = kvrn::test::reexec_current_test({"KVRN_REEXEC_PROBE=fail"});
        EXPECT_FALSE(r.passed);
        EXPECT_NE(r.output.find("marker-reexec"), std::string::npos) << r.describe();
        // Without this return the parent would go on to the failure meant for the child.
        return;
    }
    ASSERT_TRUE(kvrn::test::in_reexec_child());
    ADD_FAILURE() << "marker-reexec";
}

}  // namespace
