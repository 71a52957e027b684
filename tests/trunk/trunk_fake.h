// A scripted driver for the trunk library: the fake answers the open
// sequence of a board (handle 7, two time slots) and its time slots (8, 9),
// and the tests inject replies and events and read the events posted.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "fake_session.h"
#include "kvfake.h"
#include "kvos.h"
#include "tki_ntk.h"

namespace ttest {

using kvfake::Bytes;

inline constexpr uint32_t kBoard = 7;
inline constexpr uint32_t kSlot1 = 8;
inline constexpr uint32_t kSlot2 = 9;
inline constexpr uint16_t kSentinel = 0x200C;  // a reply (4 data bytes) that posts its own identifier

using kvrn::test::Seen;

// The 968-byte information block of the board or a time slot.
Bytes info_block(uint32_t handle);

using kvrn::test::Mt;

class TrunkFake : public ::testing::Test {
protected:
    kvfake::FakeDriver drv;
    std::vector<int> opened;
    std::atomic<unsigned> opencount{1};  // what the driver answers to 0x2005

    void SetUp() override;
    void TearDown() override;

    void install_open_rules();
    int open(const char *name);
    int open_board() { return open("tkiB1"); }
    int open_slot() { return open("tkiB1T1"); }

    // The fake's history once it holds at least n messages (or after 2 s).
    std::vector<kvfake::Message> history(size_t n);
    void inject(const Bytes &ctl, std::optional<Bytes> data = std::nullopt);
    std::optional<Seen> next_event(long timeout_ms = 20000);
    // Every event posted before a sentinel reply for handle injected now:
    // 0x200C (it stores 4 bytes at a set destination) or one of the replies
    // without data that store nothing (0x1002, 0x1003, 0x1010).
    std::vector<Seen> events_before_sentinel(uint32_t handle, uint16_t ident = kSentinel);
};

// A board opened against the fake, its open traffic dropped.
class BoardFake : public TrunkFake {
protected:
    int bd = -1;
    void SetUp() override;
};

kvfake::Ctl reply_ctl(uint32_t handle, uint16_t ident, uint16_t proto = 0);

}  // namespace ttest
