// The burst measurement of kvsim's signal source over generated tones:
// frequencies, the second component's presence and the cadence in 10 ms
// units, at the signal-to-noise ratios the tone-learning fixtures use.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tonegen.h"
#include "voice/signal.h"

namespace {

using voicesim::Burst;

using tonegen::make;

bool near(long v, long want, long tol) { return std::labs(v - want) <= tol; }

TEST(SignalBursts, MeasuresFrequenciesAndCadence) {
    struct Case {
        const char *what;
        tonegen::Tone t;
        std::vector<int> f1, f2;  // per burst, in turn
        std::vector<int> on, off;  // per burst, in turn (10 ms units)
    } cases[] = {
        {"480+620 30 dB", make(480, 620, {0.5, 0.5}, 30, 4), {480}, {620}, {50}, {50}},
        {"480+620 10 dB", make(480, 620, {0.5, 0.5}, 10, 4), {480}, {620}, {50}, {50}},
        {"1000 single 20 dB", make(1000, 0, {0.25, 0.25}, 20, 4), {1000}, {0}, {25}, {25}},
        {"two-level", make(400, 450, {0.4, 0.2, 0.4, 2.0}, 20, 9), {400}, {450}, {40}, {20, 200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto bursts = voicesim::measure_bursts(tonegen::render(c.t));
        ASSERT_GE(bursts.size(), 3u);
        // The last burst may be cut by the signal's end.
        for (size_t i = 0; i + 1 < bursts.size(); ++i) {
            SCOPED_TRACE(i);
            const Burst &b = bursts[i];
            EXPECT_TRUE(near(b.freq1, c.f1[i % c.f1.size()], 10)) << b.freq1;
            int f2 = c.f2[i % c.f2.size()];
            if (f2 == 0) {
                EXPECT_EQ(b.freq2, 0);
            } else {
                EXPECT_TRUE(near(b.freq2, f2, 10)) << b.freq2;
            }
            EXPECT_TRUE(near(b.on, c.on[i % c.on.size()], 2)) << b.on;
            EXPECT_TRUE(near(b.off, c.off[i % c.off.size()], 2)) << b.off;
        }
    }
}

TEST(SignalBursts, AContinuousToneIsOneBurstAndSilenceNone) {
    auto bursts = voicesim::measure_bursts(tonegen::render(make(350, 440, {}, 10, 3)));
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_TRUE(near(bursts[0].freq1, 350, 10)) << bursts[0].freq1;
    EXPECT_TRUE(near(bursts[0].freq2, 440, 10)) << bursts[0].freq2;
    EXPECT_TRUE(near(bursts[0].on, 300, 3)) << bursts[0].on;
    EXPECT_EQ(bursts[0].off, 0);
    tonegen::Tone quiet = make(1000, 0, {0, 1}, 30, 2);
    EXPECT_TRUE(voicesim::measure_bursts(tonegen::render(quiet)).empty());
    EXPECT_TRUE(voicesim::measure_bursts({}).empty());
}

TEST(ToneGenerator, FixedSeedAndStatedNoise) {
    tonegen::Tone t = make(1000, 0, {}, 10, 1);
    EXPECT_EQ(tonegen::render(t), tonegen::render(t));
    tonegen::Tone silent = make(1000, 0, {0, 1}, 10, 1);
    auto n = tonegen::render(silent);
    double p = 0;
    for (int16_t v : n)
        p += double(v) * v;
    p /= n.size();
    // Noise power is the tone's (8000^2 / 2) less 10 dB.
    EXPECT_NEAR(p, 8000.0 * 8000 / 2 / 10, 8000.0 * 8000 / 2 / 10 * 0.1);
}

}  // namespace
