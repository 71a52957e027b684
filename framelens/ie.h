// Line tools of the information-element decoders: the head and length lines,
// element octets with their indentation, extension-bit lines, and the
// protocol-variant sets the decoders test.
#pragma once

#include <initializer_list>
#include <string_view>

#include "session.h"

namespace framelens {

using IeDecoder = void (*)(Session &);

// How an extension-bit line depends on bit 8 of its octet.
enum class Ext {
    ByBit8,  // '1' text when set, the same with '0' when clear
    WhenSet, // '1' text when set, no line when clear
    Fixed,   // '1' text whatever bit 8 says
};

inline bool in(int swit, std::initializer_list<int> set) {
    for (int v : set)
        if (v == swit) return true;
    return false;
}
// The basic-rate variants 129 to 134.
inline bool basic_rate_variant(int swit) { return swit >= 129 && swit <= 134; }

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
// A value line "<text-before>0xNN<text-after>\n" without its own indentation.
void value_text(Session &s, std::string_view before, unsigned v, std::string_view after);

// Every remaining octet of the element as a character, for digits and texts.
void rest_as_characters(Session &s);

// Every remaining octet as a numbered value line "  N<between>0xNN<label>",
// N counting from `first`.
void numbered_values(Session &s, int first, std::string_view between, std::string_view label,
                     unsigned mask = 0xFF);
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

} // namespace framelens
