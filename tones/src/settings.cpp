// The settings file pbxsetting.txt: in $KVRNCFGPATH when set, else in
// /usr/kelvarin/cfg (under $KVRN_ROOT when that is set). Only the first three
// lines count, each read into a 100-character buffer (a longer line counts
// in pieces); a line is split into tokens at blanks, "=", tabs and
// newlines, and a line whose first token is the key gives its second token.
// A path that does not fit counts as a missing file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvos.h"
#include "tonebank.h"

namespace {

constexpr std::size_t kPathSize = 256;
constexpr std::size_t kLineSize = 100;
constexpr int kLines = 3;
constexpr const char kFileName[] = "/pbxsetting.txt";
constexpr const char kDefaultPath[] = "/usr/kelvarin/cfg/pbxsetting.txt";
constexpr const char kSeparators[] = " =\t\n";

bool settings_path(char *out) {
    const char *dir = std::getenv("KVRNCFGPATH");
    if (dir != nullptr) {
        const int n = std::snprintf(out, kPathSize, "%s%s", dir, kFileName);
        return n >= 0 && static_cast<std::size_t>(n) < kPathSize;
    }
    return kvrn_path(kDefaultPath, out, kPathSize) != nullptr;
}

// The second token of the first of the first three lines whose first token
// is key; false when no such line exists.
bool lookup(const char *key, char *value, std::size_t size) {
    char path[kPathSize];
    if (!settings_path(path))
        return false;
    std::FILE *f = std::fopen(path, "re");
    if (f == nullptr)
        return false;
    bool found = false;
    char line[kLineSize];
    for (int i = 0; i < kLines && !found && std::fgets(line, sizeof line, f) != nullptr; ++i) {
        char *save = nullptr;
        const char *first = strtok_r(line, kSeparators, &save);
        if (first == nullptr || std::strcmp(first, key) != 0)
            continue;
        const char *second = strtok_r(nullptr, kSeparators, &save);
        if (second == nullptr)
            continue;
        std::snprintf(value, size, "%s", second);
        found = true;
    }
    std::fclose(f);
    return found;
}

// 0 (on) when one of the first three lines sets key to "YES".
int switched_on(const char *key) {
    char path[kPathSize];
    if (!settings_path(path))
        return 1;
    std::FILE *f = std::fopen(path, "re");
    if (f == nullptr)
        return 1;
    int result = 1;
    char line[kLineSize];
    for (int i = 0; i < kLines && result != 0 && std::fgets(line, sizeof line, f) != nullptr; ++i) {
        char *save = nullptr;
        const char *first = strtok_r(line, kSeparators, &save);
        if (first == nullptr || std::strcmp(first, key) != 0)
            continue;
        const char *second = strtok_r(nullptr, kSeparators, &save);
        if (second != nullptr && std::strcmp(second, "YES") == 0)
            result = 0;
    }
    std::fclose(f);
    return result;
}

}  // namespace

extern "C" {

int tsf_GetTSFFileName(char *path) {
    if (path == nullptr)
        return TSF_IOERR;
    return lookup("KVRNTSFFILEPATH", path, kPathSize) ? TSF_SUCCESS : TSF_IOERR;
}

int tsf_IsTSFInEffect(void) { return switched_on("KVRNTSFSUPPORT"); }

int tsf_IsDisconnectInEffect(void) { return switched_on("KVRNDISCONNECTTONE"); }
}
