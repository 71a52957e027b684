// Chooses the kind tables of a run from the firmware files present in the
// data directory: two passes over the directory, each file name upper-cased
// and tested for every pattern of the pass as a substring.
#include <dirent.h>

#include <cstring>
#include <string>

#include "bp_tables.h"

namespace {
bool scan(const char *path, int pass, uint32_t &found) {
    DIR *dir = opendir(path);
    if (!dir)
        return false;
    while (const dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        for (char &c : name)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        for (const FirmwarePattern *p = FwlPatterns; p->pass; ++p) {
            if (p->pass != pass)
                continue;
            for (const std::string &pattern : FirmwarePatternTexts(*p)) {
                if (name.find(pattern) != std::string::npos) {
                    SelectBoardType(p->select, p->table);
                    found |= p->found;
                    break;
                }
            }
        }
    }
    closedir(dir);
    return true;
}
}  // namespace

int SelectBoardsFromFWLs(const char *path) {
    uint32_t found = 0;
    if (!scan(path, 1, found) || !scan(path, 2, found))
        return 1;
    return found ? 0 : 1;
}
