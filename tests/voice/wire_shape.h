// What a command must look like on the wire, checked field by field, and a
// call run against the scripted driver while the test answers its message.
#pragma once

#include <functional>
#include <future>

#include "voice_fake.h"

namespace vtest {

struct Entry {
    uint16_t kind, ident, word;
};

struct Shape {
    uint16_t type, ident, word10, nreplies;
    std::vector<Entry> entries;
    std::vector<std::pair<int, uint8_t>> cmd_bytes;  // offset in 164..171, value; others 0
    std::optional<Bytes> data;  // nullopt: no data part
    uint16_t protocol = 0;
    uint32_t handle = kChan;
};

inline void expect_shape(const kvfake::Message &m, const Shape &s, const char *what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(m.ctl);
    const Bytes &c = *m.ctl;
    ASSERT_EQ(c.size(), 204u);
    EXPECT_EQ(kvsim::get_u32le(c, 0), s.handle);
    EXPECT_EQ(kvsim::get_u16le(c, 8), s.type);
    EXPECT_EQ(kvsim::get_u16le(c, 10), s.word10);
    EXPECT_EQ(kvsim::get_u32le(c, 12), 30000u);
    EXPECT_EQ(kvsim::get_u16le(c, 18), s.nreplies);
    for (size_t i = 0; i < s.entries.size(); ++i) {
        size_t off = 20 + 8 * i;
        EXPECT_EQ(kvsim::get_u16le(c, off), s.entries[i].kind) << "entry " << i;
        EXPECT_EQ(kvsim::get_u16le(c, off + 2), 0);
        EXPECT_EQ(kvsim::get_u16le(c, off + 4), s.entries[i].ident) << "entry " << i;
        EXPECT_EQ(kvsim::get_u16le(c, off + 6), s.entries[i].word) << "entry " << i;
    }
    EXPECT_EQ(kvsim::get_u16le(c, 120), s.ident);
    EXPECT_EQ(kvsim::get_u16le(c, 118), s.protocol);
    for (int off = 164; off < 172; ++off) {
        uint8_t want = 0;
        for (auto &[o, v] : s.cmd_bytes)
            if (o == off)
                want = v;
        EXPECT_EQ(c[off], want) << "command byte " << off;
    }
    if (s.data) {
        ASSERT_TRUE(m.data);
        EXPECT_EQ(*m.data, *s.data);
    } else {
        EXPECT_FALSE(m.data) << "no data part";
    }
}

using Answer = std::function<std::vector<kvfake::Out>(const kvfake::Message &)>;

// Runs call on a thread, checks its next message against shape, answers it
// with answer and returns the call's result.
inline int exchange(kvfake::FakeDriver &drv, std::function<int()> call, const Shape &shape, const char *what,
                    Answer answer) {
    auto fut = std::async(std::launch::async, call);
    auto m = drv.expect_message();
    if (!m)
        return fut.get();
    expect_shape(*m, shape, what);
    for (auto &o : answer(*m))
        drv.send(m->conn, o);
    return fut.get();
}

}  // namespace vtest
