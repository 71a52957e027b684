// Daughterboard memory against the scripted driver: the query's mask and
// segment, the download, start and stop with the segment of their own
// board, the length limit of a download, and channel devices refused.
#include <chrono>
#include <thread>

#include "voice_fake.h"
#include "wire_shape.h"

#include "vcxx_chan.h"

// The sanitizer build's compiler reports the copy of a rule's empty node
// name in this file as maybe uninitialized, a known false report.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace vtest {
namespace {

using namespace std::chrono_literals;

// Opens two boards and runs the daughterboard calls on them, comparing each recorded message with
// a shape built by fln(). SetUp() installs rules that answer device information and FLN_ID
// messages, so a call completes on the test's own thread with no answering step. The query rule
// reads the entry lists and the completion rule reads the refuse flag, which is how a test steers
// the answers. The mask is already there once a board is open, so the entries must be set before
// open().
constexpr uint32_t kBoard2 = 7;

// FLN_ID answers: the query with entries {code, segment}, the others completed
// (or refused with FLN_ERROR when refuse is set).
class DbMem : public VoiceFake {
protected:
    // Pairs of code and segment, one list per board. The two boards end on different segments (4
    // and 9 here), so a message carrying the other board's segment shows up in the comparison.
    std::vector<std::pair<uint8_t, uint16_t>> entries1{{16, 3}, {49, 4}}, entries2{{20, 9}};
    // Looked up for every message through the captured this, so a test can switch to refusals
    // after the boards are open.
    std::atomic<bool> refuse{false};

