// ISDN lines against kvsim run as its own process (kvsim_fixture.h): lines
// opened with cc_Open and closed after the test, the events left drained,
// events of one line and type taken from the runtime. The test target
// defines KVSIM_BIN.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "cclib.h"
#include "fake_session.h"
#include "kql.h"
#include "kvsim_fixture.h"

namespace isdntest {

using kvrn::test::Seen;

// The CRN of a call-control event's data (ec_crn at byte 1).
inline uint32_t crn_of(const Seen &s) {
    return s.data.size() >= 5 ? static_cast<uint32_t>(s.data[1] | s.data[2] << 8 | s.data[3] << 16 | s.data[4] << 24)
                              : 0;
}

class IsdnSimOn : public kvrn::test::SimTest {
protected:
    std::vector<int> lines;
    std::vector<Seen> passed;  // events event_of passed over

    explicit IsdnSimOn(const char *catalogue) : SimTest(catalogue) {}

    void TearDown() override {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            cc_Close(*it);
        lines.clear();
        while (kq_waitevt(0) != -1)
            _kq_remevt();
        SimTest::TearDown();
    }

    int open(const char *name) {
        int ld = -1;
        EXPECT_EQ(cc_Open(&ld, const_cast<char *>(name), 0), 0) << name << ": " << cc_geterror();
        if (ld != -1)
            lines.push_back(ld);
        return ld;
    }

    // The next event of type on dev, passing over others; nullopt when none came.
    std::optional<Seen> event_of(int dev, long type, long ms = 5000) {
        for (;;) {
            std::optional<Seen> s = kvrn::test::next_event(ms);
            if (!s || (s->dev == dev && s->type == type))
                return s;
            passed.push_back(*s);
        }
    }
};

}  // namespace isdntest
