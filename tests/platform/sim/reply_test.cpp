// The reply rule and the control-part builders.
#include "kvsim_reply.h"
#include "kvfake.h"

#include <gtest/gtest.h>

namespace {

using kvsim::Bytes;

// Checks the layout of control parts and the answers built from them, with no driver running.
// kvfake::Ctl lays out a command, msg_of wraps it in a message, and build_reply or build_error
// turns that into an answer whose fields are read back by offset. The checks rest on a 204-byte
// block with little-endian fields and reply entries of 8 bytes each from offset 20.
kvsim::Msg msg_of(const Bytes &ctl) {
    kvsim::Msg m;
    m.ctl = ctl;
    return m;
}

TEST(Ctl, FieldsLandAtTheirOffsetsLittleEndian) {
    Bytes b = kvfake::Ctl()
                  .handle(0x01020304)
                  .msg_type(2)
                  .word10(2)
                  .timeout(30000)
                  .nreplies(2)
                  .entry(0, 0xA0, 23, 1)
                  .entry(1, 0x20, 9)
                  .protocol(1)
                  .ident(0x2002)
                  .errcode(5)
                  .body(148, {0xAA})
                  .cmd(26, 3, {1, 2, 3, 4, 5, 6})
                  .reply_area({0x17, 0x00});
    ASSERT_EQ(b.size(), 204u);
    // Each row gives an offset and the bytes expected there. The timeout 30000 is 0x7530, so
    // offset 12 holds 30 75 00 00 in hex; entry 1 starts at 20 + 8 = 28.
    struct Field {
        size_t off;
        std::vector<uint8_t> bytes;
    } fields[] = {
        {0, {4, 3, 2, 1}},
        {8, {2, 0}},
        {10, {2, 0}},
        {12, {0x30, 0x75, 0, 0}},
        {18, {2, 0}},
        {20, {0xA0, 0, 0, 0, 23, 0, 1, 0}},
        {28, {0x20, 0, 0, 0, 9, 0, 0, 0}},
        {118, {1, 0}},
        {120, {0x02, 0x20}},
        {122, {5, 0}},
        {148, {0xAA}},
        {164, {26, 3, 1, 2, 3, 4, 5, 6}},
        {172, {0x17, 0}},
    };
    for (const auto &f : fields)
        EXPECT_EQ(Bytes(b.begin() + f.off, b.begin() + f.off + f.bytes.size()), f.bytes) << "offset " << f.off;
    // The library's default header.
    Bytes c = kvfake::command(7, 1, 0x2005, 1);
    EXPECT_EQ(kvsim::get_u16le(c, 10), 1);
    EXPECT_EQ(kvsim::get_u32le(c, 12), 30000u);
    EXPECT_EQ(kvsim::get_u16le(c, 18), 1);
}

TEST(ReplyRule, EchoesHeaderAndCommandAndMarksTheMatchedEntry) {
    // With match_id -1 the entry is found from the answer itself: by ident 0x2004 in the first
    // case, by the area's first byte 23 or 9 in the firmware ones. An explicit 0x202 overrides
    // that and picks entry 1 although the area starts with 2.
    struct Case {
        const char *what;
        Bytes cmd;
        uint16_t ident;
        Bytes area;
        int match_id;
        int marked;  // entry expected to carry bit 0x01, -1 none
        // Passing ident 0 keeps the command's own ident, so a command with ident 7 is answered
        // with 7.
        uint16_t want_ident;
    } cases[] = {
        {"driver command by ident", kvfake::command(3, 1, 0x2004, 1).entry(0, 0x20, 0x2004), 0x2004, {}, -1, 0, 0x2004},
        {"firmware command by kv_cmd",
         kvfake::command(3, 2, 7, 2).entry(0, 0xA0, 23, 1).entry(1, 0x20, 9).cmd(26),
         0,
         {23},
         -1,
         0,
         7},
        {"firmware error reply",
         kvfake::command(3, 2, 7, 2).entry(0, 0xA0, 23, 1).entry(1, 0x20, 9).cmd(26),
         0,
         {9},
         -1,
         1,
         7},
        {"no entry matches", kvfake::command(3, 1, 0x1003, 1).entry(0, 0x20, 0x1004), 0, {}, -1, -1, 0x1003},
        {"explicit match id",
         kvfake::command(3, 2, 0x2002, 2).entry(0, 0x20, 0x201).entry(1, 0x20, 0x202),
         0,
         {2, 0},
         0x202,
         1,
         0x2002},
        {"entries beyond cm_nreplies are not touched",
         kvfake::command(3, 1, 0x2005, 0).entry(0, 0x20, 0x2005),
         0x2005,
         {},
         -1,
         -1,
         0x2005},
    };
    for (const auto &c : cases) {
        Bytes cmd = c.cmd;
        // Offset 170 lies inside the command bytes 164 to 171, just ahead of the reply area at
        // 172, so the echo check below covers it.
        kvsim::put_u8(cmd, 170, 0x5A);  // a command byte that must be echoed
        Bytes r = kvsim::build_reply(msg_of(cmd), c.ident, c.area, c.match_id);
        ASSERT_EQ(r.size(), 204u) << c.what;
        EXPECT_EQ(kvsim::get_u16le(r, 8), kvsim::MT_REPLY) << c.what;
        EXPECT_EQ(kvsim::get_u16le(r, 120), c.want_ident) << c.what;
        EXPECT_EQ(kvsim::get_u16le(r, 122), 0) << c.what;
        EXPECT_EQ(Bytes(r.begin() + 164, r.begin() + 172), Bytes(cmd.begin() + 164, cmd.begin() + 172)) << c.what;
        EXPECT_EQ(Bytes(r.begin(), r.begin() + 8), Bytes(cmd.begin(), cmd.begin() + 8)) << c.what;
        // All twelve entry slots are compared, not just those in use, so a mark on the wrong entry
        // fails too. A matched kind 0xA0 must come back as 0xA1 and the others unchanged.
        for (int i = 0; i < 12; ++i) {
            uint16_t kind = kvsim::get_u16le(r, 20 + 8 * static_cast<size_t>(i));
            uint16_t orig = kvsim::get_u16le(cmd, 20 + 8 * static_cast<size_t>(i));
            EXPECT_EQ(kind, i == c.marked ? (orig | 1) : orig) << c.what << " entry " << i;
        }
        // A case without an area makes no claim about the byte at 172.
        if (!c.area.empty()) {
            EXPECT_EQ(r[172], c.area[0]) << c.what;
        }
    }
}

TEST(ReplyRule, ErrorAnswerKeepsTheHeaderAndSetsTheCode) {
    Bytes cmd = kvfake::command(11, 2, 7, 1).entry(0, 0x20, 12).cmd(9);
    Bytes r = kvsim::build_error(msg_of(cmd), 8);
    EXPECT_EQ(kvsim::get_u16le(r, 122), 8);
    // The command's own code is 0, so putting 0 back lets one comparison prove that nothing else
    // in the block changed.
    kvsim::put_u16le(r, 122, 0);
    EXPECT_EQ(r, cmd);
    // A short or absent control part is padded to a whole block.
    EXPECT_EQ(kvsim::build_error(msg_of(Bytes(10, 1)), 6).size(), 204u);
    EXPECT_EQ(kvsim::build_error(kvsim::Msg{}, 6).size(), 204u);
}

TEST(Bytes, ReadsBeyondTheEndGiveZero) {
    Bytes b{1, 2, 3};
    // The fourth byte is missing and counts as zero, giving 0x00030201; the 16-bit read at offset
    // 2 likewise gets only its low byte.
    EXPECT_EQ(kvsim::get_u32le(b, 0), 0x030201u);
    EXPECT_EQ(kvsim::get_u16le(b, 2), 3);
    EXPECT_EQ(kvsim::get_u8(b, 100), 0);
    // Writing past the end grows the vector instead: two bytes at offset 5 make a length of 7.
    kvsim::put_u16le(b, 5, 0xBEEF);
    EXPECT_EQ(b.size(), 7u);
    EXPECT_EQ(kvsim::get_u16le(b, 5), 0xBEEF);
}

}  // namespace
