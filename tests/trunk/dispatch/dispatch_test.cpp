// Dispatch by family: the tag list's order and reuse, the close of
// descriptor 0, and the family of names on the shared stream.
#include <cerrno>
#include <cstring>

#include "trunk_fake.h"

#include "kql.h"

namespace ttest {
namespace {

class Dispatch : public TrunkFake {};

TEST_F(Dispatch, NothingOpenedKnowsNoTag) {
    EXPECT_EQ(get_tag(5), 0);
    EXPECT_EQ(tk_close(0), -1);
    EXPECT_TRUE(drv.ioctl_history().empty());
    EXPECT_EQ(drv.connections(), 0);
}

TEST_F(Dispatch, ClosedEntriesAreReusedAndTheOthersKeepTheirTags) {
    int a = open_board();
    int b = open("tkiB1T1");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(get_tag(a), TK_SPAN);
    EXPECT_EQ(get_tag(b), TK_SPAN);
    ASSERT_EQ(tk_close(a), 0);
    opened.erase(opened.begin());
    EXPECT_EQ(get_tag(a), 0);
    int c = open("tkiB1T2");
    ASSERT_GT(c, 0);
    EXPECT_EQ(get_tag(b), TK_SPAN);
    EXPECT_EQ(get_tag(c), TK_SPAN);
    // A close through the dispatcher that fails keeps the record.
    drv.on_message(
        Mt().id(MC_UNBIND),
        [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::error_reply(m, 7)}; }, true);
    EXPECT_EQ(tk_close(b), -1);
    EXPECT_EQ(get_tag(b), TK_SPAN);
    opened.erase(opened.begin());
}

TEST_F(Dispatch, FailedOpenRecordsNothing) {
    errno = 0;
    EXPECT_EQ(open("tkiB7"), -1);
    EXPECT_EQ(get_tag(-1), 0);
    EXPECT_EQ(get_tag(0), 0);
}

TEST_F(Dispatch, CallsReachTheFamilyWithTheirArguments) {
    int bd = open_board();
    ASSERT_GT(bd, 0);
    drv.on_message(Mt().id(MC_SENDEVT),
                   [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::reply(m, MC_SENDEVT)}; });
    size_t before = history(4).size();  // the open's messages, the idle state last
    unsigned char d[2] = {9, 8};
    EXPECT_EQ(tk_sendevt(bd, 0x55, d, 2, 1), 0);
    auto m = history(before + 1)[before];
    EXPECT_EQ(m.handle(), kBoard);
    EXPECT_EQ(kvsim::get_u32le(*m.data, 0), 0x55u);
    EXPECT_EQ((*m.data)[4], 9);
    EXPECT_EQ((*m.data)[5], 8);
}

}  // namespace
}  // namespace ttest

namespace ttest {
namespace {

// A descriptor of another library, with a small record of its own under the
// deposit key the trunk library uses: trunk calls refuse it and leave the
// record alone.
TEST_F(Dispatch, DescriptorOfAnotherLibraryIsRefused) {
    int bd = open_board();
    ASSERT_GT(bd, 0);
    static unsigned char foreign_rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int other = _kq_regdev(kBoard);  // the same driver handle as the trunk board
    ASSERT_GT(other, 0);
    ASSERT_EQ(_kq_deposit(other, NTK_KEY_EXTATTR, foreign_rec), 0);
    size_t before = history(4).size();  // the open's messages, the idle state last
    errno = 0;
    EXPECT_EQ(tk_dial(other, const_cast<char *>("12"), 1), -1);
    EXPECT_EQ(tk_setalrm(other, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ATTK_TSSGBIT(other), AT_FAILURE);
    EXPECT_EQ(is_timeslot(other), 0);
    EXPECT_EQ(ntk_lasterr(other), AT_FAILURE);
    EXPECT_EQ(ntk_set_lasterr(other, 5), -1);
    const unsigned char want[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(foreign_rec, want, 8), 0);
    EXPECT_EQ(drv.history().size(), before);
    _kq_remove(other, NTK_KEY_EXTATTR);
    _kq_deregdev(other);
}

}  // namespace
}  // namespace ttest
