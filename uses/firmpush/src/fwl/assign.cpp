// The choice of a board's runtime firmware file: the file of option -F, the
// configured one (a CSP file on a board without CSP channels falls back to
// the default), or the product's default; the file located and checked; the
// feature bits of the file written into the feature masks of the board's
// boot command area. Also the plain read that fills a file block.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fp_fwl.h"
#include "fp_parse.h"
#include "fp_product.h"
#include "fp_settings.h"
#include "kvbytes.h"

namespace {
// Chooses and checks the firmware file of one board, then records the wanted features in two masks
// of its boot command area. AssignFirmwareFile locates the file and has CheckFile parse it; the
// feature functions then ask GetFeatureBit, which answers for the file last parsed, so they must
// run before another file is parsed. A board's general features are applied first, then its analog
// or digital and conferencing choices, and its own feature list last. GlobalDownloadFile is shared
// by all boards: while it is not empty, it replaces their configured and default files.
char GlobalDownloadFile[kFoundPathSize] = "";

constexpr uint32_t kFlagGlobalFeatures = 1u << 10, kFlagAnalog = 1u << 12, kFlagDigital = 1u << 13,
                   kFlagLowConf = 1u << 14, kFlagHighConf = 1u << 15;
constexpr uint32_t kPidDaughterBits = (1u << 28) | (1u << 29);
constexpr uint32_t kPFlagBaseFirmware = 0x8;
constexpr uint16_t kErrNoFile = 6, kErrNoDefault = 9, kErrCspFeature = 38;

// The masks are kept as little-endian bytes inside the boot command area, so they are read and
// written through these helpers and not as plain integers.
uint32_t feat_mask(const BoardRecord *b) { return kvrn::get_u32le(b->boot_command, bootcmd::kFeatMask); }
uint32_t def_mask(const BoardRecord *b) { return kvrn::get_u32le(b->boot_command, bootcmd::kDefMask); }
void set_masks(BoardRecord *b, uint32_t feat, uint32_t def) {
    kvrn::put_u32le(b->boot_command, bootcmd::kFeatMask, feat);
    kvrn::put_u32le(b->boot_command, bootcmd::kDefMask, def);
}

// Selects one bit and clears the other; both leave the default mask.
void select_bit(BoardRecord *b, uint32_t on, uint32_t off) {
    // With on = 1 and off = 2, a feature mask of 6 becomes (6 | 1) & ~2 = 5, and a default mask of
    // 7 becomes 7 & ~3 = 4. A bit passed as 0 changes nothing.
    set_masks(b, (feat_mask(b) | on) & ~off, def_mask(b) & ~(on | off));
}

// The display name: the file's name without its directory and extension.
void display_name(BoardRecord *b) {
    BaseNameWithoutExtension(b->firmware_name, sizeof b->firmware_name, b->firmware_file);
}

// Expects a name already stripped of its extension, as display_name leaves it, and compares its
// last three characters without regard to case. Shorter names are turned down first so that the
// pointer cannot start before the string.
bool ends_with_csp(const char *name) {
    const size_t n = std::strlen(name);
    return n >= 3 && stricmp(name + n - 3, "csp") == 0;
}

// The default firmware of the board's product; null when there is none.
const char *default_firmware(const BoardRecord *b) {
    // A daughterboard takes the default of its base board's product when that product is known,
    // either of the two daughter bits is set in its own product id, and the base carries the flag.
    // Otherwise its own product decides.
    const BoardRecord *base = b->base_board;
    if (isDaughterBoard(b) && base && ProductOf(base) && (b->product_id & kPidDaughterBits) &&
        PFlagIsSet(base, kPFlagBaseFirmware))
        return ProductOf(base)->firmware;
    const ProductInfo *p = ProductOf(b);
    return p ? p->firmware : nullptr;
}
}  // namespace

// The file is located when it is named, as a firmware file (".fwl" added
// to a name without an extension), so that on the command line a file that
// is not there ends the run before any board is touched. The name is kept
// either way: named by the configuration file's command line, whose result
// nobody stops at, it still fails each board it was meant for.
int SetGlobalDownloadFile(const char *name) {
    if (!CopyBounded(GlobalDownloadFile, sizeof GlobalDownloadFile, name)) {
        Logger("\nERROR: firmware file name too long: %s\n", name);
        // An emptied name means no -F file, so after this failure AssignFirmwareFile goes back to
        // the boards' own files.
        GlobalDownloadFile[0] = '\0';
        return 1;
    }
    return FindFile(3, nullptr, nullptr, GlobalDownloadFile, 0, sizeof GlobalDownloadFile) == 0 ? 0 : 1;
}

const char *GetGlobalDownloadFile() { return GlobalDownloadFile; }

