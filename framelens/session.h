// State of one decoding run, shared by the reader, the record loop and every
// decoder, and the byte-access primitives they use.
//
// Values enter a byte ring one at a time from the NumberSource. getBlock frames
// the next record (type byte, DSL byte on basic rate, length, content) and
// verifies it by the type byte that follows it; the decoders then take the
// record's bytes from the ring. A decoder never leaves its record: a read past
// the record's end stops the frame (FrameOverrun), and a read past an
// information element's length stops that element (ElementOverrun).
#pragma once

#include <cstdint>
#include <string>

#include "listing.h"
#include "source.h"
#include "variant.h"

namespace framelens {

// Ends the run with the given exit status; the listing written so far stays.
struct RunStop {
    int status;
};
// A decoder asked for a byte beyond the end of its record.
struct FrameOverrun {};
// An element decoder asked for a byte beyond the element's length.
struct ElementOverrun {};

// Holds a basic-rate record of length 255 with the type byte after it
// (3 + 255 + 1), so framing never overwrites the open record's own bytes.
constexpr int kRingSize = 260;

struct Session {
    Session(NumberSource &src, Listing &out) : src(src), out(out) {}

    NumberSource &src;
    Listing &out;

    // Start-time header.
    uint32_t header_seconds = 0;
    uint16_t header_ms = 0;

    // Byte ring.
    uint8_t ring[kRingSize] = {};
    int ring_read = 0, ring_write = 0, ring_count = 0;

    int block_size = 0;  // bytes of the open record not yet handed out
    int block_start = 0;  // ring position of the open record's type byte
    int block_length = 0;  // the open record's length byte

    // Protocol and run state.
    int32_t protocol = 0;
    bool bri = false;
    Variant variant = Variant::Unspecified;
    int32_t ticks_resolution = 0;
    bool dass2 = false;

    int32_t value = 0;
    int32_t msglen = 0;
    bool first_msg = false;
    uint32_t base_tick = 0;
    std::string time_stamp;  // latest "Time Stamp : ..." line, empty at start

    int flag = 1;  // 1 received, 0 transmitted
    int sapi = 0, tei = 0;
    int prtcol_discr = 0;
    bool lock_shift = false;
    int ielength = 0;  // octets of the current element not yet read
    int ie_identifier = 0;

    // ---- ring ----
    static int next_pos(int p) { return p + 1 == kRingSize ? 0 : p + 1; }
    static int prev_pos(int p) { return p == 0 ? kRingSize - 1 : p - 1; }
    void ring_put(uint8_t b) {
        ring[ring_write] = b;
        ring_write = next_pos(ring_write);
        if (ring_count == kRingSize)
            ring_read = ring_write;
        else
            ++ring_count;
    }
    bool ring_get(uint8_t &b) {
        if (ring_count == 0)
            return false;
        b = ring[ring_read];
        ring_read = next_pos(ring_read);
        --ring_count;
        return true;
    }

    // ---- byte access for the decoders ----
    // Next byte of the open record; FrameOverrun at its end.
    uint8_t record_byte() {
        uint8_t b = 0;
        if (block_size == 0 || !ring_get(b))
            throw FrameOverrun{};
        --block_size;
        return b;
    }
    // Next frame byte, counted against msglen (the counted read still shows
    // in msglen when it runs past the record).
    uint8_t input() {
        --msglen;
        uint8_t b = record_byte();
        value = b;
        return b;
    }
    uint8_t input_data() { return record_byte(); }

    // ---- line tools ----
    void indent() {
        if (flag == 0)
            out.blanks(39);
    }
    void bitwise(unsigned octet, int high, int low);
    void field(unsigned octet, int high, int low, std::string_view label) {
        bitwise(octet, high, low);
        out.put(label);
        out.put('\n');
    }
    void fixed_line(std::string_view text) {
        indent();
        out.put(text);
        out.put('\n');
    }
};

}  // namespace framelens
