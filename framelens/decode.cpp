// One decoding run: reads the protocol word that opens the trace, writes the
// listing's protocol header and then decodes record after record until the
// source ends or a record is malformed.
#include "decode.h"

#include <ctime>

#include <kvbytes.h>

#include "reader.h"
#include "session.h"

namespace framelens {

// Decodes one trace from its start-time header to the final status. decode_trace takes the
// protocol code and tick resolution off the stream, stores them in a Session and hands that to
// record_loop; a RunStop thrown on the way becomes the return value. framelens_decode_memory does
// the same for a trace in memory, without console output. Both values must be read in that order
// before the first record.
StartTime parse_header(const uint8_t *bytes, size_t count) {
    uint8_t h[kHeaderSize] = {};
    // Copying into a zeroed buffer lets a short header be read without passing its end. Bytes 10
    // 0E 00 00 F4 01 give 3600 seconds and 500 milliseconds.
    for (size_t k = 0; k < count && k < kHeaderSize; ++k)
        h[k] = bytes[k];
    return {kvrn::get_u32le(h, 0), static_cast<uint16_t>(kvrn::get_u16le(h, 4))};
}

int decode_trace(NumberSource &src, Listing &out, StartTime start, std::FILE *console) {
    tzset();  // times are broken down in the zone TZ names now
    Session s(src, out);
    s.header_seconds = start.seconds;
    s.header_ms = start.milliseconds;
    try {
        int32_t code;
        if (!read_value(s, code)) {
            out.put("\n    ERROR ABORT ");
            return 1;
        }
        s.msglen = 0;
        const Protocol p = protocol_for(code);
        if (console)
            std::fputs("ISDN Protocol: ", console);
        // Codes below 128 are listed as PRI and the rest as BRI, so 127 and 128 fall on different
        // sides.
        if (code < 128) {
            if (console)
                std::fputs("PRI ", console);
            out.put("PROTOCOL TYPE                 : PRI ");
        } else {
            s.bri = true;
            if (console)
                std::fputs("BRI ", console);
            out.put("BRI ");
        }
        if (console)
            std::fprintf(console, "%s\n", p.text);
        out.put(p.listing_text);
        out.put('\n');
        s.variant = p.variant;
        s.dass2 = kDass2Family.has(s.variant);

        if (!read_value(s, s.ticks_resolution)) {
            out.put("\n    ERROR ABORT ");
            return 1;
        }
        record_loop(s);
        return 0;
    } catch (const RunStop &stop) {
        return stop.status;
    }
}

}  // namespace framelens

extern "C" int framelens_decode_memory(const unsigned char *file, size_t size, int hex_text, framelens_sink sink,
                                       void *ctx) {
    using namespace framelens;
    try {
        const StartTime start = parse_header(file, size);
        // Limited to size so that size - skip cannot wrap around; a file of 4 bytes leaves an
        // empty stream.
        const size_t skip = size < kHeaderSize ? size : kHeaderSize;
        ByteSource bytes(file + skip, size - skip);
        NumberSource src(bytes, hex_text != 0);
        Listing out(sink, ctx);
        const int status = decode_trace(src, out, start, nullptr);
        // Needed after an error status too, so that the sink gets the text listed before the stop.
        out.flush();
        return status;
    } catch (...) {
        return 1;
    }
}
