// Open and close of shared-stream devices against the scripted driver: the
// exact sequence, the unwinding of a refusal at each step, a second open of
// an open name, the stream's life with its devices.
#include <cerrno>
#include <cstring>
#include <tuple>

#include "trunk_fake.h"

#include "kql.h"

namespace ttest {
namespace {

using Key = std::tuple<uint32_t, uint16_t, uint16_t>;  // handle, type, ident

std::vector<Key> keys(const std::vector<kvfake::Message> &msgs, size_t from = 0) {
    std::vector<Key> out;
    for (size_t i = from; i < msgs.size(); ++i)
        out.emplace_back(msgs[i].handle(), msgs[i].msg_type(), msgs[i].ident());
    return out;
}

class Open : public TrunkFake {};

TEST_F(Open, BoardOpenSendsTheSequenceWithTheTrunkHeader) {
    int bd = open_board();
    ASSERT_GT(bd, 0);
    const std::vector<Key> want = {
        {kBoard, MT_DRVCMD, MC_DEVINFO},
        {kBoard, MT_DRVCMD, MC_OPENCNT},
        {kBoard, MT_DRVCMD, MC_EVTMASK},
        {kBoard, MT_DRVCMD, MC_IDLESTATE},
    };
    auto hist = history(want.size());
    ASSERT_EQ(keys(hist), want);

    auto io = drv.ioctl_history();
    ASSERT_EQ(io.size(), 1u);
    EXPECT_EQ(io[0].cmd, MC_BIND);
    ASSERT_EQ(io[0].bytes.size(), 188u);
    EXPECT_EQ(kvsim::get_u32le(io[0].bytes, 0), 0u);
    EXPECT_EQ(kvsim::get_u16le(io[0].bytes, 8), MT_DRVCMD);
    EXPECT_EQ(kvsim::get_u16le(io[0].bytes, 10), 1);
    EXPECT_EQ(kvsim::get_u32le(io[0].bytes, 12), 60000000u);
    EXPECT_EQ(kvsim::get_u16le(io[0].bytes, 120), MC_BIND);
    EXPECT_EQ(kvsim::get_u32le(io[0].bytes, 152), 6u);
    EXPECT_STREQ(reinterpret_cast<const char *>(&io[0].bytes[156]), "tkiB1");

    // Each block: header words, reply list and data part.
    struct Row {
        uint16_t ident;
        uint16_t nreplies;
        size_t datalen;
    };
    const Row rows[] = {{MC_DEVINFO, 1, 968}, {MC_OPENCNT, 1, 4}, {MC_EVTMASK, 0, 132}, {MC_IDLESTATE, 0, 8}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].ident);
        const auto &m = hist[i];
        ASSERT_EQ(m.ctl->size(), 204u);
        EXPECT_EQ(kvsim::get_u16le(*m.ctl, 10), 1);
        EXPECT_EQ(kvsim::get_u32le(*m.ctl, 12), 60000000u);
        EXPECT_EQ(kvsim::get_u16le(*m.ctl, 18), rows[i].nreplies);
        EXPECT_EQ(kvsim::get_u16le(*m.ctl, 118), 0);
        if (rows[i].nreplies) {
            EXPECT_EQ(kvsim::get_u16le(*m.ctl, 20), 0x20);
            EXPECT_EQ(kvsim::get_u16le(*m.ctl, 24), rows[i].ident);
        }
        ASSERT_TRUE(m.data);
        EXPECT_EQ(m.data->size(), rows[i].datalen);
    }
    EXPECT_EQ(kvsim::get_u16le(*hist[3].data, 0), 1);  // idle state 1

    // The record filled from the information block.
    EXPECT_EQ(get_tag(bd), TK_SPAN);
    EXPECT_EQ(is_timeslot(bd), 0);
    EXPECT_EQ(ATDV_SUBDEVS(bd), 2);
    EXPECT_EQ(ATDV_IRQNUM(bd), 5);
    EXPECT_EQ(ATDV_RAMADDR(bd), 0xD000);
    EXPECT_EQ(ATDV_LIBVER(bd), 0x4050000);
    EXPECT_EQ(ATDV_TYPE(bd), TK_NTKBD);
    EXPECT_STREQ(ATDV_NAMEP(bd), "tkiB1");
    char **names = nATTK_TSNAMES(bd);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "tkiB1T1");
    EXPECT_STREQ(names[1], "tkiB1T2");
    for (int i = 2; i < 32; ++i)
        EXPECT_EQ(names[i], nullptr);
}

TEST_F(Open, TimeSlotOpenedAgainAtTheDriverSkipsTheIdleState) {
    opencount = 2;
    int ts = open_slot();
    ASSERT_GT(ts, 0);
    const std::vector<Key> want = {
        {kSlot1, MT_DRVCMD, MC_DEVINFO}, {kSlot1, MT_DRVCMD, MC_OPENCNT}, {kSlot1, MT_DRVCMD, MC_EVTMASK}};
    EXPECT_EQ(keys(history(3)), want);
    EXPECT_EQ(is_timeslot(ts), 1);
    EXPECT_EQ(ATDV_SUBDEVS(ts), 0);
    EXPECT_EQ(nATTK_TSNAMES(ts)[0], nullptr);
}

