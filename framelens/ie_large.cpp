// The information elements whose layout follows octet extension bits and the
// protocol variant: blocking channel id, bearer capability, cause, channel id,
// network-specific facilities, low- and high-layer compatibility.
#include "ie.h"

#include <kvnames.h>

namespace framelens {

void BlockChanId(Session &s) {
    head_line(s, "BLOCKING CHANNEL ID");
    length_line(s);
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::Fixed);
    s.field(o3, 7, 7, " Interface ID Present");
    s.field(o3, 6, 6, " Interface Type");
    s.fixed_line("      ---000-- Reserved");
    s.field(o3, 2, 1, " Info. Channel Sel.");
    if (remains(s) && (o3 & 0x40)) {
        unsigned o;
        do {
            o = octet(s);
            ext_line(s, "3.1:  1------- Extension Bit", o, Ext::ByBit8);
            s.field(o, 7, 1, " Interface Identifier");
        } while (!(o & 0x80));
    }
    if (remains(s)) {
        const unsigned o = octet(s);
        ext_line(s, "3.2:  1------- Extension Bit", o, Ext::Fixed);
        s.field(o, 7, 6, " Coding Standard");
        s.field(o, 5, 5, " Map");
        s.field(o, 4, 1, " Map Element");
    }
    while (remains(s)) s.field(octet_quiet(s), 8, 1, " Slot Map");
}

namespace {

// Stop bits, data bits and parity of a layer-1 octet 5c.
void stop_data_parity(Session &s, unsigned c) {
    s.field(c, 7, 6, " Number of stop bits");
    s.field(c, 5, 4, " Number of data bits");
    s.field(c, 3, 1, " Parity");
}

void bearer_layer1_5bcd(Session &s, unsigned p) {
    if (p == 1) {
        const unsigned o = octet(s);
        ext_line(s, "  5b: 1------- Extension Bit", o, Ext::ByBit8);
        s.field(o, 7, 6, " Intermediate rate");
        s.field(o, 5, 5, " NIC on Tx");
        s.field(o, 4, 4, " NIC on Rx");
        s.field(o, 3, 3, " Flow control on Tx");
        s.field(o, 2, 2, " Flow control on Rx");
        s.fixed_line("      -------0 Spare");
    } else if (p == 7) {
        const unsigned o = octet(s);
        ext_line(s, "  5b: 1------- Extension Bit", o, Ext::ByBit8);
        s.field(o, 7, 7, " Hdr/no Hdr");
        s.field(o, 6, 6, " Multiframe support");
        s.field(o, 5, 5, " Mode");
        s.field(o, 4, 4, " LLI negotiation");
        s.field(o, 3, 3, " Assignor/Assignee");
        s.field(o, 2, 2, " Inband/Outband negotiation");
        s.fixed_line("      -------0 Spare");
    }
    const unsigned c = octet(s);
    ext_line(s, "  5c: 1------- Extension Bit", c, Ext::ByBit8);
    stop_data_parity(s, c);
    const unsigned d = octet(s);
    ext_line(s, "  5d: 1------- Extension Bit", d, Ext::Fixed);
    s.field(d, 7, 7, " Duplex mode");
    s.field(d, 6, 1, " Modem type");
}

} // namespace

