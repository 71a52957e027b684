// The control part of a KV_DRVCMD message and the small accessors of the
// board registry's records.
#include "kvsim_board.h"

#include <cstdlib>

namespace kvsim {

// Builds and reads the little-endian control part of a message, and reads a device's catalogue
// attributes with a default for a missing one. Offsets not set in make_ctl stay zero.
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

// The ident lies 4 bytes into entry i, after the kind that reply_kind reads; without a control
// part both give 0.
uint16_t Msg::reply_ident(int i) const {
    return ctl ? get_u16le(*ctl, kOffReplyList + kReplyEntrySize * static_cast<size_t>(i) + 4) : 0;
}

std::string Device::attr(const std::string &key, const std::string &def) const {
    auto it = attrs.find(key);
    return it == attrs.end() ? def : it->second;
}

// Base 0 takes "0x20" as 32; trailing characters, as in "12ms", give def.
long Device::attr_long(const std::string &key, long def) const {
    auto it = attrs.find(key);
    if (it == attrs.end() || it->second.empty())
        return def;
    char *end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 0);
    return (end && *end == '\0') ? v : def;
}

}  // namespace kvsim
