// The fixture of the old per-device driver's tests: the scripted driver
// with one node, tkB1, answering the attribute queries of an open from a
// table, the expected frames and the driver's answers, and a board open on
// the node.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "kvfake.h"
#include "tki.h"
#include "tki_otk.h"

namespace otktest {

using kvfake::Bytes;
using kvfake::hex;

// A frame of total bytes, zero but for the given bytes at their offsets.
inline Bytes frame(size_t total, std::initializer_list<std::pair<size_t, Bytes>> parts) {
    Bytes b(total, 0);
    for (const auto &[off, v] : parts)
        std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(off));
    return b;
}

// The driver's answer: the frame it got back with reply command cmd at 77,
// then the reply data.
inline Bytes answer(const Bytes &sent, uint8_t cmd, const Bytes &data) {
    Bytes b(92 + data.size(), 0);
    std::copy_n(sent.begin(), std::min<size_t>(92, sent.size()), b.begin());
    b[77] = cmd;
    std::copy(data.begin(), data.end(), b.begin() + 92);
    return b;
}

class OldDriver : public ::testing::Test {
protected:
    std::mutex mu;
    std::map<int, Bytes> attrs = {
        {1, kvfake::u32le(0x0301)},        {4, kvfake::u32le(0x2E0)},  {6, kvfake::u32le(5)},
        {2, Bytes{'t', 'k', 'B', '1', 0}}, {3, kvfake::u32le(0x20D4)},
    };
    int refuse_attr = 0;  // an attribute query the driver refuses (firmware error 7)
    kvfake::FakeDriver drv{{"kvln", "tkB1"}};

    void SetUp() override {
        drv.on_ioctl(TK_IOC_ATTR, [this](const kvfake::Ioctl &io) {
            std::lock_guard<std::mutex> g(mu);
            const int which = io.bytes.size() > 74 ? io.bytes[74] : 0;
            if (which == refuse_attr)
                return kvfake::IoctlAnswer{0, 0, answer(io.bytes, 137, {7})};
            return kvfake::IoctlAnswer{0, 0, answer(io.bytes, 0xFF, attrs[which])};
        });
    }

    int open_board() { return tk_open(const_cast<char *>("/dev/tkB1"), 0); }

    // The attribute queries of an open, each a 92-byte frame with no reply listed.
    static Bytes attr_query(uint8_t which, uint8_t area) {
        return frame(92, {{2, hex("02 00")}, {46, {area, 0, 0, 0}}, {50, hex("3c 00")}, {74, {which}}});
    }

    // The next command the fake did not take by rule, answered with a.
    Bytes take(const kvfake::IoctlAnswer &a, int cmd = TK_IOC_FWCMD) {
        auto io = drv.next_ioctl();
        if (!io) {
            ADD_FAILURE() << "no command came";
            return {};
        }
        EXPECT_EQ(io->node, "tkB1");
        EXPECT_EQ(io->cmd, cmd);
        EXPECT_EQ(io->timeout, -1);
        Bytes got = io->bytes;
        drv.answer_ioctl(*io, a);
        return got;
    }
};

// A board open on its node, its open traffic dropped.
class OpenBoard : public OldDriver {
protected:
    int h = -1;
    DV_DEVSTRUCT *d = nullptr;

    void SetUp() override {
        OldDriver::SetUp();
        h = open_board();
        ASSERT_GE(h, 1);
        d = _vc_leftluggage(h);
        ASSERT_NE(d, nullptr);
        drv.discard();
    }
};

}  // namespace otktest