void bearer_capability(Session &s) {
    const int v = s.swit;
    const bool in_s = in(v, {2, 7, 9, 11, 16, 17, 25}) || basic_rate_variant(v);
    head_line(s, "BEARER CAPABILITY");
    length_line(s);
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::Fixed);
    s.field(o3, 7, 6, " Coding Standard");
    s.field(o3, 5, 1, " Info. Transfer Cap.");

    const unsigned o4 = octet(s);
    if (in_s) ext_line(s, kExt4, o4, Ext::ByBit8);
    s.field(o4, 7, 6, " Transfer Mode");
    s.field(o4, 5, 1, " Info. Transfer Rate");
    if (!in_s) return;

    if (v == 9) {
        if (!remains(s)) return;
        const unsigned o5 = octet(s);
        if (((o5 >> 5) & 3) != 1) return;
        ext_line(s, "   5:  1-------  Extension Bit", o5, Ext::WhenSet);
        s.fixed_line("       -01-----  Layer 1 Indent");
        s.field(o5, 5, 1, " Layer 1");
        return;
    }

    unsigned last = o4;
    if (!(o4 & 0x80)) {
        const unsigned a = octet(s);
        ext_line(s, " 4a:  1------- Extension Bit", a, Ext::ByBit8);
        s.field(a, 7, 5, " Structure");
        s.field(a, 4, 3, " Configuration");
        s.field(a, 2, 1, " Establishment");
        last = a;
        if (!(a & 0x80)) {
            const unsigned b = octet(s);
            ext_line(s, " 4b:  1------- Extension Bit", b, Ext::ByBit8);
            s.field(b, 7, 6, " Symmetry");
            s.field(b, 5, 1, " Info. Transfer Rate");
            last = b;
        }
    }
    if (v == 7 && remains(s) && (last & 0x1F) == 0x18) {
        const unsigned o = octet(s);
        ext_line(s, "4.1:  1------- Extension Bit", o, Ext::Fixed);
        s.field(o, 7, 1, " Rate Multiplier");
    }
    if (!remains(s)) return;

    const unsigned o = octet(s);
    switch ((o >> 5) & 3) {
    case 1: {
        ext_line(s, "  5:  1------- Extension Bit", o, Ext::ByBit8);
        s.fixed_line("      -01----- Layer 1 Indent");
        s.field(o, 5, 1, " User Info. Layer 1");
        const unsigned p = o & 0x1F;
        if (!(o & 0x80)) {
            const unsigned a = octet(s);
            ext_line(s, " 5a:  1------- Extension Bit", a, Ext::ByBit8);
            if (v == 7) {
                s.fixed_line("      -00----- Spare");
            } else {
                s.field(a, 7, 7, " Synchronous Asynch.");
                if (in(v, {2, 25, 16}))
                    s.fixed_line("      --0----- Spare");
                else if (in(v, {17, 11}))
                    s.field(a, 6, 6, " Negotiation");
            }
            s.field(a, 5, 1, " User Rate");
        }
        if (remains(s) && (v == 16 || v == 17)) bearer_layer1_5bcd(s, p);
        break;
    }
    case 2:
        ext_line(s, "  6:  1------- Extension Bit", o, Ext::ByBit8);
        s.fixed_line("      -10----- Layer 2 Indent");
        s.field(o, 5, 1, " User Info. Layer 2");
        break;
    case 3:
        ext_line(s, "  7:  1------- Extension Bit", o, Ext::ByBit8);
        s.fixed_line("      -11----- Layer 3 Indent");
        s.field(o, 5, 1, " User Info. Layer 3");
        break;
    default:
        break;
    }
}

void fun_cause(Session &s) {
    const int v = s.swit;
    const bool br = basic_rate_variant(v);
    head_line(s, "CAUSE");
    length_line(s);
    if (s.ielength == 0) return;

    const unsigned o3 = octet(s);
    if (in(v, {2, 11, 16, 17, 25, 129, 131, 132, 133, 134}))
        ext_line(s, kExt3, o3, Ext::ByBit8);
    else if (in(v, {7, 9, 12, 130}))
        ext_line(s, kExt3, o3, Ext::WhenSet);
    if (in(v, {2, 7, 9, 11, 16, 17, 25}) || br)
        s.field(o3, 7, 6, " Coding Standard");
    else if (v == 12)
        s.field(o3, 7, 1, " Cause Value");
    if (in(v, {2, 7, 11, 17, 25}) || br) {
        s.fixed_line("      ---0---- Spare");
        s.field(o3, 4, 1, " Location");
    } else if (in(v, {9, 16})) {
        s.fixed_line("      ---00--- Spare");
        s.field(o3, 3, 1, " Location");
    }

    if (remains(s) && !(o3 & 0x80) && (v == 17 || v == 11)) {
        const unsigned a = octet(s);
        ext_line(s, "  3a: 1------- Extension Bit", a, Ext::WhenSet);
        s.field(a, 7, 1, " Recommendation");
    }

    if (remains(s)) {
        const unsigned o4 = octet(s);
        ext_line(s, kExt4, o4, Ext::Fixed);
        if (in(v, {2, 11, 16, 17, 25, 129, 131, 132, 133, 134})) {
            s.field(o4, 7, 1, " Cause Value");
        } else if (in(v, {7, 9, 130})) {
            s.field(o4, 7, 5, " Class");
            s.field(o4, 4, 1, " Value in the class");
        } else if (v == 12) {
            s.field(o4, 7, 6, " Coding Standard");
            s.fixed_line("      ---0---- Spare");
            s.field(o4, 4, 1, " Location");
        }
    }

    numbered_values(s, 5, ":      ", " Diagnostic");
}

