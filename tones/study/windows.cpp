// Window computation of a learned tone: the windows start from the seed's
// bounds or the first evaluated sample, are widened by the tolerance type's
// rule, and become the description's centre and deviation words.
#include "windows.h"

#include "stats.h"
#include "study.h"

namespace lmx {

namespace {

// Two-sided standard-normal critical values for 0.002, 0.01, 0.02 .. 0.20.
constexpr double z[21] = {3.09, 2.58, 2.33, 2.17, 2.06, 1.96, 1.88, 1.81, 1.75, 1.70, 1.65,
                          1.60, 1.56, 1.51, 1.48, 1.44, 1.41, 1.37, 1.34, 1.31, 1.28};

struct Defaults {
    double freq, time;
};
constexpr Defaults kDefault[] = {{0, 0}, {30, 3}, {0.06, 0.08}, {2.17, 2.17}};

// Turns the request's tolerance into the number widen applies: a plain amount, a fraction, or a
// multiple of the standard deviation. A zero means "not given" and picks the type's default, with
// separate values for frequencies and times.
double tolerance(unsigned type, float given, bool freq) {
    // An unknown type falls back to relative here just as it does in widen's default case; the two
    // must agree, or a default of one kind would be applied by another kind's rule.
    if (type < 1 || type > 3)
        type = LM_TOL_RELATIVE;
    if (given == 0.0f)
        return freq ? kDefault[type].freq : kDefault[type].time;
    if (type != LM_TOL_STATISTICAL)
        return given;
    // Scaling by 101 rather than 100 keeps truncation from landing one entry low: 0.05 gives 5.05,
    // so entry 5, 1.96. Values below 0.01, negatives included, use entry 0, and large ones stop at
    // entry 20.
    float idx = given * 101.0f;
    int i = idx > 0.0f && idx < 21.0f ? static_cast<int>(idx) : (idx >= 21.0f ? 20 : 0);
    return z[i];
}

// Same order as the windows, so one k picks both. Samples are read from index 1, and must be
// readable up to total + 1.
const uint32_t *arrays[4] = {tn_freq1, tn_freq2, on, off};

// Whether sample i takes part in window k.
bool counts(int k, int i, const Shape &s) {
    // A zero second frequency would drag the window's minimum down to 0.
    if (k == 1)
        return tn_freq2[i] != 0;
    if (k >= 2)
        return s.cadenced;
    return true;
}

}  // namespace

// Must run before describe, which overwrites the seed's words with centres and deviations; here
// they are still bounds.
void widen(Window w[4], const LM_LEARN &req, const LM_DESC *seed, const Shape &shape) {
    const double tol[4] = {
        tolerance(req.lm_toltype, req.lm_freqtol, true), tolerance(req.lm_toltype, req.lm_freqtol, true),
        tolerance(req.lm_toltype, req.lm_timetol, false), tolerance(req.lm_toltype, req.lm_timetol, false)};
    bool seeded = seed && seed->lm_freq1 != 0;
    if (seeded) {
        // The seed is read as four pairs of words, one pair per window. Because take compares with
        // both ends, the order within a pair does not matter.
        const unsigned short *b = reinterpret_cast<const unsigned short *>(seed);
        for (int k = 0; k < 4; ++k) {
            if (k == 1 && b[2] == 0)
                continue;
            w[k].take(b[2 * k]);
            w[k].take(b[2 * k + 1]);
        }
    } else {
        for (int k = 0; k < 4; ++k)
            if (k != 1 || tn_freq2[1] != 0)
                w[k].take(arrays[k][1]);
    }
    switch (req.lm_toltype) {
    case LM_TOL_ABSOLUTE:
        // The window first grows over all samples and is then widened once: 440 and 450 with a
        // tolerance of 30 give 410 to 480.
        for (int k = 0; k < 4; ++k) {
            for (int i = 2; i <= total + 1; ++i)
                if (counts(k, i, shape))
                    w[k].take(arrays[k][i]);
            w[k].max = wrap32(static_cast<double>(w[k].max) + tol[k]);
            w[k].min = wrap32(static_cast<double>(w[k].min) - tol[k]);
        }
        break;
    case LM_TOL_STATISTICAL:
        for (int k = 0; k < 4; ++k) {
            if (k >= 2 && !shape.cadenced)
                continue;
            // Replaces what the seed or first sample put in the window: mean 440, deviation 10 and
            // factor 1.96 give about 420 to 460.
            Stat s = stat_of(arrays[k], total, k == 1);
            w[k].min = wrap32(s.mean - tol[k] * s.sd);
            w[k].max = wrap32(s.mean + tol[k] * s.sd);
        }
        break;
    default:  // relative
        for (int k = 0; k < 4; ++k) {
            // Seed bounds are widened up front; an unseeded first sample is not, and waits for the
            // loop.
            if (seeded) {
                w[k].max = wrap32(w[k].max * (1.0 + tol[k]));
                w[k].min = wrap32(w[k].min * (1.0 - tol[k]));
            }
            for (int i = 2; i <= total + 1; ++i) {
                if (!counts(k, i, shape))
                    continue;
                uint32_t v = arrays[k][i];
                // Only a sample on or beyond an edge moves it, so sample order matters. At 6
                // percent, 440 followed by 440 gives about 414 to 466; 460 then changes nothing,
                // while 470 lifts the maximum to 498.
                if (v >= w[k].max)
                    w[k].max = wrap32(v * (1.0 + tol[k]));
                if (v <= w[k].min)
                    w[k].min = wrap32(v * (1.0 - tol[k]));
            }
        }
        break;
    }
}

void describe(Window w[4], const Shape &shape, LM_DESC *seed) {
    if (shape.dual) {
        // Keeps the second window's ends strictly above the first's: minimums 450 and 440 become
        // 440 and 441.
        if (w[0].min >= w[1].min) {
            w[0].min = w[1].min;
            w[1].min += 1;
        }
        if (w[0].max >= w[1].max)
            w[1].max = w[0].max + 1;
    } else {
        w[1].min = w[1].max = 0;
    }
    if (!shape.cadenced) {
        // The inverted window is deliberate input to the arithmetic below: a minimum of 200 gives
        // centre 100 and, after wrapping to 16 bits, deviation -100.
        w[2].min = static_cast<uint32_t>(shape.minon);
        w[2].max = 0;
        w[3].min = w[3].max = 0;
    }
    uint16_t centre[4], dev[4];
    for (int k = 0; k < 4; ++k) {
        centre[k] = static_cast<uint16_t>((w[k].min + w[k].max) >> 1);
        dev[k] = static_cast<uint16_t>((w[k].max - w[k].min) >> 1);
    }
    if (dev[0] < 40)
        dev[0] = 40;
    // With the first centre at 440, a second one of 560 is kept and 561 is dropped.
    if (shape.mostly_single && (centre[1] < centre[0] || centre[1] > centre[0] + 120)) {
        centre[1] = dev[1] = 0;
    } else if (dev[1] < 40 && centre[1] != 0) {
        dev[1] = 40;
    }
    int16_t ondev = static_cast<int16_t>(dev[2]), offdev = static_cast<int16_t>(dev[3]);
    // Negative values are left alone, since they carry a continuous tone's minimum on-time.
    if (ondev >= 0 && ondev <= 3)
        ondev = 4;
    if (offdev < 4 && centre[3] != 0)
        offdev = 4;
    seed->lm_freq1 = centre[0];
    seed->lm_freq1dev = dev[0];
    seed->lm_freq2 = centre[1];
    seed->lm_freq2dev = dev[1];
    seed->lm_ontime = static_cast<int16_t>(centre[2]);
    seed->lm_ontdev = ondev;
    seed->lm_offtime = static_cast<int16_t>(centre[3]);
    seed->lm_offtdev = offdev;
}

}  // namespace lmx
