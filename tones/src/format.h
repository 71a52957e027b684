// Byte layout of the tone-set file: the header, the download record and the
// tone-set slot, encoded and decoded field by field at their offsets. The
// codecs work on byte buffers only; the record functions (records.cpp) move
// the buffers to and from the file.
#pragma once

#include <cstddef>

#include "tonebank.h"

namespace tonebank {

// Header (bytes 0-151).
namespace hdr {
constexpr std::size_t kSignature = 0;  // 9 bytes
constexpr std::size_t kText = 9;  // 80 bytes
constexpr std::size_t kVersion = 89;
constexpr std::size_t kRsvd = 93;
constexpr std::size_t kDnldOffset = 95;
constexpr std::size_t kVersion2 = 97;
constexpr std::size_t kInfo = 101;  // TSF_FILEINFO, 19 bytes
constexpr std::size_t kSpare = 120;  // 32 bytes
constexpr std::size_t kSize = 152;
constexpr std::size_t kSignatureSize = 9;
constexpr std::size_t kTextSize = 80;
}  // namespace hdr

// TSF_FILEINFO, relative to hdr::kInfo.
namespace info {
constexpr std::size_t kDnldValid = 0;
constexpr std::size_t kNumTsets = 2;
constexpr std::size_t kRsvd1 = 4;
constexpr std::size_t kNumDnld = 6;
constexpr std::size_t kRsvd2 = 8;
constexpr std::size_t kTsetSize = 10;
constexpr std::size_t kDnldSize = 12;
constexpr std::size_t kRsvd3 = 14;
constexpr std::size_t kNumConsolidated = 16;
constexpr std::size_t kDialtone = 18;
constexpr std::size_t kSize = 19;
}  // namespace info

// Download record: a TN_TMPLT without tn_ampflg.
namespace dnld {
constexpr std::size_t kDflag = 0;
constexpr std::size_t kTn1Min = 1;
constexpr std::size_t kTn1Max = 3;
constexpr std::size_t kTn2Min = 5;
constexpr std::size_t kTn2Max = 7;
constexpr std::size_t kQuality = 9;
constexpr std::size_t kPquality = 11;
constexpr std::size_t kId = 13;
constexpr std::size_t kAscii = 15;
constexpr std::size_t kDigtype = 16;
constexpr std::size_t kRepCnt = 17;
constexpr std::size_t kOnMin = 19;
constexpr std::size_t kOnMax = 21;
constexpr std::size_t kOffMin = 23;
constexpr std::size_t kOffMax = 25;
constexpr std::size_t kMinAmpl1 = 27;
constexpr std::size_t kMaxAmpl1 = 29;
constexpr std::size_t kMinAmpl2 = 31;
constexpr std::size_t kMaxAmpl2 = 33;
constexpr std::size_t kSize = 35;
}  // namespace dnld

// Tone-set slot.
namespace tset {
constexpr std::size_t kKind = 0;
constexpr std::size_t kSize = 2;
constexpr std::size_t kVersion = 4;
constexpr std::size_t kDeleted = 8;
constexpr std::size_t kPrefix = 10;  // the part read before the deleted test
constexpr std::size_t kTones = 10;  // ten tone definitions of 28 bytes
constexpr std::size_t kNames = 290;  // TSF_TSETNAME, 84 bytes
constexpr std::size_t kSpare = 374;  // 32 bytes
constexpr std::size_t kWritten = 406;
}  // namespace tset

// TSF_TONEDEF, relative to its place in the slot.
namespace tone {
constexpr std::size_t kId = 0;
constexpr std::size_t kFreq1 = 2;
constexpr std::size_t kFreq1Dev = 4;
constexpr std::size_t kFreq2 = 6;
constexpr std::size_t kFreq2Dev = 8;
constexpr std::size_t kOn = 10;
constexpr std::size_t kOnDev = 12;
constexpr std::size_t kOff = 14;
constexpr std::size_t kOffDev = 16;
constexpr std::size_t kRepCnt = 18;
constexpr std::size_t kRsvd = 20;  // 4 words
constexpr std::size_t kSize = 28;
}  // namespace tone

// TSF_TSETNAME, relative to tset::kNames.
namespace name {
constexpr std::size_t kManufacturer = 0;
constexpr std::size_t kModel = 41;
constexpr std::size_t kInbuild = 82;
constexpr std::size_t kSize = 84;
}  // namespace name

// The text line of new headers.
constexpr const char kDefaultText[] = "Tone-set file";

void encode_header(const TSF_HEADER &h, unsigned char *b);
void decode_header_rest(const unsigned char *b, TSF_HEADER &h);  // all but the signature
void encode_info(const TSF_FILEINFO &fi, unsigned char *b);
void decode_info(const unsigned char *b, TSF_FILEINFO &fi);
void encode_dnld(const TN_TMPLT &t, unsigned char *b);
void decode_dnld(const unsigned char *b, TN_TMPLT &t);  // leaves tn_ampflg
void encode_toneset(const TONESET &ts, unsigned char *b);  // tset::kWritten bytes
void decode_toneset_prefix(const unsigned char *b, TONESET &ts);
void decode_toneset_rest(const unsigned char *b, TONESET &ts);  // from tset::kTones

// The header every new file, working copy and scratchpad starts from.
TSF_HEADER default_header();

// Download-record count of the open file, never more than the ten records
// that callers have room for.
int dnld_count(const TSF_FILEINFO &fi);

}  // namespace tonebank
