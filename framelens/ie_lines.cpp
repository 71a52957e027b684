// The line tools of the element decoders (see ie.h).
#include <string>

#include "ie.h"

namespace framelens {

// Writes a pattern of eight places, bit 8 first, with '-' outside high..low. For octet 0xE3 and
// bits 5 to 1 this is ---00011. No newline follows, so the caller must finish the line.
void Session::bitwise(unsigned octet, int high, int low) {
    indent();
    char pattern[8];
    for (int bit = 8; bit >= 1; --bit) {
        char c = '-';
        if (bit <= high && bit >= low)
            c = (octet >> (bit - 1)) & 1 ? '1' : '0';
        pattern[8 - bit] = c;
    }
    out.put("      ");
    out.put(std::string_view(pattern, 8));
}

void put_hex_paren(Session &s, std::string_view text, unsigned v) {
    s.out.put(text);
    s.out.put("(0x");
    s.out.hex2(v);
    s.out.put(")\n");
}

void head_line(Session &s, std::string_view name) {
    s.out.put("  1:           ");
    put_hex_paren(s, name, static_cast<unsigned>(s.ie_identifier));
}

// The length octet comes straight from input(): it is not part of its own count, and octet() would
// check it against the previous element's ielength. Decoders must call this before their first
// octet read.
void length_line(Session &s) {
    s.ielength = s.input();
    s.indent();
    put_hex_paren(s, "  2:           IE Length", static_cast<unsigned>(s.ielength));
}

uint8_t octet_quiet(Session &s) {
    // Tested before the read, so an overrun takes no octet that belongs to the next element.
    if (s.ielength <= 0)
        throw ElementOverrun{};
    uint8_t b = s.input();
    --s.ielength;
    return b;
}

uint8_t octet(Session &s) {
    // Reading first means that an overrun throws before any indentation is written.
    uint8_t b = octet_quiet(s);
    s.indent();
    return b;
}

void ext_line(Session &s, std::string_view label, unsigned octet, Ext mode) {
    const bool set = octet & 0x80;
    if (mode == Ext::WhenSet && !set)
        return;
    if (mode == Ext::ByBit8 && !set) {
        std::string text(label);
        // Searching for the 1 with its seven dashes keeps the octet number intact: in "3.1:
        // 1-------" the 1 of 3.1 is passed over.
        size_t at = text.find("1-------");
        if (at != std::string::npos)
            text[at] = '0';
        s.out.put(text);
    } else {
        s.out.put(label);
    }
    s.out.put('\n');
}

void show_fields(Session &s, unsigned octet, std::span<const BitField> fields) {
    for (const BitField &f : fields) {
        if (f.high == 0)
            s.fixed_line(f.label);
        else
            s.field(octet, f.high, f.low, f.label);
    }
}

void show_octet(Session &s, unsigned octet, const OctetLayout &layout) {
    if (!layout.ext.empty())
        ext_line(s, layout.ext, octet, layout.mode);
    show_fields(s, octet, layout.fields);
}

// Returns the raw octet so that callers can test bit 8 or other flags to decide what to read next.
unsigned layout_octet(Session &s, const OctetLayout &layout) {
    const unsigned o = octet(s);
    show_octet(s, o, layout);
    return o;
}

// The pointer refers into the caller's table, so that table must outlive its use.
const OctetLayout *layout_for(Variant v, std::span<const VariantLayout> rows) {
    for (const VariantLayout &row : rows)
        if (row.when.has(v))
            return &row.layout;
    return nullptr;
}

void value_text(Session &s, std::string_view before, unsigned v, std::string_view after) {
    s.out.put(before);
    s.out.put("0x");
    s.out.hex2(v);
    s.out.put(after);
    s.out.put('\n');
}

void rest_as_characters(Session &s) {
    while (remains(s))
        s.out.put(static_cast<char>(octet_quiet(s)));
}

void numbered_values(Session &s, int first, std::string_view between, std::string_view label, unsigned mask) {
    for (int number = first; remains(s); ++number) {
        const unsigned o = octet(s);
        s.out.put("  ");
        s.out.dec(number);
        value_text(s, between, o & mask, label);
    }
}

void plain_values(Session &s, std::string_view before, std::string_view label, unsigned mask) {
    while (remains(s))
        value_text(s, before, octet(s) & mask, label);
}

}  // namespace framelens