// Fills the block's buffer from the current position of its open file and returns the bytes read.
// The count is smaller than buffer_size when the file ends early, which is not an error; -1 means
// an unusable block or a failed read.
int ReadFileIntoBuffer(BoardRecord *, FileBlock *block) {
    if (!block || block->file < 0 || !block->buffer)
        return -1;
    if (DebugEnabled(DBIT(6)))
        Logger("\nreading %u bytes from %s", block->buffer_size, block->name);
    unsigned got = 0;
    // One read may deliver less than asked for, so the loop goes on behind the bytes already
    // stored: a 4096 byte buffer filled by reads of 1500, 1500 and 0 returns 3000.
    while (got < block->buffer_size) {
        const ssize_t r = ::read(block->file, block->buffer + got, block->buffer_size - got);
        if (r < 0) {
            // A read interrupted by a signal has delivered nothing and is simply repeated; the one
            // second timer raises SIGALRM during a run.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += static_cast<unsigned>(r);
    }
    if (DebugEnabled(DBIT(6))) {
        Logger(" ... %u bytes read\n", got);
        if (DebugEnabled(DBIT(18)))
            DumpBytes(block->buffer, got);
    }
    return static_cast<int>(got);
}

// Returns 0 for a usable file, else an error code. The first four bytes are tested before the
// parser runs, so that an old format file gets its own code and not a parse error.
int CheckFile(BoardRecord *b) {
    int fd = ::open(b->firmware_file, O_RDONLY);
    uint8_t first[4];
    const ssize_t n = fd >= 0 ? ::read(fd, first, 4) : -1;
    if (fd >= 0)
        ::close(fd);
    // This covers a failed open, a failed read and a file shorter than four bytes, and it must
    // come before the compare, which needs all four bytes.
    if (n < 4)
        return kFwlReadError;
    if (std::memcmp(first, "arin", 4) == 0)
        return kFwlOldFormat;
    // The file is opened again so that ParseFWL starts at its first byte.
    fd = ::open(b->firmware_file, O_RDONLY);
    if (fd < 0)
        return kFwlReadError;
    if (DebugEnabled(DBIT(14))) {
        Logger("\nChecking FWL file '%s' for HOSTCFG module", b->firmware_file);
        SetFwlParsingDebug(2);
    }
    if (DebugEnabled(DBIT(7)))
        SetFwlParsingDebug(1);
    // A parse failure is only logged here; the caller learns of it from GetFwlErrorCode below.
    if (ParseFWL(fd) != 0 && DebugEnabled(DBIT(14)))
        Logger("\nError in %s: %s\n", b->firmware_file, GetFwlErrorString());
    SetFwlParsingDebug(0);
    ::close(fd);
    b->fwl_format = GetFwlFormatVersion();
    return GetFwlErrorCode();
}

// Returns 0 when the board has a usable file and its masks are set; any other value is a failure.
int AssignFirmwareFile(BoardRecord *b) {
    char name[kFoundPathSize] = "";
    if (GlobalDownloadFile[0]) {
        std::strcpy(name, GlobalDownloadFile);
        if (DebugEnabled(DBIT(5)))
            Logger("\nSpecified in command line option, firmware file %s assigned to board %x.\n", name, b->board_id);
    } else {
        const char *configured = BoardFirmwareName(b);
        // A CSP file is passed over only when the board has no CSP channels. An empty or missing
        // name also leads to the default, but without the messages about a wrong file.
        if (configured && configured[0] && !(b->csp_channels == 0 && IsCspFirmwareName(configured))) {
            CopyBounded(name, sizeof name, configured);
            if (DebugEnabled(DBIT(5)))
                Logger("\nUser selected firmware file %s for board %x via KVCM.\n", name, b->board_id);
        } else {
            if (configured && configured[0]) {
                Logger("\nUser selected wrong firmware file (%s) for board %x.", configured, b->board_id);
                Logger("\nBoard %x lacks CSP capability and, thus, %s will be ignored.", b->board_id, configured);
                Logger("\nInstead, default firmware file will be assigned.\n");
            }
            const char *def = b->product ? default_firmware(b) : nullptr;
            if (!def) {
                handle_error(b, kErrNoDefault, 0);
                return 1;
            }
            CopyBounded(name, sizeof name, def);
            if (DebugEnabled(DBIT(5)))
                Logger("\nAssigned firmware file %s to board %x.\n", name, b->board_id);
        }
    }
    // The search runs for a name from -F as well, since SetGlobalDownloadFile keeps the name even
    // if the file was not found.
    if (FindFile(3, b->firmware_file, nullptr, name, sizeof b->firmware_file, sizeof name) != 0) {
        handle_error(b, kErrNoFile, 0);
        return 1;
    }
    // The display name is taken from the path just found, and the CSP test and the feature
    // warnings below depend on it.
    display_name(b);
    // For this device type the file is only located: it is not parsed and no masks are set.
    if (b->device_type == kDevTrunkCcm)
        return 0;
    if (const int e = CheckFile(b))
        return e;
    // A file that contains this feature is accepted only under a name ending in "csp", so renaming
    // such a file can make the board fail.
    if (GetFeatureBit("CSPExtraTimeSlot") && !ends_with_csp(b->firmware_name)) {
        Logger("\nERROR: Board %x: Unexpected feature %s found in %s firmware", b->board_id, "CSPExtraTimeSlot",
               b->firmware_name);
        handle_error(b, kErrCspFeature, 0);
        return kErrCspFeature;
    }
    if ((b->flags & kFlagGlobalFeatures) && ProcessFeatures(b, 0))
        return 1;
    if (SetAnalogDigitalFeatureBits(b) || SetConferencingFeatureBits(b))
        return 1;
    return ProcessFeatures(b, 1);
}

// Leaves the masks alone when neither flag is set. If both are set, digital wins.
int SetAnalogDigitalFeatureBits(BoardRecord *b) {
    if (!(b->flags & (kFlagAnalog | kFlagDigital)))
        return 0;
    // These bits apply to a file that lists no features; once it lists some, the bits come from
    // the names.
    uint32_t analog = 2, digital = 1;
    int result = 0;
    if (GetNumberOfFeatures()) {
        analog = GetFeatureBit("ECHO_CANCELLATION");
        if (!analog)
            analog = GetFeatureBit("ANALOG_FRONTEND");
        digital = GetFeatureBit("ERROR_CORRECTION");
        if (!digital)
            digital = GetFeatureBit("DIGITAL_FRONTEND");
        // Only the feature the board asks for has to exist. If the other one is missing its bit is
        // 0, and select_bit then has nothing to clear for it.
        if (!analog && (b->flags & kFlagAnalog)) {
            Logger("\nBoard %x: Analog feature not found in FWL file", b->board_id);
            DumpFeatures();
            result = 1;
        }
        if (!digital && (b->flags & kFlagDigital)) {
            Logger("\nBoard %x: Digital feature not found in FWL file", b->board_id);
            DumpFeatures();
            result = 1;
        }
    }
    if (b->flags & kFlagDigital)
        select_bit(b, digital, analog);
    else
        select_bit(b, analog, digital);
    return result;
}

int SetConferencingFeatureBits(BoardRecord *b) {
    if (!(b->flags & (kFlagLowConf | kFlagHighConf)))
        return 0;
    uint32_t low = 1, high = 2;
    if (GetNumberOfFeatures()) {
        low = GetFeatureBit("LOW_END_CONF");
        high = GetFeatureBit("HIGH_END_CONF");
        // Both features must exist, whichever one the board uses, and a failure returns before the
        // masks are touched.
        if (!low || !high) {
            cfg_error(0,
                      !low ? "Low end conferencing feature not found in FWL file"
                           : "High end conferencing feature not found in FWL file");
            DumpFeatures();
            return 1;
        }
    }
    if (b->flags & kFlagLowConf)
        select_bit(b, low, high);
    else
        select_bit(b, high, low);
    return 0;
}

// Applies the general feature list for scope 0 or the board's own list for scope 1 to the masks,
// using the file parsed last.
int ProcessFeatures(BoardRecord *b, int scope) {
    if (scope != 0 && scope != 1) {
        Logger("\nERROR: Incorrect Scope\n");
        return 1;
    }
    if (DebugEnabled(DBIT(14)))
        Logger("\nChecking %s level features for board %x", GetScopeName(scope), b->board_id);
    int result = 0;
    for (const NameListEntry *e = scope == 0 ? GetGlobalFwlFeatures() : b->fwl_features; e; e = e->next) {
        const char *name = NL_GetName(e);
        if (!name || !name[0])
            continue;
        const uint32_t bit = GetFeatureBit(name);
        const bool on = (e->flags & NL_ON) != 0;
        if (bit) {
            // A listed feature loses its default bit whether it is on or off, but only on sets the
            // feature bit. With masks 4 and 3 and bit 1, on gives 5 and 2, off gives 4 and 2.
            set_masks(b, on ? feat_mask(b) | bit : feat_mask(b), def_mask(b) & ~bit);
            if (DebugEnabled(DBIT(14)))
                Logger("\n\tfeature mask = %08lX\tdefault mask = %08lX", static_cast<unsigned long>(feat_mask(b)),
                       static_cast<unsigned long>(def_mask(b)));
        } else if (on && scope == 1) {
            // Only a feature switched on for this board fails when the file lacks it; a general
            // one is skipped. The loop goes on, so each unsupported name gets its warning.
            Logger("\nWarning: Board %x: \"%s\" not supported by %s firmware", b->board_id, name, b->firmware_name);
            DumpFeatures();
            result = 1;
        }
    }
    return result;
}

void ResetFwlState() {
    ResetFwlReader();
    // A name left here would be assigned to the boards of the next run in the same process.
    GlobalDownloadFile[0] = '\0';
}
