// The listing being written: hexadecimal and decimal number forms in the
// widths the listing's columns use, appended to one growing text.
#include "listing.h"

namespace framelens {

namespace {
const char kLower[] = "0123456789abcdef";
const char kUpper[] = "0123456789ABCDEF";
}  // namespace

void Listing::hex2(unsigned v) {
    // Above 0xFF the index v >> 4 would pass the sixteen digits of the table, so a wider value is
    // written at its full length by hex.
    if (v > 0xFF) {
        hex(v);
        return;
    }
    buf_.push_back(kLower[v >> 4]);
    buf_.push_back(kLower[v & 15]);
}

void Listing::hex2_upper(unsigned v) {
    if (v > 0xFF) {
        // Eight digits hold a 32-bit value. They are produced lowest first, so the second loop
        // copies them out backwards.
        char tmp[8];
        int n = 0;
        for (; v; v >>= 4)
            tmp[n++] = kUpper[v & 15];
        while (n)
            buf_.push_back(tmp[--n]);
        return;
    }
    buf_.push_back(kUpper[v >> 4]);
    buf_.push_back(kUpper[v & 15]);
}

void Listing::hex2_blank(unsigned v) {
    if (v < 16)
        buf_.push_back(' ');
    hex(v);
}

void Listing::hex(unsigned v) {
    char tmp[8];
    int n = 0;
    // The test comes after the body so that zero still yields one digit.
    do {
        tmp[n++] = kLower[v & 15];
        v >>= 4;
    } while (v);
    while (n)
        buf_.push_back(tmp[--n]);
}

void Listing::dec(long v) {
    char tmp[24];
    int n = 0;
    // Negating in unsigned arithmetic gives the magnitude of the smallest long as well, where -v
    // would overflow.
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        buf_.push_back('-');
    while (n)
        buf_.push_back(tmp[--n]);
}

void Listing::dec2(long v) {
    // The sign counts towards the width of two, so -5 needs no zero, while 5 becomes 05.
    if (v >= 0 && v < 10)
        buf_.push_back('0');
    dec(v);
}

void Listing::end_partial_line() {
    size_t start = buf_.rfind('\n');
    start = start == std::string::npos ? 0 : start + 1;
    if (start == buf_.size())
        return;
    // The text after the last newline is all blanks here, so cutting back to start removes the
    // indentation and leaves earlier lines intact.
    if (buf_.find_first_not_of(' ', start) == std::string::npos)
        buf_.resize(start);
    else
        buf_.push_back('\n');
}

void Listing::emit(const char *p, size_t n) {
    if (n && sink_)
        sink_(ctx_, p, n);
}

void Listing::flush_lines() {
    size_t end = buf_.rfind('\n');
    if (end == std::string::npos)
        return;
    emit(buf_.data(), end + 1);
    buf_.erase(0, end + 1);
}

void Listing::flush() {
    emit(buf_.data(), buf_.size());
    buf_.clear();
}

}  // namespace framelens
