// A fixture of the call commands: line tkiB1T1 (handle 5, time slot 1 on
// interface 7) and board line tkiB1 opened on the scripted driver, each
// test starting from the line's first CRN and call id, with helpers that
// read what the commands sent.
#pragma once

#include "isdn_fake.h"

namespace itest {

inline constexpr CRN kCrn1 = 0x80000005u;
inline constexpr CRN kCrn2 = 0x84000005u;

class Calls : public IsdnFake {
protected:
    int ld = -1;  // tkiB1T1
    int bl = -1;  // tkiB1
    size_t mark_ = 0;
    void SetUp() override;
    // An outgoing call on the line sent without waiting, once the driver
    // has it; its CRN. The mark is set behind it.
    CRN placed();
    // Answers each message of code `code` by the reply code on the message's
    // own call id, with data.
    void echo(uint8_t code, uint8_t reply, std::optional<Bytes> data = std::nullopt);
    // The data part of m (empty when none).
    static Bytes data_of(const kvfake::Message &m);
    // The expected-reply codes of m's first n entries and their kinds.
    static std::vector<uint16_t> entries(const kvfake::Message &m);
    static std::vector<uint16_t> kinds(const kvfake::Message &m);
    // From here on sent() and isdn_since() look: what was sent before is forgotten.
    void mark();
    // The ISDN messages of code `code` sent since the mark, once there are at
    // least at_least of them (or after 2 s).
    std::vector<kvfake::Message> sent(uint8_t code, size_t at_least = 0);
    // Every ISDN message sent since the mark.
    std::vector<kvfake::Message> isdn_since();
    // An ISDN message of the firmware for handle h, to go out after a reply.
    static kvfake::Out unsolicited(uint32_t h, const Bytes &hdr, std::optional<Bytes> data = std::nullopt);
};

}  // namespace itest
