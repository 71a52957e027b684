// The tests' side of the far end (see farend_client.h).
#include "farend_client.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

// Runs a program as a child process and talks to it in lines over one end of a socket pair, whose
// other end is the child's standard input and output. send() is the base exchange: it writes a
// command and collects bytes in pending_ until a whole reply line is there. await() repeats the
// "events" command through send(), files the answers in history_ and keeps its place per line in
// cursor_. If the set-up fails, fd_ stays -1 and send() answers "" at once. The destructor asks
// the child to quit, then makes sure it is reaped.
FarEndClient::FarEndClient(const std::string &program, const std::string &devroot, const std::string &board) {
    // One socket pair serves both directions; a write to a far end that has
    // gone fails instead of raising SIGPIPE.
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(sv[1], 0);
        ::dup2(sv[1], 1);
        ::setenv("KVRN_DEVROOT", devroot.c_str(), 1);
        ::execl(program.c_str(), "farend", board.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(sv[1]);
    fd_ = sv[0];
    if (pid_ < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FarEndClient::~FarEndClient() {
    if (pid_ <= 0)
        return;
    // A child that ignores both "quit" and the end of its input gets 500 rounds of 10 ms, about 5
    // seconds, before SIGKILL; the last waitpid can then block without hanging.
    send("quit", std::chrono::seconds(5));
    ::close(fd_);
    for (int i = 0; i < 500; ++i) {
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
}

std::string FarEndClient::send(const std::string &command, std::chrono::milliseconds timeout) {
    if (fd_ < 0)
        return "";
    const std::string line = command + "\n";
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return "";
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A read may bring half a line or more than one: with "armed\nev" pending, "armed" is
        // returned and "ev" waits for its remainder.
        size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string reply = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return reply;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "";
        pollfd p{fd_, POLLIN, 0};
        // A timeout and an interrupted poll both go back to the top, where the fixed deadline
        // decides.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[1024];
        ssize_t got = ::read(fd_, buf, sizeof buf);
        if (got <= 0)
            return "";
        pending_.append(buf, static_cast<size_t>(got));
    }
}

const std::vector<std::string> &FarEndClient::history(int n) {
    if (n < 0)
        n = 0;
    // Both vectors grow together, so an index good for history_ is good for cursor_. Growing may
    // move the elements, which ends earlier references.
    if (history_.size() <= static_cast<size_t>(n)) {
        history_.resize(static_cast<size_t>(n) + 1);
        cursor_.resize(static_cast<size_t>(n) + 1);
    }
    return history_[static_cast<size_t>(n)];
}

bool FarEndClient::await(int n, const std::string &name, std::chrono::milliseconds timeout) {
    history(n);
    auto &h = history_[static_cast<size_t>(n)];
    size_t &cur = cursor_[static_cast<size_t>(n)];
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (size_t i = cur; i < h.size(); ++i)
            if (h[i].rfind(name, 0) == 0) {
                // Events passed over before the match are behind the cursor now, so a later
                // await() won't find them.
                cur = i + 1;
                return true;
            }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::istringstream in(send("events " + std::to_string(n)));
        std::string word;
        in >> word;
        // An empty reply from a failed send() also lands here and ends the wait early.
        if (word != "events")
            return false;
        while (in >> word)
            if (word != "-")
                h.push_back(word);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
