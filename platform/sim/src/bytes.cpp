// Byte helpers of the KV_DRVCMD framing and the small accessors of the board
// registry's records.
#include "kvsim_board.h"

#include <cstdlib>
#include <cstring>

namespace kvsim {

void put_u8(Bytes &b, size_t off, uint8_t v) {
    if (b.size() < off + 1)
        b.resize(off + 1);
    b[off] = v;
}

void put_u16le(Bytes &b, size_t off, uint16_t v) {
    if (b.size() < off + 2)
        b.resize(off + 2);
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}

void put_u32le(Bytes &b, size_t off, uint32_t v) {
    if (b.size() < off + 4)
        b.resize(off + 4);
    for (size_t i = 0; i < 4; ++i)
        b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_bytes(Bytes &b, size_t off, const void *p, size_t n) {
    if (!n)
        return;
    if (b.size() < off + n)
        b.resize(off + n);
    std::memcpy(b.data() + off, p, n);
}

uint8_t get_u8(const Bytes &b, size_t off) { return off < b.size() ? b[off] : 0; }

uint16_t get_u16le(const Bytes &b, size_t off) {
    return static_cast<uint16_t>(get_u8(b, off) | (get_u8(b, off + 1) << 8));
}

uint32_t get_u32le(const Bytes &b, size_t off) {
    return static_cast<uint32_t>(get_u16le(b, off)) | (static_cast<uint32_t>(get_u16le(b, off + 2)) << 16);
}

Bytes make_ctl(uint32_t handle, uint16_t msg_type, uint16_t ident, uint16_t nreplies, uint16_t protocol) {
    Bytes b(kCtlSize, 0);
    put_u32le(b, kOffHandle, handle);
    put_u16le(b, kOffMsgType, msg_type);
    put_u16le(b, kOffWord10, 1);
    put_u32le(b, kOffTimeout, 30000);
    put_u16le(b, kOffNReplies, nreplies);
    put_u16le(b, kOffProtocol, protocol);
    put_u16le(b, kOffIdent, ident);
    return b;
}

uint16_t Msg::reply_kind(int i) const {
    return ctl ? get_u16le(*ctl, kOffReplyList + kReplyEntrySize * static_cast<size_t>(i)) : 0;
}

uint16_t Msg::reply_ident(int i) const {
    return ctl ? get_u16le(*ctl, kOffReplyList + kReplyEntrySize * static_cast<size_t>(i) + 4) : 0;
}

std::string Device::attr(const std::string &key, const std::string &def) const {
    auto it = attrs.find(key);
    return it == attrs.end() ? def : it->second;
}

long Device::attr_long(const std::string &key, long def) const {
    auto it = attrs.find(key);
    if (it == attrs.end() || it->second.empty())
        return def;
    char *end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 0);
    return (end && *end == '\0') ? v : def;
}

}  // namespace kvsim
