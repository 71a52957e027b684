// The other information elements: numbers and subaddresses, texts, states,
// indicators, the basic-rate elements, the protocol-dependent element 0x01 and
// the single-octet elements. Each reads its length and a fixed sequence of
// octets and writes one line per field.
#include "ie.h"

namespace framelens {

namespace {

using V = Variant;

// Chooses between the usual name and the 1TR6 name of the same element. The unspecified variant
// gets no head line at all, though its caller goes on to decode the element.
void number_head(Session &s, const char *name, const char *name_1tr6) {
    if (s.variant == V::Tr6)
        head_line(s, name_1tr6);
    else if (s.variant != V::Unspecified)
        head_line(s, name);
}

// Consumes the rest of the element, so nothing can be read after it. The label follows the
// characters on the same line; if no octets are left, the line holds just the label.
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
    // A set bit 8 in octet 3 means there is no octet 3a, and returning without a read leaves the
    // next octet to the caller.
    if (o3 & 0x80)
        return;
    const unsigned a = octet(s);
    ext_line(s, " 3a:  1------- Extension Bit", a, Ext::Fixed);
    s.field(a, 7, 1, label);
}

// Presentation and screening indicators of a number's octet 3a.
constexpr BitField kPresentationScreening[] = {
    {7, 6, " Presentation Indicator"}, {0, 0, "      ---000-- Spare"}, {2, 1, " Screening Indicator"}};
constexpr BitField kNumberPlanFields[] = {{7, 5, " Type Of Number"}, {4, 1, " Numbering Plan ID"}};

}  // namespace

void changestatus(Session &s) {
    head_line(s, "CHANGE STATUS");
    length_line(s);
    static constexpr BitField kFields[] = {
        {7, 7, " Preference"}, {0, 0, "      --000--- Spare"}, {3, 1, " New Status"}};
    layout_octet(s, {kExt3, Ext::Fixed, kFields});
}

// The service octet is required, so a zero length throws ElementOverrun. Any octets after it are
// optional.
void service_indicator(Session &s) {
    head_line(s, "SERVICE INDICATOR");
    length_line(s);
    s.field(octet_quiet(s), 8, 1, " Service");
    while (remains(s))
        s.field(octet_quiet(s), 8, 1, " Additional Information");
}

// Octet 3 is required; the charging data after it may be empty and is shown octet by octet,
// undivided.
void AdviceOfCharge(Session &s) {
    head_line(s, "ADVICE OF CHARGE");
    length_line(s);
    static constexpr BitField kFields[] = {{0, 0, "      -000---- Reserved"}, {3, 1, " Indication Type"}};
    layout_octet(s, {kExt3, Ext::Fixed, kFields});
    while (remains(s))
        s.field(octet_quiet(s), 8, 1, " Charging data");
}

void connected_number(Session &s) {
    head_line(s, "CONNECTED NUMBER");
    length_line(s);
    static constexpr BitField kFields[] = {{7, 5, " Type of Number"}, {4, 1, " Numbering Plan Identification"}};
    const unsigned o = layout_octet(s, {kExt3, Ext::ByBit8, kFields});
    // For DMS100 a clear bit 8 in octet 3 brings an octet with the presentation and screening
    // indicators. Other variants don't look at the bit here, and the octets after octet 3 are
    // digits.
    if (s.variant == V::Dms100 && !(o & 0x80))
        layout_octet(s, {"3.1:  1------- Extension Bit", Ext::Fixed, kPresentationScreening});
    // The mask drops bit 8, so 0xB5 is shown as 0x35, the code of the digit 5. Numbering starts at
    // 4 whether or not octet 3.1 was present.
    numbered_values(s, 4, ":        ", " Number Digit(s)", 0x7F);
}

void callidentity(Session &s) {
    head_line(s, "CALL IDENTITY");
    length_line(s);
    numbered_values(s, 3, ":      ", " Call Identity");
}

