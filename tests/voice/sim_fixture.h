// kvsim, the behavioural driver, started as its own process on a fresh
// root for each test with a voice catalogue, and stopped after it; and the
// next event of a device as the tests wait for it.
#pragma once

#include "kvsim_fixture.h"

#include "kql.h"
#include "vcxx.h"

namespace vtest {

class Sim : public kvrn::test::SimTest {
protected:
    Sim() : SimTest(VOICE_CATALOGUE) {}
};

// The same with two channels of the catalogue open, a and b.
class SimPair : public Sim {
protected:
    int a = -1, b = -1;
    void SetUp() override {
        Sim::SetUp();
        a = vc_open("vcxxB1C1", 0);
        b = vc_open("vcxxB1C2", 0);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
    }
    void TearDown() override {
        if (b > 0)
            vc_close(b);
        if (a > 0)
            vc_close(a);
        Sim::TearDown();
    }
};

// An event as a test sees it: its type, its error and, for a call-status
// event, its code and datum; type 0 when none came.
struct Ev {
    long type = 0, err = 0;
    unsigned cst_event = 0, cst_data = 0;
};

// The next event of dev within timeout_ms (events of other devices are
// dropped).
inline Ev next_event_of(int dev, long timeout_ms = 2000) {
    Ev e;
    while (kq_waitevt(timeout_ms) != -1) {
        long d = kq_getevtdev();
        e.type = kq_getevttype();
        e.err = kq_getevterr();
        if (e.type == VCEV_CST && kq_getevtlen() >= 4) {
            const VC_CST *c = static_cast<const VC_CST *>(kq_getevtdatap());
            e.cst_event = c->cst_event;
            e.cst_data = c->cst_data;
        }
        _kq_remevt();
        if (d == dev)
            return e;
        e = Ev{};
    }
    return Ev{};
}

}  // namespace vtest
