// The three kinds of firmware file by their first bytes: the FWL record
// form ("arin" at 5), the older loader format ("arin" at 0; daughterboard
// firmware when bytes 5-6 are "76", its version then hexadecimal text from
// byte 11) and the boot binary (first word 0xFE300000, a version block
// marked by 0x1EC006C7 within the next 8192 byte positions).
#include "imgstamp.h"

#include <cstdio>
#include <cstring>

#include "kvbytes.h"

namespace imgstamp {

namespace {

// FWL first record.
constexpr size_t kFwlKind = 2, kFwlFormat = 3, kFwlMark = 5, kFwlVersion = 9, kFwlBuild = 13;
// Older loader format.
constexpr size_t kOldMark = 0, kOldVersion = 4, kOldDaughter = 5, kOldDaughterText = 11;
// Boot binary.
constexpr uint32_t kKindlerWord = 0xFE300000, kKindlerSignature = 0x1EC006C7;
constexpr size_t kKindlerSearch = 8192, kKindlerLow = 4, kKindlerHigh = 10;

const char *const kFwlKinds[] = {"FIRMPUSH downloadable firmware", "Kelvarin Vocabulary file",
                                 "Partner Vocabulary file", "KINDLER file"};
constexpr const char *kUnknownFwlKind = "Unknown FWL record file";
constexpr const char *kDaughterKind = "TKI Daughterboard Firmware";

bool mark_at(const uint8_t *h, size_t at) { return std::memcmp(h + at, "arin", 4) == 0; }

}  // namespace

Stamp read_header(const uint8_t *header, size_t n) {
    uint8_t h[kHeaderSize] = {};
    std::memcpy(h, header, n < kHeaderSize ? n : kHeaderSize);
    Stamp s;
    if (mark_at(h, kOldMark)) {
        if (h[kOldDaughter] == '7' && h[kOldDaughter + 1] == '6') {
            s.kind = kDaughterKind;
            // The text ends with the header: scanned from a terminated copy.
            char text[kHeaderSize - kOldDaughterText + 1] = {};
            std::memcpy(text, h + kOldDaughterText, kHeaderSize - kOldDaughterText);
            unsigned long v = 0;
            if (std::sscanf(text, "%lx", &v) == 1)
                s.version = static_cast<uint32_t>(v);
        } else {
            s.kind = "CQLOAD FWL Format";
            s.version = kvrn::get_u32le(h, kOldVersion);
        }
    }
    if (mark_at(h, kFwlMark)) {
        const uint8_t kind = h[kFwlKind];
        s.kind = kind < 4 ? kFwlKinds[kind] : kUnknownFwlKind;
        s.version = kvrn::get_u32le(h, kFwlVersion);
        s.build = kvrn::get_u16le(h, kFwlBuild);
        const uint16_t f = kvrn::get_u16le(h, kFwlFormat);
        char text[32];
        std::snprintf(text, sizeof text, "%X.%X%X \n", f >> 8, (f >> 4) & 0xF, f & 0xF);
        s.format = text;
    }
    return s;
}

uint32_t kindler_version(const uint8_t *bytes, size_t n, bool *signature_missing) {
    *signature_missing = false;
    if (n < 4 || kvrn::get_u32le(bytes, 0) != kKindlerWord)
        return 0;
    const uint8_t *rest = bytes + 4;
    const size_t m = n - 4;
    for (size_t pos = 0; pos < kKindlerSearch && pos + kKindlerHigh + 2 <= m; ++pos)
        if (kvrn::get_u32le(rest, pos) == kKindlerSignature)
            return static_cast<uint32_t>(kvrn::get_u16le(rest, pos + kKindlerHigh)) << 16 |
                kvrn::get_u16le(rest, pos + kKindlerLow);
    *signature_missing = true;
    return 0;
}

}  // namespace imgstamp
