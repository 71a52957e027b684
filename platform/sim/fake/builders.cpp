// Byte builders of the fake: control parts by field, answers by the reply
// rule, hex texts.
#include "kvfake.h"

#include "kvsim_reply.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace kvfake {

// Entry i starts i times kReplyEntrySize past kOffReplyList and takes four 16-bit fields at 0, 2,
// 4 and 6; the one at 2 is written as zero.
Ctl &Ctl::entry(int i, uint16_t kind, uint16_t ident, uint16_t extra) {
    size_t off = kvsim::kOffReplyList + kvsim::kReplyEntrySize * static_cast<size_t>(i);
    u16(off, kind);
    u16(off + 2, 0);
    u16(off + 4, ident);
    return u16(off + 6, extra);
}

Ctl &Ctl::cmd(uint8_t kv_cmd, uint8_t kv_sub, const Bytes &six) {
    u8(kvsim::kOffCmd, kv_cmd);
    u8(kvsim::kOffCmd + 1, kv_sub);
    // Six bytes are written whatever the size of six: a shorter one is padded with zeros, which
    // also clears bytes left by an earlier call, and bytes past the sixth are ignored.
    for (size_t i = 0; i < 6; ++i)
        u8(kvsim::kOffCmd + 2 + i, i < six.size() ? six[i] : 0);
    return *this;
}

// This and the wider setters return the same object, so calls chain and a later write to an offset
// replaces an earlier one.
Ctl &Ctl::u8(size_t off, uint8_t v) {
    kvsim::put_u8(b_, off, v);
    return *this;
}
Ctl &Ctl::u16(size_t off, uint16_t v) {
    kvsim::put_u16le(b_, off, v);
    return *this;
}
Ctl &Ctl::u32(size_t off, uint32_t v) {
    kvsim::put_u32le(b_, off, v);
    return *this;
}
Ctl &Ctl::bytes(size_t off, const Bytes &v) {
    kvsim::put_bytes(b_, off, v.data(), v.size());
    return *this;
}

Ctl command(uint32_t handle, uint16_t msg_type, uint16_t ident, uint16_t nreplies, uint16_t protocol) {
    return Ctl(kvsim::make_ctl(handle, msg_type, ident, nreplies, protocol));
}

Out reply(const kvsim::Msg &m, uint16_t ident, const Bytes &reply_area, std::optional<Bytes> data, int match_id) {
    return Out{kvsim::build_reply(m, ident, reply_area, match_id), std::move(data), 0};
}

Out error_reply(const kvsim::Msg &m, uint16_t code) { return Out{kvsim::build_error(m, code), std::nullopt, 0}; }

Out event(uint32_t handle, uint16_t msg_type, uint16_t ident, const Bytes &reply_area, std::optional<Bytes> data) {
    Bytes c = kvsim::make_ctl(handle, msg_type, ident);
    // The copy is capped at kReplySize so that a longer area cannot run over what follows the
    // reply area; a shorter one leaves the rest as make_ctl set it.
    kvsim::put_bytes(c, kvsim::kOffReply, reply_area.data(), std::min(reply_area.size(), kvsim::kReplySize));
    return Out{std::move(c), std::move(data), 0};
}

// The buffer starts empty, so this relies on put_u16le to extend it.
Bytes u16le(uint16_t v) {
    Bytes b;
    kvsim::put_u16le(b, 0, v);
    return b;
}

Bytes u32le(uint32_t v) {
    Bytes b;
    kvsim::put_u32le(b, 0, v);
    return b;
}

Bytes hex(const std::string &text) {
    Bytes out;
    // High digit waiting for its partner, or -1 between bytes. For "1F", 1 is held, then 1 * 16 +
    // 15 gives 31. Whitespace leaves it alone, so "1 F" gives the same byte.
    int hi = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : (c >= 'a' && c <= 'f')                        ? c - 'a' + 10
            : (c >= 'A' && c <= 'F')                        ? c - 'A' + 10
                                                            : -1;
        if (d < 0)
            throw std::invalid_argument("kvfake::hex: bad character in \"" + text + "\"");
        if (hi < 0) {
            hi = d;
        } else {
            out.push_back(static_cast<uint8_t>(hi * 16 + d));
            hi = -1;
        }
    }
    // A digit still held here has no partner; empty text passes and gives no bytes.
    if (hi >= 0)
        throw std::invalid_argument("kvfake::hex: odd number of digits in \"" + text + "\"");
    return out;
}

std::string to_hex(const Bytes &b) {
    std::string s;
    // Holds the longest piece: a space, two digits and the terminator.
    char buf[4];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof(buf), i ? " %02x" : "%02x", b[i]);
        s += buf;
    }
    return s;
}

// An unset field accepts any value; the fields that are set must all agree.
bool Match::matches(const Message &m) const {
    if (node && m.node != *node)
        return false;
    if (handle && m.handle() != *handle)
        return false;
    if (msg_type && m.msg_type() != *msg_type)
        return false;
    if (ident && m.ident() != *ident)
        return false;
    if (kv_cmd && m.kv_cmd() != *kv_cmd)
        return false;
    // Without a control part, a test on its fields fails whatever the accessors returned; a test
    // on node alone can still pass.
    if ((handle || msg_type || ident || kv_cmd) && !m.ctl)
        return false;
    // The predicate runs last, and with no control field set it may receive a message whose ctl is
    // empty.
    return !pred || pred(m);
}

}  // namespace kvfake
