// The private tmux server of one test: every request runs the tmux client
// directly (no shell) on the test's own socket. How the program ended comes
// from the pane's launcher, never from tmux's pane status: tmux marks a pane
// dead when its terminal closes, before it has collected the exit status,
// and under load it may not collect it at all. The launcher outlives the
// program, so the pane never ends under a test and none of the program's
// output is dropped with it.
#include "tmux_session.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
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
    std::vector<std::string> args = {"new-session", "-d", "-x", "80", "-y", "25", "--", PANE_LAUNCHER_BIN, dir_,
                                     "/usr/bin/env"};
    args.insert(args.end(), env.begin(), env.end());
    args.insert(args.end(), argv.begin(), argv.end());
    tmux(args);
    started_ = true;
    launcher_ = std::atol(tmux({"display-message", "-p", "#{pane_pid}"}).c_str());
    if (launcher_ <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (program_pid() <= 0) {
        if (launcher_gone() && program_pid() <= 0)
            return false;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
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

std::string TmuxSession::read_file(const std::string &name) const {
    std::ifstream in(dir_ + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The launcher has ended (or was never there): nothing more will be written.
bool TmuxSession::launcher_gone() const {
    std::ifstream in("/proc/" + std::to_string(launcher_) + "/stat");
    std::string stat;
    if (launcher_ <= 0 || !std::getline(in, stat))
        return true;
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
        stat[close + 2] == 'X';
}

int TmuxSession::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Checked before the status file is read: the launcher writes it
        // before it ends, so a gone launcher with no file means none comes.
        const bool gone = launcher_gone();
        std::istringstream st(read_file("status"));
        std::string how;
        int value = -1;
        if (st >> how >> value)
            return how == "exit" ? value : 128 + value;
        if (gone || std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

long TmuxSession::program_pid() const { return std::atol(read_file("pid").c_str()); }
