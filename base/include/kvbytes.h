// Byte access for wire formats: driver messages, ioctl blocks and file
// records are built and read byte by byte at named offsets, never by casting
// a struct over a buffer. Every system library and program uses these.
//
// Three forms: at an offset from a pointer (the caller has checked the
// length), at the start of a pointer, and bounded over a byte vector (a read
// beyond the end gives 0, a write beyond the end grows the vector).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kvrn {

// The value of a hexadecimal digit (either case), or -1 for any other character.
inline int hex_digit(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline void put_u8(unsigned char *p, std::size_t off, unsigned v) { p[off] = static_cast<unsigned char>(v); }
inline void put_u16le(unsigned char *p, std::size_t off, unsigned v) {
    p[off] = static_cast<unsigned char>(v);
    p[off + 1] = static_cast<unsigned char>(v >> 8);
}
inline void put_u32le(unsigned char *p, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[off + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_u16be(unsigned char *p, std::size_t off, unsigned v) {
    p[off] = static_cast<unsigned char>(v >> 8);
    p[off + 1] = static_cast<unsigned char>(v);
}
inline void put_u32be(unsigned char *p, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[off + i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

inline unsigned get_u8(const unsigned char *p, std::size_t off) { return p[off]; }
inline unsigned get_u16le(const unsigned char *p, std::size_t off) {
    return static_cast<unsigned>(p[off]) | (static_cast<unsigned>(p[off + 1]) << 8);
}
inline std::uint32_t get_u32le(const unsigned char *p, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[off + i];
    return v;
}
inline unsigned get_u16be(const unsigned char *p, std::size_t off) {
    return (static_cast<unsigned>(p[off]) << 8) | static_cast<unsigned>(p[off + 1]);
}
inline std::uint32_t get_u32be(const unsigned char *p, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | p[off + i];
    return v;
}

// At the start of p.
inline void put_u16le(unsigned char *p, unsigned v) { put_u16le(p, 0, v); }
inline void put_u32le(unsigned char *p, std::uint32_t v) { put_u32le(p, 0, v); }
inline void put_u16be(unsigned char *p, unsigned v) { put_u16be(p, 0, v); }
inline void put_u32be(unsigned char *p, std::uint32_t v) { put_u32be(p, 0, v); }
inline unsigned get_u16le(const unsigned char *p) { return get_u16le(p, 0); }
inline std::uint32_t get_u32le(const unsigned char *p) { return get_u32le(p, 0); }
inline unsigned get_u16be(const unsigned char *p) { return get_u16be(p, 0); }
inline std::uint32_t get_u32be(const unsigned char *p) { return get_u32be(p, 0); }

// Bounded, over a byte vector.
using ByteVector = std::vector<unsigned char>;

inline void grow_to(ByteVector &b, std::size_t end) {
    if (b.size() < end)
        b.resize(end);
}
inline void put_u8(ByteVector &b, std::size_t off, std::uint8_t v) {
    grow_to(b, off + 1);
    put_u8(b.data(), off, v);
}
inline void put_u16le(ByteVector &b, std::size_t off, std::uint16_t v) {
    grow_to(b, off + 2);
    put_u16le(b.data(), off, v);
}
inline void put_u32le(ByteVector &b, std::size_t off, std::uint32_t v) {
    grow_to(b, off + 4);
    put_u32le(b.data(), off, v);
}
inline void put_bytes(ByteVector &b, std::size_t off, const void *p, std::size_t n) {
    if (n == 0)
        return;
    grow_to(b, off + n);
    std::memcpy(b.data() + off, p, n);
}

inline std::uint8_t get_u8(const ByteVector &b, std::size_t off) { return off < b.size() ? b[off] : 0; }
inline std::uint16_t get_u16le(const ByteVector &b, std::size_t off) {
    return static_cast<std::uint16_t>(get_u8(b, off) | (get_u8(b, off + 1) << 8));
}
inline std::uint32_t get_u32le(const ByteVector &b, std::size_t off) {
    return static_cast<std::uint32_t>(get_u16le(b, off)) | (static_cast<std::uint32_t>(get_u16le(b, off + 2)) << 16);
}

}  // namespace kvrn