namespace {
constexpr BitField kCallStateValue[] = {{8, 1, " Call State Value"}};
constexpr BitField kCallStateCoded[] = {{8, 7, " Coding Standard"}, {6, 1, " Call State Value"}};
// Both rows have an empty extension label because bit 8 belongs to the value here. They differ in
// whether bits 8 and 7 are split off as the coding standard: 0x0A is state 10 either way, while
// 0x8A is 138 whole, or coding 2 and state 10.
constexpr VariantLayout kCallStateOctet[] = {
    {{V::Vn3, V::Tph1856, V::Net5}, {"", Ext::Fixed, kCallStateValue}},
    {VariantSet{V::Ess, V::Dms100, V::Ntt, V::Ni2} | kBasicRate, {"", Ext::Fixed, kCallStateCoded}},
};
}  // namespace

void callstate(Session &s) {
    head_line(s, "CALL STATE");
    length_line(s);
    // The octet is consumed even when the variant has no layout; then no line describes it.
    const unsigned o = octet_quiet(s);
    if (const OctetLayout *l = layout_for(s.variant, kCallStateOctet))
        show_octet(s, o, *l);
}

// Octet 3a is present when bit 8 of octet 3 is clear. octet_3a_field makes that test, so with
// octet 3 = 0x91 the next octet is already user data, numbered from 4.
void facility(Session &s) {
    head_line(s, "FACILITY");
    length_line(s);
    static constexpr BitField kFields[] = {{0, 0, "      -00----- Spare"}, {5, 1, " Service Discriminator"}};
    const unsigned o = layout_octet(s, {kExt3, Ext::ByBit8, kFields});
    octet_3a_field(s, o, " Service Identifier");
    numbered_values(s, 4, ":      ", " User Data");
}

void progress_indicator(Session &s) {
    head_line(s, "PROGRESS INDICATOR");
    length_line(s);
    static constexpr BitField kDescription[] = {{7, 1, " Progress Description"}};
    // Octet 3 has the same two shapes as in the cause element: a location of three bits for
    // TPH1856 and of four bits for the others.
    layout_octet(s, {kExt3, Ext::Fixed, s.variant == V::Tph1856 ? kCodingLocation3 : kCodingLocation4});
    layout_octet(s, {kExt4, Ext::Fixed, kDescription});
}

void terminal_capabilities(Session &s) {
    head_line(s, "TERMINAL CAPABILITIES");
    length_line(s);
    static constexpr BitField kFields[] = {{8, 7, " Coding Standard"}, {6, 1, " Capability description"}};
    // The coding standard starts at bit 8, so this octet has no extension bit, and show_fields is
    // called without an extension line.
    show_fields(s, octet_quiet(s), kFields);
}

void notification_indicator(Session &s) {
    head_line(s, "NOTIFICATION INDICATOR");
    length_line(s);
    static constexpr BitField kFields[] = {{7, 1, " Notification description"}};
    layout_octet(s, {kExt3, Ext::Fixed, kFields});
}

void display(Session &s) {
    head_line(s, "DISPLAY");
    length_line(s);
    static constexpr BitField kFields[] = {{7, 5, " Associated Info."}, {4, 1, " Display Type"}};
    // DMS100 puts a type octet before the text. For the other variants octet 3 is already the
    // first character.
    if (s.variant == V::Dms100)
        layout_octet(s, {kExt3, Ext::Fixed, kFields});
    digits_line(s, "  Display Information");
}

void datetime(Session &s) {
    head_line(s, "DATE/TIME");
    length_line(s);
    // The empty label leaves the characters alone on their line; digits_line still ends it with a
    // newline.
    digits_line(s, "");
}

void information_req(Session &s) {
    head_line(s, "INFORMATION_REQ");
    length_line(s);
    static constexpr BitField kFields[] = {{7, 7, " Info. Req. Ind."}, {6, 1, " Type of Information"}};
    // The octet is kept because its bit 8 tells octet_3a_field whether an Information Spec. octet
    // follows.
    const unsigned o = layout_octet(s, {kExt3, Ext::ByBit8, kFields});
    octet_3a_field(s, o, " Information Spec.");
}

void signal_fun(Session &s) {
    head_line(s, "SIGNAL");
    length_line(s);
    value_text(s, "  3:     ", octet(s), "  Signal Value");
}

