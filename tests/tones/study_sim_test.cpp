// Tone learning against kvsim: a generated tone is put on the channel's
// line as a PCM file, the board measures its bursts, and the library
// learns and classifies it from the board's reports.
#include <cstdio>

#include "child_process.h"
#include "sim_fixture.h"
#include "tonegen.h"
#include "tonestudy.h"

namespace {

// Starts the simulator before the channel and closes the channel before the simulator goes down.
class StudySim : public vtest::Sim {
protected:
    // Stays negative until vc_open succeeds. TearDown also runs after a failed assertion in SetUp,
    // and its check then skips the close.
    int ch = -1;
    void SetUp() override {
        Sim::SetUp();
        ch = vc_open("vcxxB1C1", 0);
        ASSERT_GT(ch, 0);
    }
    void TearDown() override {
        if (ch > 0)
            vc_close(ch);
        Sim::TearDown();
    }
    void play(const tonegen::Tone &t) { play(tonegen::render(t)); }
    // Every call overwrites the same signal.pcm and hands it to the running simulator through a
    // control command in a child process. A failed assertion here leaves only this function, so
    // the calling test goes on with the old signal but is marked failed.
    void play(const std::vector<int16_t> &pcm) {
        std::string path = dir + "/signal.pcm";
        ASSERT_TRUE(tonegen::write_pcm(path, pcm));
        const kvrn::test::ChildResult r =
            kvrn::test::run_with_env({KVSIM_BIN, "--devroot", dir, "--control", "signal vcxxB1C1 " + path}, {});
        ASSERT_TRUE(r.passed) << "signal vcxxB1C1 " << path << ": " << r.describe();
    }
};

using tonegen::make;

// Both ends belong to the range.
bool within(long v, long lo, long hi) { return v >= lo && v <= hi; }

// Runs one blocking request with default parameters, no known description and class 0. The
// description is cleared first so that nothing from an earlier tone can pass for a result.
int learn(int ch, LM_DESC &d) {
    LM_PARM p;
    lm_clrparm(&p);
    LM_AMP a;
    lm_clramp(&a);
    lm_clrdesc(&d);
    unsigned short cls = 0;
    return lm_learntone(ch, &p, &a, &cls, nullptr, &d, nullptr, 0);
}

TEST_F(StudySim, LearnsGeneratedTones) {
    struct Case {
        const char *what;
        tonegen::Tone t;
        int f1, f2;  // centres, ±10 (f2 0: single)
        int on, off;  // centres, ±2 (on < 0: continuous)
    } cases[] = {
        {"480+620 cadenced 30 dB", make(480, 620, {0.5, 0.5}, 30, 16), 480, 620, 50, 50},
        {"480+620 cadenced 10 dB", make(480, 620, {0.5, 0.5}, 10, 16), 480, 620, 50, 50},
        {"1000 single 20 dB", make(1000, 0, {0.25, 0.25}, 20, 9), 1000, 0, 25, 25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        play(c.t);
        LM_DESC d;
        ASSERT_EQ(learn(ch, d), 0) << ATDV_LASTERR(ch);
        EXPECT_TRUE(within(d.lm_freq1, c.f1 - 10, c.f1 + 10)) << d.lm_freq1;
        // A single tone is allowed a wider first deviation, up to 80 instead of 60.
        EXPECT_TRUE(within(d.lm_freq1dev, 40, c.f2 ? 60 : 80)) << d.lm_freq1dev;
        if (c.f2) {
            EXPECT_TRUE(within(d.lm_freq2, c.f2 - 10, c.f2 + 10)) << d.lm_freq2;
            EXPECT_TRUE(within(d.lm_freq2dev, 40, 60)) << d.lm_freq2dev;
        } else {
            EXPECT_EQ(d.lm_freq2, 0);
            EXPECT_EQ(d.lm_freq2dev, 0);
        }
        EXPECT_TRUE(within(d.lm_ontime, c.on - 2, c.on + 2)) << d.lm_ontime;
        EXPECT_TRUE(within(d.lm_offtime, c.off - 2, c.off + 2)) << d.lm_offtime;
        EXPECT_TRUE(within(d.lm_ontdev, 4, 8)) << d.lm_ontdev;
        EXPECT_TRUE(within(d.lm_offtdev, 4, 8)) << d.lm_offtdev;
    }
}

// Reset to -1 before each use, so a value left by an earlier test is not mistaken for a new
// failure.
long g_failed_err = -1;
// The error must be fetched inside the handler, while the failure event is the current one.
long on_failed() {
    g_failed_err = kq_getevterr();
    return 0;
}

// An empty cadence means a continuous tone. Its on-time 200 with deviation -200 is a fixed mark
// and not a measurement, so it is compared exactly. The second part has two gaps of different
// length.
TEST_F(StudySim, LearnsContinuousAndTwoLevelTones) {
    for (double snr : {30.0, 10.0}) {
        SCOPED_TRACE(snr);
        play(make(350, 440, {}, snr, 7));
        LM_DESC d;
        ASSERT_EQ(learn(ch, d), 0) << ATDV_LASTERR(ch);
        EXPECT_TRUE(within(d.lm_freq1, 340, 360)) << d.lm_freq1;
        EXPECT_TRUE(within(d.lm_freq2, 430, 450)) << d.lm_freq2;
        EXPECT_EQ(d.lm_ontime, 200);
        EXPECT_EQ(d.lm_ontdev, -200);
        EXPECT_EQ(d.lm_offtime, 0);
        EXPECT_EQ(d.lm_offtdev, 0);
    }
    // The gaps are 0.2 s and 2.0 s in turn. The learned off-time has to be the long one, about 200
    // hundredths, and the on-time about 40.
    play(make(400, 450, {0.4, 0.2, 0.4, 2.0}, 20, 22));
    g_failed_err = -1;
    // Enabled before the request, because learn() returns only when the outcome is already
    // decided.
    ASSERT_EQ(kq_enbhdlr(ch, LMEV_FAILED, on_failed), 0);
    LM_DESC d;
    EXPECT_EQ(learn(ch, d), 0) << ATDV_LASTERR(ch) << " " << g_failed_err;
    kq_dishdlr(ch, LMEV_FAILED, on_failed);
    EXPECT_TRUE(within(d.lm_offtime, 196, 204)) << d.lm_offtime;
    EXPECT_TRUE(within(d.lm_ontime, 38, 42)) << d.lm_ontime;
}

// Each tone sounds 0.5 s in every 2 s, and the second starts 1 s later. The bursts therefore never
// overlap and come once a second with an even cadence, so only the frequency jumping between 500
// and 900 can make the request fail.
TEST_F(StudySim, AlternatingFrequenciesAreNotSteady) {
    tonegen::Tone low = make(500, 0, {0.5, 1.5}, 30, 16);
    tonegen::Tone high = make(900, 0, {0.5, 1.5}, 30, 16);
    high.delay = 1.0;
    high.seed = 2;
    play(tonegen::mix(tonegen::render(low), tonegen::render(high)));
    g_failed_err = -1;
    ASSERT_EQ(kq_enbhdlr(ch, LMEV_FAILED, on_failed), 0);
    LM_DESC d;
    EXPECT_EQ(learn(ch, d), -1);
    kq_dishdlr(ch, LMEV_FAILED, on_failed);
    EXPECT_EQ(g_failed_err, ELM_UNSTEADY);
}

// The two signals reuse cadences that the learning test above also plays, so a failure here points
// at the classification.
TEST_F(StudySim, ClassifiesSingleAndDualTones) {
    struct Case {
        tonegen::Tone t;
        unsigned short cls;
    } cases[] = {{make(1000, 0, {0.25, 0.25}, 20, 9), LM_CLASS_SINGLE},
                 {make(480, 620, {0.5, 0.5}, 30, 16), LM_CLASS_DUAL}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cls);
        play(c.t);
        LM_PARM p;
        lm_clrparm(&p);
        LM_AMP a;
        lm_clramp(&a);
        // Cleared for each tone, so the class found for the first cannot satisfy the check for the
        // second.
        unsigned short cls = 0;
        ASSERT_EQ(lm_classify(ch, &p, &a, &cls, 0), 0) << ATDV_LASTERR(ch);
        EXPECT_EQ(cls, c.cls);
    }
}

}  // namespace
