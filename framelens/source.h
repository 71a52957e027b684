// The trace stream after the start-time header, as a sequence of values.
// Binary form: one value per byte. Hex-text form: hexadecimal numbers separated
// by white space, each read as "%x" reads it. A token that is not a
// hexadecimal number ends the input, so a damaged dump cannot stall the reader.
// Bytes come from memory or from a file descriptor read in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framelens {

class ByteSource {
public:
    ByteSource(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    explicit ByteSource(int fd) : fd_(fd), buf_(1 << 16) {}

    // Next byte, or -1 at the end (or on a read error).
    int get() {
        if (p_ == end_ && !refill())
            return -1;
        return *p_++;
    }
    int peek() {
        if (p_ == end_ && !refill())
            return -1;
        return *p_;
    }
    bool read_error() const { return read_error_; }

private:
    bool refill();

    const uint8_t *p_ = nullptr;
    const uint8_t *end_ = nullptr;
    int fd_ = -1;
    std::vector<uint8_t> buf_;
    bool read_error_ = false;
};

class NumberSource {
public:
    NumberSource(ByteSource &bytes, bool hex_text) : bytes_(bytes), hex_(hex_text) {}

    // Next value; false at the end of the input, and for ever after.
    bool next(uint32_t &v) {
        if (ended_)
            return false;
        if (!hex_) {
            int c = bytes_.get();
            if (c < 0) {
                ended_ = true;
                return false;
            }
            v = static_cast<uint32_t>(c);
            return true;
        }
        if (!next_hex(v)) {
            ended_ = true;
            return false;
        }
        return true;
    }
    bool ended() const { return ended_; }

private:
    bool next_hex(uint32_t &v);

    ByteSource &bytes_;
    bool hex_;
    bool ended_ = false;
};

}  // namespace framelens
