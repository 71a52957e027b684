// Running a test body in a process of its own.
//
// Some behaviour can be seen once per process only: a library loaded at run
// time is tried once, a variable such as LD_LIBRARY_PATH or KVRN_TRACE is read
// when the process starts or at first use. These helpers give a test a fresh
// process and turn the child's failures, crashes and hangs into a failure of
// the test, with the child's output.
//
//   KVRN_IN_CHILD({ ... EXPECT_EQ(...); ... });
//       runs the block in a forked child (same binary, same state as at the
//       fork); new gtest failures, a crash or a time-out fail the test.
//
//   KVRN_REEXEC_WITH_ENV({"LD_LIBRARY_PATH=/some/dir", "KVRN_TRACE"});
//       first statement of a test: the test re-runs in a new process of the
//       same binary (exec, --gtest_filter=<this test>) whose environment has
//       these changes ("NAME=value" sets, "NAME" alone unsets); the parent
//       checks the child's result and returns; in the child the macro does
//       nothing and the rest of the test runs there.
//
//   run_with_env(argv, env) runs any program with a changed environment and
//   returns its exit status and output (child_process.h, free of gtest).
//
// A fork copies only the calling thread: a body that needs a thread of its
// own (the event runtime's, say) starts it in the child, or the test uses
// KVRN_REEXEC_WITH_ENV. With a fixture, SetUp and TearDown run in the parent
// and again in the re-run child; in_reexec_child() tells them apart.
//
// Header only.
#ifndef KVRN_TESTS_SUPPORT_ISOLATED_H
#define KVRN_TESTS_SUPPORT_ISOLATED_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"

namespace kvrn::test {

// Name of the variable that marks a re-run test's process with the test's name.
inline constexpr const char *kIsolatedTestEnv = "KVRN_ISOLATED_TEST";

namespace detail {

inline std::string current_test_name() {
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    if (t == nullptr)
        return std::string();
    return std::string(t->test_suite_name()) + "." + t->name();
}

}  // namespace detail

// Runs body in a forked child. It passes when the body adds no gtest failure,
// throws nothing and the child ends normally within the limit.
inline ChildResult run_isolated(const std::function<void()> &body, std::chrono::milliseconds limit = kChildTimeout) {
    return detail::run_child(
        [&body] {
            const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
            const ::testing::TestResult *tr = t ? t->result() : nullptr;
            const int before = tr ? tr->total_part_count() : 0;
            int code = 0;
            try {
                body();
            } catch (const std::exception &e) {
                std::printf("isolated child: exception: %s\n", e.what());
                code = 1;
            } catch (...) {
                std::printf("isolated child: unknown exception\n");
                code = 1;
            }
            if (tr != nullptr) {
                for (int i = before; i < tr->total_part_count(); ++i) {
                    if (tr->GetTestPartResult(i).failed()) {
                        code = 1;
                    }
                }
            }
            if (code != 0)
                std::printf("isolated child: failed\n");
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(code);
        },
        limit);
}

// True in the process that KVRN_REEXEC_WITH_ENV started for the current test.
inline bool in_reexec_child() {
    const char *mark = std::getenv(kIsolatedTestEnv);
    return mark != nullptr && detail::current_test_name() == mark;
}

// Re-runs the current test alone in a new process of this binary with the
// environment changed by env. It passes when the child reports the test as
// passed (or skipped: then skipped is set).
inline ChildResult reexec_current_test(const std::vector<std::string> &env,
                                       std::chrono::milliseconds limit = kChildTimeout) {
    const std::string name = detail::current_test_name();
    std::vector<std::string> changes = env;
    changes.push_back(std::string(kIsolatedTestEnv) + "=" + name);
    changes.push_back("GTEST_OUTPUT");  // the child must not overwrite the parent's report
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("/proc/self/exe");
    ChildResult r = run_with_env({exe, "--gtest_filter=" + name, "--gtest_color=no"}, changes, limit);
    if (r.passed) {
        if (r.output.find("[  SKIPPED ] " + name) != std::string::npos) {
            r.skipped = true;
        } else if (r.output.find("[       OK ] " + name) == std::string::npos) {
            r.passed = false;
            r.output += "isolated: the test did not run in the child\n";
        }
    }
    return r;
}

}  // namespace kvrn::test

// Runs the block in a forked child; its failures, crash or hang fail the test.
#define KVRN_IN_CHILD(...)                                                                                             \
    do {                                                                                                               \
        ::kvrn::test::ChildResult kvrn_child_ = ::kvrn::test::run_isolated([&] { __VA_ARGS__; });                      \
        EXPECT_TRUE(kvrn_child_.passed) << kvrn_child_.describe();                                                     \
    } while (0)

// First statement of a test: re-runs the test in a new process with the
// environment changed ({"NAME=value", "NAME"}); the rest of the test runs there.
#define KVRN_REEXEC_WITH_ENV(...)                                                                                      \
    do {                                                                                                               \
        if (!::kvrn::test::in_reexec_child()) {                                                                        \
            ::kvrn::test::ChildResult kvrn_child_ =                                                                    \
                ::kvrn::test::reexec_current_test(std::vector<std::string> __VA_ARGS__);                               \
            if (kvrn_child_.skipped)                                                                                   \
                GTEST_SKIP() << "skipped in the child process";                                                        \
            EXPECT_TRUE(kvrn_child_.passed) << kvrn_child_.describe();                                                 \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

#endif