// A refusal at each step of the open: -1 with the step's errno, the
// device unbound and unregistered, the stream closed again.
struct Refusal {
    const char *what;
    uint16_t ident;  // refused message (0: the bind)
    bool unbind;  // the handle is unbound by the unwinding
};

class OpenRefusal : public TrunkFake, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OpenRefusal, UnwindsEverything) {
    const Refusal &r = GetParam();
    if (r.ident)
        drv.on_message(
            Mt().id(r.ident),
            [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::error_reply(m, 7)}; }, true);
    const char *name = r.ident ? "tkiB1" : "tkiB5";
    errno = 0;
    EXPECT_EQ(open(name), -1);
    bool unbound = false;
    for (const auto &m : drv.history())
        unbound = unbound || m.ident() == MC_UNBIND;
    EXPECT_EQ(unbound, r.unbind);
    EXPECT_TRUE(drv.wait_connections(0));
    EXPECT_EQ(ntk_gblctl.ntk_opencnt, 0u);
    // Nothing is left behind: the next open runs whole.
    int bd = open_board();
    EXPECT_GT(bd, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, OpenRefusal,
                         ::testing::Values(Refusal{"bind", 0, false}, Refusal{"devinfo", MC_DEVINFO, true},
                                           Refusal{"opencnt", MC_OPENCNT, true}, Refusal{"evtmask", MC_EVTMASK, true}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(Open, RefusedBindGivesEnodev) {
    errno = 0;
    EXPECT_EQ(open("tkiB5"), -1);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(get_tag(-1), 0);
}

TEST_F(Open, NameOpenInTheProcessIsRefusedAndTheFirstKeepsWorking) {
    int bd = open_board();
    ASSERT_GT(bd, 0);
    size_t before = history(4).size();
    errno = 0;
    EXPECT_EQ(open("tkiB1"), -1);
    EXPECT_EQ(errno, EBUSY);
    auto hist = history(before + 1);
    ASSERT_EQ(hist.size(), before + 1);  // only the unbind balancing the second bind
    EXPECT_EQ(hist.back().ident(), MC_UNBIND);
    // Its answer arrives as an ordinary event of the first device.
    auto ev = next_event(2000);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->dev, bd);
    EXPECT_EQ(ev->type, MC_UNBIND);
    EXPECT_EQ(ntk_gblctl.ntk_opencnt, 1u);
    EXPECT_EQ(get_tag(bd), TK_SPAN);
    EXPECT_EQ(ATDV_SUBDEVS(bd), 2);
    unsigned cnt = 0;
    EXPECT_EQ(_ntk_getopencnt(bd, &cnt), 0);
    EXPECT_EQ(cnt, 1u);
}

TEST_F(Open, NameLongerThan31CharactersSendsNothing) {
    std::string longname(32, 'a');
    errno = 0;
    EXPECT_EQ(open(longname.c_str()), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(drv.ioctl_history().empty());
    EXPECT_EQ(drv.connections(), 0);
}

TEST_F(Open, StreamClosesWithTheLastDeviceAndReopens) {
    int bd = open_board();
    int ts = open_slot();
    ASSERT_GT(bd, 0);
    ASSERT_GT(ts, 0);
    EXPECT_EQ(drv.connections(), 1);
    EXPECT_EQ(tk_close(bd), 0);
    EXPECT_EQ(drv.connections(), 1);
    EXPECT_EQ(tk_close(ts), 0);
    opened.clear();
    EXPECT_TRUE(drv.wait_connections(0));
    EXPECT_EQ(get_tag(bd), 0);
    int again = open_board();
    EXPECT_GT(again, 0);
    EXPECT_EQ(drv.connections(), 1);
}

TEST_F(Open, CloseOfAnUnknownDescriptorChangesNothing) {
    int bd = open_board();
    ASSERT_GT(bd, 0);
    errno = 0;
    EXPECT_EQ(ntk_close(bd + 100), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ntk_gblctl.ntk_opencnt, 1u);
}

TEST_F(Open, FailedUnbindStillDeregistersTheDevice) {
    int bd = open_board();
    ASSERT_GT(bd, 0);
    drv.on_message(Mt().id(MC_UNBIND),
                   [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::error_reply(m, 7)}; });
    EXPECT_EQ(tk_close(bd), -1);
    // The failed close keeps the tag (as the dispatcher says) but the runtime
    // no longer knows the descriptor, so nothing reaches the freed record.
    EXPECT_EQ(kq_claimdev(bd), -1);
    EXPECT_EQ(is_timeslot(bd), 0);
    EXPECT_EQ(ATDV_SUBDEVS(bd), AT_FAILURE);
    EXPECT_EQ(ntk_gblctl.ntk_opencnt, 0u);
    EXPECT_TRUE(drv.wait_connections(0));
    opened.clear();
}

}  // namespace
}  // namespace ttest
