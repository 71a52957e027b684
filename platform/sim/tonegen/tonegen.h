// Builds test signals for the tone tests and the main job's tone learning:
// 8 kHz 16-bit PCM of single or dual tones switched on and off by a cadence
// of one or two levels, in white Gaussian noise at a stated signal-to-noise
// ratio, from a fixed seed so that every run hears the same samples.
// Nothing of it is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tonegen {

constexpr int kRate = 8000;

struct Tone {
    double f1 = 0, f2 = 0;  // Hz; f2 0 for a single tone
    std::vector<double> cadence;  // on, off, on, off ... seconds; empty: continuous
    double seconds = 5;  // length of the signal
    double snr_db = 30;  // tone power over noise power
    double level = 8000;  // peak amplitude of each component
    double delay = 0;  // seconds of silence before the cadence starts
    uint32_t seed = 1;
};

std::vector<int16_t> render(const Tone &t);
// A tone of one or two frequencies with its cadence, SNR and length.
Tone make(double f1, double f2, std::vector<double> cadence, double snr_db, double seconds);
// Writes the samples as 16-bit little-endian PCM; false when it cannot.
bool write_pcm(const std::string &path, const std::vector<int16_t> &pcm);
// The sum of two signals, clipped to 16 bits.
std::vector<int16_t> mix(const std::vector<int16_t> &a, const std::vector<int16_t> &b);

}  // namespace tonegen
