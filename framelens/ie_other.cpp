// The other information elements: numbers and subaddresses, texts, states,
// indicators, the basic-rate elements, the protocol-dependent element 0x01 and
// the single-octet elements. Each reads its length and a fixed sequence of
// octets and writes one line per field.
#include "ie.h"

namespace framelens {

namespace {
// The variants whose numbers carry the full head name.
bool full_number_variant(int v) {
    return in(v, {2, 7, 9, 11, 16, 17, 25}) || basic_rate_variant(v);
}

void number_head(Session &s, const char *name, const char *name_1tr6) {
    if (s.swit == 12)
        head_line(s, name_1tr6);
    else if (s.swit != 0)
        head_line(s, name);
}

void digits_line(Session &s, std::string_view label) {
    s.indent();
    s.out.put("      ");
    rest_as_characters(s);
    s.out.put(label);
    s.out.put('\n');
}

// Octet 3a when bit 8 of octet 3 is clear: its extension line and one
// seven-bit field.
void octet_3a_field(Session &s, unsigned o3, std::string_view label) {
    if (o3 & 0x80) return;
    const unsigned a = octet(s);
    ext_line(s, " 3a:  1------- Extension Bit", a, Ext::Fixed);
    s.field(a, 7, 1, label);
}

// Presentation and screening indicators of a number's octet 3a.
void presentation_screening(Session &s, unsigned a) {
    s.field(a, 7, 6, " Presentation Indicator");
    s.fixed_line("      ---000-- Spare");
    s.field(a, 2, 1, " Screening Indicator");
}
} // namespace

void changestatus(Session &s) {
    head_line(s, "CHANGE STATUS");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::Fixed);
    s.field(o, 7, 7, " Preference");
    s.fixed_line("      --000--- Spare");
    s.field(o, 3, 1, " New Status");
}

void service_indicator(Session &s) {
    head_line(s, "SERVICE INDICATOR");
    length_line(s);
    s.field(octet_quiet(s), 8, 1, " Service");
    while (remains(s)) s.field(octet_quiet(s), 8, 1, " Additional Information");
}

void AdviceOfCharge(Session &s) {
    head_line(s, "ADVICE OF CHARGE");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::Fixed);
    s.fixed_line("      -000---- Reserved");
    s.field(o, 3, 1, " Indication Type");
    while (remains(s)) s.field(octet_quiet(s), 8, 1, " Charging data");
}

void connected_number(Session &s) {
    head_line(s, "CONNECTED NUMBER");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::ByBit8);
    s.field(o, 7, 5, " Type of Number");
    s.field(o, 4, 1, " Numbering Plan Identification");
    if (s.swit == 7 && !(o & 0x80)) {
        const unsigned a = octet(s);
        ext_line(s, "3.1:  1------- Extension Bit", a, Ext::Fixed);
        presentation_screening(s, a);
    }
    numbered_values(s, 4, ":        ", " Number Digit(s)", 0x7F);
}

void callidentity(Session &s) {
    head_line(s, "CALL IDENTITY");
    length_line(s);
    numbered_values(s, 3, ":      ", " Call Identity");
}

void callstate(Session &s) {
    const int v = s.swit;
    head_line(s, "CALL STATE");
    length_line(s);
    const unsigned o = octet_quiet(s);
    if (in(v, {9, 16, 17})) {
        s.field(o, 8, 1, " Call State Value");
    } else if (in(v, {2, 7, 11, 25}) || basic_rate_variant(v)) {
        s.field(o, 8, 7, " Coding Standard");
        s.field(o, 6, 1, " Call State Value");
    }
}

void facility(Session &s) {
    head_line(s, "FACILITY");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::ByBit8);
    s.fixed_line("      -00----- Spare");
    s.field(o, 5, 1, " Service Discriminator");
    octet_3a_field(s, o, " Service Identifier");
    numbered_values(s, 4, ":      ", " User Data");
}

void progress_indicator(Session &s) {
    head_line(s, "PROGRESS INDICATOR");
    length_line(s);
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::Fixed);
    s.field(o3, 7, 6, " Coding Standard");
    if (s.swit == 16) {
        s.fixed_line("      ---00--- Spare");
        s.field(o3, 3, 1, " Location");
    } else {
        s.fixed_line("      ---0---- Spare");
        s.field(o3, 4, 1, " Location");
    }
    const unsigned o4 = octet(s);
    ext_line(s, kExt4, o4, Ext::Fixed);
    s.field(o4, 7, 1, " Progress Description");
}

void terminal_capabilities(Session &s) {
    head_line(s, "TERMINAL CAPABILITIES");
    length_line(s);
    const unsigned o = octet_quiet(s);
    s.field(o, 8, 7, " Coding Standard");
    s.field(o, 6, 1, " Capability description");
}

