/*
 * Collects a trace as a list of 32-bit values and turns it into bytes or text when asked. The
 * constructor puts the protocol and tick values first, and the record methods all append through
 * frame(), while raw() and value() add to the list without counting a record. The start time stays
 * outside the list: binary() and hex_text() put it in front, drain() leaves it out. The free
 * functions build record contents from nested byte strings, and bench_trace() joins both halves
 * into a fixed traffic pattern.
 */
#include "tracegen.h"

namespace tracegen {

// The protocol value settles for the whole trace whether frame() writes a DSL byte: 127 gives
// none, 128 does.
Trace::Trace(int protocol, int ticks, uint32_t seconds, uint16_t milliseconds)
    : seconds_(seconds), ms_(milliseconds), bri_(protocol >= 128) {
    stream_.push_back(static_cast<uint32_t>(protocol));
    stream_.push_back(static_cast<uint32_t>(ticks));
}

Trace &Trace::frame(char type, const Bytes &content, int dsl) {
    stream_.push_back(static_cast<uint8_t>(type));
    if (bri_)
        stream_.push_back(static_cast<uint32_t>(dsl));
    stream_.push_back(static_cast<uint32_t>(content.size() & 0xFF));
    for (uint8_t b : content)
        stream_.push_back(b);
    ++records_;
    return *this;
}

// Both words go low byte first, ahead of the text: 0x1234 becomes 34 12.
Trace &Trace::debug(uint16_t word1, uint16_t word2, const std::string &t, int dsl) {
    Bytes c = {static_cast<uint8_t>(word1), static_cast<uint8_t>(word1 >> 8), static_cast<uint8_t>(word2),
               static_cast<uint8_t>(word2 >> 8)};
    c.insert(c.end(), t.begin(), t.end());
    return frame('D', c, dsl);
}

Trace &Trace::stamp(uint32_t tick, const std::string &t, int dsl) {
    Bytes c;
    for (int k = 0; k < 4; ++k)
        c.push_back(static_cast<uint8_t>(tick >> (8 * k)));
    c.insert(c.end(), t.begin(), t.end());
    return frame('P', c, dsl);
}

Trace &Trace::raw(const Bytes &bytes) {
    for (uint8_t b : bytes)
        stream_.push_back(b);
    return *this;
}

Trace &Trace::value(uint32_t v) {
    stream_.push_back(v);
    return *this;
}

// records_ keeps counting across drains. The first drain starts with the protocol and tick values;
// a streaming writer has to put header() in front itself.
Bytes Trace::drain() {
    Bytes out(stream_.begin(), stream_.end());
    stream_.clear();
    return out;
}

Bytes Trace::header() const {
    Bytes h(10, 0);
    for (int k = 0; k < 4; ++k)
        h[k] = static_cast<uint8_t>(seconds_ >> (8 * k));
    h[4] = static_cast<uint8_t>(ms_);
    h[5] = static_cast<uint8_t>(ms_ >> 8);
    return h;
}

Bytes Trace::binary() const {
    Bytes out = header();
    out.reserve(out.size() + stream_.size());
    for (uint32_t v : stream_)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

std::string Trace::hex_text() const {
    Bytes h = header();
    // The ten header bytes stay binary even in the text form; only the values after them become
    // digits.
    std::string out(h.begin(), h.end());
    static const char digits[] = "0123456789abcdef";
    size_t k = 0;
    for (uint32_t v : stream_) {
        std::string num;
        // The loop runs at least once, so 0 still yields a digit. With the padding below, 0 gives
        // "00", 5 gives "05" and 0x1ff gives "1ff".
        do {
            num.insert(num.begin(), digits[v & 15]);
            v >>= 4;
        } while (v);
        if (num.size() == 1)
            num.insert(num.begin(), '0');
        out += num;
        out += ++k % 16 == 0 ? '\n' : ' ';
    }
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes address(int sapi, int cr, int tei) {
    return {static_cast<uint8_t>((sapi << 2) | (cr ? 2 : 0)), static_cast<uint8_t>((tei << 1) | 1)};
}

Bytes i_frame(int sapi, int cr, int tei, int ns, int nr) {
    return cat({address(sapi, cr, tei), {static_cast<uint8_t>(ns << 1), static_cast<uint8_t>(nr << 1)}});
}

Bytes message(uint8_t discriminator, const Bytes &call_reference, uint8_t type, const Bytes &elements) {
    return cat({{discriminator}, call_reference, {type}, elements});
}

Bytes ie(uint8_t id, const Bytes &content) { return cat({{id, static_cast<uint8_t>(content.size())}, content}); }

Trace bench_trace(size_t frames) {
    Trace t(2, 2, 1700000000, 0);
    const Bytes rr = cat({address(0, 1, 0), {0x01, 0x03}});
    // The closing 0xA1 is added bare, without ie(), because it is a single-octet element with no
    // length.
    const Bytes setup = cat({i_frame(0, 0, 0, 5, 7),
                             message(0x08, {0x02, 0x00, 0x11}, 0x05,
                                     cat({ie(0x04, {0x80, 0x90, 0xA2}),
                                          ie(0x18, {0xA9, 0x83, 0x81}),
                                          ie(0x6C, cat({{0x21, 0x80}, text("5551234")})),
                                          ie(0x70, cat({{0x80}, text("5559876")})),
                                          {0xA1}}))});
    const Bytes disc = cat({i_frame(0, 1, 0, 6, 8), message(0x08, {0x02, 0x80, 0x11}, 0x45, ie(0x08, {0x80, 0x90}))});
    for (size_t k = 0; k < frames; ++k) {
        // The stamp comes ahead of the frame with k = 999, so 1000 frames make 1001 records.
        if (k % 1000 == 999)
            t.stamp(static_cast<uint32_t>(k), "");
        // Of eight frames one is setup, one is disc and six are rr; odd k are transmitted, so
        // three are received and five transmitted.
        switch (k % 8) {
        case 0: t.received(setup); break;
        case 4: t.transmitted(disc); break;
        default:
            if (k & 1)
                t.transmitted(rr);
            else
                t.received(rr);
            break;
        }
    }
    return t;
}

}  // namespace tracegen
