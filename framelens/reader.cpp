// Finding and framing records. A record is accepted only when the byte after
// it is again a record type (or the stream ends there); otherwise the scan
// resumes at the byte after the false type byte and the rejection is listed.
#include "reader.h"

namespace framelens {

namespace {

bool is_type(uint8_t b) { return b == 'R' || b == 'T' || b == 'D' || b == 'P'; }

// Next byte of the stream: from the ring while it holds unread bytes, else one
// value from the input passed through the ring.
bool read_hex_num(Session &s, uint8_t &b) {
    if (s.ring_get(b))
        return true;
    uint32_t v;
    if (!s.src.next(v))
        return false;
    s.ring_put(static_cast<uint8_t>(v));
    return s.ring_get(b);
}

// Skips to the next type byte, listing the bytes skipped.
bool find_block_start(Session &s, uint8_t &type) {
    int skipped = 0;
    bool found = false;
    uint8_t b;
    while (read_hex_num(s, b)) {
        if (is_type(b)) {
            type = b;
            found = true;
            break;
        }
        if (skipped == 0)
            s.out.put("\nCORRUPT DATA ENCOUNTERED:\n");
        s.out.hex2_upper(b);
        s.out.put(' ');
        if (++skipped % 27 == 0)
            s.out.put('\n');
    }
    if (skipped)
        s.out.put('\n');
    return found;
}

}  // namespace

bool read_value(Session &s, int32_t &v) {
    uint32_t u;
    if (!s.src.next(u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool get_block(Session &s) {
    const int header = s.bri ? 3 : 2;
    for (;;) {
        uint8_t type;
        if (!find_block_start(s, type))
            return false;
        s.block_start = Session::prev_pos(s.ring_read);
        uint8_t dsl, length;
        if (s.bri && !read_hex_num(s, dsl))
            return false;
        if (!read_hex_num(s, length))
            return false;

        // The content and the byte after the record must be in the ring.
        const int need = length + 1;
        bool ended = false;
        while (s.ring_count < need) {
            uint32_t v;
            if (!s.src.next(v)) {
                ended = true;
                break;
            }
            s.ring_put(static_cast<uint8_t>(v));
        }
        if (ended && s.ring_count < length)
            return false;

        bool good = ended || is_type(s.ring[(s.block_start + length + header) % kRingSize]);
        // Debug and time-stamp records carry two words or a tick count before
        // their text: shorter ones are corrupt, not records.
        if (good && !s.dass2 && (type == 'D' || type == 'P') && length < 4)
            good = false;

        if (good) {
            s.ring_read = s.block_start;
            s.ring_count += header;
            s.block_size = length + header;
            s.block_length = length;
            return true;
        }
        for (int k = 1; k < header; ++k)
            s.ring_read = Session::prev_pos(s.ring_read);
        s.ring_count += header - 1;
        s.out.put("\nCORRUPT DATA ENCOUNTERED: ");
        s.out.hex2_upper(type);
        s.out.put('\n');
    }
}

}  // namespace framelens
