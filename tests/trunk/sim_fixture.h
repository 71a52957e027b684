// The trunk library against kvsim run as its own process with the trunk
// test catalogue: devices opened through tk_open and closed after the test,
// events taken from the runtime, control commands to the driver. Other
// device families on the trunk frame reuse it with their own catalogue.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fake_session.h"
#include "kql.h"
#include "kvsim_control.h"
#include "kvsim_fixture.h"
#include "tki.h"
#include "tki_ntk.h"

namespace ttest {

using kvrn::test::Seen;

// The fixture on a catalogue of the test's choosing.
class TrunkSimOn : public kvrn::test::SimTest {
protected:
    std::vector<int> opened;

    explicit TrunkSimOn(const char *catalogue) : SimTest(catalogue) {}

    void TearDown() override {
        kvrn::test::close_all(opened, tk_close);
        SimTest::TearDown();
    }

    int open(const char *name) {
        int d = tk_open(const_cast<char *>(name), 0);
        EXPECT_GT(d, 0) << name << ": " << std::strerror(errno);
        if (d > 0)
            opened.push_back(d);
        return d;
    }

    static std::optional<Seen> next_event(long ms = 5000) { return kvrn::test::next_event(ms); }

    // The next event of type on dev, passing over others; nullopt when none came.
    static std::optional<Seen> event_of(int dev, long type, long ms = 5000) {
        for (;;) {
            std::optional<Seen> s = next_event(ms);
            if (!s || (s->dev == dev && s->type == type))
                return s;
        }
    }

    // True when no event is waiting (everything the driver sent before the
    // last synchronous answer has been taken by then).
    static bool quiet() { return kq_waitevt(0) == -1; }
};

#ifdef TRUNK_CATALOGUE
// The fixture on the trunk test catalogue.
class TrunkSim : public TrunkSimOn {
protected:
    TrunkSim() : TrunkSimOn(TRUNK_CATALOGUE) {}
};
#endif

}  // namespace ttest
