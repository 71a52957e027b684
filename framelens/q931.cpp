// LAPD (Q.921) layer 2 and Q.931 layer 3 of the frames of every trace that is
// not DASS2 or DPNSS. Message types and element identifiers are looked up in
// tables; each element decoder is bounded by its element's length.
#include <kvnames.h>

#include "decoders.h"
#include "ie.h"

namespace framelens {

namespace {

// The layer-2 address of TEI management: SAPI 63, the group TEI 127.
constexpr int kManagementSapi = 63;
constexpr int kGroupTei = 127;
// Protocol discriminators of the maintenance messages.
constexpr int kMaintenanceDiscriminators[] = {0x03, 0x43};
bool is_maintenance(int discriminator) {
    for (int d : kMaintenanceDiscriminators)
        if (d == discriminator)
            return true;
    return false;
}

// Q.921 control field of supervisory and unnumbered frames, by the whole
// first control octet.
enum class Ctl { TwoOctet, Single, Ui };
struct ControlRow {
    int octet;
    Ctl kind;
    const char *text;  // follows the octet's value
};
// Rows match the whole octet, so the two settings of bit 0x10, the poll/final bit, need separate
// rows for unnumbered frames: 0x43 and 0x53 are both Disconnect. The supervisory rows need no such
// pairs because their poll/final bit is in the second octet.
const ControlRow kControl[] = {
    {0x01, Ctl::TwoOctet, "  Receive Ready"},
    {0x05, Ctl::TwoOctet, "  Receive Not Ready"},
    {0x09, Ctl::TwoOctet, "  Reject"},
    {0x03, Ctl::Ui, "  Unnumbered Information"},
    {0x13, Ctl::Ui, "  Unnumbered Information"},
    {0x0F, Ctl::Single, "  Disconnected Mode"},
    {0x1F, Ctl::Single, "  Disconnected Mode"},
    {0x43, Ctl::Single, "  Disconnect"},
    {0x53, Ctl::Single, "  Disconnect"},
    {0x6F, Ctl::Single, "  Set Asynchronous Balanced Mode"},
    {0x7F, Ctl::Single, "  Set Asynchronous Balanced Mode"},
    {0x63, Ctl::Single, "  Unnumbered Acknowledgment"},
    {0x73, Ctl::Single, "  Unnumbered Acknowledgment"},
    {0x87, Ctl::Single, "  Frame Reject"},
    {0x97, Ctl::Single, "  Frame Reject"},
    {0xAF, Ctl::Single, "  Exchange Identification"},
    {0xBF, Ctl::Single, "  Exchange Identification"},
};

// Q.931 message types (every discriminator but the maintenance ones).
const kvrn::NameRow kMessages[] = {
    {0x01, "ALERTING"},
    {0x02, "CALL PROCEEDING"},
    {0x03, "CALL PROGRESS"},
    {0x05, "SETUP"},
    {0x07, "CALL CONNECT"},
    {0x0D, "SETUP_ACK"},
    {0x0F, "CALL CONNECT ACKNOWLEDGE"},
    {0x20, "USER INFORMATION"},
    {0x45, "CALL DISCONNECT"},
    {0x46, "RESTART"},
    {0x4D, "RELEASE"},
    {0x4E, "RESTART ACKNOWLEDGE"},
    {0x5A, "RELEASE COMPLETE"},
    {0x62, "CALL FACILITY"},
    {0x64, "REGISTER"},
    {0x6A, "CALL FACILITY ACKNOWLEDGE"},
    {0x6E, "NOTIFY"},
    {0x72, "CALL FACILITY REJECT"},
    {0x75, "STATUS EQUIRY"},
    {0x79, "CONGESTION CONTROL"},
    {0x7B, "INFORMATION"},
    {0x7D, "STATUS"},
};
// Maintenance messages (discriminators 0x03 and 0x43).
const kvrn::NameRow kMaintenanceMessages[] = {
    {0x07, "SERVICE ACKNOWLEDGE"},
    {0x0F, "SERVICE"},
};

// Declared ahead because the element table below refers to these decoders, which are defined
// further down.
void codeset6(Session &s);
void codeset7(Session &s);
void non_locking_shift(Session &s);

// The variants whose element 0x01 is the change status.
constexpr VariantSet kChangeStatus = {Variant::Ess, Variant::Dms100, Variant::Net5, Variant::Ni2};

bool any(const Session &) { return true; }
bool tr6(const Session &s) { return s.variant == Variant::Tr6; }
bool ntt(const Session &s) { return s.variant == Variant::Ntt; }
bool change_status_variant(const Session &s) { return kChangeStatus.has(s.variant); }
bool basic_rate(const Session &s) { return s.bri; }

// Codeset 0 element identifiers. The first row whose identifier and
// condition match decides; a row without a decoder reads nothing more.
struct IeRow {
    int id;
    bool (*when)(const Session &);
    // Null marks an identifier that is recognised but has no decoder under this row's condition.
    IeDecoder decode;
};
// Order matters among rows that share an identifier: a conditional row must stand before the
// unconditional one, or it is not reached. Identifier 0x03, for example, goes to datetime when the
// variant is Tr6 and to BlockChanId for the others.
const IeRow kElements[] = {
    {0x01, tr6, service_indicator},
    {0x01, change_status_variant, changestatus},
    {0x01, ntt, AdviceOfCharge},
    {0x01, any, nullptr},
    {0x03, tr6, datetime},
    {0x03, any, BlockChanId},
    {0x04, any, bearer_capability},
    {0x08, any, fun_cause},
    {0x0C, any, connected_number},
    {0x10, any, callidentity},
    {0x21, any, callidentity},
    {0x14, any, callstate},
    {0x18, any, channel_identification},
    {0x1C, any, facility},
    {0x1E, any, progress_indicator},
    {0x20, any, network_specific_fac},
    {0x24, any, terminal_capabilities},
    {0x27, any, notification_indicator},
    {0x28, any, display},
    {0x29, any, datetime},
    {0x32, any, information_req},
    {0x34, any, signal_fun},
    {0x39, any, feature_indication},
    {0x3A, basic_rate, service_profile_id},
    {0x3A, any, nullptr},
    {0x3B, basic_rate, end_pointID},
    {0x3B, any, nullptr},
    {0x6C, any, calling_party_num},
    {0x6D, any, calling_party_subaddress},
    {0x70, any, called_party_num},
    {0x71, any, called_party_subaddress},
    {0x73, any, original_called_num},
    {0x74, any, redirecting_number},
    {0x78, any, transit_network_selection},
    {0x79, any, restart_indicator},
    {0x7A, any, user_to_user_facility},
    {0x7B, basic_rate, call_appearance_ie},
    {0x7B, any, nullptr},
    {0x7C, any, low_layer_compat},
    {0x7D, any, high_layer_compat},
    {0x7E, any, useruser},
    {0x96, any, codeset6},
    {0x97, any, codeset7},
    {0x98, any, non_locking_shift},
    {0x9E, any, non_locking_shift},
    {0xA0, any, moredata},
    {0xA1, any, sending_complete},
    {0xB0, any, congestion_level},
};

// A null result means that no row fits, which ie_id treats as an unknown element. That differs
// from a row whose decoder is null, which counts as known and is passed over without a message.
const IeRow *find_element(const Session &s, int id) {
    for (const auto &row : kElements)
        if (row.id == id && row.when(s))
            return &row;
    return nullptr;
}

void tei_management(Session &s) {
    s.indent();
    value_text(s, "    ", s.input(), "  Layer ME ID");
    s.indent();
    s.out.put("    0x");
    s.out.hex2(s.input());
    s.out.hex(s.input());
    s.out.put(" Reference Number\n");
    s.indent();
    value_text(s, "    ", s.input(), " Message ID");
    s.indent();
    value_text(s, "    ", s.input(), " Action ID");
}

// The caller has already consumed the first control octet and passes it in. The two-octet kind
// reads one more here and prints it after the first on the same line; the other kinds are complete
// with the octet they have.
void con_fld_com_rep(Session &s, unsigned c1) {
    for (const auto &row : kControl) {
        if (row.octet != static_cast<int>(c1))
            continue;
        if (row.kind == Ctl::TwoOctet) {
            s.out.put("0x");
            s.out.hex2(c1);
            s.out.put(' ');
            value_text(s, "", s.input(), row.text);
        } else {
            value_text(s, "    ", c1, row.text);
            // Unnumbered information carries a TEI management message just when both address parts
            // match. layer_2 must therefore have stored sapi and tei from this same frame before
            // the control field is decoded.
            if (row.kind == Ctl::Ui && s.tei == kGroupTei && s.sapi == kManagementSapi)
                tei_management(s);
        }
        return;
    }
}

void call_reference(Session &s) {
    const int length = s.input();
    if (length == 1) {
        const unsigned cr = s.input();
        s.indent();
        // The top bit of the first octet is the call reference flag. It picks the label but is not
        // masked out of the number, so the octets 0x81 0x05 in the two-octet form below are listed
        // as Orig=1 with CR=0x8105.
        s.out.put(cr & 0x80 ? "Orig=1" : "Dest=0");
        value_text(s, "   CR=", cr, "");
    } else if (length == 2) {
        const unsigned cr = s.input();
        s.indent();
        s.out.put(cr & 0x80 ? "Orig=1" : "Dest=0");
        s.out.put("   CR=0x");
        s.out.hex2(cr);
        s.out.hex2(s.input());
        s.out.put('\n');
    } else {
        s.input();
        s.input();
    }
}

void message_type(Session &s) {
    const unsigned type = s.input();
    s.indent();
    // The discriminator that layer_3 stored chooses the table, since the same code has different
    // meanings: 0x07 is SERVICE ACKNOWLEDGE in a maintenance message and CALL CONNECT elsewhere. A
    // maintenance type without a row is not named, while an ordinary one is listed as unknown with
    // its value.
    if (is_maintenance(s.prtcol_discr)) {
        if (const char *name = kvrn::name_of(kMaintenanceMessages, type, nullptr))
            put_hex_paren(s, name, type);
        return;
    }
    if (const char *name = kvrn::name_of(kMessages, type, nullptr)) {
        put_hex_paren(s, name, type);
        return;
    }
    value_text(s, "Unknown Message Type: ", type, "");
}

// Runs one element decoder; an element too short for its decoder is listed
// as malformed and decoding goes on with the octets after it.
void run_element(Session &s, IeDecoder decode) {
    // Cleared before the decoder and again after it, so a length left by one element cannot bound
    // the reads of the next. The handler below falls through to the second reset, which covers the
    // malformed case too.
    s.ielength = 0;
    try {
        decode(s);
    } catch (const ElementOverrun &) {
        // The decoder may have been stopped in the middle of a line. Its partial text is ended, or
        // a bare indentation dropped, so that the error message gets a line of its own.
        s.out.end_partial_line();
        s.indent();
        s.out.put("  *Malformed IE: 0x");
        s.out.hex2(static_cast<unsigned>(s.ie_identifier));
        s.out.put('\n');
    }
    s.ielength = 0;
}

void unknown_element(Session &s) {
    s.out.put("  *Unknown IE: 0x");
    s.out.hex2(static_cast<unsigned>(s.ie_identifier));
    s.out.put('\n');
    // In Q.931 an identifier with the top bit set is a single-octet element, so no length or
    // content follows and the next octet is already another identifier.
    if (s.ie_identifier >= 0x80)
        return;
    const int length = s.input();
    s.indent();
    put_hex_paren(s, "  *Unknown IE Length", static_cast<unsigned>(length));
    // The content is consumed as well as listed, which keeps the message in step: for a length of
    // 2, two octets are shown and the octet after them is read as the next identifier.
    for (int k = 0; k < length; ++k) {
        const unsigned b = s.input();
        s.indent();
        put_hex_paren(s, "  *Unknown IE Content", b);
    }
    s.out.put('\n');
}

void ie_id(Session &s) {
    // Kept in the session because the shift decoders and the malformed and unknown messages take
    // the identifier from there, not from a parameter.
    s.ie_identifier = s.input();
    s.indent();
    const IeRow *row = find_element(s, s.ie_identifier);
    if (!row) {
        unknown_element(s);
        return;
    }
    if (row->decode)
        run_element(s, row->decode);
}

// Lists an element raw, without looking its identifier up, since the table holds codeset 0
// meanings. It expects a length octet after the identifier, whatever the identifier's top bit.
void ie_codeset6(Session &s) {
    s.ie_identifier = s.input();
    s.indent();
    put_hex_paren(s, "  1:           CODESET 6 IE ", static_cast<unsigned>(s.ie_identifier));
    const int length = s.input();
    s.indent();
    put_hex_paren(s, "  2:           IE Length", static_cast<unsigned>(length));
    for (int k = 1; k <= length; ++k) {
        const unsigned b = s.input();
        s.indent();
        s.out.put("  ");
        s.out.dec(k + 2);
        s.out.put(":        0x");
        s.out.hex2_blank(b);
        s.out.put(" CODESET 6 IE Content\n");
    }
}

void codeset6(Session &s) {
    put_hex_paren(s, "  1:           CODESET 6", static_cast<unsigned>(s.ie_identifier));
    // A locking shift: layer_3 tests this flag before each element, so the rest of the message
    // goes to ie_codeset6. That path does not clear it; the reset at the start of the next message
    // does.
    s.lock_shift = true;
}

// Unlike codeset6, this leaves lock_shift alone, so the elements that follow are still looked up
// in the codeset 0 table. Variants outside kEssNi2 get no text for the shift.
void codeset7(Session &s) {
    if (kEssNi2.has(s.variant))
        put_hex_paren(s, "  1:           CODESET 7", static_cast<unsigned>(s.ie_identifier));
}

void non_locking_shift(Session &s) {
    const unsigned id = static_cast<unsigned>(s.ie_identifier);
    put_hex_paren(s, "  1:           NON-LOCKING SHIFT ", id);
    s.indent();
    s.out.put("      10011--- non-locking shift\n");
    // The low three bits name the target codeset: 0x9E gives 6 and 0x98 gives 0, the two
    // identifiers the table sends here.
    if ((id & 7) == 6)
        s.field(id, 3, 1, " Shift to Codeset 6");
    else if ((id & 7) == 0)
        s.field(id, 3, 1, " Shift to Codeset 0");
}

}  // namespace

void layer_2(Session &s, unsigned type) {
    if (type == 'R' || type == 'T') {
        s.flag = type == 'R' ? 1 : 0;
        s.indent();
        s.out.put(s.time_stamp);
        s.indent();
        s.out.put(type == 'R' ? "RECEIVE" : "TRANSMIT");
        if (s.bri) {
            s.out.put(" (");
            s.out.dec(s.input_data());
            s.out.put(")\n");
        } else {
            s.out.put('\n');
        }
        // Set before the first s.input() of the frame, because the message length governs how far
        // the decoders read and when layer_3 stops. The octets before it belong to the record's
        // framing and are taken with input_data instead.
        s.msglen = s.input_data();

        const unsigned a1 = s.input();
        s.indent();
        // The SAPI is the upper six bits and bit 0x02 is command/response: 0xFE gives SAPI 63 with
        // the bit set.
        s.sapi = static_cast<int>(a1 >> 2);
        const bool cr = a1 & 0x02;
        // The bit's meaning depends on direction: when set, it marks a command in a received frame
        // but a response in a transmitted one.
        if (s.flag == 1)
            s.out.put(cr ? "Command=1   SAPI=0x" : "Response=0    SAPI=0x");
        else
            s.out.put(cr ? "Response=1   SAPI=0x" : "Command=0    SAPI=0x");
        s.out.hex2(static_cast<unsigned>(s.sapi));
        s.out.put('\n');
    } else {
        value_text(s, "Invalid Number: ", type, "");
    }

    const unsigned a2 = s.input();
    s.indent();
    // The lowest bit is the address extension bit and is shifted out, so 0xFF gives 127, the group
    // TEI.
    s.tei = static_cast<int>(a2 >> 1);
    value_text(s, "TEI=", static_cast<unsigned>(s.tei), "");

    s.indent();
    const unsigned c1 = s.input();
    // Low bits 01 mark a supervisory frame and 11 an unnumbered one. With the lowest bit clear it
    // is an information frame, whose control field has a second octet.
    if ((c1 & 3) == 1 || (c1 & 3) == 3) {
        con_fld_com_rep(s, c1);
    } else {
        s.out.put("0x");
        s.out.hex2(c1);
        s.out.put(' ');
        value_text(s, "", s.input(), "  Information");
    }
}

void layer_3(Session &s) {
    // These three reads follow the order of the message header, and message_type depends on the
    // discriminator stored here. The caller enters only if layer 2 left octets over.
    s.prtcol_discr = s.input();
    call_reference(s);
    message_type(s);
    s.lock_shift = false;
    while (s.msglen > 0) {
        // Tested on each pass because a shift element decoded by ie_id can set it partway through
        // the message. Either branch reads at least the identifier, so each pass moves forward.
        if (s.lock_shift)
            ie_codeset6(s);
        else
            ie_id(s);
    }
}

}  // namespace framelens
