// Ratios of an operation to its anchor (the raw ping-pong) measured in short
// alternating blocks: a block of the anchor beside a block of the operation,
// the order swapped from one pair to the next. Each block gives its mean time
// per operation; a pair's ratio is the operation's mean over the anchor's
// mean times anchor_per_op (ping-pongs an operation is worth), and the
// result is the median of the pairs' ratios. Load that comes and goes in
// the run falls on both halves of a pair alike, which one long run of each
// cannot promise on a busy machine. The operation's blocks also give its
// counts per operation (kvbench::print_counts under label). Header only.
#pragma once

#include "counters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace kvbench {

struct Interleaved {
    bool ok = false;
    int pairs = 0;
    double ratio = 0;  // median of the pairs' ratios
    double op_us = 0;  // median of the operation's block means
    double anchor_us = 0;  // median of the anchor's block means (one anchor operation)
};

inline double median_of(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// pairs pairs of blocks of per_block operations (and per_block *
// anchor_per_op anchor operations), after a warm-up of one pair untimed.
template <typename Anchor, typename Op>
Interleaved interleave(int pairs, int per_block, double anchor_per_op, Anchor anchor, Op op, pid_t peer = -1,
                       const char *label = nullptr) {
    using Clock = std::chrono::steady_clock;
    Interleaved r;
    int anchor_ops = std::max(1, static_cast<int>(std::lround(per_block * anchor_per_op)));
    auto block = [](int n, auto &f, double *us) {
        auto t0 = Clock::now();
        for (int i = 0; i < n; ++i)
            if (!f())
                return false;
        *us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / n;
        return true;
    };
    double warm;
    if (!block(anchor_ops, anchor, &warm) || !block(per_block, op, &warm))
        return r;
    std::vector<double> ratios, ops, anchors;
    Snapshot sum{};
    for (int p = 0; p < pairs; ++p) {
        double a = 0, b = 0;
        bool good;
        auto timed_op = [&] {
            Snapshot s0 = snapshot(peer);
            bool g = block(per_block, op, &b);
            Snapshot s1 = snapshot(peer);
            sum.csw += s1.csw - s0.csw;
            sum.main_wakes += s1.main_wakes - s0.main_wakes;
            sum.other_wakes += s1.other_wakes - s0.other_wakes;
            sum.peer_wakes += s1.peer_wakes - s0.peer_wakes;
            return g;
        };
        if (p % 2 == 0)
            good = block(anchor_ops, anchor, &a) && timed_op();
        else
            good = timed_op() && block(anchor_ops, anchor, &a);
        if (!good || a <= 0)
            return r;
        ratios.push_back(b / (a * anchor_per_op));
        ops.push_back(b);
        anchors.push_back(a);
    }
    if (label)
        print_counts(label, Snapshot{}, sum, static_cast<long>(pairs) * per_block);
    r.ok = true;
    r.pairs = pairs;
    r.ratio = median_of(ratios);
    r.op_us = median_of(ops);
    r.anchor_us = median_of(anchors);
    return r;
}

}  // namespace kvbench
