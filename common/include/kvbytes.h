// Byte access for wire formats: driver messages, ioctl blocks and file
// records are built and read byte by byte at named offsets, never by casting
// a struct over a buffer. Every system library and program uses these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvrn {

inline void put_u8(unsigned char *p, std::size_t off, unsigned v) { p[off] = static_cast<unsigned char>(v); }
inline void put_u16le(unsigned char *p, std::size_t off, unsigned v)
{
    p[off] = static_cast<unsigned char>(v);
    p[off + 1] = static_cast<unsigned char>(v >> 8);
}
inline void put_u32le(unsigned char *p, std::size_t off, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[off + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_u16be(unsigned char *p, std::size_t off, unsigned v)
{
    p[off] = static_cast<unsigned char>(v >> 8);
    p[off + 1] = static_cast<unsigned char>(v);
}
inline void put_u32be(unsigned char *p, std::size_t off, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[off + i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

inline unsigned get_u8(const unsigned char *p, std::size_t off) { return p[off]; }
inline unsigned get_u16le(const unsigned char *p, std::size_t off)
{
    return static_cast<unsigned>(p[off]) | (static_cast<unsigned>(p[off + 1]) << 8);
}
inline std::uint32_t get_u32le(const unsigned char *p, std::size_t off)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[off + i];
    return v;
}
inline unsigned get_u16be(const unsigned char *p, std::size_t off)
{
    return (static_cast<unsigned>(p[off]) << 8) | static_cast<unsigned>(p[off + 1]);
}
inline std::uint32_t get_u32be(const unsigned char *p, std::size_t off)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | p[off + i];
    return v;
}

}  // namespace kvrn
