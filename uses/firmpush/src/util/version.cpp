// Version words (type in bits 28-31, major 24-27, minor 16-23, two more
// numbers in bits 8-15 and 0-7) printed in full for the banner and the
// report, or in short form for the store records. The programs built from
// these sources print them in their own older forms: FP_UTIL_BOARDPLAN and
// FP_UTIL_IMGSTAMP choose those at compile time.
#include "fp_util.h"

#include <cstdio>

namespace {
struct VersionParts {
    unsigned type, major, minor, b1, b0;
};

VersionParts split(uint32_t v) { return {v >> 28, (v >> 24) & 0xF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF}; }

// Special-release names, by (type - 4) & 7.
const char *const kFirmwareSpecial[8] = {"Special",    "Diagnostic",  "Field Trial", "Customer",
                                         "Evaluation", "Maintenance", "Patch",       ""};
const char *const kProgramSpecial[8] = {"", "DOS", "OS/2", "Windows NT", "In House", "Debugging", "Unix", ""};
}  // namespace

#if defined(FP_UTIL_IMGSTAMP)
// imgstamp: mode 1 prints the word "Version", mode 2 only the numbers.
int KelvarinVersion(int kind, uint16_t build, uint32_t version) {
    const VersionParts p = split(version);
    int r = Logger("%s%x.%02x ", kind == 1 ? "Version " : "", p.major, p.minor);
    switch (p.type) {
    case 0:
        if (p.b1 == 0 && p.b0 == 0 && build == 0)
            return Logger("Production\n");
        Logger("Build%s%02x%02x", " ", p.b1, p.b0);
        if (build != 0)
            Logger(".%04x", build);
        return Logger("\n");
    case 1: return Logger("Beta%sRelease %x\n", " ", p.b1);
    case 2: return Logger("Alpha%s %x.%02x\n", "", p.b1, p.b0);
    case 3: return Logger("Exp%s %x.%02x.%04x\n", "", p.b1, p.b0, build);
    default:
        Logger("%s", kFirmwareSpecial[(p.type - 4) & 7]);
        if (build != 0)
            return Logger(" %x.%02x.%04x\n", p.b1, p.b0, build);
        return Logger(" %x.%02x\n", p.b1, p.b0);
    }
    return r;
}
#elif defined(FP_UTIL_BOARDPLAN)
// boardplan: the oldest form, with a plain line end for production releases.
int KelvarinVersion(int kind, uint16_t build, uint32_t version) {
    (void)kind;
    const VersionParts p = split(version);
    Logger("Version %x.%02x ", p.major, p.minor);
    switch (p.type) {
    case 0: return Logger("\n");
    case 1: return Logger("Beta%s %x\n", "", p.b1);
    case 2: return Logger("Alpha%s %x.%02x\n", "", p.b1, p.b0);
    case 3: return Logger("Exp%s %x.%02x.%04x\n", "", p.b1, p.b0, build);
    default: return Logger("%s %x.%02x\n", kFirmwareSpecial[(p.type - 4) & 7], p.b1, p.b0);
    }
}
#else
int KelvarinVersion(int kind, uint16_t build, uint32_t version) {
    const VersionParts p = split(version);
    const bool program = kind == 0;
    Logger("Version %x.%02x ", p.major, p.minor);
    switch (p.type) {
    case 0:
        if (p.b1 == 0 && p.b0 == 0 && build == 0)
            return Logger("Production\n");
        Logger("Build %02x%02x", p.b1, p.b0);
        if (build != 0)
            Logger(".%04x", build);
        return Logger("\n");
    case 1: return Logger("Beta%s %x\n", program ? "\nRelease" : " Release", p.b1);
    case 2: return Logger("Alpha%s %x.%02x\n", program ? "\nRelease" : "", p.b1, p.b0);
    case 3: return Logger("Exp%s %x.%02x.%04x\n", program ? "\nRelease" : "", p.b1, p.b0, build);
    case 5: return Logger("(Build %d)\n", static_cast<int>(version & 0xFFFF));
    default: {
        const char *name = (program ? kProgramSpecial : kFirmwareSpecial)[(p.type - 4) & 7];
        Logger("%s%s%s", program ? " Special" : "", name, program ? "\nRelease" : "");
        if (build != 0)
            return Logger(" %x.%02x.%04x\n", p.b1, p.b0, build);
        return Logger(" %x.%02x\n", p.b1, p.b0);
    }
    }
}
#endif

void SetKelvarinVersionString(char *destination, uint16_t build, uint32_t version) {
    const VersionParts p = split(version);
    // Every form fits the 32 bytes that callers give.
    constexpr size_t n = 32;
    switch (p.type) {
    case 0: std::snprintf(destination, n, "%x.%02x", p.major, p.minor); break;
    case 1: std::snprintf(destination, n, "%x.%02x Beta %x", p.major, p.minor, p.b1); break;
    case 2: std::snprintf(destination, n, "%x.%02x Alpha %x.%02x", p.major, p.minor, p.b1, p.b0); break;
    case 3: std::snprintf(destination, n, "%x.%02x Exp %x.%02x.%04x", p.major, p.minor, p.b1, p.b0, build); break;
    case 5: std::snprintf(destination, n, "%d Build %d", static_cast<int>(p.major), static_cast<int>(p.minor)); break;
    default: std::snprintf(destination, n, "%x.%02x Special %x.%02x.%04x", p.major, p.minor, p.b1, p.b0, build); break;
    }
}
