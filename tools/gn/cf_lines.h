// The line reader every configuration reader of the driver tools shares:
// one limit for every pass over a file, so a counting pass and the pass that
// stores what it counted see the same lines.
#pragma once

#include <cstdio>
#include <string>

// Lines hold at most this many characters before their line end.
inline constexpr size_t kCfLineMax = 127;

class CfLines {
public:
    explicit CfLines(std::FILE *f) : f_(f) {}

    // The next data line (comments, '#' first, and empty lines skipped);
    // false at the end of the file. text() is the line as read, with its
    // line end when it had one; too_long() tells that it held more than
    // kCfLineMax characters.
    bool next();
    const std::string &text() const { return line_; }
    const char *c_str() const { return line_.c_str(); }
    bool too_long() const { return too_long_; }
    void rewind() { std::rewind(f_); }

private:
    std::FILE *f_;
    std::string line_;
    bool too_long_ = false;
};

// The length of a text field read with a width one above its limit: true
// when the field holds at most max characters.
inline bool cf_fits(const char *field, size_t max) {
    size_t n = 0;
    while (field[n] && n <= max)
        ++n;
    return n <= max;
}
