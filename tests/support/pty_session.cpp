// The pseudo-terminal runner of pty_session.h: forkpty, a stub tput in a
// fresh folder first on PATH, echo switched off so the screen holds only
// what the program wrote, and a deadline for every wait.
#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "temp_root.h"

namespace kvrn::test {
namespace {

using Clock = std::chrono::steady_clock;

// Writes the stub tput into dir.
void write_stub_tput(const TempRoot &dir) {
    const std::string tput = dir.path("tput");
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable. The single quotes keep the shell from reading the mark's << and >> as
    // redirections.
    std::ofstream(tput) << "#!/bin/sh\nprintf '" << kPtyClearMark << "'\n";
    std::filesystem::permissions(tput, std::filesystem::perms::owner_all);
}

// Reads what is there within ms; false at the end of output.
bool pump(int fd, std::string &screen, int ms) {
    pollfd p{fd, POLLIN, 0};
    // A time-out or an interrupted poll counts as still open; the caller's deadline ends the
    // waiting.
    if (poll(&p, 1, ms) <= 0)
        return true;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    // On Linux, reading the master side fails with EIO once the last slave descriptor is closed,
    // so an error means the end just as 0 does.
    if (n <= 0)
        return false;
    screen.append(buf, static_cast<size_t>(n));
    return true;
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    // Matches don't overlap, and what must not be empty: the search would then never advance.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}
}  // namespace

PtyResult run_on_pty(const PtyRun &run) {
    PtyResult r;
    const TempRoot stub_dir("kvrn-tput", TempRoot::Plain);
    write_stub_tput(stub_dir);
    const std::string stub = stub_dir.str();
    termios tio{};
    cfmakeraw(&tio);
    tio.c_iflag = ICRNL;
    tio.c_oflag = 0;
    // ICANON gives the program whole lines and makes byte 4 end of input; ISIG turns byte 3 into
    // SIGINT.
    tio.c_lflag = ICANON | ISIG;
    tio.c_cflag = CS8 | CREAD;
    tio.c_cc[VEOF] = 4;
    tio.c_cc[VINTR] = 3;
    int fd = -1;
    const pid_t pid = forkpty(&fd, nullptr, &tio, nullptr);
    if (pid < 0)
        return r;
    if (pid == 0) {
        const char *path = std::getenv("PATH");
        const std::string p = stub + ":" + (path ? path : "/usr/bin:/bin");
        setenv("PATH", p.c_str(), 1);
        // Applied after the stub's PATH, so a PATH entry here replaces it. putenv keeps the
        // pointer it is given, hence the copy.
        for (const std::string &e : run.env)
            putenv(strdup(e.c_str()));
        if (run.in_child)
            run.in_child();
        std::vector<char *> args;
        for (const std::string &a : run.argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // No PATH search is done, so argv[0] must be a path.
        execv(args[0], args.data());
        _exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(run.timeout_ms);
    auto left = [&] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    };
    size_t seen = 0;
    bool open = true;
    for (const PtyStep &step : run.steps) {
        size_t at;
        // Text already read is searched before more is awaited. With "a: b: " on the screen,
        // expecting "a: " matches at 0 and moves seen to 3, where the next step's search begins.
        // An empty expect matches at seen at once.
        while ((at = r.screen.find(step.expect, seen)) == std::string::npos && open && left() > 0)
            open = pump(fd, r.screen, std::min(left(), 100));
        if (at == std::string::npos) {
            // Also set when the output ended without the text.
            r.timed_out = true;
            r.missing = step.expect;
            break;
        }
        seen = at + step.expect.size();
        const std::string text = step.type + (step.newline ? "\n" : "");
        if (!text.empty() && write(fd, text.data(), text.size()) < 0)
            break;
    }
    if (run.end_input && !r.timed_out) {
        // Ends input only at the start of a line; after a step without newline it just hands over
        // the partial line.
        const char eot = 4;
        if (write(fd, &eot, 1) < 0) {
        }
    }
    while (open && left() > 0)
        open = pump(fd, r.screen, std::min(left(), 100));
    int status = 0;
    // Still open here means the deadline passed; without the kill, waitpid could block on a
    // running child.
    if (open) {
        r.timed_out = true;
        kill(pid, SIGKILL);
    }
    waitpid(pid, &status, 0);
    close(fd);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.clears = count(r.screen, kPtyClearMark);
    return r;
}

}  // namespace kvrn::test
