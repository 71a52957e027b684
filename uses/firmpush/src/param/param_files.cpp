// Which parameter files a board reads and reading them: the list is built
// once per board (product default, country file, ISDN file, then the files
// of the configuration), each file is parsed into a packet that is sent
// when the file is good; a bad file fails the board with error 17 and the
// next file is still read, a missing one fails it with error 18 and ends
// its parameters. The fixed parameters of three kinds of board are
// preloaded before the files.
#include <cctype>
#include <cstring>
#include <string>

#include "fp_busset.h"
#include "fp_config.h"
#include "fp_options.h"
#include "fp_param.h"
#include "fp_product.h"
#include "fp_seams.h"
#include "fp_settings.h"

namespace {
// Marks in second_flags that the list is built, so a repeated call does not add the files twice.
constexpr uint16_t kSecondListMade = 0x80;
constexpr uint16_t kErrSyntax = 17, kErrParmFile = 18;
constexpr uint32_t kListFlags = NL_HEAD | NL_INTERNAL | NL_CONFIG, kDefaultFlags = NL_INTERNAL | NL_CONFIG;
constexpr uint8_t kStatusClock = 21, kStatusEncoding = 24;
constexpr uint32_t kFlagLowEndConf = 0x4000, kFlagHighEndConf = 0x8000;  // the board's CONF choice

// Indexed by the board's index. The extra element makes kMaxBoards itself a valid index, which
// agrees with the check in GetInternatParmFileName.
bool country_warned[kMaxBoards + 1];

// Removed entries stay linked and only carry NL_REMOVED, so a list can be non-null and still name
// no file.
bool has_live_entry(const NameListEntry *list) {
    for (; list; list = list->next)
        if (!(list->flags & NL_REMOVED))
            return true;
    return false;
}

// The name located in the firmware directory without a message, or "".
std::string locate(const char *name) {
    char found[kFoundPathSize];
    char copy[kFoundPathSize];
    if (!CopyBounded(copy, sizeof copy, name))
        return "";
    if (FindFile(0xFF, found, FirmwareLoadPath, copy, sizeof found) != 0)
        return "";
    return found;
}

// The type name comes from the base board when there is one. The board's own product is asked only
// if the base has no product or no type name.
const char *product_type_name(const BoardRecord *b) {
    const BoardRecord *base = b->base_board ? b->base_board : b;
    const ProductInfo *p = ProductOf(base);
    if (!p || !p->type_name)
        p = ProductOf(b);
    return p ? p->type_name : nullptr;
}

// Returns 1 only when the file cannot be found or opened, which ends the caller's loop. A syntax
// error is recorded on the board and still returns 0.
int parse_one(BoardRecord *b, const char *listed, uint8_t *buffer, unsigned size) {
    char path[kFoundPathSize], name[kFoundPathSize];
    if (!CopyBounded(name, sizeof name, listed) || FindFile(2, path, nullptr, name, sizeof path) != 0) {
        FailBoard(b, kErrParmFile, 0);
        return 1;
    }
    FILE *f = std::fopen(path, "r");
    if (!f) {
        Logger("\nUnable to open parameter file %s\n", path);
        FailBoard(b, kErrParmFile, 0);
        return 1;
    }
    // Each file starts with a new packet, default language settings and no open IF block, so
    // nothing left open in one file reaches the next.
    InitParamBuffer(b, buffer, size);
    if (DebugEnabled(DBIT(15)))
        Logger("\nBoard %x: Parsing parameter file \"%s\"", b->board_id, path);
    RecognizeColon(1);
    const int32_t r = ParseFile(f, ParamStateList, ParamTokList, 0);
    end_list_processing();
    // Only the packet still being filled is held back on an error. What a second AREA or, in
    // mechanism 1, a new parameter number has already sent stays sent.
    if (r == 0)
        SendParamBuffer(b);
    else if (b->error_code == 0)
        FailBoard(b, kErrSyntax, 0);
    if (DebugEnabled(DBIT(5)))
        Logger("\nBoard %x: finished parameter file %s - %d lines read", b->board_id, path,
               static_cast<int>(GetParsedLineNumber()));
    std::fclose(f);
    return 0;
}
}  // namespace

void ResetParamFiles() { std::memset(country_warned, 0, sizeof country_warned); }

// With two parts the name is joined, so "US" and "X" look for "US_X.prm"; with one part it is used
// as it stands. The located path is listed, and a file that is not found leaves the list unchanged
// and returns 1.
int AddParmFileName(BoardRecord *b, const char *first, const char *second) {
    if (!first)
        return 1;
    const std::string name = second ? std::string(first) + "_" + second + ".prm" : std::string(first);
    const std::string path = locate(name.c_str());
    if (path.empty())
        return 1;
    return ExtendNameList(&b->parm_files, path.c_str(), kListFlags) ? 0 : 1;
}

