// The master configuration file: which modules and device files exist.
// Each data line holds five blank-separated fields, "%d %s %s %d %d": file
// flag, device-file name, module name, module flag, module parameter; the
// names are at most 7 characters, and a longer one refuses the line.
#include "gnctl.h"

#include "cf_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kNameMax = 7;

// A data line into row; false when a field is missing or a name too long.
bool read_row(const CfLines &in, cf_mentry &row) {
    if (in.too_long())
        return false;
    char file[kNameMax + 2] = {}, module[kNameMax + 2] = {};
    int fflag = 0, mflag = 0, param = 0;
    if (std::sscanf(in.c_str(), "%d %8s %8s %d %d", &fflag, file, module, &mflag, &param) != 5)
        return false;
    if (!cf_fits(file, kNameMax) || !cf_fits(module, kNameMax))
        return false;
    std::memcpy(row.file, file, sizeof row.file);
    std::memcpy(row.module, module, sizeof row.module);
    row.fflag = fflag;
    row.mflag = mflag;
    row.param = param;
    return true;
}
}  // namespace

cf_mentry *cf_scanmaster(const char *path) {
    std::FILE *f = std::fopen(path, "r");
    if (!f) {
        std::printf("cf_scanmaster: cannot open %s\n", path);
        return nullptr;
    }
    CfLines in(f);
    size_t count = 0;
    while (in.next())
        ++count;
    if (count == 0) {
        std::printf("cf_scanmaster: no entries found in %s\n", path);
        std::fclose(f);
        return nullptr;
    }
    auto *rows = static_cast<cf_mentry *>(std::calloc(count + 1, sizeof(cf_mentry)));
    if (!rows) {
        std::printf("cf_scanmaster: out of memory\n");
        std::fclose(f);
        return nullptr;
    }
    in.rewind();
    for (size_t i = 0; i < count && in.next(); ++i) {
        if (!read_row(in, rows[i])) {
            std::printf("cf_scanmaster: %s: invalid line:\n\t%s\n", path, in.c_str());
            std::free(rows);
            std::fclose(f);
            return nullptr;
        }
    }
    std::fclose(f);
    return rows;
}

int cf_cntsys(const cf_mentry *list, const char *module, int flag) {
    int n = 0;
    for (const cf_mentry *r = list; r && r->file[0]; ++r)
        if (std::strncmp(r->module, module, sizeof r->module) == 0 && (!(flag & 1) || r->fflag))
            ++n;
    return n;
}
