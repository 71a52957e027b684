// Measures the bursts of a PCM signal (8 kHz, 16-bit) as a board's tone
// detection reports them: a burst is a stretch of 10 ms frames in which a
// tonal component stands out of the noise; for each burst the two strongest
// components from 300 to 3000 Hz (the second only within 15 dB of the
// first, else 0; two are given lower first), the on time and the off time up to the next burst, both
// in 10 ms units (off 0 for a burst that lasts to the signal's end).
#pragma once

#include <cstdint>
#include <vector>

namespace voicesim {

struct Burst {
    uint16_t freq1, freq2;  // Hz
    uint32_t start;  // first frame (10 ms units)
    uint16_t on, off;  // 10 ms units
};

std::vector<Burst> measure_bursts(const std::vector<int16_t> &pcm);

}  // namespace voicesim
