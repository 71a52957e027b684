// A scripted driver for the ISDN line devices: board tkiB1 (handle 9) with
// time slots tkiB1T1 (5) and tkiB1T2 (6), and the basic-rate board briS1
// (20) with briS1T1 (21) and briS1T2 (22), answer the trunk open sequence, the
// board's interface id query (0x200A, answered 07 00 unless a test says
// otherwise) and the blocking of a B channel; each other ISDN request is
// answered by the responder a test installs for its message code.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "cclib.h"
#include "fake_session.h"
#include "isdnlib.h"
#include "kvfake.h"
#include "tki_ntk.h"

namespace itest {

using kvfake::Bytes;
using kvrn::test::Mt;
using kvrn::test::Seen;

inline constexpr uint32_t kBoard = 9;
inline constexpr uint32_t kSlot1 = 5;
inline constexpr uint32_t kSlot2 = 6;
inline constexpr uint8_t kIfc = 7;
// The basic-rate board briS1 with its channels briS1T1 and briS1T2.
inline constexpr uint32_t kBriBoard = 20;
inline constexpr uint32_t kBriSlot1 = 21;
inline constexpr uint32_t kBriSlot2 = 22;

// The 8-byte ISDN header: kv_cmd 5, interface, call-id field, length, code, time slot.
Bytes hdr(uint8_t code, uint16_t word, uint16_t len, uint8_t ts, uint8_t ifc = kIfc);
// The header of a command as sent (bytes 164..171).
Bytes sent_hdr(const kvfake::Message &m);
// An ISDN reply to m: code, header bytes 2 and 3, data.
kvfake::Out answer(const kvfake::Message &m, uint8_t code, uint8_t b2 = 0, uint8_t b3 = 0,
                   std::optional<Bytes> data = std::nullopt);

class IsdnFake : public ::testing::Test {
protected:
    // The generic driver node is served too (board-memory reads of a trace).
    kvfake::FakeDriver drv{{"kvln", "d_gn_cnfg"}};
    std::vector<int> lines;
    std::mutex mu;
    std::map<uint8_t, std::function<std::vector<kvfake::Out>(const kvfake::Message &)>> responders;
    Bytes ifc_reply = {kIfc, 0};

    void SetUp() override;
    void TearDown() override;

    // cc_Open of name; the line is closed at the end of the test.
    int open_line(const char *name);
    // Answers every request with code `code` by reply (a fresh rule per code).
    void respond(uint8_t code, std::function<std::vector<kvfake::Out>(const kvfake::Message &)> r);
    // Answers requests with code `code` by the reply code with header bytes 2, 3 and data.
    void respond_with(uint8_t code, uint8_t reply, uint8_t b2 = 0, uint8_t b3 = 0,
                      std::optional<Bytes> data = std::nullopt);

    // The fake's history once it holds at least n messages.
    std::vector<kvfake::Message> history(size_t n) { return kvrn::test::history_of(drv, n); }
    // ISDN messages (kv_cmd 5 at byte 164) of the history.
    std::vector<kvfake::Message> isdn_sent(size_t n);

    // An unsolicited ISDN message or reply for handle.
    void event(uint32_t handle, const Bytes &h, std::optional<Bytes> data = std::nullopt, uint16_t errcode = 0);
    void reply(uint32_t handle, const Bytes &h, std::optional<Bytes> data = std::nullopt, uint16_t ident = 0x2002,
               uint16_t proto = 1);
    // A message to the library's stream.
    void to_stream(const Bytes &ctl, std::optional<Bytes> data);
    // Every event posted before a sentinel reply for handle injected now.
    std::vector<Seen> events(uint32_t handle = kSlot1);
};

}  // namespace itest
