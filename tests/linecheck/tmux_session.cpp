// The private tmux server of one test: every request runs the tmux client
// directly (no shell) on the test's own socket.
#include "tmux_session.h"

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TmuxSession::TmuxSession(std::string dir) : dir_(std::move(dir)), sock_(dir_ + "/sock"), conf_(dir_ + "/tmux.conf") {
    std::ofstream(conf_) << "set -g default-terminal screen\nset -g remain-on-exit on\n";
}

TmuxSession::~TmuxSession() {
    if (started_)
        tmux({"kill-server"});
}

std::string TmuxSession::tmux(const std::vector<std::string> &args) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<std::string> all = {TMUX_BIN, "-S", sock_, "-f", conf_};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(TMUX_BIN, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return text;
}

bool TmuxSession::start(const std::vector<std::string> &env, const std::vector<std::string> &argv) {
    std::vector<std::string> args = {"new-session", "-d", "-x", "80", "-y", "25", "--", "/usr/bin/env"};
    args.insert(args.end(), env.begin(), env.end());
    args.insert(args.end(), argv.begin(), argv.end());
    tmux(args);
    started_ = true;
    return pane_pid() > 0;
}

void TmuxSession::keys(const std::string &key) { tmux({"send-keys", key}); }
void TmuxSession::type(const std::string &text) { tmux({"send-keys", "-l", text}); }

std::vector<std::string> TmuxSession::screen() {
    const std::string text = tmux({"capture-pane", "-p"});
    std::vector<std::string> rows;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        rows.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    return rows;
}

bool TmuxSession::wait_for(const std::function<bool(const std::vector<std::string> &)> &pred,
                           std::vector<std::string> *last, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto scr = screen();
        const bool ok = pred(scr);
        if (last)
            *last = scr;
        if (ok || std::chrono::steady_clock::now() > deadline)
            return ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string TmuxSession::at(const std::vector<std::string> &scr, size_t r, size_t c) {
    return r < scr.size() && c <= scr[r].size() ? scr[r].substr(c) : std::string();
}

int TmuxSession::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string st = tmux({"display-message", "-p", "#{pane_dead} #{pane_dead_status}"});
        if (st.rfind("1 ", 0) == 0)
            return std::atoi(st.c_str() + 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

long TmuxSession::pane_pid() { return std::atol(tmux({"display-message", "-p", "#{pane_pid}"}).c_str()); }
