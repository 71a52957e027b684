// The parameters firmpush sends a board after its runtime firmware: the
// parameter-file language (read by the table-driven parser), the packet the
// statements fill, and the four ways the packet reaches a board. The calls
// of the download passes are declared in fp_seams.h.
#pragma once

#include <cstdint>

#include "fp_board.h"
#include "fp_parse.h"

// Passing mechanisms.
enum : uint32_t { kMechDownload = 0, kMechMessage = 1, kMechPortBlock = 2, kMechSpanBlock = 3 };
// Parameter areas.
inline constexpr uint8_t kAreaNetwork = 2, kAreaVoice = 3;

// Offsets of the download-message packet (mechanism 0).
namespace prmpkt {
inline constexpr unsigned kHeaderLength = 0, kSeventeen = 2, kArea = 3, kSixtyFive = 5, kTotal = 7, kM = 11, kOnes = 13,
                          kSix = 25, kName = 27, kHeaderSize = 65, kStaticSize = 83;
}
// Offsets of the firmware parameter message (mechanism 1).
namespace prmmsg {
inline constexpr unsigned kClass = 0, kNumber = 1, kCount = 3, kFirst = 4, kCommand = 6, kSeven = 7, kAnswer = 14,
                          kValues = 16, kMaxValues = 48, kSize = 115;
inline constexpr uint8_t kWrongNumber = 7;
}  // namespace prmmsg
// Board-memory offsets of the parameter blocks.
inline constexpr uint32_t kPortBlockAddress = 0x4A0, kSpanBlockOffset = 0x1E00;
// Board flags bit: the span network preload is running.
inline constexpr uint32_t kFlagSpanPreload = 0x10;

extern const ParseState ParamStateList[];
extern const char *const ParamTokList[];

// ---- the packet (param_packet.cpp) ----
struct ParamPacket {
    BoardRecord *board = nullptr;
    uint8_t *buffer = nullptr;  // the caller's buffer (mechanisms 0, 2, 3)
    unsigned max = 0;
    uint8_t static_packet[prmpkt::kStaticSize] = {};
    uint8_t message[prmmsg::kSize] = {};
    uint32_t mechanism = kMechDownload;
    unsigned pos = 0;  // next byte of the stream (mechanisms 0, 2, 3)
    unsigned values = 0;  // value bytes of the message (mechanism 1)
    bool pending = false;  // the message holds a parameter number
    uint8_t area = kAreaNetwork;
    uint32_t product_check = 2;
};
extern ParamPacket Packet;

void InitParamBuffer(BoardRecord *board, uint8_t *buffer, unsigned size);
// Empties the packet for the next one of the same file.
void ParamRestartPacket();
// Whether n more bytes fit (the end mark of a block kept free); reports
// "Length exceeds available buffer space" when not.
bool ParamRoom(unsigned n);
// Appends bytes to the stream, or to the message's values; false when they
// do not fit (reported).
bool ParamAppend(const uint8_t *bytes, unsigned n);
// Writes at an offset of the stream or message values already reserved.
void ParamWriteAt(unsigned at, const uint8_t *bytes, unsigned n);
// The offset of the next value byte.
unsigned ParamNextOffset();
// Starts a new parameter of number (mechanism 1: sends the pending one).
int ParamStartNumber(uint32_t number, unsigned number_bytes);
void ParamSetArea(uint8_t area);
int SendParamBuffer(BoardRecord *board);
// Appends a value of size bytes, least significant first; first marks the
// first value of a parameter, which a firmware message also carries in its
// header.
bool ParamPutValue(uint32_t value, unsigned size, bool first);
// A whole parameter: its number (a byte and 0) and one value.
bool AddParameter(uint8_t number, uint32_t value, unsigned size);

// How a mechanism-0 packet is sent: the download message and the boot
// loader's acknowledge (tests put a recorder in its place).
extern void (*ParamDownloadExchange)(BoardRecord *board, const uint8_t *data, unsigned length);
// The boot loader's parameter download message; the pass engine defines it.
int SendDnldMessageToKindler(BoardRecord *board, const uint8_t *data, unsigned length);

// ---- the language (param_actions.cpp, param_blocks.cpp) ----
void ResetParamLanguage();
void ResetParamBlocks();
int do_area();
int do_if();
int do_else();
int do_end_if();
int do_param();
int do_decimal();
int do_hex();
int do_setdefault();
int do_country_feature_set();
int do_byte();
int do_word();
int do_long();
int do_24bit();
int do_length();
int do_value();
int do_old_param();
int do_old_value();
int do_decimal_word();
int do_if_feature();
int do_if_boardtype();
int do_open_paren();
int do_or();
bool ParamsIgnored();

// ---- parameter files (param_files.cpp) ----
void CreateParameterFileList(BoardRecord *board);
int AddParmFileName(BoardRecord *board, const char *first, const char *second);
int GetInternatParmFileName(BoardRecord *board);
int GetIsdnParmFileName(BoardRecord *board);
