// Field-by-field codecs of the tone-set file's header, download records and
// tone-set slots (offsets in format.h; every number little-endian).
#include "format.h"

#include <cstring>

#include "kvbytes.h"

namespace tonebank {

using kvrn::get_u16le;
using kvrn::get_u32le;
using kvrn::get_u8;
using kvrn::put_u16le;
using kvrn::put_u32le;
using kvrn::put_u8;

void encode_info(const TSF_FILEINFO &fi, unsigned char *b) {
    put_u16le(b, info::kDnldValid, fi.fi_dnld_valid);
    put_u16le(b, info::kNumTsets, fi.fi_num_tsets);
    put_u16le(b, info::kRsvd1, fi.fi_rsvd1);
    put_u16le(b, info::kNumDnld, fi.fi_num_dnld);
    put_u16le(b, info::kRsvd2, fi.fi_rsvd2);
    put_u16le(b, info::kTsetSize, fi.fi_tset_size);
    put_u16le(b, info::kDnldSize, fi.fi_dnld_size);
    put_u16le(b, info::kRsvd3, fi.fi_rsvd3);
    put_u16le(b, info::kNumConsolidated, fi.fi_num_consolidated);
    put_u8(b, info::kDialtone, fi.fi_dialtone);
}

void decode_info(const unsigned char *b, TSF_FILEINFO &fi) {
    fi.fi_dnld_valid = static_cast<unsigned short>(get_u16le(b, info::kDnldValid));
    fi.fi_num_tsets = static_cast<unsigned short>(get_u16le(b, info::kNumTsets));
    fi.fi_rsvd1 = static_cast<unsigned short>(get_u16le(b, info::kRsvd1));
    fi.fi_num_dnld = static_cast<unsigned short>(get_u16le(b, info::kNumDnld));
    fi.fi_rsvd2 = static_cast<unsigned short>(get_u16le(b, info::kRsvd2));
    fi.fi_tset_size = static_cast<unsigned short>(get_u16le(b, info::kTsetSize));
    fi.fi_dnld_size = static_cast<unsigned short>(get_u16le(b, info::kDnldSize));
    fi.fi_rsvd3 = static_cast<unsigned short>(get_u16le(b, info::kRsvd3));
    fi.fi_num_consolidated = static_cast<unsigned short>(get_u16le(b, info::kNumConsolidated));
    fi.fi_dialtone = static_cast<unsigned char>(get_u8(b, info::kDialtone));
}

void encode_header(const TSF_HEADER &h, unsigned char *b) {
    std::memcpy(b + hdr::kSignature, h.th_signature, hdr::kSignatureSize);
    std::memcpy(b + hdr::kText, h.th_text, hdr::kTextSize);
    put_u32le(b, hdr::kVersion, h.th_version);
    put_u16le(b, hdr::kRsvd, h.th_rsvd);
    put_u16le(b, hdr::kDnldOffset, h.th_dnld_offset);
    put_u32le(b, hdr::kVersion2, h.th_version2);
    encode_info(h.th_info, b + hdr::kInfo);
    std::memcpy(b + hdr::kSpare, h.th_spare, sizeof h.th_spare);
}

void decode_header_rest(const unsigned char *b, TSF_HEADER &h) {
    std::memcpy(h.th_text, b + hdr::kText, hdr::kTextSize);
    h.th_version = get_u32le(b, hdr::kVersion);
    h.th_rsvd = static_cast<unsigned short>(get_u16le(b, hdr::kRsvd));
    h.th_dnld_offset = static_cast<unsigned short>(get_u16le(b, hdr::kDnldOffset));
    h.th_version2 = get_u32le(b, hdr::kVersion2);
    decode_info(b + hdr::kInfo, h.th_info);
    std::memcpy(h.th_spare, b + hdr::kSpare, sizeof h.th_spare);
}

void encode_dnld(const TN_TMPLT &t, unsigned char *b) {
    put_u8(b, dnld::kDflag, t.tn_dflag);
    put_u16le(b, dnld::kTn1Min, t.tn1_min);
    put_u16le(b, dnld::kTn1Max, t.tn1_max);
    put_u16le(b, dnld::kTn2Min, t.tn2_min);
    put_u16le(b, dnld::kTn2Max, t.tn2_max);
    put_u16le(b, dnld::kQuality, t.tn_quality);
    put_u16le(b, dnld::kPquality, t.tn_pquality);
    put_u16le(b, dnld::kId, t.tn_id);
    put_u8(b, dnld::kAscii, t.tn_ascii);
    put_u8(b, dnld::kDigtype, t.tn_digtype);
    put_u16le(b, dnld::kRepCnt, t.tn_rep_cnt);
    put_u16le(b, dnld::kOnMin, t.tnon_min);
    put_u16le(b, dnld::kOnMax, t.tnon_max);
    put_u16le(b, dnld::kOffMin, t.tnoff_min);
    put_u16le(b, dnld::kOffMax, t.tnoff_max);
    put_u16le(b, dnld::kMinAmpl1, t.tn_minampl1);
    put_u16le(b, dnld::kMaxAmpl1, t.tn_maxampl1);
    put_u16le(b, dnld::kMinAmpl2, t.tn_minampl2);
    put_u16le(b, dnld::kMaxAmpl2, t.tn_maxampl2);
}

void decode_dnld(const unsigned char *b, TN_TMPLT &t) {
    auto u16 = [b](std::size_t off) { return static_cast<unsigned short>(get_u16le(b, off)); };
    t.tn_dflag = static_cast<unsigned char>(get_u8(b, dnld::kDflag));
    t.tn1_min = u16(dnld::kTn1Min);
    t.tn1_max = u16(dnld::kTn1Max);
    t.tn2_min = u16(dnld::kTn2Min);
    t.tn2_max = u16(dnld::kTn2Max);
    t.tn_quality = u16(dnld::kQuality);
    t.tn_pquality = u16(dnld::kPquality);
    t.tn_id = u16(dnld::kId);
    t.tn_ascii = static_cast<unsigned char>(get_u8(b, dnld::kAscii));
    t.tn_digtype = static_cast<unsigned char>(get_u8(b, dnld::kDigtype));
    t.tn_rep_cnt = u16(dnld::kRepCnt);
    t.tnon_min = u16(dnld::kOnMin);
    t.tnon_max = u16(dnld::kOnMax);
    t.tnoff_min = u16(dnld::kOffMin);
    t.tnoff_max = u16(dnld::kOffMax);
    t.tn_minampl1 = u16(dnld::kMinAmpl1);
    t.tn_maxampl1 = u16(dnld::kMaxAmpl1);
    t.tn_minampl2 = u16(dnld::kMinAmpl2);
    t.tn_maxampl2 = u16(dnld::kMaxAmpl2);
}

namespace {

void encode_tone(const TSF_TONEDEF &d, unsigned char *b) {
    put_u16le(b, tone::kId, d.td_id);
    put_u16le(b, tone::kFreq1, d.td_freq1);
    put_u16le(b, tone::kFreq1Dev, d.td_freq1dev);
    put_u16le(b, tone::kFreq2, d.td_freq2);
    put_u16le(b, tone::kFreq2Dev, d.td_freq2dev);
    put_u16le(b, tone::kOn, static_cast<unsigned short>(d.td_on));
    put_u16le(b, tone::kOnDev, static_cast<unsigned short>(d.td_ondev));
    put_u16le(b, tone::kOff, static_cast<unsigned short>(d.td_off));
    put_u16le(b, tone::kOffDev, static_cast<unsigned short>(d.td_offdev));
    put_u16le(b, tone::kRepCnt, d.td_repcnt);
    for (int i = 0; i < 4; ++i)
        put_u16le(b, tone::kRsvd + 2 * i, d.td_rsvd[i]);
}

void decode_tone(const unsigned char *b, TSF_TONEDEF &d) {
    auto u16 = [b](std::size_t off) { return static_cast<unsigned short>(get_u16le(b, off)); };
    auto i16 = [b](std::size_t off) { return static_cast<short>(get_u16le(b, off)); };
    d.td_id = u16(tone::kId);
    d.td_freq1 = u16(tone::kFreq1);
    d.td_freq1dev = u16(tone::kFreq1Dev);
    d.td_freq2 = u16(tone::kFreq2);
    d.td_freq2dev = u16(tone::kFreq2Dev);
    d.td_on = i16(tone::kOn);
    d.td_ondev = i16(tone::kOnDev);
    d.td_off = i16(tone::kOff);
    d.td_offdev = i16(tone::kOffDev);
    d.td_repcnt = u16(tone::kRepCnt);
    for (int i = 0; i < 4; ++i)
        d.td_rsvd[i] = u16(tone::kRsvd + 2 * i);
}

}  // namespace

void encode_toneset(const TONESET &ts, unsigned char *b) {
    put_u16le(b, tset::kKind, ts.ts_kind);
    put_u16le(b, tset::kSize, ts.ts_size);
    put_u32le(b, tset::kVersion, ts.ts_version);
    put_u16le(b, tset::kDeleted, ts.ts_deleted);
    for (int i = 0; i < TSF_NUM_TONES; ++i)
        encode_tone(ts.ts_tones[i], b + tset::kTones + tone::kSize * i);
    unsigned char *nm = b + tset::kNames;
    std::memcpy(nm + name::kManufacturer, ts.ts_names.nm_manufacturer, TSF_NAME_LEN);
    std::memcpy(nm + name::kModel, ts.ts_names.nm_model, TSF_NAME_LEN);
    put_u16le(nm, name::kInbuild, ts.ts_names.nm_inbuild);
    std::memcpy(b + tset::kSpare, ts.ts_spare, sizeof ts.ts_spare);
}

void decode_toneset_prefix(const unsigned char *b, TONESET &ts) {
    ts.ts_kind = static_cast<unsigned short>(get_u16le(b, tset::kKind));
    ts.ts_size = static_cast<unsigned short>(get_u16le(b, tset::kSize));
    ts.ts_version = get_u32le(b, tset::kVersion);
    ts.ts_deleted = static_cast<unsigned short>(get_u16le(b, tset::kDeleted));
}

void decode_toneset_rest(const unsigned char *b, TONESET &ts) {
    for (int i = 0; i < TSF_NUM_TONES; ++i)
        decode_tone(b + tset::kTones + tone::kSize * i, ts.ts_tones[i]);
    const unsigned char *nm = b + tset::kNames;
    std::memcpy(ts.ts_names.nm_manufacturer, nm + name::kManufacturer, TSF_NAME_LEN);
    std::memcpy(ts.ts_names.nm_model, nm + name::kModel, TSF_NAME_LEN);
    ts.ts_names.nm_inbuild = static_cast<unsigned short>(get_u16le(nm, name::kInbuild));
    std::memcpy(ts.ts_spare, b + tset::kSpare, sizeof ts.ts_spare);
}

TSF_HEADER default_header() {
    TSF_HEADER h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.th_signature, TSF_SIGNATURE, sizeof TSF_SIGNATURE);
    std::memcpy(h.th_text, kDefaultText, sizeof kDefaultText);
    h.th_version = TSF_VERSION;
    h.th_dnld_offset = TSF_DNLD_OFFSET;
    h.th_version2 = TSF_VERSION2;
    h.th_info.fi_rsvd1 = 10;
    h.th_info.fi_num_dnld = TSF_NUM_DNLD;
    h.th_info.fi_tset_size = TSF_TSET_SIZE;
    h.th_info.fi_dnld_size = TSF_DNLD_SIZE;
    return h;
}

int dnld_count(const TSF_FILEINFO &fi) { return fi.fi_num_dnld < TSF_NUM_DNLD ? fi.fi_num_dnld : TSF_NUM_DNLD; }

}  // namespace tonebank
