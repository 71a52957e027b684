// A console program run in a private tmux server, driven as a user drives
// it: keys typed with send-keys, the screen read with capture-pane. The pane
// runs the program under the tests' launcher (pane_launcher.cpp), which
// records the program's process id and how it ended in the session's folder.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class TmuxSession {
public:
    // The server's socket and configuration live in dir.
    explicit TmuxSession(std::string dir);
    ~TmuxSession();
    TmuxSession(const TmuxSession &) = delete;
    TmuxSession &operator=(const TmuxSession &) = delete;

    // Starts an 80x25 session running argv with env (NAME=VALUE entries);
    // true once the program is started.
    bool start(const std::vector<std::string> &env, const std::vector<std::string> &argv);
    // Named keys (Escape, F1, Enter) and literal text.
    void keys(const std::string &key);
    void type(const std::string &text);
    // The screen, one string per row.
    std::vector<std::string> screen();
    // Polls the screen until pred holds or timeout passes; the last screen.
    bool wait_for(const std::function<bool(const std::vector<std::string> &)> &pred,
                  std::vector<std::string> *last = nullptr,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The text of row r from column c (empty when the row is shorter).
    static std::string at(const std::vector<std::string> &scr, size_t r, size_t c);
    // Waits for the program to end: its exit status, 128 + the signal that
    // ended it, or -1 when it did not end within timeout (or its end was
    // lost with the launcher).
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // The program's process id (not the launcher's), 0 before it started.
    long program_pid() const;

private:
    std::string tmux(const std::vector<std::string> &args);
    std::string read_file(const std::string &name) const;
    bool launcher_gone() const;
    std::string dir_, sock_, conf_;
    long launcher_ = 0;
    bool started_ = false;
};