void notification_indicator(Session &s) {
    head_line(s, "NOTIFICATION INDICATOR");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::Fixed);
    s.field(o, 7, 1, " Notification description");
}

void display(Session &s) {
    head_line(s, "DISPLAY");
    length_line(s);
    if (s.swit == 7) {
        const unsigned o = octet(s);
        ext_line(s, kExt3, o, Ext::Fixed);
        s.field(o, 7, 5, " Associated Info.");
        s.field(o, 4, 1, " Display Type");
    }
    digits_line(s, "  Display Information");
}

void datetime(Session &s) {
    head_line(s, "DATE/TIME");
    length_line(s);
    digits_line(s, "");
}

void information_req(Session &s) {
    head_line(s, "INFORMATION_REQ");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::ByBit8);
    s.field(o, 7, 7, " Info. Req. Ind.");
    s.field(o, 6, 1, " Type of Information");
    octet_3a_field(s, o, " Information Spec.");
}

void signal_fun(Session &s) {
    head_line(s, "SIGNAL");
    length_line(s);
    value_text(s, "  3:     ", octet(s), "  Signal Value");
}

void feature_indication(Session &s) {
    head_line(s, "FEATURE INDICATION");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::ByBit8);
    s.field(o, 7, 1, " Feature Id. #");
    octet_3a_field(s, o, " Feature Id. #(cont)");
    const unsigned o4 = octet(s);
    s.out.put("  4:  0000---- Spare\n");
    s.field(o4, 4, 1, " Status Ind.");
}

void service_profile_id(Session &s) {
    head_line(s, "SERVICE_PROFILE_ID");
    length_line(s);
    if (s.ielength == 0) return;
    const unsigned o = octet(s);
    s.out.put("  3:  0------- Spare\n");
    s.field(o, 7, 1, " SPID");
}

void end_pointID(Session &s) {
    head_line(s, "ENDPOINT IDENTIFIER");
    length_line(s);
    if (s.ielength == 0) return;
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::Fixed);
    s.field(o3, 7, 1, " User Service ID");
    if (remains(s)) {
        const unsigned o4 = octet(s);
        ext_line(s, kExt4, o4, Ext::Fixed);
        s.field(o4, 7, 6, " Interpreter");
        s.field(o4, 5, 1, " Terminal ID");
    }
}

void calling_party_num(Session &s) {
    const int v = s.swit;
    number_head(s, "CALLING PARTY NUM", "ORIGINATION ADDRESS");
    length_line(s);
    if (s.ielength == 0) return;
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::ByBit8);
    s.field(o3, 7, 5, " Type Of Number");
    s.field(o3, 4, 1, " Numbering Plan ID");
    if (full_number_variant(v) && !(o3 & 0x80)) {
        const unsigned a = octet(s);
        ext_line(s, " 3a:  1------- Extension Bit", a, Ext::Fixed);
        s.field(a, 7, 6, " Presentation Indicator");
        s.indent();
        if (v == 16) {
            s.out.put("      ---0---- Spare\n");
            s.indent();
            s.out.put("      ----00-- Reserved\n");
        } else {
            s.out.put("      ---000-- Spare\n");
        }
        s.field(a, 2, 1, " Screening Indicator");
    }
    digits_line(s, "  Number Digit(s)");
}

void calling_party_subaddress(Session &s) {
    const int v = s.swit;
    head_line(s, "CALLING PARTY SUBAD");
    length_line(s);
    const unsigned o = octet(s);
    if (in(v, {2, 11, 17, 25, 129, 130, 134}))
        ext_line(s, kExt3, o, Ext::ByBit8);
    else if (in(v, {9, 16, 133}))
        ext_line(s, kExt3, o, Ext::WhenSet);
    s.field(o, 7, 5, " Type of Subaddress");
    if (in(v, {2, 11, 16, 17, 25, 129, 130, 131, 132, 134})) {
        s.field(o, 4, 4, " Odd/Even Indicator");
        s.fixed_line("      -----000 Spare");
    } else if (in(v, {9, 133})) {
        s.fixed_line("      ----0000 Spare");
    }
    while (remains(s)) {
        const unsigned b = octet(s);
        if (in(v, {2, 11, 16, 17, 25}) || basic_rate_variant(v)) {
            value_text(s, "          ", b, " Subaddress Info.");
        } else if (v == 9) {
            s.out.put("      0------- Spare\n");
            s.bitwise(b, 7, 1);
            value_text(s, "          ", b, " Sub-address digits.");
        }
    }
}

