// The tests' side of the far end: runs the far-end program on a kvsim root,
// sends it one command at a time and waits for its reply line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class FarEndClient {
public:
    // Starts program (the far-end binary) on the kvsim at devroot, driving
    // the lines of board.
    FarEndClient(const std::string &program, const std::string &devroot, const std::string &board = "tkiB2");
    ~FarEndClient();
    FarEndClient(const FarEndClient &) = delete;
    FarEndClient &operator=(const FarEndClient &) = delete;

    bool ok() const { return pid_ > 0; }

    // Sends one command; its reply line, or "" when none came in time.
    std::string send(const std::string &command, std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // Polls line n's events until one starting with name comes after the
    // event the last successful await(n, ...) matched; every event seen is
    // kept in history(n), in order.
    bool await(int n, const std::string &name, std::chrono::milliseconds timeout = std::chrono::seconds(8));
    const std::vector<std::string> &history(int n);

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
    std::vector<std::vector<std::string>> history_;
    std::vector<size_t> cursor_;
};
