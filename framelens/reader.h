// Record framing of the trace stream and the record loop.
#pragma once

#include "session.h"
#include "variant.h"

namespace framelens {

// Frames the next verified record and opens it for the decoders; false at the
// end of the input.
bool get_block(Session &s);

// Reads one value directly from the input (protocol code, tick resolution).
bool read_value(Session &s, int32_t &v);

// The protocol code at the head of the stream: console and listing texts.
struct Protocol {
    const char *text;  // console text
    const char *listing_text;  // listing text (differs for two codes)
    Variant variant;
};
Protocol protocol_for(int32_t code);

// Decodes the stream after the protocol code and the tick resolution: the
// record loop to the end of the input. Throws RunStop on an error stop.
void record_loop(Session &s);

}  // namespace framelens
