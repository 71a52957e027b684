// Line tools of the information-element decoders: the head and length lines,
// element octets with their indentation, extension-bit lines, and the
// octet layouts (field tables) the decoders write.
#pragma once

#include <span>
#include <string_view>

#include "session.h"
#include "variant.h"

namespace framelens {

using IeDecoder = void (*)(Session &);

// How an extension-bit line depends on bit 8 of its octet.
enum class Ext {
    ByBit8,  // '1' text when set, the same with '0' when clear
    WhenSet,  // '1' text when set, no line when clear
    Fixed,  // '1' text whatever bit 8 says
};

// One line of an octet's layout: bits high..low with their label. A row whose
// high bit is 0 is a fixed line (spare bits, an indent) written as it stands.
struct BitField {
    int high;
    int low;
    std::string_view label;
};

// The layout of one octet: its extension-bit line (none when ext is empty)
// and its fields, top bit first.
struct OctetLayout {
    std::string_view ext;
    Ext mode;
    std::span<const BitField> fields;
};

// The layout an octet has under the variants of a set.
struct VariantLayout {
    VariantSet when;
    OctetLayout layout;
};

// Type of network id and its plan (network-specific facilities and transit
// network selection).
inline constexpr BitField kNetworkIdFields[] = {{7, 5, " Type Of Network ID"}, {4, 1, " Network ID Plan"}};

// Coding standard and location, with the spare bits between them (cause and
// progress indicator).
inline constexpr BitField kCodingLocation4[] = {
    {7, 6, " Coding Standard"}, {0, 0, "      ---0---- Spare"}, {4, 1, " Location"}};
inline constexpr BitField kCodingLocation3[] = {
    {7, 6, " Coding Standard"}, {0, 0, "      ---00--- Spare"}, {3, 1, " Location"}};

// The extension-bit lines of octets 3 and 4.
inline constexpr const char *kExt3 = "  3:  1------- Extension Bit";
inline constexpr const char *kExt4 = "  4:  1------- Extension Bit";

// "<text>(0xNN)\n".
void put_hex_paren(Session &s, std::string_view text, unsigned v);
// "  1:           NAME(0xII)\n"; the dispatch has written the indentation.
void head_line(Session &s, std::string_view name);
// Reads the length octet into ielength and writes the length line.
void length_line(Session &s);

// Next octet of the element, with the indentation written on read.
uint8_t octet(Session &s);
// Next octet of the element, no indentation.
uint8_t octet_quiet(Session &s);
inline bool remains(const Session &s) { return s.ielength > 0; }

// An extension-bit line such as "  3:  1------- Extension Bit"; the read's
// indentation stands before it.
void ext_line(Session &s, std::string_view label, unsigned octet, Ext mode);
// The field lines of an octet (the read's indentation stands before the first).
void show_fields(Session &s, unsigned octet, std::span<const BitField> fields);
// The extension-bit line and the field lines of an octet already read.
void show_octet(Session &s, unsigned octet, const OctetLayout &layout);
// Reads the next octet of the element and writes it by its layout.
unsigned layout_octet(Session &s, const OctetLayout &layout);
// The layout of the first row whose set holds the variant, or null.
const OctetLayout *layout_for(Variant v, std::span<const VariantLayout> rows);

// A value line "<text-before>0xNN<text-after>\n" without its own indentation.
void value_text(Session &s, std::string_view before, unsigned v, std::string_view after);

// Every remaining octet of the element as a character, for digits and texts.
void rest_as_characters(Session &s);

// Every remaining octet as a numbered value line "  N<between>0xNN<label>",
// N counting from `first`.
void numbered_values(Session &s, int first, std::string_view between, std::string_view label, unsigned mask = 0xFF);
// Every remaining octet as a value line "<before>0xNN<label>".
void plain_values(Session &s, std::string_view before, std::string_view label, unsigned mask = 0xFF);

// The decoders of the element table.
void BlockChanId(Session &s);
void bearer_capability(Session &s);
void fun_cause(Session &s);
void channel_identification(Session &s);
void network_specific_fac(Session &s);
void low_layer_compat(Session &s);
void high_layer_compat(Session &s);

void service_indicator(Session &s);
void changestatus(Session &s);
void AdviceOfCharge(Session &s);
void datetime(Session &s);
void connected_number(Session &s);
void callidentity(Session &s);
void callstate(Session &s);
void facility(Session &s);
void progress_indicator(Session &s);
void terminal_capabilities(Session &s);
void notification_indicator(Session &s);
void display(Session &s);
void information_req(Session &s);
void signal_fun(Session &s);
void feature_indication(Session &s);
void service_profile_id(Session &s);
void end_pointID(Session &s);
void calling_party_num(Session &s);
void calling_party_subaddress(Session &s);
void called_party_num(Session &s);
void called_party_subaddress(Session &s);
void original_called_num(Session &s);
void redirecting_number(Session &s);
void transit_network_selection(Session &s);
void restart_indicator(Session &s);
void user_to_user_facility(Session &s);
void call_appearance_ie(Session &s);
void useruser(Session &s);
void moredata(Session &s);
void sending_complete(Session &s);
void congestion_level(Session &s);

}  // namespace framelens
