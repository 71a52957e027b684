// A scripted driver for the voice library: the fake answers the open
// sequence of a board (handle 4) and its channels (5, 6), and the tests
// inject replies and events and read the events the library posts.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_session.h"
#include "kvfake.h"
#include "kvos.h"
#include "vcxx_internal.h"

namespace vtest {

using kvfake::Bytes;

inline constexpr uint32_t kBoard = 4;
inline constexpr uint32_t kChan = 5;
inline constexpr uint32_t kChan2 = 6;
inline constexpr uint16_t kSentinel = 0x2006;  // a reply that posts its own identifier

using kvrn::test::Seen;

// The 968-byte information block of a channel or a board.
Bytes info_block(uint32_t handle);

class VoiceFake : public ::testing::Test {
protected:
    kvfake::FakeDriver drv;
    std::vector<int> opened;
    unsigned opencount = 1;  // what the driver answers to 0x2005
    uint32_t sentinel_handle = kChan;

    void SetUp() override;
    void TearDown() override;

    // Rules that answer every message of the open sequence.
    void install_open_rules();
    int open(const char *name);
    int open_channel() { return open("vcxxB1C1"); }

    // The fake's history once it holds at least n messages (or after 2 s):
    // messages that are not awaited may still be on their way.
    std::vector<kvfake::Message> history(size_t n);
    // Sends a message to the library (the newest connection).
    void inject(const Bytes &ctl, std::optional<Bytes> data = std::nullopt);
    // The next event any wait can take; nullopt after timeout_ms (scaled).
    std::optional<Seen> next_event(long timeout_ms = 20000);
    // Every event posted before a sentinel reply injected now is processed.
    std::vector<Seen> events_before_sentinel();
};

// The messages a channel's first open sends (bulk parameters to idle state).
inline constexpr size_t kChannelOpenMessages = 14;

// A channel opened against the fake, every message of its open received and
// dropped from the history.
class ChannelFake : public VoiceFake {
protected:
    int ch = -1;
    void SetUp() override;
};

// A board opened against the fake, its open's messages received and dropped.
class BoardFake : public VoiceFake {
protected:
    int bd = -1;
    void SetUp() override;
};

// Answers the next message, a state test-and-set, with the state found
// (prev); fails the test when the next message is something else.
void answer_state(kvfake::FakeDriver &drv, uint16_t prev);
// From now on every state test-and-set finds prev (a rule).
void answer_states(kvfake::FakeDriver &drv, uint16_t prev);

using kvrn::test::Mt;

// Control parts of inbound messages.
kvfake::Ctl reply_ctl(uint32_t handle, uint16_t ident, uint16_t proto = 0);
Bytes area(uint8_t cmd, uint8_t lstat = 0, uint16_t data = 0, uint16_t bcnt = 0, uint16_t word6 = 0);

}  // namespace vtest