// Octet 3a depends on bit 8 of octet 3, but octet 4 is read in either case, so the element needs
// at least two octets, or three when bit 8 is clear. Anything shorter throws ElementOverrun.
void feature_indication(Session &s) {
    head_line(s, "FEATURE INDICATION");
    length_line(s);
    static constexpr BitField kFields[] = {{7, 1, " Feature Id. #"}};
    const unsigned o = layout_octet(s, {kExt3, Ext::ByBit8, kFields});
    octet_3a_field(s, o, " Feature Id. #(cont)");
    const unsigned o4 = octet(s);
    // The spare line is fixed text, so it shows zeros whatever bits 8 to 5 hold. It stands after
    // the read because it uses the read's indentation.
    s.out.put("  4:  0000---- Spare\n");
    s.field(o4, 4, 1, " Status Ind.");
}

void service_profile_id(Session &s) {
    head_line(s, "SERVICE_PROFILE_ID");
    length_line(s);
    // An empty element is valid here, and without this return the read below would throw
    // ElementOverrun.
    if (s.ielength == 0)
        return;
    const unsigned o = octet(s);
    s.out.put("  3:  0------- Spare\n");
    s.field(o, 7, 1, " SPID");
}

void end_pointID(Session &s) {
    head_line(s, "ENDPOINT IDENTIFIER");
    length_line(s);
    if (s.ielength == 0)
        return;
    static constexpr BitField kService[] = {{7, 1, " User Service ID"}};
    static constexpr BitField kTerminal[] = {{7, 6, " Interpreter"}, {5, 1, " Terminal ID"}};
    layout_octet(s, {kExt3, Ext::Fixed, kService});
    // The terminal octet depends on the length and not on bit 8 of octet 3, so an element of one
    // octet ends after the service id.
    if (remains(s))
        layout_octet(s, {kExt4, Ext::Fixed, kTerminal});
}

namespace {
// Octet 3a of a calling party number, shown by the variants with the full
// number layout.
constexpr BitField kPresentationReserved[] = {{7, 6, " Presentation Indicator"},
                                              {0, 0, "      ---0---- Spare"},
                                              {0, 0, "      ----00-- Reserved"},
                                              {2, 1, " Screening Indicator"}};
constexpr const char *kCalling3a = " 3a:  1------- Extension Bit";
// The TPH1856 row has to stay ahead of the kQ931Layout row, because layout_for stops at the first
// set that holds the variant.
constexpr VariantLayout kCallingOctet3a[] = {
    {{V::Tph1856}, {kCalling3a, Ext::Fixed, kPresentationReserved}},
    {kQ931Layout, {kCalling3a, Ext::Fixed, kPresentationScreening}},
};
}  // namespace

// A length of zero is accepted and ends after the length line. Otherwise octet 3 comes first,
// octet 3a if it is announced, and the rest are digits written as characters.
void calling_party_num(Session &s) {
    number_head(s, "CALLING PARTY NUM", "ORIGINATION ADDRESS");
    length_line(s);
    if (s.ielength == 0)
        return;
    const unsigned o3 = layout_octet(s, {kExt3, Ext::ByBit8, kNumberPlanFields});
    if (!(o3 & 0x80)) {
        // A variant without a row reads no octet 3a and goes straight to the digits, which then
        // begin with the octet after octet 3.
        if (const OctetLayout *l = layout_for(s.variant, kCallingOctet3a))
            layout_octet(s, *l);
    }
    digits_line(s, "  Number Digit(s)");
}