    void SetUp() override {
        VoiceFake::SetUp();
        drv.bind_names({{"vcxxB1", kBoard}, {"vcxxB1C1", kChan}, {"vcxxB2", kBoard2}});
        install_rules();
    }
    void install_rules() {
        drv.on_message(Mt().type(MT_DRVCMD).id(MC_DEVINFO), [](const kvfake::Message &m) {
            Bytes b = info_block(m.handle() == kBoard2 ? kBoard : m.handle());
            // Board 2 borrows the first board's information block, and only the six name bytes at
            // offset 4 are overwritten so that the block carries its own name.
            if (m.handle() == kBoard2)
                std::copy_n("vcxxB2", 6, b.begin() + 4);
            return std::vector<kvfake::Out>{kvfake::reply(m, MC_DEVINFO, {}, b)};
        });
        drv.on_message(Mt().type(MT_FWCMD).id(MC_BDMSG).cmd(FLN_ID), [this](const kvfake::Message &m) {
            uint8_t sub = m.cmd_byte(6);
            if (sub == FLN_QUERY) {
                auto &e = m.handle() == kBoard2 ? entries2 : entries1;
                // Each entry takes 8 bytes: the code at byte 0 and the segment at bytes 2 and 3,
                // low byte first. Entry 1 as {49, 0x0104} gives d[8] = 49, d[10] = 0x04 and d[11]
                // = 0x01; the rest stays zero.
                Bytes d(8 * e.size(), 0);
                for (size_t i = 0; i < e.size(); ++i) {
                    d[8 * i] = e[i].first;
                    kvsim::put_u16le(d, 8 * i + 2, e[i].second);
                }
                return std::vector<kvfake::Out>{
                    kvfake::reply(m, 0, area(FLN_ID, 0, static_cast<uint16_t>(e.size()), 0, FLN_QUERY), d, 0x1101)};
            }
            // The completion echoes the sub-command in both the area and the message kind, so
            // sub-command 4 is answered with kind 0x1104, the first kind fln() lists for it.
            uint8_t done = refuse ? FLN_ERROR : sub;
            return std::vector<kvfake::Out>{
                kvfake::reply(m, 0, area(FLN_ID, 0, 0, 0, done), std::nullopt, 0x1100 + done)};
        });
    }
    kvfake::Message last() {
        // The newest message belongs to the call under test only if that call has returned and
        // nothing else was sent since.
        auto h = history(1);
        return h.back();
    }
};

// The expected FLN_ID message. The segment is split low byte first into bytes 165 and 166, so
// 0x0104 would be 4 and 1. No data (nullopt) is different from an empty block.
Shape fln(uint8_t sub, uint16_t seg, uint8_t arg, std::optional<Bytes> data, uint32_t handle = kBoard) {
    Shape s{MT_FWCMD,
            MC_BDMSG,
            1,
            2,
            {{RL_KIND, static_cast<uint16_t>(0x1100 + sub), 0}, {RL_KIND, 0x1108, 0}},
            {{164, FLN_ID}, {165, seg & 0xFF}, {166, seg >> 8}, {167, arg}, {170, sub}, {171, 255}},
            std::move(data),
            1};
    s.handle = handle;
    return s;
}

TEST_F(DbMem, QueryMaskAndTheSegmentOfEachBoard) {
    // The entry for 77 adds nothing to the mask, yet its segment 5 is the last one and is what the
    // later board 1 messages must carry.
    entries1 = {{16, 3}, {49, 0x0104}, {77, 5}};  // 77 sets no bit
    int b1 = open("vcxxB1");
    int b2 = open("vcxxB2");
    ASSERT_GT(b1, 0);
    ASSERT_GT(b2, 0);
    EXPECT_EQ(ATVC_DBMASK(b1), 0x21);
    EXPECT_EQ(ATVC_DBMASK(b2), 0x8);
    EXPECT_EQ(_vc_dbrab(b1), 0x21);
    EXPECT_EQ(ATDV_LASTERR(b1), 0);
    EXPECT_EQ(_vc_dbrab(b2), 0x8);

    // Board 1 downloads with its own last segment, not board 2's later one.
    unsigned char prog[255];
    for (int i = 0; i < 255; ++i)
        prog[i] = static_cast<unsigned char>(i ^ 0x5A);
    struct Case {
        const char *what;
        std::function<int()> call;
        Shape shape;
    } cases[] = {
        {"download 255", [&] { return _vc_dbdnld(b1, prog, 255); }, fln(3, 5, 255, Bytes(prog, prog + 255))},
        {"download 0", [&] { return _vc_dbdnld(b1, prog, 0); }, fln(3, 5, 0, std::nullopt)},
        {"start", [&] { return _vc_dbstart(b1, 16); }, fln(4, 5, 16, std::nullopt)},
        {"stop", [&] { return _vc_dbstop(b1, 16); }, fln(2, 5, 16, std::nullopt)},
        {"stop on board 2", [&] { return _vc_dbstop(b2, 20); }, fln(2, 9, 20, std::nullopt, kBoard2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both boards start at 5, so the sum below is 5 only when one error is cleared and the
        // other kept: 0 + 5. Clearing both would give 0, clearing neither 10.
        vc_set_lasterr(b1, 5);
        vc_set_lasterr(b2, 5);
        EXPECT_EQ(c.call(), 0);
        expect_shape(last(), c.shape, c.what);
        EXPECT_EQ(ATDV_LASTERR(b1) + ATDV_LASTERR(b2), 5) << "the caller's last error is cleared";
    }

    refuse = true;
    EXPECT_EQ(_vc_dbstart(b1, 16), -1);
    EXPECT_EQ(ATDV_LASTERR(b1), EVC_BADPROD);
}

TEST_F(DbMem, BadLengthsAndChannelsAreRefusedBeforeSending) {
    int bd = open("vcxxB1");
    int ch = open_channel();
    ASSERT_GT(ch, 0);
    // Lets messages still on their way from the two opens arrive first; otherwise they would be
    // counted as sent by the refused calls.
    std::this_thread::sleep_for(100ms);
    size_t before = drv.history().size();
    unsigned char buf[300] = {};
    // Each case names the device whose last error is checked, since the calls are split between a
    // board and a channel. Length 256 is the first above the 255 accepted in the other test.
    struct Case {
        const char *what;
        std::function<int()> call;
        int dev;
    } cases[] = {
        {"256 bytes", [&] { return _vc_dbdnld(bd, buf, 256); }, bd},
        {"negative length", [&] { return _vc_dbdnld(bd, buf, -1); }, bd},
        {"no buffer", [&] { return _vc_dbdnld(bd, nullptr, 4); }, bd},
        {"query on a channel", [&] { return _vc_dbrab(ch); }, ch},
        {"download on a channel", [&] { return _vc_dbdnld(ch, buf, 4); }, ch},
        {"start on a channel", [&] { return _vc_dbstart(ch, 16); }, ch},
        {"stop on a channel", [&] { return _vc_dbstop(ch, 16); }, ch},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(ATDV_LASTERR(c.dev), EVC_BADPARM);
    }
    // A message sent by mistake needs time to reach the driver's history before the sizes are
    // compared.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(drv.history().size(), before) << "nothing is sent";
}

}  // namespace
}  // namespace vtest
