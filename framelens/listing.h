// The listing being written: an in-memory buffer that is handed to a sink in
// whole lines, with the few formatting helpers the decoders need. Only whole
// lines leave the buffer, so a cut-short line can still be tidied up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framelens.h"

namespace framelens {

class Listing {
public:
    Listing(framelens_sink sink, void *ctx) : sink_(sink), ctx_(ctx) { buf_.reserve(kFlushAt + 4096); }
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;
    ~Listing() { flush(); }

    void put(char c) { buf_.push_back(c); }
    void put(std::string_view s) {
        buf_.append(s);
        if (buf_.size() >= kFlushAt)
            flush_lines();
    }
    void blanks(size_t n) { buf_.append(n, ' '); }
    void hex2(unsigned v);  // "%02x"
    void hex2_upper(unsigned v);  // "%02X"
    void hex2_blank(unsigned v);  // "%2x"
    void hex(unsigned v);  // "%x"
    void dec(long v);  // "%d"
    void dec2(long v);  // "%02d"

    // Ends the current line if it holds anything but blanks; a line of blanks
    // only (a dangling indentation) is dropped. Used before error lines.
    void end_partial_line();

    void flush();  // everything, partial line included
    bool failed() const { return failed_; }
    void set_failed() { failed_ = true; }

private:
    static constexpr size_t kFlushAt = 1 << 16;
    void flush_lines();
    void emit(const char *p, size_t n);

    std::string buf_;
    framelens_sink sink_;
    void *ctx_;
    bool failed_ = false;
};

}  // namespace framelens