namespace {
// Octet 3 of a subaddress: its type, then the odd/even indicator or spare bits.
constexpr BitField kSubaddressOddEven[] = {
    {7, 5, " Type of Subaddress"}, {4, 4, " Odd/Even Indicator"}, {0, 0, "      -----000 Spare"}};
constexpr BitField kSubaddressSpare[] = {{7, 5, " Type of Subaddress"}, {0, 0, "      ----0000 Spare"}};
constexpr BitField kSubaddressType[] = {{7, 5, " Type of Subaddress"}};
// The kAllVariants row at the end gives each variant a layout, which is why
// calling_party_subaddress can dereference the result of layout_for untested. It must stay last,
// or it would hide the rows before it.
constexpr VariantLayout kCallingSubaddressOctet3[] = {
    {{V::Ess, V::Ntt, V::Net5, V::Ni2, V::Bri5ess, V::BriDms100, V::BriNi2}, {kExt3, Ext::ByBit8, kSubaddressOddEven}},
    {{V::Tph1856}, {kExt3, Ext::WhenSet, kSubaddressOddEven}},
    {{V::Vn3, V::BriNi1}, {kExt3, Ext::WhenSet, kSubaddressSpare}},
    {{V::BriNtt, V::BriNet3}, {"", Ext::Fixed, kSubaddressOddEven}},
    {kAllVariants, {"", Ext::Fixed, kSubaddressType}},
};
// Needs its closing kAllVariants row for the same reason: called_party_subaddress does not test
// for null either.
constexpr VariantLayout kCalledSubaddressOctet3[] = {
    {VariantSet{V::Ess, V::Tph1856, V::Net5, V::Ni2} | kBasicRate, {kExt3, Ext::Fixed, kSubaddressOddEven}},
    {{V::Vn3}, {kExt3, Ext::Fixed, kSubaddressSpare}},
    {kAllVariants, {kExt3, Ext::Fixed, kSubaddressType}},
};
// The variants that list a calling party subaddress's octets as values.
constexpr VariantSet kSubaddressValues = VariantSet{V::Ess, V::Ntt, V::Tph1856, V::Net5, V::Ni2} | kBasicRate;
}  // namespace

void calling_party_subaddress(Session &s) {
    const Variant v = s.variant;
    head_line(s, "CALLING PARTY SUBAD");
    length_line(s);
    layout_octet(s, *layout_for(v, kCallingSubaddressOctet3));
    // Drains the element for all variants. A variant that is neither in kSubaddressValues nor VN3
    // has its octets consumed without a value line.
    while (remains(s)) {
        const unsigned b = octet(s);
        if (kSubaddressValues.has(v)) {
            value_text(s, "          ", b, " Subaddress Info.");
        } else if (v == V::Vn3) {
            s.out.put("      0------- Spare\n");
            // The bit pattern has no newline, and the value text completes the line. For b = 0x35
            // the line starts with -0110101 and goes on to 0x35.
            s.bitwise(b, 7, 1);
            value_text(s, "          ", b, " Sub-address digits.");
        }
    }
}

// Unlike calling_party_num this has no case for a zero length, so octet 3 must be present or its
// read throws ElementOverrun. Bit 8 of octet 3 is not consulted, and all octets after it are
// digits.
void called_party_num(Session &s) {
    number_head(s, "CALLED PARTY NUM", "DESTINATION ADDRESS");
    length_line(s);
    static constexpr BitField kFields[] = {{7, 5, " Type of Number"}, {4, 1, " Numbering plan ID"}};
    layout_octet(s, {kExt3, Ext::Fixed, kFields});
    digits_line(s, "  Number Digit(s)");
}

void called_party_subaddress(Session &s) {
    head_line(s, "CALLED PARTY SUBADD");
    length_line(s);
    layout_octet(s, *layout_for(s.variant, kCalledSubaddressOctet3));
    plain_values(s, "          ", " Subaddress Info.");
}

// Octets 3a, 3b and 3c form a chain in which a clear bit 8 opens the next one. The first set bit 8
// ends it, and what is left are digits. With 0x21 0x83 at the start, octet 3 leads to 3a, 3a ends
// the chain, and the digits begin with the third octet.
void original_called_num(Session &s) {
    head_line(s, "ORIGINAL CALLED NUM");
    length_line(s);
    if (s.ielength == 0)
        return;
    static constexpr BitField kReason[] = {{0, 0, "      -000---- Spare"}, {4, 1, " Original Redirection Reason"}};
    static constexpr BitField kCounter[] = {
        {7, 7, " CFNR Indicator"}, {0, 0, "      --000--- Spare"}, {3, 1, " Redirection Counter"}};
    const unsigned o = layout_octet(s, {kExt3, Ext::ByBit8, kNumberPlanFields});
    if (!(o & 0x80)) {
        const unsigned a = layout_octet(s, {" 3a:  1------- Extension Bit", Ext::ByBit8, kPresentationScreening});
        if (!(a & 0x80)) {
            const unsigned b = layout_octet(s, {" 3b:  1------- Extension Bit", Ext::ByBit8, kReason});
            if (!(b & 0x80))
                layout_octet(s, {" 3c:  1------- Extension Bit", Ext::Fixed, kCounter});
        }
    }
    digits_line(s, "  Number Digit(s)");
}

