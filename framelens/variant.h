// The protocol variants a trace can name at its head, and sets of them: the
// decoders choose an element's layout by asking whether the trace's variant is
// in a named set, never by comparing protocol codes.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace framelens {

// The variant of a trace; the value is the protocol code that selects it
// (codes that only alias another variant, such as 3 for 4ESS/5ESS, map to
// that variant).
enum class Variant : int {
    Unspecified = 0,
    Ess = 2,  // 4ESS/5ESS
    Dms100 = 7,
    Vn3 = 9,
    Ntt = 11,
    Tr6 = 12,  // 1TR6
    Tph1856 = 16,
    Net5 = 17,
    Dass2 = 20,
    DpnssA = 23,  // DPNSS, A end
    DpnssB = 24,  // DPNSS, B end
    Ni2 = 25,
    Bri5ess = 129,  // basic rate from here on
    BriDms100 = 130,
    BriNtt = 131,
    BriNet3 = 132,
    BriNi1 = 133,
    BriNi2 = 134,
};

// A set of variants, one bit each (primary-rate codes 0-25 on bits 0-25,
// basic-rate codes 129-134 on bits 26-31).
class VariantSet {
public:
    constexpr VariantSet(std::initializer_list<Variant> variants) {
        for (Variant v : variants)
            bits_ |= bit(v);
    }
    constexpr bool has(Variant v) const { return (bits_ & bit(v)) != 0; }
    constexpr VariantSet operator|(VariantSet other) const { return VariantSet(bits_ | other.bits_); }

private:
    explicit constexpr VariantSet(uint32_t bits) : bits_(bits) {}
    static constexpr uint32_t bit(Variant v) {
        const int code = static_cast<int>(v);
        if (code >= 0 && code <= 25)
            return uint32_t{1} << code;
        if (code >= 129 && code <= 134)
            return uint32_t{1} << (code - 129 + 26);
        return 0;
    }

    uint32_t bits_ = 0;
};

inline constexpr VariantSet kBasicRate = {Variant::Bri5ess, Variant::BriDms100, Variant::BriNtt,
                                          Variant::BriNet3, Variant::BriNi1,    Variant::BriNi2};
inline constexpr Variant kVariants[] = {
    Variant::Unspecified, Variant::Ess,       Variant::Dms100, Variant::Vn3,     Variant::Ntt,    Variant::Tr6,
    Variant::Tph1856,     Variant::Net5,      Variant::Dass2,  Variant::DpnssA,  Variant::DpnssB, Variant::Ni2,
    Variant::Bri5ess,     Variant::BriDms100, Variant::BriNtt, Variant::BriNet3, Variant::BriNi1, Variant::BriNi2};

constexpr VariantSet every_variant() {
    VariantSet all{};
    for (Variant v : kVariants)
        all = all | VariantSet{v};
    return all;
}
inline constexpr VariantSet kAllVariants = every_variant();

// Each variant has a bit of its own, so no set holds a variant it does not name.
constexpr bool bits_are_distinct() {
    for (Variant a : kVariants)
        for (Variant b : kVariants)
            if (VariantSet{a}.has(b) != (a == b))
                return false;
    return true;
}
static_assert(bits_are_distinct());

// Traces of the DASS2/DPNSS decoder; every other variant is Q.931.
inline constexpr VariantSet kDass2Family = {Variant::Dass2, Variant::DpnssA, Variant::DpnssB};
inline constexpr VariantSet kDpnss = {Variant::DpnssA, Variant::DpnssB};
// The North-American primary-rate variants that list the elements only they
// define (codeset 7, more data, congestion level) and the service of a
// network-specific facility.
inline constexpr VariantSet kEssNi2 = {Variant::Ess, Variant::Ni2};
// The variants whose elements follow the full Q.931 octet layouts (octet
// extensions, coding standards, number heads).
inline constexpr VariantSet kQ931Layout = VariantSet{Variant::Ess,     Variant::Dms100, Variant::Vn3, Variant::Ntt,
                                                     Variant::Tph1856, Variant::Net5,   Variant::Ni2} |
    kBasicRate;

}  // namespace framelens