void channel_identification(Session &s) {
    const int v = s.swit;
    head_line(s, "CHANNEL ID");
    length_line(s);
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::Fixed);
    s.field(o3, 7, 7, " Interface ID Present");
    s.field(o3, 6, 6, " Interface Type");
    s.fixed_line("      ---0---- Spare");
    s.field(o3, 4, 4, " Preferred/Exclusive");
    s.field(o3, 3, 3, " D-Channel Indicator");
    s.field(o3, 2, 1, " Info. Channel Sel.");

    if (in(v, {9, 12, 16})) {
        if (remains(s)) {
            const unsigned o4 = octet(s);
            ext_line(s, kExt4, o4, Ext::Fixed);
            s.field(o4, 7, 6, " CCITT Coding Standard");
            s.field(o4, 5, 5, " Number Map");
            s.field(o4, 4, 1, " Channel type: B-Channel");
        }
        while (remains(s)) {
            const unsigned o = octet(s);
            ext_line(s, "  5:  1------- Extension Bit", o, Ext::ByBit8);
            s.field(o, 7, 1, " Channel Number/Slot Map");
        }
    } else if (in(v, {2, 7, 11, 17, 25}) || basic_rate_variant(v)) {
        if (remains(s) && (o3 & 0x40)) {
            while (remains(s)) {
                const unsigned o = octet(s);
                ext_line(s, "3.1:  1------- Extension Bit", o, Ext::ByBit8);
                s.field(o, 7, 1, " Interface Identifier");
                if (o & 0x80) break;
            }
        }
        if (remains(s)) {
            const unsigned o = octet(s);
            ext_line(s, "3.2:  1------- Extension Bit", o, Ext::Fixed);
            s.field(o, 7, 6, " Coding Standard");
            s.field(o, 5, 5, " Number Map");
            s.field(o, 4, 1, " Channel/Map Element");
        }
        while (remains(s)) {
            const unsigned o = octet(s);
            ext_line(s, kExt4, o, Ext::ByBit8);
            s.field(o, 7, 1, " Channel Number/Slot Map");
        }
    }
}

namespace {

// Services of a network-specific facility on 4ESS/5ESS and NI2.
const kvrn::NameRow kServices[] = {
    {1, " SDN(including GSDN)"}, {2, " MEGACOM 800"},        {3, " MEGACOM"},
    {6, " ACCUNET"},             {8, " Int'l MEGACOM 800"}, {31, " AT&T MultiQuest"},
};

void network_id_octet(Session &s, unsigned o) {
    s.indent();
    value_text(s, "             ", o & 0x7F, " Network ID");
}

} // namespace

