// Mean and population deviation of evaluated samples (indices 2 to
// total + 1), and the conversion of a computed window edge to 32 bits.
#pragma once

#include <cmath>
#include <cstdint>

namespace lmx {

struct Stat {
    double mean = 0, sd = 0;
    int n = 0;
    // Unsteady: deviation above 160 or no mean.
    bool unsteady() const { return sd > 160.0 || mean == 0.0; }
};

// Over v[2 .. total + 1]; nonzero_only counts only samples other than 0.
inline Stat stat_of(const uint32_t *v, int total, bool nonzero_only) {
    Stat s;
    double sum = 0;
    for (int i = 2; i <= total + 1; ++i)
        if (!nonzero_only || v[i] != 0) {
            sum += v[i];
            ++s.n;
        }
    if (s.n == 0)
        return s;
    s.mean = sum / s.n;
    double sq = 0;
    for (int i = 2; i <= total + 1; ++i)
        if (!nonzero_only || v[i] != 0)
            sq += (v[i] - s.mean) * (v[i] - s.mean);
    s.sd = std::sqrt(sq / s.n);
    return s;
}

// A value computed in floating point, truncated toward zero and wrapped to
// 32 bits: an edge below zero wraps as the description's unsigned
// arithmetic does, never through a negative float cast to unsigned.
inline uint32_t wrap32(double v) {
    if (!(v == v))
        return 0;
    if (v > 9.0e18)
        v = 9.0e18;
    if (v < -9.0e18)
        v = -9.0e18;
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

}  // namespace lmx
