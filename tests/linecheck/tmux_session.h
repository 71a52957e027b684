// A console program run in a private tmux server, driven as a user drives
// it: keys typed with send-keys, the screen read with capture-pane.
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

    // Starts an 80x25 session running argv with env (NAME=VALUE entries).
    bool start(const std::vector<std::string> &env, const std::vector<std::string> &argv);
    // Named keys (Escape, F1, Enter) and literal text.
    void keys(const std::string &key);
    void type(const std::string &text);
    // The screen, one string per row.
    std::vector<std::string> screen();
    // Polls the screen until pred holds or timeout passes; the last screen.
    bool wait_for(const std::function<bool(const std::vector<std::string> &)> &pred,
                  std::vector<std::string> *last = nullptr,
                  std::chrono::milliseconds timeout = std::chrono::seconds(8));
    // The text of row r from column c (empty when the row is shorter).
    static std::string at(const std::vector<std::string> &scr, size_t r, size_t c);
    // Waits for the program to end; its exit status, or -1 on time-out.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(8));
    long pane_pid();

private:
    std::string tmux(const std::vector<std::string> &args);
    std::string dir_, sock_, conf_;
    bool started_ = false;
};
