// A synchronous ring that the board never ends: the wait runs out (the
// time scale of this test makes the 1500-second wait six seconds) and the
// station is given back to the idle state.
#include "station_fixture.h"

namespace ttest {
namespace {

TEST_F(Station, RingThatTimesOutLeavesTheStationIdle) {
    answer_sub(138, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 138, {}, std::nullopt, 0, 0x28A)};
    });
    size_t before = drv.history().size();
    EXPECT_EQ(lq_genring(ts, 4, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ts), ETK_TMOERR);
    auto h = history(before + 3);
    ASSERT_EQ(h.size(), before + 3);
    EXPECT_EQ(h[before + 1].ctl->at(170), 138);
    EXPECT_EQ(h[before + 2].ident(), MC_IDLESTATE);
    EXPECT_EQ(kvsim::get_u16le(*h[before + 2].data, 0), 1);
}

}  // namespace
}  // namespace ttest