void network_specific_fac(Session &s) {
    const int v = s.swit;
    head_line(s, v == 9 ? "NATIONAL FAC." : "NETWORK SPEC. FAC.");
    length_line(s);
    const unsigned n = octet(s);
    value_text(s, "  3:     ", n, "  Length Of Network ID");

    if (v == 9) {
        plain_values(s, "          ", "  Facility specification");
        return;
    }
    if (v == 12) {
        s.field(octet(s), 8, 1, " Facility Code");
        s.field(octet(s), 8, 1, " Service");
        if (remains(s)) {
            s.field(octet(s), 8, 1, " Additional Info.");
            plain_values(s, "          ", "  Parameter Field");
        }
        return;
    }
    if (v == 0 || v == 131) return;

    if (n != 0) {
        const unsigned o31 = octet(s);
        ext_line(s, "3.1:  1------- Extension Bit", o31, Ext::Fixed);
        s.field(o31, 7, 5, " Type Of Network ID");
        s.field(o31, 4, 1, " Network ID Plan");
        const unsigned o32 = octet(s);
        s.out.put("3.2:  0------- Spare\n");
        network_id_octet(s, o32);
        for (unsigned k = 3; k <= n + 1; ++k) {
            const unsigned o = octet(s);
            s.out.put(" 3.");
            s.out.dec(k);
            s.out.put(":  0-------  Spare\n");
            network_id_octet(s, o);
        }
    }

    if (v == 2 || v == 25) {
        const unsigned o4 = octet_quiet(s);
        s.field(o4, 8, 8, " Parameterized/Binary");
        s.fixed_line("      -1------ Expansion Bit");
        s.field(o4, 6, 6, " Feature/Service");
        s.bitwise(o4, 5, 1);
        if (!(o4 & 0x20)) {
            s.out.put(" Fac. Coding Value\n");
        } else {
            if (const char *label = kvrn::name_of(kServices, o4 & 0x1F, nullptr)) {
                s.out.put(label);
                s.out.put('\n');
            }
        }
        while (remains(s)) {
            const unsigned o = octet(s);
            s.out.put("  5:  0------- Spare\n");
            s.field(o, 7, 1, " Parameterized Field");
        }
    } else if (v == 7) {
        unsigned o = octet(s);
        ext_line(s, " 4:  1------- Extension Bit", o, Ext::ByBit8);
        s.fixed_line("      -1------ Expansion");
        s.field(o, 6, 6, " Service/Feature");
        s.field(o, 5, 1, " Binary Facility Coding");
        for (int k = 0; k < 3 && remains(s) && !(o & 0x80); ++k) {
            o = octet(s);
            ext_line(s, " 4*:  1------- Extension Bit", o, Ext::ByBit8);
            s.field(o, 7, 1, " Service Identifier");
        }
    } else if (in(v, {11, 16, 17, 129, 130, 132, 133, 134})) {
        value_text(s, "  4:      ", octet(s) & 0x7F, " Netwrk Spec. Fac. Spec.");
        for (unsigned k = 3; k <= n; ++k)
            value_text(s, "             ", octet(s) & 0x7F, " Netwrk Spec. Fac. Spec.");
    }
}

