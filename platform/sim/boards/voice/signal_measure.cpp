// Burst measurement of a PCM signal (voice/signal.h): a 20 ms Hann window
// every 10 ms is scanned in 25 Hz steps for a component far above the
// frame's median; each run of such frames is a burst whose components are
// then found with a finer scan over the burst's middle.
#include <algorithm>
#include <cmath>
#include <utility>

#include "voice/signal.h"

namespace voicesim {

namespace {

constexpr int kRate = 8000;
constexpr int kHop = 80;  // 10 ms
constexpr int kWindow = 160;  // 20 ms
constexpr double kLow = 300, kHigh = 3000;
constexpr double kTonalRatio = 20;  // peak over median power in a frame
constexpr double kSecondRatio = 0.0316;  // -15 dB
constexpr double kTwoPi = 6.283185307179586;

// Power of one frequency over x[from, from + n) with a Hann window
// (Goertzel's recurrence over the windowed samples).
double power_at(const std::vector<int16_t> &x, size_t from, size_t n, double hz) {
    static thread_local std::vector<double> window;
    if (window.size() != n) {
        window.resize(n);
        for (size_t i = 0; i < n; ++i)
            window[i] = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n));
    }
    double c = 2 * std::cos(kTwoPi * hz / kRate), s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        double s0 = window[i] * x[from + i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

bool tonal(const std::vector<int16_t> &x, size_t from) {
    std::vector<double> p;
    for (double hz = kLow; hz <= kHigh; hz += 25)
        p.push_back(power_at(x, from, kWindow, hz));
    std::vector<double> sorted = p;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    double median = sorted[sorted.size() / 2];
    double peak = *std::max_element(p.begin(), p.end());
    return peak > kTonalRatio * median && peak > 0;
}

// The strongest frequency of [lo, hi] over the stretch, to 1 Hz.
double strongest(const std::vector<int16_t> &x, size_t from, size_t n, double lo, double hi, double avoid,
                 double &power) {
    double best = 0, bestp = -1;
    for (double hz = lo; hz <= hi; hz += 5) {
        if (avoid > 0 && std::fabs(hz - avoid) < 30)
            continue;
        double p = power_at(x, from, n, hz);
        if (p > bestp) {
            bestp = p;
            best = hz;
        }
    }
    for (double hz = best - 5; hz <= best + 5; hz += 1) {
        if (avoid > 0 && std::fabs(hz - avoid) < 30)
            continue;
        double p = power_at(x, from, n, hz);
        if (p >= bestp) {
            bestp = p;
            best = hz;
        }
    }
    power = bestp;
    return best;
}

}  // namespace

std::vector<Burst> measure_bursts(const std::vector<int16_t> &pcm) {
    std::vector<bool> on;
    for (size_t from = 0; from + kWindow <= pcm.size(); from += kHop)
        on.push_back(tonal(pcm, from));
    // A run of fewer than three tonal frames is noise, not a tone.
    size_t frames = on.size();
    for (size_t i = 0; i < frames;) {
        size_t end = i;
        while (end < frames && on[end] == on[i])
            ++end;
        if (on[i] && end - i < 3)
            std::fill(on.begin() + static_cast<long>(i), on.begin() + static_cast<long>(end), false);
        i = end;
    }
    std::vector<Burst> out;
    for (size_t i = 0; i < frames;) {
        if (!on[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < frames && on[end])
            ++end;
        // The burst's middle, clear of its edges, at most 200 ms.
        size_t first = i * kHop + kWindow, last = end * kHop;
        if (last <= first) {
            first = i * kHop;
            last = end * kHop + kWindow / 2;
        }
        size_t n = std::min<size_t>(last - first, 1600);
        double p1 = 0, p2 = 0;
        double f1 = strongest(pcm, first, n, kLow, kHigh, 0, p1);
        double f2 = strongest(pcm, first, n, kLow, kHigh, f1, p2);
        Burst b{};
        b.freq1 = static_cast<uint16_t>(f1);
        b.freq2 = p2 >= kSecondRatio * p1 ? static_cast<uint16_t>(f2) : 0;
        // Two components are reported lower first, as the templates' bounds
        // expect.
        if (b.freq2 != 0 && b.freq2 < b.freq1)
            std::swap(b.freq1, b.freq2);
        b.start = static_cast<uint32_t>(i);
        // The 20 ms window sees a tone one frame early: its frames are one
        // more than the tone's 10 ms units.
        b.on = static_cast<uint16_t>(end - i > 1 ? end - i - 1 : 1);
        size_t next = end;
        while (next < frames && !on[next])
            ++next;
        b.off = next < frames ? static_cast<uint16_t>(next - end + 1) : 0;
        out.push_back(b);
        i = end;
    }
    return out;
}

}  // namespace voicesim
