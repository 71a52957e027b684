// Encoding and checking of the node packet header (see kvwire.h).
#include <kvwire.h>

#include <kvbytes.h>

namespace kvwire {

using kvrn::get_u16le;
using kvrn::get_u32le;
using kvrn::put_u16le;
using kvrn::put_u32le;

// The fields fill all 32 bytes, so callers can pass an uninitialised buffer. Lengths are not
// checked here.
void encode_header(const Header &h, uint8_t out[kHeaderSize]) {
    put_u16le(out, kOffKind, h.kind);
    put_u16le(out, kOffFlags, h.flags);
    // An absent part's -1 travels as 0xFFFFFFFF, and the cast in decode_packet turns it back into
    // -1.
    put_u32le(out, kOffCtlLen, static_cast<uint32_t>(h.ctl_len));
    put_u32le(out, kOffDataLen, static_cast<uint32_t>(h.data_len));
    put_u32le(out, kOffSeq, h.seq);
    put_u32le(out, kOffA, static_cast<uint32_t>(h.a));
    put_u32le(out, kOffB, static_cast<uint32_t>(h.b));
    put_u32le(out, kOffC, static_cast<uint32_t>(h.c));
    put_u32le(out, kOffMagic, kMagic);
}

bool decode_packet(const uint8_t *p, size_t n, Header &h) {
    // The size test must precede the magic read, which touches bytes 28 to 31.
    if (!p || n < kHeaderSize || get_u32le(p, kOffMagic) != kMagic)
        return false;
    // h is overwritten before the remaining checks, so after a false return it may hold rejected
    // values.
    h.kind = get_u16le(p, kOffKind);
    h.flags = get_u16le(p, kOffFlags);
    h.ctl_len = static_cast<int32_t>(get_u32le(p, kOffCtlLen));
    h.data_len = static_cast<int32_t>(get_u32le(p, kOffDataLen));
    h.seq = get_u32le(p, kOffSeq);
    h.a = static_cast<int32_t>(get_u32le(p, kOffA));
    h.b = static_cast<int32_t>(get_u32le(p, kOffB));
    h.c = static_cast<int32_t>(get_u32le(p, kOffC));
    if (h.kind < MSG || h.kind > HELLO)
        return false;
    // Needed before the sum below, where part_size would count a length of -5 as 0.
    if (h.ctl_len < -1 || h.ctl_len > kMaxPart || h.data_len < -1 || h.data_len > kMaxPart)
        return false;
    // With ctl_len -1 and data_len 8, n must be 32 + 0 + 8 = 40.
    if (kHeaderSize + part_size(h.ctl_len) + part_size(h.data_len) != n)
        return false;
    if (h.kind == HELLO && (h.ctl_len != -1 || h.data_len != static_cast<int32_t>(kTokenSize)))
        return false;
    return true;
}

}  // namespace kvwire
