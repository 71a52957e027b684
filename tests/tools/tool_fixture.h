// The fixtures of the tool tests: a tool program run as a child with its
// standard input given and its output, error stream and exit status kept;
// and a fresh root (KVRN_ROOT, KVRN_DEVROOT) with kvsim serving a catalogue
// there for the length of a test. Header only.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "kvsim_control.h"
#include "temp_root.h"

namespace tooltest {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

inline std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void spit(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// Runs program with args (argv[0] is the program's path) in the current
// environment; input is its standard input.
inline ToolRun run_tool(const std::string &program, const std::vector<std::string> &args,
                        const std::string &input = "") {
    const kvrn::test::TempRoot room("kvtool", kvrn::test::TempRoot::Plain);
    const std::string dir = room.str();
    const std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
    spit(in, input);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fi = open(in.c_str(), O_RDONLY), fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                  fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fi, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ToolRun r;
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// A fresh root with kvsim serving catalogue in its dev folder.
class ToolSim : public ::testing::Test {
protected:
    kvrn::test::TempRoot root;
    kvrn::test::RootEnv env{root};
    const char *catalogue;
    bool started = false;

    explicit ToolSim(const char *cat) : catalogue(cat) {}

    void SetUp() override {
        const kvrn::test::ChildResult r =
            kvrn::test::run_with_env({KVSIM_BIN, "--devroot", root.devroot(), "--catalogue", catalogue}, {});
        ASSERT_TRUE(r.passed) << "kvsim on " << catalogue << ": " << r.describe();
        started = true;
    }
    void TearDown() override {
        if (started)
            kvsim::control("stop");
    }
    // A control command that must answer "ok..."; its answer.
    std::string control(const std::string &command) {
        const std::string a = kvsim::control(command);
        EXPECT_EQ(a.rfind("ok", 0), 0u) << command << ": " << a;
        return a;
    }
    std::string cfg(const std::string &name) const { return root.path("usr/kelvarin/cfg/" + name); }
    std::string log(const std::string &name) const { return root.path("usr/kelvarin/log/" + name); }
};

}  // namespace tooltest