// Works like original_called_num but the chain ends at octet 3b, and a zero length is not
// accepted. The digits are written as one value line per octet with bit 8 masked off, not as
// characters.
void redirecting_number(Session &s) {
    head_line(s, "REDIRECTING NUMBER");
    length_line(s);
    static constexpr BitField kFields[] = {{7, 5, " Type of Number"}, {4, 1, " Numbering Plan ID"}};
    static constexpr BitField kReason[] = {{0, 0, "      -000---- Spare"}, {4, 1, " Reason For Redirect"}};
    const unsigned o = layout_octet(s, {kExt3, Ext::ByBit8, kFields});
    if (!(o & 0x80)) {
        const unsigned a = layout_octet(s, {" 3a:  1-------  Extension Bit", Ext::ByBit8, kPresentationScreening});
        if (!(a & 0x80))
            layout_octet(s, {" 3b:  1------- Extension Bit", Ext::Fixed, kReason});
    }
    plain_values(s, "        ", " Number Digits", 0x7F);
}

void transit_network_selection(Session &s) {
    head_line(s, "TRANSIT NTWRK SEL.");
    length_line(s);
    // Fixed mode shows a 1 for bit 8, and the decoder doesn't test the bit: one type octet is
    // read, and the rest is the network id.
    layout_octet(s, {kExt3, Ext::Fixed, kNetworkIdFields});
    plain_values(s, "          ", " Network ID", 0x7F);
}

void restart_indicator(Session &s) {
    head_line(s, "RESTART INDICATOR");
    length_line(s);
    static constexpr BitField kFields[] = {{0, 0, "      -0000--- Spare"}, {3, 1, " Class"}};
    layout_octet(s, {kExt3, Ext::Fixed, kFields});
}

// The discriminator octet is required. The list after it is numbered from 5 and may be empty.
void user_to_user_facility(Session &s) {
    head_line(s, "USER-TO-USER FAC.");
    length_line(s);
    s.field(octet(s), 8, 1, " User protocol discriminator");
    numbered_values(s, 5, ":      ", " Diagnostic");
}

void call_appearance_ie(Session &s) {
    head_line(s, "CALL APPEARANCE");
    length_line(s);
    if (s.ielength == 0)
        return;
    static constexpr BitField kFields[] = {{7, 1, " Call Appearance ID"}};
    layout_octet(s, {kExt3, Ext::ByBit8, kFields});
    // The second octet is read when the length covers it, whatever bit 8 of the first says. Both
    // use the same field table.
    if (remains(s))
        layout_octet(s, {kExt4, Ext::Fixed, kFields});
}

// The discriminator must be present; the user information after it may be empty and is shown in
// hex, one octet per line.
void useruser(Session &s) {
    head_line(s, "USER-USER");
    length_line(s);
    value_text(s, "  3:      ", octet(s), " Protocol Discrim.");
    plain_values(s, "          ", " User Information");
}

void moredata(Session &s) {
    // A single-octet element has no length octet. Calling length_line here would swallow the first
    // octet of whatever follows. For variants outside kEssNi2 nothing is written.
    if (kEssNi2.has(s.variant))
        head_line(s, "MORE DATA");
}

// Also a single octet, so the head line is the whole output, here for all variants.
void sending_complete(Session &s) { head_line(s, "SENDING COMPLETE"); }

void congestion_level(Session &s) {
    // Like MORE DATA, this is written for the variants of kEssNi2 alone and reads nothing, so
    // ielength keeps its earlier value.
    if (kEssNi2.has(s.variant))
        head_line(s, "CONGESTION LEVEL");
}

}  // namespace framelens
