// One decoding run over a trace stream whose start-time header has been read.
#pragma once

#include <cstdint>
#include <cstdio>

#include "listing.h"
#include "source.h"

namespace framelens {

struct StartTime {
    uint32_t seconds = 0;  // since 1970-01-01 UTC
    uint16_t milliseconds = 0;
};

// The 10-byte start-time header, little-endian (the zone and daylight words
// at bytes 6-9 are not used).
constexpr size_t kHeaderSize = 10;
StartTime parse_header(const uint8_t *bytes, size_t count);

// Reads the protocol code and the tick resolution, then decodes every record.
// Console lines (the protocol) go to console when it is not null. Returns the
// exit status: 0 after the whole stream, 1 after an error stop.
int decode_trace(NumberSource &src, Listing &out, StartTime start, std::FILE *console);

}  // namespace framelens