void called_party_num(Session &s) {
    number_head(s, "CALLED PARTY NUM", "DESTINATION ADDRESS");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::Fixed);
    s.field(o, 7, 5, " Type of Number");
    s.field(o, 4, 1, " Numbering plan ID");
    digits_line(s, "  Number Digit(s)");
}

void called_party_subaddress(Session &s) {
    const int v = s.swit;
    head_line(s, "CALLED PARTY SUBADD");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::Fixed);
    s.field(o, 7, 5, " Type of Subaddress");
    if (in(v, {2, 16, 17, 25}) || basic_rate_variant(v)) {
        s.field(o, 4, 4, " Odd/Even Indicator");
        s.fixed_line("      -----000 Spare");
    } else if (v == 9) {
        s.fixed_line("      ----0000 Spare");
    }
    plain_values(s, "          ", " Subaddress Info.");
}

void original_called_num(Session &s) {
    head_line(s, "ORIGINAL CALLED NUM");
    length_line(s);
    if (s.ielength == 0) return;
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::ByBit8);
    s.field(o, 7, 5, " Type Of Number");
    s.field(o, 4, 1, " Numbering Plan ID");
    if (!(o & 0x80)) {
        const unsigned a = octet(s);
        ext_line(s, " 3a:  1------- Extension Bit", a, Ext::ByBit8);
        presentation_screening(s, a);
        if (!(a & 0x80)) {
            const unsigned b = octet(s);
            ext_line(s, " 3b:  1------- Extension Bit", b, Ext::ByBit8);
            s.fixed_line("      -000---- Spare");
            s.field(b, 4, 1, " Original Redirection Reason");
            if (!(b & 0x80)) {
                const unsigned c = octet(s);
                ext_line(s, " 3c:  1------- Extension Bit", c, Ext::Fixed);
                s.field(c, 7, 7, " CFNR Indicator");
                s.fixed_line("      --000--- Spare");
                s.field(c, 3, 1, " Redirection Counter");
            }
        }
    }
    digits_line(s, "  Number Digit(s)");
}

void redirecting_number(Session &s) {
    head_line(s, "REDIRECTING NUMBER");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::ByBit8);
    s.field(o, 7, 5, " Type of Number");
    s.field(o, 4, 1, " Numbering Plan ID");
    if (!(o & 0x80)) {
        const unsigned a = octet(s);
        ext_line(s, " 3a:  1-------  Extension Bit", a, Ext::ByBit8);
        presentation_screening(s, a);
        if (!(a & 0x80)) {
            const unsigned b = octet(s);
            ext_line(s, " 3b:  1------- Extension Bit", b, Ext::Fixed);
            s.fixed_line("      -000---- Spare");
            s.field(b, 4, 1, " Reason For Redirect");
        }
    }
    plain_values(s, "        ", " Number Digits", 0x7F);
}

void transit_network_selection(Session &s) {
    head_line(s, "TRANSIT NTWRK SEL.");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::Fixed);
    s.field(o, 7, 5, " Type Of Network ID");
    s.field(o, 4, 1, " Network ID Plan");
    plain_values(s, "          ", " Network ID", 0x7F);
}

void restart_indicator(Session &s) {
    head_line(s, "RESTART INDICATOR");
    length_line(s);
    const unsigned o = octet(s);
    ext_line(s, kExt3, o, Ext::Fixed);
    s.fixed_line("      -0000--- Spare");
    s.field(o, 3, 1, " Class");
}

void user_to_user_facility(Session &s) {
    head_line(s, "USER-TO-USER FAC.");
    length_line(s);
    s.field(octet(s), 8, 1, " User protocol discriminator");
    numbered_values(s, 5, ":      ", " Diagnostic");
}

void call_appearance_ie(Session &s) {
    head_line(s, "CALL APPEARANCE");
    length_line(s);
    if (s.ielength == 0) return;
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::ByBit8);
    s.field(o3, 7, 1, " Call Appearance ID");
    if (remains(s)) {
        const unsigned o4 = octet(s);
        ext_line(s, kExt4, o4, Ext::Fixed);
        s.field(o4, 7, 1, " Call Appearance ID");
    }
}

void useruser(Session &s) {
    head_line(s, "USER-USER");
    length_line(s);
    value_text(s, "  3:      ", octet(s), " Protocol Discrim.");
    plain_values(s, "          ", " User Information");
}

void moredata(Session &s) {
    if (s.swit == 2 || s.swit == 25) head_line(s, "MORE DATA");
}

void sending_complete(Session &s) { head_line(s, "SENDING COMPLETE"); }

void congestion_level(Session &s) {
    if (s.swit == 2 || s.swit == 25) head_line(s, "CONGESTION LEVEL");
}

} // namespace framelens