int GetInternatParmFileName(BoardRecord *b) {
    const char *country = GetCountryCode(b);
    const char *type = product_type_name(b);
    if (!country || !country[0] || !type)
        return 0;
    // The call in this condition does the adding; the rest only decides on the warning. It is
    // given once per board until ResetParamFiles, and not for "US". The index test must precede
    // the array access.
    if (AddParmFileName(b, country, type) != 0 && stricmp(country, "US") != 0 && b->index <= kMaxBoards &&
        !country_warned[b->index]) {
        country_warned[b->index] = true;
        Logger("\nWARNING: Cannot find country specific parameter file: %s_%s.prm\n", country, type);
    }
    return 0;
}

int GetIsdnParmFileName(BoardRecord *b) {
    const char *protocol = GetIsdnProtocol(b);
    if (!protocol || !protocol[0])
        return 1;
    std::string name = std::string(protocol) + ".prm";
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string path = locate(name.c_str());
    if (path.empty()) {
        Logger("\nWARNING: Cannot find ISDN parameter file: %s\n", name.c_str());
        return 1;
    }
    return ExtendNameList(&b->parm_files, path.c_str(), kListFlags) ? 0 : 1;
}

void CreateParameterFileList(BoardRecord *b) {
    if (b->second_flags & kSecondListMade)
        return;
    b->second_flags |= kSecondListMade;
    // Files named for the board replace the defaults. The fallback by download mode comes next,
    // and the global list is used only when that is empty too.
    if (!has_live_entry(b->parm_files)) {
        const char *fallback = nullptr;
        if (b->download_mode == kModeSharedMemory && DefaultVoiceParmFile[0])
            fallback = DefaultVoiceParmFile;
        else if (b->download_mode == kModePortProtocol && DefaultNetworkParmFile[0])
            fallback = DefaultNetworkParmFile;
        if (fallback)
            ExtendNameList(&b->parm_files, fallback, kDefaultFlags);
        else
            b->parm_files = NameListCopy(GetGlobalParmFileList(), NL_NOCOPY);
    }
    // These files are added with NL_HEAD, so the last one added is read first: the product's file,
    // the country file, the ISDN file, then the configured ones.
    GetIsdnParmFileName(b);
    GetInternatParmFileName(b);
    const ProductInfo *p = ProductOf(b);
    if (p && p->parm_file)
        AddParmFileName(b, p->parm_file, nullptr);
}

int ParseParameterFile(BoardRecord *b, uint8_t *buffer, unsigned size) {
    CreateParameterFileList(b);
    // Without kFlagSpanPreload such a board uses the port block. Nothing has been added yet, so
    // the send writes just the end mark 0xFF 0xFF before the first file is read.
    if (b->download_mode == kModePortProtocol && b->fwl_format < 0x111) {
        InitParamBuffer(b, buffer, size);
        SendParamBuffer(b);
    }
    for (NameListEntry *e = b->parm_files; e && b->error_code == 0; e = e->next) {
        if (e->flags & NL_REMOVED)
            continue;
        if (parse_one(b, e->name, buffer, size) != 0)
            break;
    }
    return 0;
}

// Does not touch the parameter files. The packet buffer is static, so two calls must not overlap.
void PreLoadParameters(BoardRecord *b) {
    // The packet is prepared for this board's own mechanism, in area 2.
    static uint8_t packet[prmpkt::kStaticSize];
    InitParamBuffer(b, packet, sizeof packet);
    // InitParamBuffer may have chosen the voice area, and a span block is sent only for the
    // network area.
    ParamSetArea(kAreaNetwork);
    bool any = true;
    const uint32_t id = b->product_id;
    if (id == 0x19101 || id == 0x19001) {
        const uint8_t clk = b->status_copy[kStatusClock];
        // Status values 1, 2 and 3 become 3, 1 and 2; all others become 1.
        AddParameter(2, clk == 1 ? 3 : clk == 2 ? 1 : clk == 3 ? 2 : 1, 1);
    } else if (id == 0x1A001 || id == 0x1A101) {
        // With both flags set the low end choice wins, and with neither parameter 7 is left out.
        if (b->flags & kFlagLowEndConf)
            AddParameter(7, 0, 1);
        else if (b->flags & kFlagHighEndConf)
            AddParameter(7, 1, 1);
        if (b->status_copy[kStatusEncoding] == 1)
            AddParameter(5, 1, 1);
    } else if (id == 0x3101) {
        // Settings beyond the tables give 0. Example: mode 2 and reference 3 give 32 and 2, each
        // written as two bytes.
        static const uint32_t kMode[4] = {0, 16, 32, 48}, kRef[5] = {0, 0, 1, 2, 4};
        const uint32_t mode = GetXlinkClockMode(), ref = GetXlinkClockReference();
        AddParameter(253, mode < 4 ? kMode[mode] : 0, 2);
        AddParameter(254, ref < 5 ? kRef[ref] : 0, 2);
    } else {
        any = false;
    }
    // In mechanism 1 each AddParameter sends the one before it, so this call sends the last. In
    // mechanism 0 a packet holding only its header is not sent.
    if (any)
        SendParamBuffer(b);
}
