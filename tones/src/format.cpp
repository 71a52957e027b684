// Field-by-field codecs of the tone-set file's header, download records and
// tone-set slots (offsets in format.h; every number little-endian): each
// record's fields listed once and walked in both directions.
#include "format.h"

#include <cstdint>
#include <cstring>

#include "kvbytes.h"

namespace tonebank {

using kvrn::get_u16le;
using kvrn::get_u32le;
using kvrn::get_u8;
using kvrn::put_u16le;
using kvrn::put_u32le;
using kvrn::put_u8;

namespace {

// The numeric fields of each record are listed once, in file order, and
// walked with Put to encode or Get to decode: f(offset, member) for every
// field, its width that of the member (1, 2 or 4 bytes).
struct Put {
    // Start of the record, not of the file buffer: a nested record is encoded by passing a shifted
    // pointer, as with b + hdr::kInfo.
    unsigned char *b;
    // The member's size picks the width on file, so changing a member's type in tonebank.h changes
    // the bytes written and can run into the next field's offset.
    template <class M> void operator()(std::size_t off, const M &m) const {
        static_assert(sizeof(M) == 1 || sizeof(M) == 2 || sizeof(M) == 4);
        if constexpr (sizeof(M) == 1)
            put_u8(b, off, static_cast<unsigned char>(m));
        else if constexpr (sizeof(M) == 2)
            put_u16le(b, off, static_cast<unsigned short>(m));
        else
            put_u32le(b, off, static_cast<std::uint32_t>(m));
    }
};

struct Get {
    const unsigned char *b;
    // Mirror of Put. The cast back to M restores the sign of a signed member: the bytes FF FF
    // become -1 in a signed 16-bit field and 65535 in an unsigned one.
    template <class M> void operator()(std::size_t off, M &m) const {
        static_assert(sizeof(M) == 1 || sizeof(M) == 2 || sizeof(M) == 4);
        if constexpr (sizeof(M) == 1)
            m = static_cast<M>(get_u8(b, off));
        else if constexpr (sizeof(M) == 2)
            m = static_cast<M>(get_u16le(b, off));
        else
            m = static_cast<M>(get_u32le(b, off));
    }
};

// R is deduced as const when encoding and as non-const when decoding, so one list serves both
// directions and they can't drift apart. A field added here is both written and read.
template <class R, class F> void info_fields(R &fi, F f) {
    f(info::kDnldValid, fi.fi_dnld_valid);
    f(info::kNumTsets, fi.fi_num_tsets);
    f(info::kRsvd1, fi.fi_rsvd1);
    f(info::kNumDnld, fi.fi_num_dnld);
    f(info::kRsvd2, fi.fi_rsvd2);
    f(info::kTsetSize, fi.fi_tset_size);
    f(info::kDnldSize, fi.fi_dnld_size);
    f(info::kRsvd3, fi.fi_rsvd3);
    f(info::kNumConsolidated, fi.fi_num_consolidated);
    f(info::kDialtone, fi.fi_dialtone);
}

// The header's numbers (the texts, the file information and the spare
// bytes are copied on their own).
template <class R, class F> void header_fields(R &h, F f) {
    // These four fill bytes 89 to 100: 4 + 2 + 2 + 4 = 12 bytes, ending where the file information
    // starts at 101. Odd offsets like 89 are why fields are placed one by one instead of copying
    // the struct.
    f(hdr::kVersion, h.th_version);
    f(hdr::kRsvd, h.th_rsvd);
    f(hdr::kDnldOffset, h.th_dnld_offset);
    f(hdr::kVersion2, h.th_version2);
}

// A TN_TMPLT without tn_ampflg.
template <class R, class F> void dnld_fields(R &t, F f) {
    // Because tn_ampflg is not listed, its value is lost on writing and a decode leaves whatever
    // the caller had there.
    f(dnld::kDflag, t.tn_dflag);
    f(dnld::kTn1Min, t.tn1_min);
    f(dnld::kTn1Max, t.tn1_max);
    f(dnld::kTn2Min, t.tn2_min);
    f(dnld::kTn2Max, t.tn2_max);
    f(dnld::kQuality, t.tn_quality);
    f(dnld::kPquality, t.tn_pquality);
    f(dnld::kId, t.tn_id);
    f(dnld::kAscii, t.tn_ascii);
    f(dnld::kDigtype, t.tn_digtype);
    f(dnld::kRepCnt, t.tn_rep_cnt);
    f(dnld::kOnMin, t.tnon_min);
    f(dnld::kOnMax, t.tnon_max);
    f(dnld::kOffMin, t.tnoff_min);
    f(dnld::kOffMax, t.tnoff_max);
    f(dnld::kMinAmpl1, t.tn_minampl1);
    f(dnld::kMaxAmpl1, t.tn_maxampl1);
    f(dnld::kMinAmpl2, t.tn_minampl2);
    f(dnld::kMaxAmpl2, t.tn_maxampl2);
}

template <class R, class F> void tone_fields(R &d, F f) {
    f(tone::kId, d.td_id);
    f(tone::kFreq1, d.td_freq1);
    f(tone::kFreq1Dev, d.td_freq1dev);
    f(tone::kFreq2, d.td_freq2);
    f(tone::kFreq2Dev, d.td_freq2dev);
    f(tone::kOn, d.td_on);
    f(tone::kOnDev, d.td_ondev);
    f(tone::kOff, d.td_off);
    f(tone::kOffDev, d.td_offdev);
    f(tone::kRepCnt, d.td_repcnt);
    // The four reserved words lie at 20, 22, 24 and 26, ending at the record size of 28. They are
    // carried along so that rewriting a set keeps them.
    for (std::size_t i = 0; i < 4; ++i)
        f(tone::kRsvd + 2 * i, d.td_rsvd[i]);
}

// The part of a slot read before the deleted test.
template <class R, class F> void toneset_prefix_fields(R &ts, F f) {
    f(tset::kKind, ts.ts_kind);
    f(tset::kSize, ts.ts_size);
    f(tset::kVersion, ts.ts_version);
    f(tset::kDeleted, ts.ts_deleted);
}

}  // namespace

void encode_info(const TSF_FILEINFO &fi, unsigned char *b) { info_fields(fi, Put{b}); }

void decode_info(const unsigned char *b, TSF_FILEINFO &fi) { info_fields(fi, Get{b}); }

// Fills all 152 bytes. tsf_ReadLmHeader also calls it before reading, to preload the buffer with
// the caller's values, so it must stay the exact inverse of the decoding.
void encode_header(const TSF_HEADER &h, unsigned char *b) {
    std::memcpy(b + hdr::kSignature, h.th_signature, hdr::kSignatureSize);
    std::memcpy(b + hdr::kText, h.th_text, hdr::kTextSize);
    header_fields(h, Put{b});
    encode_info(h.th_info, b + hdr::kInfo);
    std::memcpy(b + hdr::kSpare, h.th_spare, sizeof h.th_spare);
}

// The signature is left out because tsf_ReadLmHeader has by then checked and copied it.
void decode_header_rest(const unsigned char *b, TSF_HEADER &h) {
    std::memcpy(h.th_text, b + hdr::kText, hdr::kTextSize);
    header_fields(h, Get{b});
    decode_info(b + hdr::kInfo, h.th_info);
    std::memcpy(h.th_spare, b + hdr::kSpare, sizeof h.th_spare);
}

void encode_dnld(const TN_TMPLT &t, unsigned char *b) { dnld_fields(t, Put{b}); }

void decode_dnld(const unsigned char *b, TN_TMPLT &t) { dnld_fields(t, Get{b}); }

// Covers the 406 bytes without a gap: 10 for the prefix, 280 for the tones, 84 for the names and
// 32 spare. A gap would send uninitialised bytes of the caller's buffer to the file.
void encode_toneset(const TONESET &ts, unsigned char *b) {
    toneset_prefix_fields(ts, Put{b});
    for (int i = 0; i < TSF_NUM_TONES; ++i)
        tone_fields(ts.ts_tones[i], Put{b + tset::kTones + tone::kSize * i});
    unsigned char *nm = b + tset::kNames;
    // The names are copied at full field width, not up to a terminator, so bytes behind the text
    // survive a round trip.
    std::memcpy(nm + name::kManufacturer, ts.ts_names.nm_manufacturer, TSF_NAME_LEN);
    std::memcpy(nm + name::kModel, ts.ts_names.nm_model, TSF_NAME_LEN);
    put_u16le(nm, name::kInbuild, ts.ts_names.nm_inbuild);
    std::memcpy(b + tset::kSpare, ts.ts_spare, sizeof ts.ts_spare);
}

// Needs only the first 10 bytes of b. tsf_ReadToneSet tests ts_deleted after this and stops at a
// deleted slot, leaving the tones and names in ts untouched.
void decode_toneset_prefix(const unsigned char *b, TONESET &ts) { toneset_prefix_fields(ts, Get{b}); }

void decode_toneset_rest(const unsigned char *b, TONESET &ts) {
    for (int i = 0; i < TSF_NUM_TONES; ++i)
        tone_fields(ts.ts_tones[i], Get{b + tset::kTones + tone::kSize * i});
    const unsigned char *nm = b + tset::kNames;
    std::memcpy(ts.ts_names.nm_manufacturer, nm + name::kManufacturer, TSF_NAME_LEN);
    std::memcpy(ts.ts_names.nm_model, nm + name::kModel, TSF_NAME_LEN);
    ts.ts_names.nm_inbuild = static_cast<unsigned short>(get_u16le(nm, name::kInbuild));
    std::memcpy(ts.ts_spare, b + tset::kSpare, sizeof ts.ts_spare);
}

TSF_HEADER default_header() {
    TSF_HEADER h;
    // Whatever isn't set below stays 0, so a new file has no tone sets and no valid download.
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.th_signature, TSF_SIGNATURE, sizeof TSF_SIGNATURE);
    std::memcpy(h.th_text, kDefaultText, sizeof kDefaultText);
    h.th_version = TSF_VERSION;
    h.th_dnld_offset = TSF_DNLD_OFFSET;
    h.th_version2 = TSF_VERSION2;
    h.th_info.fi_rsvd1 = 10;
    h.th_info.fi_num_dnld = TSF_NUM_DNLD;
    // Slot positions are computed from the offset and the two sizes stored here. A slot size under
    // the 406 bytes written would make each slot overwrite the start of the next.
    h.th_info.fi_tset_size = TSF_TSET_SIZE;
    h.th_info.fi_dnld_size = TSF_DNLD_SIZE;
    return h;
}

// The count comes from the file, so it is capped: 3 stays 3, 200 becomes 10, and 0 makes the
// record loops do nothing.
int dnld_count(const TSF_FILEINFO &fi) { return fi.fi_num_dnld < TSF_NUM_DNLD ? fi.fi_num_dnld : TSF_NUM_DNLD; }

}  // namespace tonebank
