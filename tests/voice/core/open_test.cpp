// Open and close against the scripted driver: the exact message sequence of
// the open, the unwinding of every failure, and the refusals.
#include <cerrno>
#include <cstring>
#include <tuple>

#include "voice_fake.h"

#include "kql.h"
#include "tlg.h"

namespace vtest {
namespace {

using Key = std::tuple<uint32_t, uint16_t, uint16_t, int>;  // handle, type, ident, kv_cmd (-1: any)

// Reduces messages to tuples that compare as one list, so a single EXPECT_EQ checks order and
// content together. The command number is read for MT_FWCMD messages alone; other types get -1, as
// in {kChan, MT_DRVCMD, MC_EVTMASK, -1}.
std::vector<Key> keys(const std::vector<kvfake::Message> &msgs) {
    std::vector<Key> out;
    for (const auto &m : msgs)
        out.emplace_back(m.handle(), m.msg_type(), m.ident(), m.msg_type() == MT_FWCMD ? m.kv_cmd() : -1);
    return out;
}

// Returns the first match in h, or nullptr when there is none. The result points into the caller's
// vector, so h has to outlive it; the tests keep the history in a local for that reason. A
// negative kv matches on handle and ident alone, which is too loose for MC_CHCMD: commands 7 and
// 16 share that ident.
const kvfake::Message *find(const std::vector<kvfake::Message> &h, uint32_t handle, uint16_t ident, int kv = -1) {
    for (const auto &m : h)
        if (m.handle() == handle && m.ident() == ident && (kv < 0 || m.kv_cmd() == kv))
            return &m;
    return nullptr;
}

class Open : public VoiceFake {};

// Checks one successful channel open at three levels: the message order, the raw bytes of the bind
// and of the set-up messages, and the state the library holds afterwards.
TEST_F(Open, ChannelOpenSendsTheWholeSequence) {
    int ch = open_channel();
    ASSERT_GT(ch, 0);
    const std::vector<Key> want = {
        {kChan, MT_DRVCMD, MC_DEVINFO, -1},
        {kBoard, MT_DRVCMD, MC_DEVINFO, -1},  // the board opened by the channel's attribute set-up
        {kBoard, MT_FWCMD, MC_BDMSG, FLN_ID},
        {kBoard, MT_DRVCMD, MC_OPENCNT, -1},
        {kBoard, MT_DRVCMD, MC_IDLESTATE, -1},
        {kBoard, MT_FWCMD, MC_BDMSG, FLN_ID},  // daughterboards of the channel's board
        {kBoard, MT_DRVCMD, MC_UNBIND, -1},
        {kChan, MT_DRVCMD, MC_OPENCNT, -1},
        {kChan, MT_DRVCMD, MC_SETBULKPRM, -1},
        {kChan, MT_DRVCMD, MC_GETBULKPRM, -1},
        {kChan, MT_FWCMD, MC_CHCMD, 7},
        {kChan, MT_FWCMD, MC_CHCMD, 16},
        {kChan, MT_DRVCMD, MC_EVTMASK, -1},
        {kChan, MT_DRVCMD, MC_IDLESTATE, -1},
    };
    auto hist = history(want.size());
    EXPECT_EQ(keys(hist), want);

    // The ioctls are logged apart from the messages, so their order is checked on its own: the
    // module is pushed first, then the channel is bound, then the board that the channel's
    // attribute set-up opens.
    auto io = drv.ioctl_history();
    ASSERT_EQ(io.size(), 3u);
    EXPECT_EQ(io[0].request, I_PUSH);
    EXPECT_EQ(io[0].module().substr(0, 4), "knqp");
    EXPECT_EQ(io[1].cmd, MC_BIND);
    // Fatal on a mismatch, because the reads below index into these bytes up to the name at 156.
    // From there to the end of the 188 bytes are 32 bytes for the name.
    ASSERT_EQ(io[1].bytes.size(), 188u);
    EXPECT_EQ(kvsim::get_u32le(io[1].bytes, 0), 0xFFFFFFFFu);
    EXPECT_EQ(kvsim::get_u16le(io[1].bytes, 8), MT_DRVCMD);
    EXPECT_EQ(kvsim::get_u16le(io[1].bytes, 10), 1);
    EXPECT_EQ(kvsim::get_u32le(io[1].bytes, 12), 30000u);
    EXPECT_EQ(kvsim::get_u16le(io[1].bytes, 120), MC_BIND);
    EXPECT_EQ(kvsim::get_u32le(io[1].bytes, 152), 9u);
    // The string is built up to the first zero byte, so this also needs the name to be terminated
    // inside the block.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&io[1].bytes[156])), "vcxxB1C1");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&io[2].bytes[156])), "vcxxB1");

    // The bytes of the channel's set-up.
    const auto *bulk = find(hist, kChan, MC_SETBULKPRM);
    // Both the pointer and the data part are tested before the reads below dereference them; the
    // same guard is used for the mask and the idle message.
    ASSERT_TRUE(bulk && bulk->data);
    ASSERT_EQ(bulk->data->size(), 32u);
    EXPECT_EQ(kvsim::get_u32le(*bulk->data, 4), 0x40000000u);
    EXPECT_EQ(kvsim::get_u32le(*bulk->data, 8), 0x80008000u);
    EXPECT_EQ(kvsim::get_u16le(*bulk->ctl, 18), 1);
    EXPECT_EQ(kvsim::get_u16le(*bulk->ctl, 24), MC_SETBULKPRM);
    // The command number has to be given here, since two MC_CHCMD messages go to the channel
    // during the open.
    const auto *ien = find(hist, kChan, MC_CHCMD, 7);
    ASSERT_TRUE(ien);
    EXPECT_EQ(kvsim::get_u16le(*ien->ctl, 165), VC_CHAN_IENABLE);
    EXPECT_FALSE(ien->data);
    const auto *dig = find(hist, kChan, MC_CHCMD, 16);
    ASSERT_TRUE(dig);
    EXPECT_EQ((*dig->ctl)[167], 3);
    const auto *mask = find(hist, kChan, MC_EVTMASK);
    ASSERT_TRUE(mask && mask->data);
    // The mask message has to be 132 zero bytes exactly; a different length fails the comparison
    // as well as a set bit would.
    EXPECT_EQ(*mask->data, Bytes(132, 0));
    const auto *idle = find(hist, kChan, MC_IDLESTATE);
    ASSERT_TRUE(idle && idle->data);
    EXPECT_EQ(*idle->data, (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    for (const auto &m : hist)
        EXPECT_EQ(m.ctl->size(), 204u) << "every control part is 204 bytes";

    VC_DEVSTRUCT *devp = vc_handle[kChan].vc_devp;
    ASSERT_NE(devp, nullptr);
    EXPECT_EQ(devp->dv_ienable, VC_CHAN_IENABLE);
    // Compared for equality, not by bit, so a further flag left set by the open fails the test.
    EXPECT_EQ(devp->dv_flags, static_cast<unsigned>(VC_SEND_IDLE | VC_RCV_IDLE));
    EXPECT_EQ(ATVC_DBMASK(ch), 0x21);
    // The board opened on the way was unbound again in the sequence above, so the channel alone is
    // counted.
    EXPECT_EQ(vc_gblctl.vc_opencnt, 1);
    EXPECT_EQ(_vc_max_udata_sz, 16384u);
    EXPECT_EQ(_vc_playbuf_sz, 16384u);
}

// A board opened by name sends the same four messages that start the board's part of a channel
// open. Bulk parameters, channel commands and the event mask belong to channels and do not appear.
TEST_F(Open, BoardOpensWithoutChannelSetUp) {
    sentinel_handle = kBoard;
    ASSERT_GT(open("vcxxB1"), 0);
    const std::vector<Key> want = {
        {kBoard, MT_DRVCMD, MC_DEVINFO, -1},
        {kBoard, MT_FWCMD, MC_BDMSG, FLN_ID},
        {kBoard, MT_DRVCMD, MC_OPENCNT, -1},
        {kBoard, MT_DRVCMD, MC_IDLESTATE, -1},
    };
    EXPECT_EQ(keys(history(want.size())), want);
}

TEST_F(Open, LaterOpenOfAChannelOnlySendsTheEventMask) {
    // Has to be set before the open, which decides by the driver's count whether the device's
    // shared settings still need sending.
    opencount = 2;  // another process holds it already
    ASSERT_GT(open_channel(), 0);
    auto hist = drv.history();
    EXPECT_FALSE(find(hist, kChan, MC_SETBULKPRM));
    EXPECT_FALSE(find(hist, kChan, MC_CHCMD, 7));
    EXPECT_FALSE(find(hist, kChan, MC_IDLESTATE));
    EXPECT_TRUE(find(hist, kChan, MC_EVTMASK));
    // The library's own record is filled in even though command 7, which carries this value on a
    // first open, was not sent.
    EXPECT_EQ(vc_handle[kChan].vc_devp->dv_ienable, VC_CHAN_IENABLE);
}

// Every refusal in the sequence fails the open, unbinds the channel and, as
// it was the first device, closes the stream; a later open starts afresh.
struct Refusal {
    // Names the step in failure messages.
    const char *what;
    // Used twice: to match the message to be refused, and to find that message again in the
    // history.
    uint16_t ident;
    // A value of -1 leaves the command number out of the match. The rows below all use it, as
    // their idents are enough to pick the step.
    int kv_cmd;
    bool wrong_length;  // else an error answer
};

class OpenRefused : public VoiceFake, public ::testing::WithParamInterface<Refusal> {};

// Each row breaks one step of the open, checks that nothing of the channel is left behind, then
// opens it again with the ordinary answers.
TEST_P(OpenRefused, UnwindsAndALaterOpenWorks) {
    const Refusal &r = GetParam();
    // Limited to the channel's handle. The board opened on the way also sends MC_DEVINFO and
    // MC_OPENCNT, and those still have to be answered normally for the open to reach the step
    // under test.
    Mt m = Mt().h(kChan).id(r.ident);
    if (r.kv_cmd >= 0)
        m.cmd(static_cast<uint8_t>(r.kv_cmd));
    int rule = drv.on_message(m, [&r](const kvfake::Message &msg) {
        // With wrong_length the reply carries no error, just 16 zero bytes, so the library itself
        // has to reject it. Otherwise the driver answers with an error.
        if (r.wrong_length)
            return std::vector<kvfake::Out>{kvfake::reply(msg, 0, {}, Bytes(16, 0))};
        return std::vector<kvfake::Out>{kvfake::error_reply(msg, 3)};
    });
    EXPECT_EQ(vc_open("vcxxB1C1", 0), -1) << r.what;
    EXPECT_TRUE(drv.wait_connections(0)) << "the stream is closed";
    // The channel is unbound after the refusal (the retriever may also give
    // the channel back to idle meanwhile, in either order).
    auto hist = drv.history();
    ASSERT_FALSE(hist.empty());
    // The unbind counts only once the refused message has been seen, so an unbind sent earlier in
    // the history cannot satisfy the check.
    bool refused_seen = false, unbound = false;
    for (const auto &m : hist) {
        if (m.handle() == kChan && m.ident() == r.ident)
            refused_seen = true;
        if (refused_seen && m.handle() == kChan && m.ident() == MC_UNBIND)
            unbound = true;
    }
    EXPECT_TRUE(unbound) << r.what;
    // The count, the bound flag and the record pointer all have to be back at their unopened
    // values, or the table entry would still look in use.
    EXPECT_EQ(vc_gblctl.vc_opencnt, 0);
    EXPECT_FALSE(vc_handle[kChan].vc_flags & VCH_BOUND);
    EXPECT_EQ(vc_handle[kChan].vc_devp, nullptr);
    EXPECT_TRUE(drv.wait_connections(0)) << "the stream is closed";

    // Removed before the reopen, which would otherwise be refused at the same step.
    drv.remove_rule(rule);
    EXPECT_GT(open_channel(), 0) << r.what;
}

// The rows follow the order of the open. The last argument names the cases step0 to step4, because
// test names may not contain the spaces found in the descriptions.
INSTANTIATE_TEST_SUITE_P(Steps, OpenRefused,
                         ::testing::Values(Refusal{"information block of 16 bytes", MC_DEVINFO, -1, true},
                                           Refusal{"open count refused", MC_OPENCNT, -1, false},
                                           Refusal{"bulk parameters refused", MC_SETBULKPRM, -1, false},
                                           Refusal{"bulk parameters of 16 bytes", MC_GETBULKPRM, -1, true},
                                           Refusal{"event mask refused", MC_EVTMASK, -1, false}),
                         [](const auto &info) { return std::string("step") + std::to_string(info.index); });

TEST_F(Open, SecondOpenOfOneNameIsBusyAndTheFirstKeepsWorking) {
    int ch = open_channel();
    ASSERT_GT(ch, 0);
    // Cleared so that EBUSY can only have been set by the second open.
    errno = 0;
    EXPECT_EQ(vc_open("vcxxB1C1", 0), -1);
    EXPECT_EQ(errno, EBUSY);
    // The failed open must not touch the entry it collided with: the descriptor, the device type
    // and the count are still those of the first open.
    EXPECT_EQ(vc_handle[kChan].vc_ddd, ch);
    EXPECT_EQ(ATVC_DEVTYPE(ch), DT_VCCH);
    EXPECT_EQ(vc_gblctl.vc_opencnt, 1);
}

// The driver binds this name to handle 2048, which the library cannot hold. It has to give the
// binding back, and that unbind comes first in the history, ahead of the MC_DEVINFO an accepted
// handle would get.
TEST_F(Open, HandleOutsideTheTableIsUnboundWithEmlink) {
    // Its unbind is not awaited and the stream is gone before any answer.
    drv.on_message(Mt().h(2048).id(MC_UNBIND), [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    errno = 0;
    EXPECT_EQ(vc_open("vcxxB9C9", 0), -1);
    EXPECT_EQ(errno, EMLINK);
    auto hist = history(1);
    ASSERT_EQ(hist.size(), 1u);
    EXPECT_EQ(hist[0].ident(), MC_UNBIND);
    EXPECT_EQ(hist[0].handle(), 2048u);
    EXPECT_TRUE(drv.wait_connections(0));
}

// The open fails before its first message, so there is no binding to undo and no unbind is
// expected, but the stream still has to be closed.
TEST_F(Open, UnknownNameFailsAndClosesTheStream) {
    EXPECT_EQ(vc_open("vcxxB7C1", 0), -1);
    EXPECT_TRUE(drv.history().empty());
    EXPECT_TRUE(drv.wait_connections(0));
}

// A 32-character name needs 33 bytes with its terminator, one more than the bind block has from
// offset 156 to its end. The empty ioctl history shows the check comes before even the module
// push. A null name gets the same errno.
TEST_F(Open, NameOf32BytesIsRefusedBeforeTheBind) {
    std::string name(32, 'a');
    errno = 0;
    EXPECT_EQ(vc_open(name.c_str(), 0), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(drv.ioctl_history().empty());
    EXPECT_EQ(vc_open(nullptr, 0), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(Open, LastCloseClosesTheStreamAndTheNextOpenStartsAfresh) {
    int ch = open_channel();
    int ch2 = open("vcxxB1C2");
    ASSERT_GT(ch, 0);
    ASSERT_GT(ch2, 0);
    EXPECT_EQ(vc_close(ch), 0);
    // Keeps the fixture's list in step with the descriptors still open; ch was opened first, so it
    // is the first entry.
    opened.erase(opened.begin());
    EXPECT_EQ(vc_gblctl.vc_opencnt, 1);
    // Both channels share one stream, which has to stay up while ch2 is open.
    EXPECT_EQ(drv.connections(), 1);
    EXPECT_EQ(vc_close(ch2), 0);
    opened.clear();
    EXPECT_TRUE(drv.wait_connections(0));
    EXPECT_EQ(vc_gblctl.vc_opencnt, 0);
    EXPECT_EQ(vc_handle[kChan2].vc_flags, 0u);
    // The library no longer knows the descriptor, so a second close is refused and does not lower
    // the count again.
    EXPECT_EQ(vc_close(ch2), -1) << "a closed descriptor";
    EXPECT_EQ(errno, EINVAL);

    // The new open builds a new stream and counts from 0 again, hence 1 for both.
    ASSERT_GT(open_channel(), 0);
    EXPECT_EQ(drv.connections(), 1);
    EXPECT_EQ(vc_gblctl.vc_opencnt, 1);
}

// A refused unbind leaves the device bound in the driver, so the library has to keep its entry
// too: the close fails, the bound flag stays and the descriptor can still be queried.
TEST_F(Open, CloseWhoseUnbindIsRefusedKeepsTheDevice) {
    int ch = open_channel();
    ASSERT_GT(ch, 0);
    int rule = drv.on_message(Mt().h(kChan).id(MC_UNBIND), [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{kvfake::error_reply(m, 18)};
    });
    errno = 0;
    EXPECT_EQ(vc_close(ch), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(vc_handle[kChan].vc_flags & VCH_BOUND);
    EXPECT_EQ(ATVC_DEVTYPE(ch), DT_VCCH);
    // The channel is still open here, so later unbinds need the ordinary answer again.
    drv.remove_rule(rule);
}

TEST_F(Open, RefusedTraceRegistrationStillOpens) {
    // Capturing starts and old lines are dropped before the open, so a matching line must come
    // from this call.
    TlgTestCapture(1);
    TlgTestClear();
    TlgTestFailRegistration(1);
    int ch = open_channel();
    // Switched off straight after the open, so that no later registration fails.
    TlgTestFailRegistration(0);
    EXPECT_GT(ch, 0);
    bool traced = false;
    for (int i = 0; i < TlgTestLineCount(); ++i)
        if (std::string(TlgTestLine(i)).find("TlgRegisterClient() in vc_open() for vcxxB1C1 failed") !=
            std::string::npos)
            traced = true;
    EXPECT_TRUE(traced);
    TlgTestCapture(0);
}

// Uses no fixture, so no driver exists at first. The root directory is missing, and the open has
// to pass on ENOENT and leave the count at 0.
TEST(OpenWithoutDriver, MissingNodeFailsWithItsErrnoAndIsRetried) {
    ::setenv("KVRN_DEVROOT", "/nonexistent-kvrn-devroot", 1);
    errno = 0;
    EXPECT_EQ(vc_open("vcxxB1C1", 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(vc_gblctl.vc_opencnt, 0);
    {
        kvfake::FakeDriver drv;  // a driver appears: the next open tries again
        drv.bind_names({{"vcxxB1", kBoard}});
        drv.on_message(Mt().id(MC_DEVINFO), [](const kvfake::Message &m) {
            return std::vector<kvfake::Out>{kvfake::reply(m, MC_DEVINFO, {}, info_block(kBoard))};
        });
        drv.on_message(Mt().id(MC_BDMSG), [](const kvfake::Message &m) {
            return std::vector<kvfake::Out>{kvfake::reply(m, 0, area(FLN_ID, 0, 0, 0, 1), Bytes(8, 0))};
        });
        // With a count of 3 the board is already open elsewhere, as with the 2 used for the
        // channel above. No answer to MC_IDLESTATE is scripted here.
        drv.on_message(Mt().id(MC_OPENCNT), [](const kvfake::Message &m) {
            return std::vector<kvfake::Out>{kvfake::reply(m, MC_OPENCNT, {}, kvfake::u32le(3))};
        });
        // Needed by the vc_close below, which fails when its unbind is refused.
        drv.answer(Mt().id(MC_UNBIND));
        int bd = vc_open("vcxxB1", 0);
        EXPECT_GT(bd, 0);
        EXPECT_EQ(ATVC_DBMASK(bd), 0);
        EXPECT_EQ(vc_close(bd), 0);
    }
    ::unsetenv("KVRN_DEVROOT");
}

}  // namespace
}  // namespace vtest
