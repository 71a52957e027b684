// The four windows of a learned tone and how the tolerance widens them.
#pragma once

#include <cstdint>

#include "tonestudy.h"

namespace lmx {

struct Window {
    uint32_t min = 0x7FFFFFFF, max = 0;
    void take(uint32_t v) {
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
};

// What the evaluation decided about the samples it widens windows over.
struct Shape {
    bool cadenced;  // on- and off-times take part
    bool dual;  // both frequencies steady
    bool mostly_single;
    int minon;  // minimum on-time of a continuous tone
};

// Fills w[0..3] (first, second frequency, on, off) from the evaluation
// arrays by the request's tolerance type and the seed's bounds.
void widen(Window w[4], const LM_LEARN &req, const LM_DESC *seed, const Shape &shape);
// Writes the seed's description from the windows: the second frequency's
// window kept above the first (cleared for a single tone), a continuous tone
// given its minimum on-time and no off-time, then each word's centre and
// half-width, the frequency deviations at least 40 (a second frequency far
// from the first dropped when the tone is mostly single), the on-time
// deviation at least 4, and the off-time deviation too when there is an
// off-time.
void describe(Window w[4], const Shape &shape, LM_DESC *seed);

}  // namespace lmx
