// Encoding and checking of the node packet header (see kvwire.h).
#include <kvwire.h>

#include <kvbytes.h>

namespace kvwire {

using kvrn::get_u16le;
using kvrn::get_u32le;
using kvrn::put_u16le;
using kvrn::put_u32le;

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
