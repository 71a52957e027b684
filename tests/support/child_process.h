// Running a program, or a function, in a child process: its exit status,
// its standard output and error, and a time limit after which it is killed.
// Free of gtest, so that benchmarks use it as well as tests (isolated.h
// builds the test helpers on it).
//
//   ChildResult r = run_with_env({KVSIM_PATH, "--devroot", root, "--control", "stop"}, {});
//       runs the program with that argv (no shell), the environment changed
//       by the second list; r.exit_code, r.output.
//
// Header only.
#ifndef KVRN_TESTS_SUPPORT_CHILD_PROCESS_H
#define KVRN_TESTS_SUPPORT_CHILD_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace detail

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

}  // namespace kvrn::test

#endif
