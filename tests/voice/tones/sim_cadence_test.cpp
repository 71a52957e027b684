// Tone cadences against kvsim: every segment of every cycle sounds on the
// channel's slot in turn, as a listening channel's templates report; an
// endless cadence ends by a stop or a termination with its reason.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim_fixture.h"
#include "vcxx_internal.h"

namespace {

constexpr int kLow = 300, kHigh = 301;  // template ids: 440 Hz, 620 Hz

class SimCadence : public vtest::SimPair {
protected:
    void SetUp() override {
        SimPair::SetUp();
        if (HasFatalFailure())
            return;
        int sa = -1;
        SC_TSINFO ts{1, &sa};
        ASSERT_EQ(vc_getxmitslot(a, &ts), 0);
        ASSERT_EQ(vc_listen(b, &ts), 0);
        ASSERT_EQ(vc_bldst(kLow, 440, 20, 2), 0);
        ASSERT_EQ(vc_addtone(b, 'x', 1), 0);
        ASSERT_EQ(vc_bldst(kHigh, 620, 20, 2), 0);
        ASSERT_EQ(vc_addtone(b, 'y', 1), 0);
    }
    static TN_GENCAD cadence(unsigned char cycles, std::initializer_list<std::pair<unsigned short, short>> segs) {
        TN_GENCAD c{};
        c.cycles = cycles;
        for (auto [hz, on] : segs) {
            vc_bldtngen(&c.tone[c.numsegs], hz, 0, -10, 0, on);
            c.offtime[c.numsegs++] = 0;
        }
        return c;
    }
};

// b's tone events (+id on, -id off) until a's play completes.
std::vector<int> heard_until_done(int a, int b, int max_events = 64) {
    std::vector<int> seen;
    while (max_events-- > 0 && kq_waitevt(3000) != -1) {
        long dev = kq_getevtdev(), type = kq_getevttype();
        if (dev == b && type == VCEV_CST && kq_getevtlen() >= 4) {
            const VC_CST *c = static_cast<const VC_CST *>(kq_getevtdatap());
            if (c->cst_event == DE_TONEON || c->cst_event == DE_TONEOFF)
                seen.push_back(c->cst_event == DE_TONEON ? int(c->cst_data) : -int(c->cst_data));
        }
        _kq_remevt();
        if (dev == a && type == VCEV_TONEGEN)
            return seen;
    }
    ADD_FAILURE() << "no completion of the play";
    return seen;
}

TEST_F(SimCadence, EverySegmentOfEveryCycleSounds) {
    TN_GENCAD c = cadence(2, {{440, 10}, {620, 10}});
    c.offtime[0] = 10;  // silence after the 440 Hz segment only
    ASSERT_EQ(vc_playtoneEx(a, &c, nullptr, EV_ASYNC), 0);
    EXPECT_EQ(heard_until_done(a, b), (std::vector<int>{kLow, -kLow, kHigh, kLow, -kHigh, -kLow, kHigh, -kHigh}));
    EXPECT_EQ(ATVC_TERMMSK(a), 0);
    EXPECT_EQ(ATVC_STATE(a), CS_IDLE);
}

// An endless cadence (255 cycles) runs until a stop or its maximum time.
TEST_F(SimCadence, AnEndlessCadenceEndsByAStopOrATermination) {
    struct Case {
        const char *name;
        bool stop;
        unsigned long reason;
    } cases[] = {{"stop", true, 0x100}, {"maximum time", false, 0x20}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TN_GENCAD c = cadence(255, {{440, 5}});
        c.offtime[0] = 5;
        DV_TPT t{IO_EOT, 6, 40, 0, 0, 0, nullptr};
        ASSERT_EQ(vc_playtoneEx(a, &c, k.stop ? nullptr : &t, EV_ASYNC), 0);
        int ons = 0;
        while (k.stop && ons < 3 && kq_waitevt(3000) != -1) {
            if (kq_getevtdev() == b && kq_getevttype() == VCEV_CST &&
                static_cast<const VC_CST *>(kq_getevtdatap())->cst_event == DE_TONEON)
                ++ons;
            _kq_remevt();
        }
        if (k.stop) {
            EXPECT_EQ(vc_stopch(a, EV_ASYNC), 0);
        }
        std::vector<int> rest = heard_until_done(a, b, 256);
        EXPECT_EQ(ATVC_TERMMSK(a), k.reason);
        EXPECT_EQ(ATVC_STATE(a), CS_IDLE);
        if (!k.stop) {
            EXPECT_GE(rest.size(), 4u) << "the tone repeats until the time is up";
        }
    }
}

}  // namespace