void low_layer_compat(Session &s) {
    head_line(s, "LOW LAYER COMP.");
    length_line(s);
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::ByBit8);
    s.field(o3, 7, 6, " Coding Stabdard");
    s.field(o3, 5, 1, " Info. Transfer Cap.");
    if (!(o3 & 0x80)) {
        const unsigned a = octet(s);
        ext_line(s, " 3a:  1------- Extension Bit", a, Ext::Fixed);
        s.field(a, 7, 7, " Negotiation Indicator");
        s.fixed_line("      --000000");
    }

    const unsigned o4 = octet(s);
    ext_line(s, kExt4, o4, Ext::ByBit8);
    s.field(o4, 7, 6, " Transfer Mode");
    s.field(o4, 5, 1, " Info. Transfer Rate");
    if (!(o4 & 0x80)) {
        const unsigned a = octet(s);
        ext_line(s, " 4a:  1------- Extension Bit", a, Ext::ByBit8);
        s.field(a, 7, 5, "  Structure");
        s.field(a, 4, 3, " Configuration");
        s.field(a, 2, 1, " Establishment");
        if (!(a & 0x80)) {
            const unsigned b = octet(s);
            ext_line(s, " 4b:  1------- Extension Bit", b, Ext::Fixed);
            s.field(b, 7, 6, " Symmetry");
            s.field(b, 5, 1, " Info. Transfer Rate");
        }
    }
    if (!remains(s)) return;

    const unsigned o = octet_quiet(s);
    switch ((o >> 5) & 3) {
    case 1: {
        s.indent();
        ext_line(s, "  5:  1------- Extension Bit", o, Ext::ByBit8);
        s.fixed_line("      -01----- Layer 1 Indent");
        s.field(o, 5, 1, " User Info. Layer 1");
        const unsigned p = o & 0x1F;
        if (!(o & 0x80)) {
            const unsigned a = octet(s);
            ext_line(s, " 5a:  1------- Extension Bit", a, Ext::ByBit8);
            s.field(a, 7, 7, " Synchr./Asynchr.");
            s.fixed_line("      --0----- Negotiation Spare");
            s.field(a, 5, 1, " User Rate");
            unsigned last = a;
            if (!(a & 0x80)) {
                if (p == 1) {
                    const unsigned b = octet(s);
                    ext_line(s, " 5b:  1------- Extension Bit", b, Ext::ByBit8);
                    s.field(b, 7, 6, " Intermediate Rate");
                    s.field(b, 5, 5, " NIC on Tx");
                    s.field(b, 4, 4, " NIC on Rx");
                    s.field(b, 3, 3, " Flow-Control on Tx");
                    s.field(b, 2, 2, " Flow-Control on Rx");
                    s.fixed_line("      -------0 Spare");
                    last = b;
                } else if (p == 8) {
                    const unsigned b = octet(s);
                    ext_line(s, " 5d:  1------- Extension Bit", b, Ext::Fixed);
                    s.field(b, 7, 7, " Header/No Header");
                    s.field(b, 6, 6, " Multiple Frame Supp.");
                    s.field(b, 5, 5, " Mode of Operation");
                    s.field(b, 4, 4, " LLI Negotiation");
                    s.field(b, 3, 3, " Assignor/Assignee");
                    s.field(b, 2, 2, " In Band/Out Band");
                    s.fixed_line("      -------0 Spare");
                    last = b;
                }
            }
            if (!(last & 0x80)) {
                const unsigned c = octet(s);
                ext_line(s, " 5c:  1------- Extension Bit", c, Ext::ByBit8);
                stop_data_parity(s, c);
                if (!(c & 0x80)) {
                    const unsigned d = octet(s);
                    ext_line(s, " 5d:  1------- Extension Bit", d, Ext::Fixed);
                    s.field(d, 7, 7, " Duplex Mode");
                    s.field(d, 6, 1, " Modem Type");
                }
            }
        }
        break;
    }
    case 2:
    case 3: {
        const bool l2 = ((o >> 5) & 3) == 2;
        s.indent();
        ext_line(s, "  5:  1------- Extension Bit", o, Ext::Fixed);
        s.fixed_line(l2 ? "      -10----- Layer 2 Indent" : "      -11----- Layer 3 Indent");
        s.field(o, 5, 1, l2 ? "  User Info. Layer 2" : " User Info. Layer 3");
        const unsigned a = octet(s);
        ext_line(s, " 5a:  1------- Extension Bit", a, Ext::Fixed);
        s.field(a, 7, 1, l2 ? " Layer 2 Protocol Info" : " Layer 3 Protocol Info");
        break;
    }
    default:
        break;
    }
}

void high_layer_compat(Session &s) {
    const int v = s.swit;
    head_line(s, "HIGH LAYER COMP.");
    length_line(s);
    const unsigned o3 = octet(s);
    ext_line(s, kExt3, o3, Ext::Fixed);
    s.field(o3, 7, 6, " Coding Standard");
    s.field(o3, 5, 3, " Interpretation");
    s.field(o3, 2, 1, " Presentation Method");

    const unsigned o4 = octet(s);
    if (v == 9) {
        ext_line(s, kExt4, o4, Ext::WhenSet);
        s.field(o4, 7, 1, " Teleservice ");
    } else if (in(v, {2, 16, 25}) || basic_rate_variant(v)) {
        ext_line(s, kExt4, o4, Ext::ByBit8);
        s.indent();
        value_text(s, "          ", o4 & 0x7F, " High Layer Char. ID");
        if (!(o4 & 0x80)) {
            const unsigned a = octet(s);
            ext_line(s, "  4a:  1-------  Extension Bit", a, Ext::Fixed);
            s.indent();
            value_text(s, "          ", a & 0x7F, " Ext. High Layer Char");
        }
    }
}

} // namespace framelens
