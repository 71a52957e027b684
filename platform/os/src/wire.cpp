// Encoding and checking of the node packet header (see wire.h).
#include "wire.h"

namespace kvwire {

void put_u16le(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32le(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t get_u16le(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t get_u32le(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void encode_header(const Header &h, uint8_t out[kHeaderSize]) {
    put_u16le(out + 0, h.kind);
    put_u16le(out + 2, h.flags);
    put_u32le(out + 4, static_cast<uint32_t>(h.ctl_len));
    put_u32le(out + 8, static_cast<uint32_t>(h.data_len));
    put_u32le(out + 12, h.seq);
    put_u32le(out + 16, static_cast<uint32_t>(h.a));
    put_u32le(out + 20, static_cast<uint32_t>(h.b));
    put_u32le(out + 24, static_cast<uint32_t>(h.c));
    put_u32le(out + 28, kMagic);
}

bool decode_packet(const uint8_t *p, size_t n, Header &h) {
    if (!p || n < kHeaderSize || get_u32le(p + 28) != kMagic)
        return false;
    h.kind = get_u16le(p + 0);
    h.flags = get_u16le(p + 2);
    h.ctl_len = static_cast<int32_t>(get_u32le(p + 4));
    h.data_len = static_cast<int32_t>(get_u32le(p + 8));
    h.seq = get_u32le(p + 12);
    h.a = static_cast<int32_t>(get_u32le(p + 16));
    h.b = static_cast<int32_t>(get_u32le(p + 20));
    h.c = static_cast<int32_t>(get_u32le(p + 24));
    if (h.kind < MSG || h.kind > HELLO)
        return false;
    if (h.ctl_len < -1 || h.ctl_len > kMaxPart || h.data_len < -1 || h.data_len > kMaxPart)
        return false;
    if (kHeaderSize + part_size(h.ctl_len) + part_size(h.data_len) != n)
        return false;
    if (h.kind == HELLO && (h.ctl_len != -1 || h.data_len != static_cast<int32_t>(kTokenSize)))
        return false;
    return true;
}

}  // namespace kvwire
