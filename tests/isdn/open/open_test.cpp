// Line open and close against the scripted driver: the board's registration
// with its interface id once per board, the unwinding of a refused query,
// a board name opened as its own board device, and the close.
#include "isdn_fake.h"

#include "kql.h"

namespace itest {
namespace {

class Open : public IsdnFake {};

using Key = std::pair<uint32_t, uint16_t>;  // handle, ident

std::vector<Key> keys(const std::vector<kvfake::Message> &msgs) {
    std::vector<Key> out;
    for (const auto &m : msgs)
        out.emplace_back(m.handle(), m.ident());
    return out;
}

TEST_F(Open, FirstLineRegistersItsBoardWithTheInterfaceId) {
    int ld = -1;
    ASSERT_EQ(cc_Open(&ld, const_cast<char *>("tkiB1T1"), 0), 0);
    lines.push_back(ld);
    EXPECT_GT(ld, 0);
    auto h = history(10);
    const std::vector<Key> want = {
        {kSlot1, MC_DEVINFO}, {kSlot1, MC_OPENCNT}, {kSlot1, MC_EVTMASK}, {kSlot1, MC_IDLESTATE},
        {kBoard, MC_DEVINFO}, {kBoard, MC_OPENCNT}, {kBoard, MC_EVTMASK}, {kBoard, MC_IDLESTATE},
        {kBoard, 0x200A},     {kBoard, MC_UNBIND},
    };
    ASSERT_EQ(keys(h), want);
    const kvfake::Message &q = h[8];
    EXPECT_EQ(q.msg_type(), MT_DRVCMD);
    EXPECT_EQ(kvsim::get_u16le(*q.ctl, 18), 1);
    EXPECT_EQ(kvfake::to_hex(Bytes(q.ctl->begin() + 20, q.ctl->begin() + 28)),
              kvfake::to_hex(kvfake::hex("20 00 00 00 0A 20 00 00")));
    ASSERT_TRUE(q.data);
    EXPECT_EQ(*q.data, kvfake::hex("00 00"));
    // Board 1 registered with network type 0 and interface 7, its device list empty again.
    EXPECT_EQ(is_bdid2net(1), 0);
    EXPECT_EQ(is_ddd2ifc(ld), 7);
    EXPECT_EQ(is_bd2ddd(1), -1);
    EXPECT_EQ(is_get_bd_id(ld), 1);
    EXPECT_EQ(is_get_dev2ts_map(ld), 1);

    // A second line of the board sends nothing for the board.
    drv.discard();
    size_t before = drv.history().size();
    ASSERT_GT(open_line("tkiB1T2"), 0);
    auto h2 = history(before + 4);
    for (size_t i = before; i < h2.size(); ++i)
        EXPECT_EQ(h2[i].handle(), kSlot2);
}

TEST_F(Open, InterfaceIdOfThreeBytesFailsAndUnbindsBoth) {
    ifc_reply = {7, 0, 0};
    int ld = 123;
    EXPECT_EQ(cc_Open(&ld, const_cast<char *>("tkiB1T1"), 0), -1);
    EXPECT_EQ(ld, -1);
    EXPECT_EQ(cc_geterror(), 262);
    auto all = keys(history(11));
    ASSERT_GE(all.size(), 3u);
    std::vector<Key> tail(all.end() - 3, all.end());
    const std::vector<Key> want = {{kBoard, 0x200A}, {kBoard, MC_UNBIND}, {kSlot1, MC_UNBIND}};
    EXPECT_EQ(tail, want);
    EXPECT_EQ(is_bdid2net(1), -1);
    EXPECT_EQ(is_exist_dev_handle(ld), -1);
    // The failed query left its completion behind as a task failure with 11.
    std::optional<Seen> s;
    while ((s = kvrn::test::next_event(50)))
        EXPECT_EQ(s->type, CCEV_TASKFAIL);
}

TEST_F(Open, BoardNameServesAsItsOwnBoardDevice) {
    int ld = open_line("tkiB1");
    ASSERT_GT(ld, 0);
    auto h = history(6);
    // One bind of the name: the line is the board device and stays open.
    EXPECT_EQ(drv.ioctl_history().size(), 1u);
    const std::vector<Key> want = {
        {kBoard, MC_DEVINFO}, {kBoard, MC_OPENCNT}, {kBoard, MC_EVTMASK}, {kBoard, MC_IDLESTATE}, {kBoard, 0x200A},
    };
    EXPECT_EQ(keys(h), want);
    EXPECT_EQ(is_bdid2net(1), 0);
    EXPECT_EQ(is_bd2ddd(1), -1);
    EXPECT_EQ(is_get_dev2ts_map(ld), -1);
    EXPECT_EQ(ATDV_SUBDEVS(ld), 2);  // still open
}

TEST_F(Open, OpenFailuresGiveMinusOneAndLeaveNoRecord) {
    int ld = 5;
    EXPECT_EQ(cc_Open(&ld, const_cast<char *>("tkiB7T1"), 0), -1);  // the driver knows no such name
    EXPECT_EQ(ld, -1);
    EXPECT_EQ(cc_geterror(), 4);
    EXPECT_EQ(cc_Open(nullptr, const_cast<char *>("tkiB1T1"), 0), -1);
    EXPECT_EQ(cc_Open(&ld, nullptr, 0), -1);
    EXPECT_EQ(cc_geterror(), 902);
}

TEST_F(Open, CloseBlocksTheChannelAndFreesTheRecord) {
    int ld = -1;
    ASSERT_EQ(cc_Open(&ld, const_cast<char *>("tkiB1T1"), 0), 0);
    drv.discard();
    size_t before = drv.history().size();
    EXPECT_EQ(cc_Close(ld), 0);
    auto h = history(before + 2);
    ASSERT_GE(h.size(), before + 2);
    EXPECT_EQ(sent_hdr(h[before]), hdr(244, 0, 0, 1));
    EXPECT_EQ(h[before + 1].ident(), MC_UNBIND);
    EXPECT_EQ(is_exist_dev_handle(ld), -1);
    // The board stays registered.
    EXPECT_EQ(is_bdid2net(1), 0);
}

TEST_F(Open, CloseFreesTheRecordEvenWhenBlockingIsRefused) {
    int ld = -1;
    ASSERT_EQ(cc_Open(&ld, const_cast<char *>("tkiB1T1"), 0), 0);
    respond_with(244, 244, 0x0D);
    EXPECT_EQ(cc_Close(ld), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(is_exist_dev_handle(ld), -1);
    EXPECT_EQ(kq_claimdev(ld), -1);  // the trunk device is closed too
}

TEST_F(Open, CloseOfAnUnknownDeviceClosesTheTrunkDeviceWithError11) {
    int dev = tk_open(const_cast<char *>("tkiB1T1"), 0);
    ASSERT_GT(dev, 0);
    EXPECT_EQ(cc_Close(dev), -1);
    EXPECT_EQ(cc_geterror(), 11);
    EXPECT_EQ(kq_claimdev(dev), -1);
}

}  // namespace
}  // namespace itest
