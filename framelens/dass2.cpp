// DASS2 and DPNSS records: direction, signalling time slot, the layer-2
// control field and the layer-3 message with its fields. Message names and
// field lists come from one table with a column per protocol and direction.
#include <cstring>

#include <kvnames.h>

#include "decoders.h"
#include "ie.h"

namespace framelens {

namespace {

// Lists DASS2 and DPNSS records by reading octets from the Session and writing text to its
// listing. For a frame, ds2_layer2 must run before ds2_layer3: it sets the message length that the
// field decoders use up and the direction flag that selects a DASS2 message name. ds2_layer3 then
// finds the message type in kMessages and passes the row's fields to run_field in order. Debug
// records are listed without the table, and an invalid record type ends the run by throwing
// RunStop.
enum Field { None, SIC, Sel, Ind, Cause, Maint, UDC };

// One message type with its name per protocol and direction; DPNSS has a single name for both
// directions. The fields are decoded in array order and shared by the three columns. Sel and Ind
// consume the rest of the message, so they must come last.
struct Ds2Message {
    int type;
    const char *dass2_rx;
    const char *dass2_tx;
    const char *dpnss;
    Field fields[2];
};

// A name spelled exactly "RESERVED" or "Reserved" is also a marker: ds2_layer3 prints it and skips
// the row's fields. Type 0x02 received on DASS2 therefore lists no fields, while the same type
// transmitted lists SIC and Sel.
const Ds2Message kMessages[] = {
    {0x00,
     "Incoming Call Indication Msg-Complete",
     "Initial Service Request Msg-Complete",
     "Initial Service Request Msg-Complete",
     {SIC, Sel}},
    {0x01,
     "Incoming Call Indication Msg-Incomplete",
     "Initial Service Request Msg-Incomplete",
     "Initial Service Request Msg-Incomplete",
     {SIC, Sel}},
    {0x02, "RESERVED", "Recall Msg-Complete", "Recall Msg-Complete", {SIC, Sel}},
    {0x03, "RESERVED", "Recall Msg-Incomplete", "Recall Msg-Incomplete", {SIC, Sel}},
    {0x04, "Channel Seized Msg", "RESERVED", "RESERVED", {None, None}},
    {0x05, "Call Connected Msg", "Call Connected Msg", "Call Connected Msg", {Ind, None}},
    {0x06, "Network Indication Msg", "RESERVED", "Network Indication Msg", {Ind, None}},
    {0x07, "Call Arrival Msg", "RESERVED", "RESERVED", {None, None}},
    {0x08,
     "Clear Indication Msg",
     "Clear Request Msg/Clear ConFirmation Msg",
     "Clear Indication Msg/Clear Request Msg",
     {Cause, Ind}},
    {0x09, "Number Acknowledge Msg", "Call Accepted Msg", "Number Acknowledge Msg", {Ind, None}},
    {0x0A, "Recall Rejection Msg", "RESERVED", "Recall Rejection Msg", {Cause, Ind}},
    {0x0B,
     "Subsequent Call Indication Msg-Incomplete",
     "Subsequent Service Request Msg-Incomplete",
     "Subsequent Service Request Msg-Incomplete",
     {Sel, None}},
    {0x0C,
     "Subsequent Call Indication Msg-Complete",
     "Subsequent Service Request Msg-Complete",
     "Subsequent Service Request Msg-Complete",
     {Sel, None}},
    {0x0D, "Send Service Request Msg", "RESERVED", "RESERVED", {None, None}},
    {0x0E, "Withold Service Request Msg", "Service Request Witheld Msg", "RESERVED", {None, None}},
    {0x20, "Swap Msg", "Swap Msg", "RESERVED", {SIC, None}},
    {0x21, "User Data Control Msg", "RESERVED", "RESERVED", {UDC, None}},
    {0x22, "User-to-User Data Msg-Complete", "User-to-User Data Msg-Complete", "End-to-End Msg-Complete", {Ind, None}},
    {0x23,
     "User-to-User Data Msg-Incomplete",
     "User-to-User Data Msg-Incomplete",
     "End-to-End Msg-Incomplete",
     {Ind, None}},
    {0x24, "Reserved", "Reserved", "Single-Channel Clear Request Msg", {Cause, Ind}},
    {0x25, "Reserved", "Reserved", "Single-Channel Clear Indication Msg", {Cause, Ind}},
    {0x26, "Reserved", "Reserved", "End-to-End Recall Msg-Complete", {SIC, Sel}},
    {0x27, "Reserved", "Reserved", "End-to-End Recall Msg-Incomplete", {SIC, Sel}},
    {0x40, "Reserved", "Reserved", "Link-by-Link Msg-Complete", {Ind, None}},
    {0x41, "Reserved", "Reserved", "Link-by-Link Msg-Incomplete", {Ind, None}},
    {0x42, "Reserved", "Reserved", "Link-by-Link Reject Msg", {Cause, Ind}},
    {0x43, "Maintenance Information Msg", "Maintenance Information Msg", "Reserved", {Sel, None}},
    {0x44, "Reserved", "Reserved", "Swap Msg", {SIC, Ind}},
    {0x45, "Reserved", "Reserved", "Link Maintenance Msg", {Maint, Ind}},
    {0x46, "Reserved", "Reserved", "Link Maintenance Reject Msg", {Cause, Ind}},
};

// The codes have gaps, 12 to 17 for example; coded_field is given "Unknown Cause" as the text for
// those.
const kvrn::NameRow kCauses[] = {
    {0, "Number Unobtainable"},
    {1, "Address Incomplete"},
    {2, "Network Termination"},
    {3, "Service Unavailable"},
    {4, "Subscriber Incompatible"},
    {5, "Number Changed"},
    {6, "Invalid Request"},
    {7, "Network Busy"},
    {8, "Number Busy"},
    {9, "Line Out Of Service"},
    {10, "Incoming Calls Barred"},
    {11, "Outgoing Calls Barred"},
    {18, "Remote Procedure Error"},
    {19, "Service Incompatible"},
    {20, "Acknowledgement"},
    {21, "Signal Not Understood"},
    {22, "Signal Not Valid"},
    {23, "Service Temporarily Unavailable"},
    {24, "Facility Not Registered"},
    {25, "Reject"},
    {26, "Message Not Understood"},
    {27, "Signalling System Incompatible"},
    {28, "Route Out Of Service"},
    {29, "Transferred"},
    {30, "Network Address Extension Error"},
    {31, "No Reply"},
    {32, "Service Termination"},
    {35, "Channel Out Of Service"},
    {36, "Forced Release"},
    {41, "Access Barred"},
    {45, "DTE Controlled Not Ready"},
    {46, "DTE Uncontrolled Not Ready"},
    {48, "Normal Clearing"},
    {50, "Restricted Access"},
    {51, "Local Procedure Error"},
};

const kvrn::NameRow kMaintenanceActions[] = {
    {1, "Back Busy Control"}, {2, "Loop-Back Control"},
    {3, "Loop-Back Abort"},   {4, "Traffic Channel Status Request "},
    {5, "Acknowledge"},       {6, "Non-Looped-Back Test Control"},
};

const kvrn::NameRow kUdcControls[] = {
    {0, "UUS supplementary service unavailable"},
    {1, "ET temporarily unable to accept UUD/TSUs"},
    {2, "ET is able to accept UUD/TSUs"},
    {3, "Path not suitable for data"},
    {4, "ET temporarily unable to accept SMs"},
    {5, "ET able to accept SMs"},
    {6, "Phase 1 NTE encountered"},
    {7, "Invalid SIC"},
};

// Uses up one octet. The top bit is printed by hand and the remaining seven go through field in
// two groups, 7 to 5 and 4 to 1.
void service_ind_code(Session &s) {
    s.indent();
    s.out.put("  Service Indicator Code\n");
    const unsigned o = s.input();
    s.indent();
    s.out.put(o & 0x80 ? "  1:  1------- Extension Bit\n" : "  1:  0------- Extension Bit\n");
    s.field(o, 7, 5, " Type of Information");
    s.field(o, 4, 1, " Speech/Data Rate");
}

// Prints the rest of the message as characters. The loop relies on input() counting msglen down,
// so nothing is left for a field that follows. When the message is already used up, not even the
// heading is printed.
void text_field(Session &s, const char *heading) {
    if (s.msglen <= 0)
        return;
    s.indent();
    s.out.put(heading);
    s.indent();
    while (s.msglen > 0)
        s.out.put(static_cast<char>(s.input()));
    s.out.put('\n');
}

// Lists a one-octet code as hex followed by its name. N is deduced from the table, so rows can be
// added without changing a count. The raw value is printed as well, which keeps an unknown code
// identifiable.
template <size_t N>
void coded_field(Session &s, const char *heading, const kvrn::NameRow (&table)[N], const char *otherwise) {
    const unsigned o = s.input();
    s.indent();
    s.out.put(heading);
    s.indent();
    s.out.put("0x");
    s.out.hex2(o);
    s.out.put("  ");
    s.out.put(kvrn::name_of(table, o, otherwise));
    s.out.put('\n');
}

// Connects the Field values in kMessages to their decoders. A new Field value needs a case here,
// or it would list nothing.
void run_field(Session &s, Field f) {
    switch (f) {
    case SIC: service_ind_code(s); break;
    case Sel: text_field(s, "  Selection Field\n    "); break;
    case Ind: text_field(s, "  Indication Field\n    "); break;
    case Cause: coded_field(s, "  Clear/Reject Cause\n    ", kCauses, "Unknown Cause"); break;
    case Maint: coded_field(s, "  Maintenance Action\n    ", kMaintenanceActions, "Unknown Maintenance Action"); break;
    case UDC: coded_field(s, "  UDC Control Field\n    ", kUdcControls, "Unknown UDC Control Field"); break;
    // Fills the unused places in a row and consumes no octets.
    case None: break;
    }
}

}  // namespace

// The first four octets are shown as hex and the rest as characters: 01 02 03 04 4F 4B lists as
// "01 02 03 04 OK". The flag gets the value used for received frames.
void ds2_debug_record(Session &s) {
    s.flag = 1;
    s.indent();
    s.out.put("DEBUG: ");
    s.msglen = s.input_data();
    for (int k = 0; s.msglen > 0; ++k) {
        // This read moves msglen toward 0 and so ends the loop; k only selects the output form.
        const unsigned b = s.input();
        if (k < 4) {
            s.out.hex2_upper(b);
            s.out.put(' ');
        } else {
            s.out.put(static_cast<char>(b));
        }
    }
    s.out.put('\n');
}

void ds2_invalid_record(Session &s, unsigned type) {
    s.out.put("Invalid Tx/Rx value: 0x");
    s.out.hex2(type);
    s.out.put('\n');
    // decode_trace catches this and returns 1 as the run's status. The line above is already in
    // the listing, which the callers flush afterwards.
    throw RunStop{1};
}

// Reads three octets in a fixed order: address, time slot, control. What remains of msglen belongs
// to ds2_layer3.
void ds2_layer2(Session &s, unsigned type) {
    // Kept in the session because ds2_layer3 chooses between the received and transmitted DASS2
    // names by it.
    s.flag = type == 'R' ? 1 : 0;
    s.indent();
    s.out.put(type == 'R' ? "RECEIVE\n" : "TRANSMIT\n");
    s.msglen = s.input_data();

    const unsigned o1 = s.input();
    // The condition groups as (bit set or DpnssA) before the choice. With bit 0x02 set, a received
    // frame is a command and a transmitted one a response; with it clear, the roles swap. For
    // DpnssA the bit is ignored, so received is always COMMAND and transmitted always RESPONSE.
    const int command = (o1 & 0x02) || s.variant == Variant::DpnssA ? s.flag : 1 - s.flag;

    const unsigned o2 = s.input();
    s.indent();
    s.out.put("Timeslot ");
    // The lowest bit is not part of the slot number: 0x0A prints as 5.
    s.out.dec2(o2 >> 1);
    if (o2 & 0x40)
        s.out.put("Virtual");
    s.out.put('\n');

    s.indent();
    const unsigned control = s.input();
    const char *role = command ? "COMMAND" : "RESPONSE";
    // The two UI values differ only in bit 0x10, which is the sequence number shown: 0x03 is
    // sequence 0 and 0x13 is sequence 1. The role is printed for UI frames only.
    switch (control) {
    case 0x03:
    case 0x13:
        s.out.put("UI(");
        s.out.put(role);
        s.out.put(control == 0x03 ? ") Sequence 0" : ") Sequence 1");
        put_hex_paren(s, "", control);
        break;
    case 0xEF: put_hex_paren(s, "SABMR ", control); break;
    case 0x63: put_hex_paren(s, "UA ", control); break;
    default:
        s.out.put("0x");
        s.out.hex2(control);
        s.out.put("  Unknown Control Field\n");
        break;
    }
}

// Consumes the type octet, then whatever the row's fields take. An unknown type lists only its
// value, because its field layout is not known.
void ds2_layer3(Session &s) {
    const unsigned type = s.input();
    s.indent();
    const Ds2Message *msg = nullptr;
    // The scan does not stop at a match, so a duplicate type would let the later row win; types
    // must stay unique.
    for (const auto &m : kMessages)
        if (m.type == static_cast<int>(type))
            msg = &m;
    if (!msg) {
        put_hex_paren(s, "Unknown Message Type", type);
        return;
    }
    // The DPNSS test comes first, so direction matters only for the other variants.
    const char *name = kDpnss.has(s.variant) ? msg->dpnss : s.flag ? msg->dass2_rx : msg->dass2_tx;
    put_hex_paren(s, name, type);
    // Both spellings occur in the table and strcmp is case-sensitive, so both are tested.
    if (std::strcmp(name, "RESERVED") == 0 || std::strcmp(name, "Reserved") == 0)
        return;
    for (Field f : msg->fields)
        run_field(s, f);
}

}  // namespace framelens
