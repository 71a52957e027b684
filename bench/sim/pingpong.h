// The raw SOCK_SEQPACKET ping-pong between two processes that the driver
// round-trip benchmarks measure themselves against: a 204-byte command out
// and a 204-byte answer with a 4-byte data part and a 32-byte reply area
// back, the sizes of the stack's exchange. Header only.
#pragma once

#include "counters.h"

#include <algorithm>
#include <chrono>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kvbench {

inline constexpr size_t kPingCtl = 204;

struct Stats {
    double mean_us = 0, p50_us = 0, p99_us = 0;
};

inline Stats stats_of(std::vector<double> v) {
    Stats s;
    if (v.empty())
        return s;
    double sum = 0;
    for (double x : v)
        sum += x;
    std::sort(v.begin(), v.end());
    s.mean_us = sum / static_cast<double>(v.size());
    s.p50_us = v[v.size() / 2];
    s.p99_us = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    return s;
}

// The echoing child and the socket to it; once() is one exchange.
class PingPong {
public:
    PingPong() : out_(kPingCtl + 32, 1), in_(512) {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(sv[0]);
            char buf[512];
            for (;;) {
                ssize_t n = ::recv(sv[1], buf, sizeof(buf), 0);
                if (n <= 0)
                    ::_exit(0);
                if (::send(sv[1], buf, kPingCtl + 4 + 32, 0) < 0)
                    ::_exit(1);
            }
        }
        ::close(sv[1]);
        fd_ = child_ > 0 ? sv[0] : -1;
        if (child_ < 0)
            ::close(sv[0]);
    }
    ~PingPong() {
        if (fd_ >= 0)
            ::close(fd_);
        if (child_ > 0) {
            int st;
            ::waitpid(child_, &st, 0);
        }
    }
    PingPong(const PingPong &) = delete;
    PingPong &operator=(const PingPong &) = delete;

    bool ok() const { return fd_ >= 0; }
    pid_t child() const { return child_; }
    bool once() { return ::send(fd_, out_.data(), out_.size(), 0) >= 0 && ::recv(fd_, in_.data(), in_.size(), 0) > 0; }

private:
    int fd_ = -1;
    pid_t child_ = -1;
    std::vector<char> out_, in_;
};

// iterations timed exchanges after a tenth as many untimed; with a label,
// the counts per exchange are printed under it.
inline Stats raw_pingpong(int iterations, const char *counts_label = nullptr) {
    using Clock = std::chrono::steady_clock;
    PingPong p;
    std::vector<double> us;
    if (!p.ok())
        return {};
    Snapshot before{};
    us.reserve(static_cast<size_t>(iterations));
    for (int i = -iterations / 10; i < iterations; ++i) {
        if (i == 0 && counts_label)
            before = snapshot(p.child());
        auto t0 = Clock::now();
        if (!p.once())
            break;
        auto t1 = Clock::now();
        if (i >= 0)
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    if (counts_label)
        print_counts(counts_label, before, snapshot(p.child()), static_cast<long>(us.size()));
    return stats_of(us);
}

}  // namespace kvbench
