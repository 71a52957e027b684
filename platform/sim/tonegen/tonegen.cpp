// Test signals of the tone tests (tonegen.h).
#include "tonegen.h"

#include <cmath>
#include <fstream>
#include <random>
#include <utility>

namespace tonegen {

namespace {

// Whether the cadence has the tone on at time s (the cadence repeats).
bool sounding(const std::vector<double> &cadence, double s) {
    // An empty cadence has to leave here, as its period would be 0.
    if (cadence.empty())
        return true;
    double period = 0;
    for (double d : cadence)
        period += d;
    // With {0.5, 0.25} and s = 2.125 the period is 0.75 and at is 0.625; less the first 0.5 it is
    // 0.125, inside entry 1, so the tone is off.
    double at = std::fmod(s, period);
    for (size_t i = 0; i < cadence.size(); ++i) {
        if (at < cadence[i])
            return i % 2 == 0;
        at -= cadence[i];
    }
    return false;
}

}  // namespace

Tone make(double f1, double f2, std::vector<double> cadence, double snr_db, double seconds) {
    Tone t;
    t.f1 = f1;
    t.f2 = f2;
    t.cadence = std::move(cadence);
    t.snr_db = snr_db;
    t.seconds = seconds;
    return t;
}

bool write_pcm(const std::string &path, const std::vector<int16_t> &pcm) {
    std::ofstream f(path, std::ios::binary);
    for (int16_t v : pcm) {
        // The low byte goes first whatever the host's byte order: 0x1234 is written as 34 12.
        f.put(static_cast<char>(v & 0xFF));
        f.put(static_cast<char>((v >> 8) & 0xFF));
    }
    // Closing flushes the buffer, so a write that fails only then still turns the result false.
    f.close();
    return static_cast<bool>(f);
}

std::vector<int16_t> mix(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    std::vector<int16_t> out(a.size() > b.size() ? a.size() : b.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // Added as int, so 30000 + 10000 gives 40000 and is clipped to 32767 instead of wrapping.
        // Past its end the shorter signal counts as 0.
        int v = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
    return out;
}

std::vector<int16_t> render(const Tone &t) {
    const double two_pi = 6.283185307179586;
    size_t n = static_cast<size_t>(t.seconds * kRate);
    int components = t.f2 > 0 ? 2 : 1;
    // Each sine has power level^2 / 2; the noise's is the tones' over the SNR.
    double tone_power = components * t.level * t.level / 2;
    // One tone of level 8000 has power 32000000; at 30 dB the noise gets a thousandth, 32000, so
    // sigma is about 179.
    double sigma = std::sqrt(tone_power / std::pow(10.0, t.snr_db / 10));
    std::mt19937 rng(t.seed);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        double s = static_cast<double>(i) / kRate;
        // Drawn for each sample, tone or not, so the delay and the pauses carry noise and a
        // changed cadence keeps the same noise sequence.
        double v = noise(rng);
        if (s >= t.delay && sounding(t.cadence, s - t.delay)) {
            v += t.level * std::sin(two_pi * t.f1 * s);
            if (t.f2 > 0)
                v += t.level * std::sin(two_pi * t.f2 * s);
        }
        // Clamped before the cast, since converting a double outside the int16_t range is
        // undefined.
        v = std::fmax(-32768.0, std::fmin(32767.0, std::round(v)));
        out[i] = static_cast<int16_t>(v);
    }
    return out;
}

}  // namespace tonegen
