// Runs a program on a pseudo-terminal the way an operator would: each step
// waits until the screen shows a given text (after what earlier steps
// matched) and then types a line. A stub tput first on PATH prints
// kPtyClearMark for every screen clear. Returns what the screen showed and
// how the program ended.
//
//   kvrn::test::PtyRun run{{"/path/prog", "-x"}};
//   run.steps = {{"begin...", ""}, {"(0): ", "2"}};
//   kvrn::test::PtyResult r = kvrn::test::run_on_pty(run);
//   EXPECT_EQ(r.status, 0);  EXPECT_NE(r.screen.find("..."), npos);
#ifndef KVRN_TESTS_SUPPORT_PTY_SESSION_H
#define KVRN_TESTS_SUPPORT_PTY_SESSION_H

#include <functional>
#include <string>
#include <vector>

namespace kvrn::test {

inline constexpr const char kPtyClearMark[] = "<<clear>>";

struct PtyStep {
    std::string expect;  // wait for this text; empty: type at once
    std::string type;  // then type this
    bool newline = true;  // and a line end
};

struct PtyRun {
    std::vector<std::string> argv;
    std::vector<PtyStep> steps;
    std::vector<std::string> env;  // "NAME=value" added for the child
    std::function<void()> in_child;  // runs in the child just before exec
    bool end_input = false;  // type end of input after the last step
    int timeout_ms = 60000;  // the limit of the whole run, generous for a loaded machine
};

struct PtyResult {
    std::string screen;  // everything the program wrote
    int status = -1;  // exit status, or -1 when it did not exit normally
    bool timed_out = false;  // a step's text never came, or the program never ended
    std::string missing;  // the text a step waited for in vain
    int clears = 0;  // screen clears seen
};

PtyResult run_on_pty(const PtyRun &run);

}  // namespace kvrn::test

#endif
