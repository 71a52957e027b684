// The node packet header: what decode_packet accepts and refuses.
#include <kvwire.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The body is zero filled and sized by the caller, while encode_header writes the lengths held in
// h. The two may disagree, and the refusal cases rely on that.
std::vector<uint8_t> packet(kvwire::Header h, size_t body) {
    std::vector<uint8_t> p(kvwire::kHeaderSize + body, 0);
    kvwire::encode_header(h, p.data());
    return p;
}

TEST(Wire, HeaderRoundTripsLittleEndian) {
    kvwire::Header h;
    h.kind = kvwire::IOCTL;
    h.flags = 0x0102;
    h.ctl_len = -1;
    h.data_len = 3;
    h.seq = 0xA1B2C3D4;
    h.a = 0x5308;
    h.b = -7;
    h.c = 15;
    auto p = packet(h, 3);
    // Multi-byte fields are stored low byte first. Flags 0x0102 becomes 02 at byte 2 and 01 at
    // byte 3, and seq 0xA1B2C3D4 runs from D4 at byte 12 to A1 at byte 15.
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[2], 0x02);
    EXPECT_EQ(p[3], 0x01);
    EXPECT_EQ(p[4], 0xFF);  // -1: no control part
    EXPECT_EQ(p[12], 0xD4);
    EXPECT_EQ(p[15], 0xA1);
    kvwire::Header back;
    ASSERT_TRUE(kvwire::decode_packet(p.data(), p.size(), back));
    EXPECT_EQ(back.kind, h.kind);
    EXPECT_EQ(back.flags, h.flags);
    EXPECT_EQ(back.ctl_len, -1);
    EXPECT_EQ(back.data_len, 3);
    EXPECT_EQ(back.seq, h.seq);
    EXPECT_EQ(back.a, h.a);
    EXPECT_EQ(back.b, -7);
    EXPECT_EQ(back.c, 15);
}

TEST(Wire, MalformedPacketsAreRefused) {
    kvwire::Header ok;
    ok.kind = kvwire::MSG;
    ok.ctl_len = 4;
    ok.data_len = 0;
    struct Case {
        const char *what;
        kvwire::Header h;
        // Bytes that really follow the header, whatever the lengths in h say.
        size_t body;
        bool accept;
    } cases[] = {
        {"good", ok, 4, true},
        {"one byte short", ok, 3, false},
        {"one byte over", ok, 5, false},
        {"kind 0",
         [] {
             auto h = kvwire::Header{};
             h.kind = 0;
             return h;
         }(),
         0, false},
        {"kind 5",
         [] {
             auto h = kvwire::Header{};
             h.kind = 5;
             return h;
         }(),
         0, false},
        {"ctl -2",
         [&] {
             auto h = ok;
             h.ctl_len = -2;
             return h;
         }(),
         0, false},
        {"data over the maximum",
         [&] {
             // The body matches the declared length, so only the limit on a part can cause the
             // refusal.
             auto h = ok;
             h.ctl_len = -1;
             h.data_len = kvwire::kMaxPart + 1;
             return h;
         }(),
         kvwire::kMaxPart + 1, false},
        {"both absent",
         [&] {
             // A length of -1 means an absent part and adds no bytes, so a bare header is
             // accepted; -2 above has no such meaning.
             auto h = ok;
             h.ctl_len = -1;
             h.data_len = -1;
             return h;
         }(),
         0, true},
        {"hello without token",
         [] {
             kvwire::Header h;
             h.kind = kvwire::HELLO;
             return h;
         }(),
         0, false},
        {"hello",
         [] {
             // A HELLO must carry its data part: 8 declared bytes with 8 present pass, while the
             // case above with no body is refused.
             kvwire::Header h;
             h.kind = kvwire::HELLO;
             h.data_len = 8;
             return h;
         }(),
         8, true},
    };
    for (const auto &c : cases) {
        auto p = packet(c.h, c.body);
        kvwire::Header out;
        EXPECT_EQ(kvwire::decode_packet(p.data(), p.size(), out), c.accept) << c.what;
    }
    auto p = packet(ok, 4);
    // This packet equals the accepted "good" case, so the one flipped bit alone must cause the
    // refusal.
    p[28] ^= 1;  // magic
    kvwire::Header out;
    EXPECT_FALSE(kvwire::decode_packet(p.data(), p.size(), out));
    // The buffer is complete here; the size argument of 10, shorter than a header, has to stop the
    // decoding.
    EXPECT_FALSE(kvwire::decode_packet(p.data(), 10, out));
    EXPECT_FALSE(kvwire::decode_packet(nullptr, 0, out));
}

}  // namespace
