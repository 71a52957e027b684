// The packet format between libkvos and the simulated driver: declared here
// for both ends (libkvos and kvsim), not installed.
//
// Every packet on a node connection (SOCK_SEQPACKET, one packet per message)
// starts with a 32-byte little-endian header, followed by the control bytes
// and then the data bytes:
//
//   0  u16 kind       MSG, IOCTL, IOCTL_ANSWER or HELLO
//   2  u16 flags      MSG: putmsg flags (RS_HIPRI); HELLO: the connection's role
//   4  i32 ctl_len    -1: no control part (distinct from 0)
//   8  i32 data_len   -1: no data part (distinct from 0)
//  12  u32 seq        IOCTL and IOCTL_ANSWER: pairs an answer with its request
//  16  i32 a          IOCTL: request (I_STR, I_PUSH); IOCTL_ANSWER: result
//  20  i32 b          IOCTL: ic_cmd; IOCTL_ANSWER: errno
//  24  i32 c          IOCTL: ic_timout
//  28  u32 magic      kMagic
//
// An IOCTL carries its ic_len bytes (or the module name of I_PUSH) as the data
// part; so does its answer. HELLO carries the 8-byte token that pairs the
// message connection (role 0) and the ioctl connection (role 1) of one open.
#ifndef KVRN_OS_WIRE_H
#define KVRN_OS_WIRE_H

#include <cstddef>
#include <cstdint>

namespace kvwire {

inline constexpr size_t kHeaderSize = 32;
inline constexpr int32_t kMaxPart = 65536;
inline constexpr size_t kMaxPacket = kHeaderSize + 2 * static_cast<size_t>(kMaxPart);
inline constexpr uint32_t kMagic = 0x3157564Bu;  // "KVW1"
inline constexpr size_t kTokenSize = 8;

// Offsets of the header fields.
inline constexpr size_t kOffKind = 0;
inline constexpr size_t kOffFlags = 2;
inline constexpr size_t kOffCtlLen = 4;
inline constexpr size_t kOffDataLen = 8;
inline constexpr size_t kOffSeq = 12;
inline constexpr size_t kOffA = 16;
inline constexpr size_t kOffB = 20;
inline constexpr size_t kOffC = 24;
inline constexpr size_t kOffMagic = 28;

enum Kind : uint16_t { MSG = 1, IOCTL = 2, IOCTL_ANSWER = 3, HELLO = 4 };
enum Role : uint16_t { ROLE_MSG = 0, ROLE_IOCTL = 1 };

struct Header {
    uint16_t kind = 0;
    uint16_t flags = 0;
    int32_t ctl_len = -1;
    int32_t data_len = -1;
    uint32_t seq = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

void encode_header(const Header &h, uint8_t out[kHeaderSize]);

// Checks a whole packet: header, known kind, lengths -1..kMaxPart, and that
// the parts fill the packet exactly. Fills h; false when malformed.
bool decode_packet(const uint8_t *p, size_t n, Header &h);

inline size_t part_size(int32_t len) { return len > 0 ? static_cast<size_t>(len) : 0; }

}  // namespace kvwire

#endif
