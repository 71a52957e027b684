// Where the decoder's numbers come from: a byte reader over the trace file's
// descriptor, and the number reader on top of it that takes either the
// binary words or their hexadecimal text form (-d).
#include <kvbytes.h>
#include "source.h"

#include <cerrno>
#include <unistd.h>

namespace framelens {

bool ByteSource::refill() {
    if (fd_ < 0)
        return false;
    for (;;) {
        ssize_t n = ::read(fd_, buf_.data(), buf_.size());
        if (n > 0) {
            p_ = buf_.data();
            end_ = p_ + n;
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            read_error_ = true;
        fd_ = -1;
        return false;
    }
}

namespace {
using kvrn::hex_digit;
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

// One "%x" conversion: blanks, an optional sign, an optional 0x prefix, then
// hexadecimal digits. The value is taken modulo 2^32 after saturating at
// 64 bits, as the C library's unsigned conversion does on this platform.
bool NumberSource::next_hex(uint32_t &v) {
    int c = bytes_.peek();
    while (c >= 0 && is_space(c)) {
        bytes_.get();
        c = bytes_.peek();
    }
    if (c < 0)
        return false;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        bytes_.get();
        c = bytes_.peek();
    }
    uint64_t acc = 0;
    bool any = false, saturated = false;
    if (c == '0') {
        any = true;
        bytes_.get();
        c = bytes_.peek();
        if (c == 'x' || c == 'X') {
            // A prefix not followed by a digit leaves the number at 0; what
            // follows then fails as the next token.
            bytes_.get();
            c = bytes_.peek();
        }
    }
    for (int d; c >= 0 && (d = hex_digit(c)) >= 0; c = bytes_.peek()) {
        bytes_.get();
        any = true;
        if (acc > (UINT64_MAX >> 4))
            saturated = true;
        acc = (acc << 4) | static_cast<uint64_t>(d);
    }
    if (!any)
        return false;
    if (saturated)
        acc = UINT64_MAX;
    if (negative)
        acc = 0 - acc;
    v = static_cast<uint32_t>(acc);
    return true;
}

}  // namespace framelens
