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
//   returns its exit status and output.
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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

extern char **environ;

namespace kvrn::test {

// What a child process did.
struct ChildResult {
    bool passed = false;  // exit status 0 (and, for test bodies, no failure)
    bool skipped = false;  // a re-run test was skipped in the child
    bool timed_out = false;  // killed after the time limit
    int exit_code = -1;  // exit status when the child exited
    int signal = 0;  // signal number when a signal ended the child
    std::string output;  // the child's standard output and error, interleaved

    std::string describe() const {
        std::string how;
        if (timed_out)
            how = "child timed out and was killed";
        else if (signal != 0)
            how = "child killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        else
            how = "child exited with status " + std::to_string(exit_code);
        return how + "\n---- child output ----\n" + output + "---- end of child output ----";
    }
};

// Name of the variable that marks a re-run test's process with the test's name.
inline constexpr const char *kIsolatedTestEnv = "KVRN_ISOLATED_TEST";

// Default limit for one child: generous for sanitized builds.
inline constexpr std::chrono::milliseconds kChildTimeout{60000};

namespace detail {

// Forks; the child's standard output and error go to a pipe that the parent
// reads until the child ends (or the limit passes, when the child is killed).
// in_child runs in the child and must not return.
inline ChildResult run_child(const std::function<void()> &in_child, std::chrono::milliseconds limit) {
    ChildResult r;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        r.output = std::string("pipe2 failed: ") + std::strerror(errno) + "\n";
        return r;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid < 0) {
        r.output = std::string("fork failed: ") + std::strerror(errno) + "\n";
        ::close(fds[0]);
        ::close(fds[1]);
        return r;
    }
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        in_child();
        ::_exit(126);
    }
    ::close(fds[1]);

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool reaped = false;
    bool eof = false;
    char buf[4096];
    while (!eof) {
        auto now = std::chrono::steady_clock::now();
        if (!reaped && now >= deadline) {
            ::kill(pid, SIGKILL);
            r.timed_out = true;
        }
        // Poll in short steps so that a child that has ended is noticed even
        // when a process it started still holds the pipe open.
        struct pollfd p = {fds[0], POLLIN, 0};
        int n = ::poll(&p, 1, reaped ? 0 : 50);
        if (n > 0) {
            ssize_t got = ::read(fds[0], buf, sizeof buf);
            if (got > 0) {
                r.output.append(buf, static_cast<size_t>(got));
                continue;
            }
            if (got == 0 || errno != EINTR)
                eof = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (reaped)
            break;  // ended, and nothing more is readable now
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid)
            reaped = true;
    }
    ::close(fds[0]);
    if (!reaped) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (WIFEXITED(status)) {
        r.exit_code = WEXITSTATUS(status);
        r.passed = !r.timed_out && r.exit_code == 0;
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    return r;
}

// The current environment with changes: "NAME=value" sets, "NAME" unsets.
inline std::vector<std::string> changed_environment(const std::vector<std::string> &changes) {
    std::vector<std::string> env;
    for (char **e = environ; e != nullptr && *e != nullptr; ++e)
        env.emplace_back(*e);
    for (const std::string &c : changes) {
        std::string name = c.substr(0, c.find('='));
        std::erase_if(env, [&](const std::string &v) {
            return v.compare(0, name.size(), name) == 0 && v.size() > name.size() && v[name.size()] == '=';
        });
        if (c.find('=') != std::string::npos)
            env.push_back(c);
    }
    return env;
}

inline std::vector<char *> c_strings(std::vector<std::string> &v) {
    std::vector<char *> out;
    for (std::string &s : v)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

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

// Runs argv (argv[0] looked up on PATH when it has no '/') with the current
// environment changed by env ("NAME=value" sets, "NAME" unsets).
inline ChildResult run_with_env(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                                std::chrono::milliseconds limit = kChildTimeout) {
    if (argv.empty()) {
        ChildResult r;
        r.output = "run_with_env: no program given\n";
        return r;
    }
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = detail::changed_environment(env);
    std::vector<char *> cargs = detail::c_strings(args);
    std::vector<char *> cvars = detail::c_strings(vars);
    return detail::run_child(
        [&] {
            ::execvpe(cargs[0], cargs.data(), cvars.data());
            std::fprintf(stderr, "run_with_env: cannot run %s: %s\n", cargs[0], std::strerror(errno));
            std::fflush(stderr);
            ::_exit(127);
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
