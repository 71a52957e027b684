// The console harness itself: how a program in a tmux pane ended, and what
// it wrote last, are known however fast it ends. tmux alone shows a pane
// dead before it has its status, and drops output it had not read yet.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "temp_root.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

bool shows(const std::vector<std::string> &scr, const std::string &text) {
    for (const auto &row : scr)
        if (row.find(text) != std::string::npos)
            return true;
    return false;
}

class TmuxHarness : public ::testing::Test {
protected:
    void TearDown() override { session_.reset(); }
    TmuxSession &start(const std::vector<std::string> &argv) {
        session_.reset();
        const std::string d = dir_ + "/s" + std::to_string(++runs_);
        fs::create_directories(d);
        session_ = std::make_unique<TmuxSession>(d);
        EXPECT_TRUE(session_->start({}, argv));
        return *session_;
    }
    kvrn::test::TempRoot root_{"tmux-harness", kvrn::test::TempRoot::Plain};
    std::string dir_ = root_.dir().string();
    std::unique_ptr<TmuxSession> session_;
    int runs_ = 0;
};

// Programs that write a line and end at once, with each kind of status:
// every run gives the status and shows the line.
TEST_F(TmuxHarness, AProgramEndingAtOnceGivesItsStatusAndItsLastOutput) {
    struct Case {
        std::vector<std::string> argv;
        std::string shown;
        int status;
    };
    const std::vector<Case> cases = {
        {{"/bin/echo", "last words"}, "last words", 0},
        {{"/bin/ls", "/nonexistent-kvrn-path"}, "nonexistent-kvrn-path", 2},
        {{"/bin/false"}, "", 1},
    };
    for (int round = 0; round < 10; ++round)
        for (const Case &c : cases) {
            SCOPED_TRACE(c.argv[0] + " round " + std::to_string(round));
            TmuxSession &t = start(c.argv);
            EXPECT_EQ(t.wait_exit(), c.status);
            if (!c.shown.empty()) {
                std::vector<std::string> s;
                EXPECT_TRUE(t.wait_for([&](const std::vector<std::string> &x) { return shows(x, c.shown); }, &s))
                    << ::testing::PrintToString(s);
            }
        }
}

// The process id given is the program's: a signal sent to it ends the
// program, and the status tells which signal.
TEST_F(TmuxHarness, AProgramEndedByASignalGivesTheSignal) {
    TmuxSession &t = start({"/bin/sleep", "600"});
    const long pid = t.program_pid();
    ASSERT_GT(pid, 0);
    // The environment setter runs first and becomes the program.
    auto name = [&] {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string n;
        std::getline(comm, n);
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (name() != "sleep" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(name(), "sleep");
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    EXPECT_EQ(t.wait_exit(), 128 + SIGKILL);
}

}  // namespace
