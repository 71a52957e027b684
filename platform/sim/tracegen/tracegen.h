// Builds ISDN trace files for tests and benchmarks: the 10-byte start-time
// header, the protocol code and tick resolution, then records of every kind
// ('R'/'T' frames, 'D' debug and 'P' time-stamp records) or raw bytes, in the
// binary form or the hex-text form. Helpers assemble LAPD frames, Q.931
// messages and information elements byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tracegen {

using Bytes = std::vector<uint8_t>;

class Trace {
public:
    // protocol: the protocol code (128 and above: basic rate, records carry a
    // DSL byte); ticks: the tick resolution.
    Trace(int protocol, int ticks, uint32_t seconds = 0, uint16_t milliseconds = 0);

    Trace &received(const Bytes &content, int dsl = 0) { return frame('R', content, dsl); }
    Trace &transmitted(const Bytes &content, int dsl = 0) { return frame('T', content, dsl); }
    // Any record: type byte, DSL byte on basic rate, length, content.
    Trace &frame(char type, const Bytes &content, int dsl = 0);
    Trace &debug(uint16_t word1, uint16_t word2, const std::string &text, int dsl = 0);
    Trace &stamp(uint32_t tick, const std::string &text, int dsl = 0);
    Trace &raw(const Bytes &bytes);
    // Values above 0xFF survive in the hex-text form only.
    Trace &value(uint32_t v);

    // The values written since the last drain, one byte each, which the
    // trace then forgets (a writer that streams its records out as it goes).
    Bytes drain();

    Bytes header() const;
    Bytes binary() const;  // header, then one byte per value
    std::string hex_text() const;  // header, then "%x" numbers, 16 to a line
    size_t values() const { return stream_.size(); }
    size_t records() const { return records_; }

private:
    uint32_t seconds_;
    uint16_t ms_;
    bool bri_;
    std::vector<uint32_t> stream_;
    size_t records_ = 0;
};

Bytes cat(std::initializer_list<Bytes> parts);
Bytes text(const std::string &s);

// LAPD address and control: SAPI, C/R bit, TEI (EA bits set as on the line).
Bytes address(int sapi, int cr, int tei);
Bytes i_frame(int sapi = 0, int cr = 0, int tei = 0, int ns = 0, int nr = 0);
// Q.931 message: discriminator, call reference (its length octet first), type.
Bytes message(uint8_t discriminator, const Bytes &call_reference, uint8_t type, const Bytes &elements = {});
// Information element with a length octet.
Bytes ie(uint8_t id, const Bytes &content);

// A trace of `frames` frames for benchmarks: a fixed mix of supervisory
// frames and Q.931 messages with elements, received and transmitted, with a
// time-stamp record after every thousand frames.
Trace bench_trace(size_t frames);

}  // namespace tracegen
