// The information elements whose layout follows octet extension bits and the
// protocol variant: blocking channel id, bearer capability, cause, channel id,
// network-specific facilities, low- and high-layer compatibility.
#include "ie.h"

#include <kvnames.h>

namespace framelens {

namespace {

using V = Variant;

// Octet shapes shared by several elements.
constexpr BitField kInterfaceIdFields[] = {{7, 1, " Interface Identifier"}};
// Bit 8 set marks the last octet of a run of interface identifiers. The decoders test that bit
// themselves to end their loops; Ext::ByBit8 decides nothing but whether the line shows a 1 or a
// 0.
constexpr OctetLayout kInterfaceIdOctet{"3.1:  1------- Extension Bit", Ext::ByBit8, kInterfaceIdFields};
constexpr BitField kTransferFields[] = {{7, 6, " Transfer Mode"}, {5, 1, " Info. Transfer Rate"}};
// Octet 4b carries the same rate field as octet 4, with the symmetry bits in place of the transfer
// mode.
constexpr BitField kSymmetryFields[] = {{7, 6, " Symmetry"}, {5, 1, " Info. Transfer Rate"}};
constexpr BitField kStopDataParityFields[] = {
    {7, 6, " Number of stop bits"}, {5, 4, " Number of data bits"}, {3, 1, " Parity"}};
// The first row is a fixed line. Callers pick this layout after finding 01 in bits 7 and 6, so the
// text can state those bits without looking at them. Octet 0xA2, for instance, has 01 there and 2
// in bits 5 to 1.
constexpr BitField kLayer1Fields[] = {{0, 0, "      -01----- Layer 1 Indent"}, {5, 1, " User Info. Layer 1"}};
constexpr OctetLayout kLayer1Octet5{"  5:  1------- Extension Bit", Ext::ByBit8, kLayer1Fields};
constexpr BitField kCallingStructureFields[] = {
    {7, 5, " Structure"}, {4, 3, " Configuration"}, {2, 1, " Establishment"}};

// Blocking channel id.
constexpr BitField kBlockOctet3Fields[] = {{7, 7, " Interface ID Present"},
                                           {6, 6, " Interface Type"},
                                           {0, 0, "      ---000-- Reserved"},
                                           {2, 1, " Info. Channel Sel."}};
constexpr BitField kBlockMapFields[] = {{7, 6, " Coding Standard"}, {5, 5, " Map"}, {4, 1, " Map Element"}};

}  // namespace

// Octet 3 and the first identifier steer the rest: bit 7 of octet 3 says whether identifier octets
// come next, then one coding octet is read, and whatever the length still covers is slot map.
// Octet 3 is read without a test, so an element of length zero ends in ElementOverrun.
void BlockChanId(Session &s) {
    head_line(s, "BLOCKING CHANNEL ID");
    length_line(s);
    const unsigned o3 = layout_octet(s, {kExt3, Ext::Fixed, kBlockOctet3Fields});
    // 0x40 is bit 7, the Interface ID Present field of kBlockOctet3Fields. When it is clear, the
    // next octet is already octet 3.2.
    if (remains(s) && (o3 & 0x40)) {
        unsigned o;
        do {
            // The loop is steered by bit 8 alone. If the element ends while that bit is still
            // clear, the next read throws ElementOverrun instead of running into the following
            // element.
            o = layout_octet(s, kInterfaceIdOctet);
        } while (!(o & 0x80));
    }
    if (remains(s))
        layout_octet(s, {"3.2:  1------- Extension Bit", Ext::Fixed, kBlockMapFields});
    // Slot map octets have no extension bit, so all eight bits are shown as one field.
    while (remains(s))
        s.field(octet_quiet(s), 8, 1, " Slot Map");
}

namespace {

// Bearer capability.
constexpr BitField kBearerOctet3Fields[] = {{7, 6, " Coding Standard"}, {5, 1, " Info. Transfer Cap."}};
// VN3 has its own wording for the layer 1 lines, so it does not share kLayer1Fields although the
// bits are the same.
constexpr BitField kVn3Layer1Fields[] = {{0, 0, "       -01-----  Layer 1 Indent"}, {5, 1, " Layer 1"}};
constexpr BitField kRateMultiplierFields[] = {{7, 1, " Rate Multiplier"}};
constexpr BitField kLayer2Fields[] = {{0, 0, "      -10----- Layer 2 Indent"}, {5, 1, " User Info. Layer 2"}};
constexpr BitField kLayer3Fields[] = {{0, 0, "      -11----- Layer 3 Indent"}, {5, 1, " User Info. Layer 3"}};
// Octets 5, 6 and 7 by their layer bits (0 has no layout).
constexpr OctetLayout kBearerLayerOctets[] = {
    {},
    kLayer1Octet5,
    {"  6:  1------- Extension Bit", Ext::ByBit8, kLayer2Fields},
    {"  7:  1------- Extension Bit", Ext::ByBit8, kLayer3Fields},
};

// Octet 5a by variant (every variant with the full layout but VN3 reaches it).
constexpr BitField kUserRate5aDms100[] = {{0, 0, "      -00----- Spare"}, {5, 1, " User Rate"}};
// The four octet 5a layouts agree on the user rate in bits 5 to 1 and differ in bits 7 and 6: both
// spare, bit 6 spare, bit 6 as negotiation, or no line at all for bit 6.
constexpr BitField kUserRate5aSpare[] = {
    {7, 7, " Synchronous Asynch."}, {0, 0, "      --0----- Spare"}, {5, 1, " User Rate"}};
constexpr BitField kUserRate5aNegotiation[] = {
    {7, 7, " Synchronous Asynch."}, {6, 6, " Negotiation"}, {5, 1, " User Rate"}};
constexpr BitField kUserRate5a[] = {{7, 7, " Synchronous Asynch."}, {5, 1, " User Rate"}};
constexpr const char *kBearer5a = " 5a:  1------- Extension Bit";
// Order matters, because layout_for takes the first row whose set holds the variant. The
// kQ931Layout row is the general case and must stay last, or it would hide the special rows of
// variants it also holds.
constexpr VariantLayout kBearerOctet5a[] = {
    {{V::Dms100}, {kBearer5a, Ext::ByBit8, kUserRate5aDms100}},
    {{V::Ess, V::Ni2, V::Tph1856}, {kBearer5a, Ext::ByBit8, kUserRate5aSpare}},
    {{V::Net5, V::Ntt}, {kBearer5a, Ext::ByBit8, kUserRate5aNegotiation}},
    {kQ931Layout, {kBearer5a, Ext::ByBit8, kUserRate5a}},
};
// The variants that list octets 5b to 5d.
constexpr VariantSet kBearerRateAdaption = {V::Tph1856, V::Net5};

// Octet 5b by the layer-1 protocol of octet 5.
constexpr BitField kBearerV110Fields[] = {{7, 6, " Intermediate rate"},  {5, 5, " NIC on Tx"},
                                          {4, 4, " NIC on Rx"},          {3, 3, " Flow control on Tx"},
                                          {2, 2, " Flow control on Rx"}, {0, 0, "      -------0 Spare"}};
constexpr BitField kBearerV120Fields[] = {
    {7, 7, " Hdr/no Hdr"},         {6, 6, " Multiframe support"}, {5, 5, " Mode"},
    {4, 4, " LLI negotiation"},    {3, 3, " Assignor/Assignee"},  {2, 2, " Inband/Outband negotiation"},
    {0, 0, "      -------0 Spare"}};
constexpr OctetLayout kBearerV110{"  5b: 1------- Extension Bit", Ext::ByBit8, kBearerV110Fields};
constexpr OctetLayout kBearerV120{"  5b: 1------- Extension Bit", Ext::ByBit8, kBearerV120Fields};
// The key is bits 5 to 1 of octet 5. A protocol without a row yields the null fallback given to
// lookup, and then no octet 5b is read.
const kvrn::Row<unsigned, const OctetLayout *> kBearerOctet5b[] = {{1, &kBearerV110}, {7, &kBearerV120}};
constexpr BitField kBearerModemFields[] = {{7, 7, " Duplex mode"}, {6, 1, " Modem type"}};

// Here p is the layer 1 protocol from octet 5, which selects the shape of octet 5b. The caller has
// checked that at least one octet is left; each further read is checked by octet_quiet, which
// throws ElementOverrun if the element ends early.
void bearer_layer1_5bcd(Session &s, unsigned p) {
    if (const OctetLayout *b = kvrn::lookup(kBearerOctet5b, p, static_cast<const OctetLayout *>(nullptr)))
        layout_octet(s, *b);
    layout_octet(s, {"  5c: 1------- Extension Bit", Ext::ByBit8, kStopDataParityFields});
    layout_octet(s, {"  5d: 1------- Extension Bit", Ext::Fixed, kBearerModemFields});
}

}  // namespace

// Walks octets 3, 4, 4a, 4b, 4.1 and 5 in order, with the extension bits and the variant deciding
// which are present. A variant outside kQ931Layout stops after octet 4, and VN3 takes a short path
// of its own after it. On an early return the octets not yet read stay counted in ielength.
void bearer_capability(Session &s) {
    const Variant v = s.variant;
    const bool full = kQ931Layout.has(v);
    head_line(s, "BEARER CAPABILITY");
    length_line(s);
    layout_octet(s, {kExt3, Ext::Fixed, kBearerOctet3Fields});
    // An empty label makes show_octet leave out the extension line, so the shorter layout differs
    // here in that one line. The fields of octet 4 are the same for both.
    const unsigned o4 = layout_octet(s, {full ? kExt4 : "", Ext::ByBit8, kTransferFields});
    if (!full)
        return;

    if (v == V::Vn3) {
        if (!remains(s))
            return;
        const unsigned o5 = octet(s);
        // Bits 7 and 6 must be 01 for the layer 1 layout. Any other value ends the decoding, with
        // the octet consumed but not described.
        if (((o5 >> 5) & 3) != 1)
            return;
        show_octet(s, o5, {"   5:  1-------  Extension Bit", Ext::WhenSet, kVn3Layer1Fields});
        return;
    }

    // Holds the latest octet of the group 4, 4a, 4b, since the rate test below looks at whichever
    // came last.
    unsigned last = o4;
    // A clear bit 8 announces a further octet of the group: 4 leads to 4a and 4a to 4b. A set bit
    // 8 ends the chain, so 4b can't appear without 4a.
    if (!(o4 & 0x80)) {
        last = layout_octet(s, {" 4a:  1------- Extension Bit", Ext::ByBit8, kCallingStructureFields});
        if (!(last & 0x80))
            last = layout_octet(s, {" 4b:  1------- Extension Bit", Ext::ByBit8, kSymmetryFields});
    }
    // The low five bits are the transfer rate in octets 4 and 4b, and the value 0x18 brings a
    // multiplier octet on DMS100. Octet 4 = 0x98 has bit 8 set, so 4a is skipped, and 0x98 & 0x1F
    // is 0x18, so octet 4.1 is read.
    if (v == V::Dms100 && remains(s) && (last & 0x1F) == 0x18)
        layout_octet(s, {"4.1:  1------- Extension Bit", Ext::Fixed, kRateMultiplierFields});
    if (!remains(s))
        return;

    // Read apart from its layout, because the layout depends on the octet's own bits 7 and 6. The
    // mask keeps the index within the four entries of kBearerLayerOctets: 0xA2 >> 5 is 5, and 5 &
    // 3 gives layer 1.
    const unsigned o = octet(s);
    const unsigned layer = (o >> 5) & 3;
    // Entry 0 of the table is an empty layout, so there is nothing to show and the decoding ends
    // here.
    if (layer == 0)
        return;
    show_octet(s, o, kBearerLayerOctets[layer]);
    if (layer != 1)
        return;
    // The result can be dereferenced untested: v is known to be in kQ931Layout at this point, and
    // the last row of kBearerOctet5a uses that same set. Dropping that row, or reaching this line
    // with other variants, would dereference null.
    if (!(o & 0x80))
        layout_octet(s, *layout_for(v, kBearerOctet5a));
    if (remains(s) && kBearerRateAdaption.has(v))
        bearer_layer1_5bcd(s, o & 0x1F);
}

namespace {

// Cause: octets 3 and 4 by variant; the unspecified variant shows no octet 3
// and only the extension bit of octet 4.
constexpr BitField kCauseValue[] = {{7, 1, " Cause Value"}};
// Splits the seven bits that kCauseValue shows whole. For octet 0x90, kCauseValue covers the value
// 16, while this layout gives class 1 and value 0.
constexpr BitField kCauseClass[] = {{7, 5, " Class"}, {4, 1, " Value in the class"}};
// Besides the location width, the rows differ in the extension line: with Ext::WhenSet a clear bit
// 8 writes no line, with Ext::ByBit8 it writes one showing 0.
constexpr VariantLayout kCauseOctet3[] = {
    {{V::Ess, V::Ntt, V::Net5, V::Ni2, V::Bri5ess, V::BriNtt, V::BriNet3, V::BriNi1, V::BriNi2},
     {kExt3, Ext::ByBit8, kCodingLocation4}},
    {{V::Tph1856}, {kExt3, Ext::ByBit8, kCodingLocation3}},
    {{V::Dms100, V::BriDms100}, {kExt3, Ext::WhenSet, kCodingLocation4}},
    {{V::Vn3}, {kExt3, Ext::WhenSet, kCodingLocation3}},
    {{V::Tr6}, {kExt3, Ext::WhenSet, kCauseValue}},
};
// For 1TR6 the two octets swap roles: the cause value stands in octet 3, and coding standard and
// location stand in octet 4.
constexpr VariantLayout kCauseOctet4[] = {
    {{V::Ess, V::Ntt, V::Tph1856, V::Net5, V::Ni2, V::Bri5ess, V::BriNtt, V::BriNet3, V::BriNi1, V::BriNi2},
     {kExt4, Ext::Fixed, kCauseValue}},
    {{V::Dms100, V::Vn3, V::BriDms100}, {kExt4, Ext::Fixed, kCauseClass}},
    {{V::Tr6}, {kExt4, Ext::Fixed, kCodingLocation4}},
    {{V::Unspecified}, {kExt4, Ext::Fixed, {}}},
};
// The variants with a recommendation octet 3a.
constexpr VariantSet kCauseRecommendation = {V::Net5, V::Ntt};
constexpr BitField kRecommendationFields[] = {{7, 1, " Recommendation"}};

}  // namespace

// Each octet is read before its layout is looked up, so a variant without a row still consumes the
// octet and the ones after it keep their places. A cause of length zero is accepted and ends after
// the length line.
void fun_cause(Session &s) {
    const Variant v = s.variant;
    head_line(s, "CAUSE");
    length_line(s);
    if (s.ielength == 0)
        return;

    const unsigned o3 = octet(s);
    if (const OctetLayout *l = layout_for(v, kCauseOctet3))
        show_octet(s, o3, *l);
    // Octet 3a is taken when bit 8 of octet 3 is clear and the variant has a recommendation. For
    // other variants the octet after octet 3 is handled as octet 4 whatever bit 8 says.
    if (remains(s) && !(o3 & 0x80) && kCauseRecommendation.has(v))
        layout_octet(s, {"  3a: 1------- Extension Bit", Ext::WhenSet, kRecommendationFields});
    if (remains(s)) {
        const unsigned o4 = octet(s);
        if (const OctetLayout *l = layout_for(v, kCauseOctet4))
            show_octet(s, o4, *l);
    }
    // Octets 3 and 4 are behind us, so the diagnostics are numbered from 5. With nothing left this
    // writes no line.
    numbered_values(s, 5, ":      ", " Diagnostic");
}

namespace {

// Channel id.
constexpr BitField kChanOctet3Fields[] = {{7, 7, " Interface ID Present"}, {6, 6, " Interface Type"},
                                          {0, 0, "      ---0---- Spare"},  {4, 4, " Preferred/Exclusive"},
                                          {3, 3, " D-Channel Indicator"},  {2, 1, " Info. Channel Sel."}};
// Same bits as kChanMapFields but other labels, so the two stay separate tables.
constexpr BitField kChanTypeFields[] = {
    {7, 6, " CCITT Coding Standard"}, {5, 5, " Number Map"}, {4, 1, " Channel type: B-Channel"}};
constexpr BitField kChanMapFields[] = {
    {7, 6, " Coding Standard"}, {5, 5, " Number Map"}, {4, 1, " Channel/Map Element"}};
constexpr BitField kChanNumberFields[] = {{7, 1, " Channel Number/Slot Map"}};
// The variants whose octet 4 names the channel type, and those with the
// interface identifier and channel map octets 3.1 and 3.2.
constexpr VariantSet kChanTypeOctet = {V::Vn3, V::Tr6, V::Tph1856};
// This set and kChanTypeOctet choose between the two branches of channel_identification. A variant
// in neither gets octet 3 and nothing more, so a new variant has to be added to one of them to
// have its channel numbers shown.
constexpr VariantSet kChanInterfaceOctets = VariantSet{V::Ess, V::Dms100, V::Ntt, V::Net5, V::Ni2} | kBasicRate;

}  // namespace

// Octet 3 has one layout for all variants; what follows it depends on the variant's set. In both
// branches the octets left at the end are channel numbers, one per octet, until ielength reaches
// zero.
void channel_identification(Session &s) {
    const Variant v = s.variant;
    head_line(s, "CHANNEL ID");
    length_line(s);
    const unsigned o3 = layout_octet(s, {kExt3, Ext::Fixed, kChanOctet3Fields});

    if (kChanTypeOctet.has(v)) {
        if (remains(s))
            layout_octet(s, {kExt4, Ext::Fixed, kChanTypeFields});
        while (remains(s))
            layout_octet(s, {"  5:  1------- Extension Bit", Ext::ByBit8, kChanNumberFields});
    } else if (kChanInterfaceOctets.has(v)) {
        // Bit 7 of octet 3 announces interface identifiers. In 0xA9 it is clear, so the next octet
        // is octet 3.2; in 0xE9 it is set, and identifiers come first.
        if (remains(s) && (o3 & 0x40)) {
            // Ends at the first identifier with bit 8 set or at the end of the element, whichever
            // comes first.
            while (remains(s))
                if (layout_octet(s, kInterfaceIdOctet) & 0x80)
                    break;
        }
        if (remains(s))
            layout_octet(s, {"3.2:  1------- Extension Bit", Ext::Fixed, kChanMapFields});
        // Runs to the end of the element without stopping at a set bit 8. An octet 0x83 shows a 1
        // on its extension line and holds channel number 3 in bits 7 to 1.
        while (remains(s))
            layout_octet(s, {kExt4, Ext::ByBit8, kChanNumberFields});
    }
}

namespace {

// Services of a network-specific facility on 4ESS/5ESS and NI2.
const kvrn::NameRow kServices[] = {
    {1, " SDN(including GSDN)"}, {2, " MEGACOM 800"},      {3, " MEGACOM"}, {6, " ACCUNET"},
    {8, " Int'l MEGACOM 800"},   {31, " AT&T MultiQuest"},
};

// Writes the value line below a spare line. The octet's own read indented the spare line, so this
// second line needs an indentation of its own. The mask drops bit 8, which the spare line already
// covers.
void network_id_octet(Session &s, unsigned o) {
    s.indent();
    value_text(s, "             ", o & 0x7F, " Network ID");
}

// Bit 8 is an ordinary field here, so this octet has no extension line. Bits 5 to 1 are missing
// from the table because their text depends on bit 6; network_specific_fac writes them itself.
constexpr BitField kNsfFacilityFields[] = {
    {8, 8, " Parameterized/Binary"}, {0, 0, "      -1------ Expansion Bit"}, {6, 6, " Feature/Service"}};
constexpr BitField kNsfDms100Fields[] = {
    {0, 0, "      -1------ Expansion"}, {6, 6, " Service/Feature"}, {5, 1, " Binary Facility Coding"}};
constexpr BitField kServiceIdFields[] = {{7, 1, " Service Identifier"}};
constexpr BitField kParameterizedFields[] = {{7, 1, " Parameterized Field"}};
// The variants that show no network id or facility, and those that list the
// facility specification as values.
constexpr VariantSet kNsfHeadOnly = {V::Unspecified, V::BriNtt};
constexpr VariantSet kNsfSpecification = {V::Ntt,       V::Tph1856, V::Net5,   V::Bri5ess,
                                          V::BriDms100, V::BriNet3, V::BriNi1, V::BriNi2};

}  // namespace

// The first octet gives the length of the network id, and the variant then selects how the rest is
// read. VN3 and 1TR6 have layouts of their own and return early. The others share the network id
// octets and part again at the facility octet.
void network_specific_fac(Session &s) {
    const Variant v = s.variant;
    head_line(s, v == V::Vn3 ? "NATIONAL FAC." : "NETWORK SPEC. FAC.");
    length_line(s);
    const unsigned n = octet(s);
    value_text(s, "  3:     ", n, "  Length Of Network ID");

    if (v == V::Vn3) {
        plain_values(s, "          ", "  Facility specification");
        return;
    }
    if (v == V::Tr6) {
        s.field(octet(s), 8, 1, " Facility Code");
        s.field(octet(s), 8, 1, " Service");
        // Facility code and service must be present, or the reads above throw ElementOverrun.
        // Additional information and parameters are optional.
        if (remains(s)) {
            s.field(octet(s), 8, 1, " Additional Info.");
            plain_values(s, "          ", "  Parameter Field");
        }
        return;
    }
    if (kNsfHeadOnly.has(v))
        return;

    // A length of zero means no network id octets, so the facility octet comes directly after
    // octet 3.
    if (n != 0) {
        layout_octet(s, {"3.1:  1------- Extension Bit", Ext::Fixed, kNetworkIdFields});
        const unsigned o32 = octet(s);
        s.out.put("3.2:  0------- Spare\n");
        network_id_octet(s, o32);
        // The count n comes from the input and may promise more than the element holds. The
        // element's length is the real limit, as octet() throws ElementOverrun once ielength is
        // used up.
        for (unsigned k = 3; k <= n + 1; ++k) {
            const unsigned o = octet(s);
            s.out.put(" 3.");
            s.out.dec(k);
            s.out.put(":  0-------  Spare\n");
            network_id_octet(s, o);
        }
    }

    if (kEssNi2.has(v)) {
        const unsigned o4 = octet_quiet(s);
        show_fields(s, o4, kNsfFacilityFields);
        // Starts a line that the branches below complete, since bitwise ends without a newline.
        // For o4 = 0xE3 it writes ---00011; bit 6 is set, so the text comes from the row of
        // kServices with key 3.
        s.bitwise(o4, 5, 1);
        if (!(o4 & 0x20)) {
            s.out.put(" Fac. Coding Value\n");
        } else if (const char *label = kvrn::name_of(kServices, o4 & 0x1F, nullptr)) {
            s.out.put(label);
            s.out.put('\n');
        }
        while (remains(s)) {
            const unsigned o = octet(s);
            s.out.put("  5:  0------- Spare\n");
            show_fields(s, o, kParameterizedFields);
        }
    } else if (v == V::Dms100) {
        unsigned o = layout_octet(s, {" 4:  1------- Extension Bit", Ext::ByBit8, kNsfDms100Fields});
        // Takes at most three service identifier octets, and stops sooner at a set bit 8 or at the
        // end of the element. Each pass stores its octet in o, so the test sees the latest
        // extension bit.
        for (int k = 0; k < 3 && remains(s) && !(o & 0x80); ++k)
            o = layout_octet(s, {" 4*:  1------- Extension Bit", Ext::ByBit8, kServiceIdFields});
    } else if (kNsfSpecification.has(v)) {
        // Bit 8 is masked off, so an octet 0x85 is shown as 0x05.
        value_text(s, "  4:      ", octet(s) & 0x7F, " Netwrk Spec. Fac. Spec.");
        for (unsigned k = 3; k <= n; ++k)
            value_text(s, "             ", octet(s) & 0x7F, " Netwrk Spec. Fac. Spec.");
    }
}

namespace {

// Low-layer compatibility.
constexpr BitField kLowOctet3Fields[] = {{7, 6, " Coding Stabdard"}, {5, 1, " Info. Transfer Cap."}};
// The second row is a fixed line for bits 6 to 1, written without reading them.
constexpr BitField kNegotiationFields[] = {{7, 7, " Negotiation Indicator"}, {0, 0, "      --000000"}};
constexpr BitField kLowStructureFields[] = {{7, 5, "  Structure"}, {4, 3, " Configuration"}, {2, 1, " Establishment"}};
constexpr BitField kLowUserRateFields[] = {
    {7, 7, " Synchr./Asynchr."}, {0, 0, "      --0----- Negotiation Spare"}, {5, 1, " User Rate"}};
constexpr BitField kLowV110Fields[] = {{7, 6, " Intermediate Rate"},  {5, 5, " NIC on Tx"},
                                       {4, 4, " NIC on Rx"},          {3, 3, " Flow-Control on Tx"},
                                       {2, 2, " Flow-Control on Rx"}, {0, 0, "      -------0 Spare"}};
constexpr BitField kLowV120Fields[] = {{7, 7, " Header/No Header"},   {6, 6, " Multiple Frame Supp."},
                                       {5, 5, " Mode of Operation"},  {4, 4, " LLI Negotiation"},
                                       {3, 3, " Assignor/Assignee"},  {2, 2, " In Band/Out Band"},
                                       {0, 0, "      -------0 Spare"}};
constexpr OctetLayout kLowV110{" 5b:  1------- Extension Bit", Ext::ByBit8, kLowV110Fields};
constexpr OctetLayout kLowV120{" 5d:  1------- Extension Bit", Ext::Fixed, kLowV120Fields};
// As in kBearerOctet5b, the key is the protocol in bits 5 to 1 of octet 5, and a protocol without
// a row has no octet 5b.
const kvrn::Row<unsigned, const OctetLayout *> kLowOctet5b[] = {{1, &kLowV110}, {8, &kLowV120}};
constexpr BitField kLowModemFields[] = {{7, 7, " Duplex Mode"}, {6, 1, " Modem Type"}};
constexpr BitField kLowLayer2Fields[] = {{0, 0, "      -10----- Layer 2 Indent"}, {5, 1, "  User Info. Layer 2"}};
constexpr BitField kLowLayer3Fields[] = {{0, 0, "      -11----- Layer 3 Indent"}, {5, 1, " User Info. Layer 3"}};
constexpr BitField kLowLayer2InfoFields[] = {{7, 1, " Layer 2 Protocol Info"}};
constexpr BitField kLowLayer3InfoFields[] = {{7, 1, " Layer 3 Protocol Info"}};

// Octets 5a to 5d of a layer-1 octet 5 whose extension bit is clear.
void low_layer1_5abcd(Session &s, unsigned p) {
    const unsigned a = layout_octet(s, {" 5a:  1------- Extension Bit", Ext::ByBit8, kLowUserRateFields});
    // Tracks the octet whose bit 8 decides whether 5c follows. If the protocol has no 5b layout,
    // this stays octet 5a with its clear bit 8, and decoding goes on to 5c. With protocol 1, 5a =
    // 0x08 and 5b = 0xC0, bit 8 of 5b is set and the function returns before 5c.
    unsigned last = a;
    if (!(a & 0x80)) {
        if (const OctetLayout *b = kvrn::lookup(kLowOctet5b, p, static_cast<const OctetLayout *>(nullptr)))
            last = layout_octet(s, *b);
    }
    if (last & 0x80)
        return;
    const unsigned c = layout_octet(s, {" 5c:  1------- Extension Bit", Ext::ByBit8, kStopDataParityFields});
    if (!(c & 0x80))
        layout_octet(s, {" 5d:  1------- Extension Bit", Ext::Fixed, kLowModemFields});
}

}  // namespace

// Follows the extension bits alone: the layouts chosen here do not depend on the variant. Octets 3
// and 4 must be present, and their chains 3a and 4a, 4b open on a clear bit 8. One layer octet is
// decoded after them, with its own followers.
void low_layer_compat(Session &s) {
    head_line(s, "LOW LAYER COMP.");
    length_line(s);
    const unsigned o3 = layout_octet(s, {kExt3, Ext::ByBit8, kLowOctet3Fields});
    if (!(o3 & 0x80))
        layout_octet(s, {" 3a:  1------- Extension Bit", Ext::Fixed, kNegotiationFields});

    const unsigned o4 = layout_octet(s, {kExt4, Ext::ByBit8, kTransferFields});
    if (!(o4 & 0x80)) {
        const unsigned a = layout_octet(s, {" 4a:  1------- Extension Bit", Ext::ByBit8, kLowStructureFields});
        if (!(a & 0x80))
            layout_octet(s, {" 4b:  1------- Extension Bit", Ext::Fixed, kSymmetryFields});
    }
    if (!remains(s))
        return;

    // Read without indentation because a layer of 0 writes no line. Each case that does write
    // calls indent() first.
    const unsigned o = octet_quiet(s);
    switch ((o >> 5) & 3) {
    case 1:
        s.indent();
        show_octet(s, o, kLayer1Octet5);
        // Bit 8 set means that octets 5a to 5d are absent. The low five bits passed on are the
        // layer 1 protocol, the key for octet 5b.
        if (!(o & 0x80))
            low_layer1_5abcd(s, o & 0x1F);
        break;
    case 2:
        s.indent();
        show_octet(s, o, {"  5:  1------- Extension Bit", Ext::Fixed, kLowLayer2Fields});
        // Octet 5a is read here whatever bit 8 of octet 5 says, so a layer 2 octet that ends the
        // element leads to ElementOverrun.
        layout_octet(s, {" 5a:  1------- Extension Bit", Ext::Fixed, kLowLayer2InfoFields});
        break;
    case 3:
        s.indent();
        show_octet(s, o, {"  5:  1------- Extension Bit", Ext::Fixed, kLowLayer3Fields});
        layout_octet(s, {" 5a:  1------- Extension Bit", Ext::Fixed, kLowLayer3InfoFields});
        break;
    default: break;
    }
}

namespace {

constexpr BitField kHighOctet3Fields[] = {
    {7, 6, " Coding Standard"}, {5, 3, " Interpretation"}, {2, 1, " Presentation Method"}};
constexpr BitField kTeleserviceFields[] = {{7, 1, " Teleservice "}};
// The variants that show the high-layer characteristics id.
constexpr VariantSet kHighLayerCharacteristics = VariantSet{V::Ess, V::Tph1856, V::Ni2} | kBasicRate;

}  // namespace

// Octets 3 and 4 are read for all variants, and the variant decides how octet 4 is shown. A
// variant that is neither VN3 nor in kHighLayerCharacteristics consumes octet 4 without describing
// it.
void high_layer_compat(Session &s) {
    const Variant v = s.variant;
    head_line(s, "HIGH LAYER COMP.");
    length_line(s);
    layout_octet(s, {kExt3, Ext::Fixed, kHighOctet3Fields});

    const unsigned o4 = octet(s);
    if (v == V::Vn3) {
        show_octet(s, o4, {kExt4, Ext::WhenSet, kTeleserviceFields});
    } else if (kHighLayerCharacteristics.has(v)) {
        ext_line(s, kExt4, o4, Ext::ByBit8);
        // The read's indentation went to the extension line, and value_text writes none, so the
        // value line needs its own.
        s.indent();
        value_text(s, "          ", o4 & 0x7F, " High Layer Char. ID");
        // A clear bit 8 announces octet 4a. With o4 = 0x81 the value shown is 0x01 and the element
        // is done.
        if (!(o4 & 0x80)) {
            const unsigned a = octet(s);
            ext_line(s, "  4a:  1-------  Extension Bit", a, Ext::Fixed);
            s.indent();
            value_text(s, "          ", a & 0x7F, " Ext. High Layer Char");
        }
    }
}

}  // namespace framelens
