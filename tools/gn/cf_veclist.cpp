// The vector list: the interrupt vectors of one module. Each data line is
// "%s %d %s": module name (at most 7 characters), vector, vector type (at
// most 7); the counting pass takes the first word (at most 31 characters).
// A field longer than its limit refuses the line.
#include "gnctl.h"

#include "cf_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Goes over the file twice: the first pass counts the lines that name the wanted module, the
// second parses the data lines in full and keeps the matching rows in an array sized by that
// count. One malformed line fails the whole call, even when it belongs to another module. The
// caller's count is written only on success.
constexpr size_t kWordMax = 31, kNameMax = 7;
constexpr int kShiftedVector = 2, kStoredVector = 9;

// The scan takes up to 32 characters, one past the limit, so a longer word is noticed rather than
// cut.
bool first_word(const CfLines &in, char (&word)[kWordMax + 2]) {
    return !in.too_long() && std::sscanf(in.c_str(), "%32s", word) == 1 && cf_fits(word, kWordMax);
}

bool read_row(const CfLines &in, cf_ventry &row) {
    char module[kNameMax + 2] = {}, type[kNameMax + 2] = {};
    int vector = 0;
    if (in.too_long() || std::sscanf(in.c_str(), "%8s %d %8s", module, &vector, type) != 3 ||
        !cf_fits(module, kNameMax) || !cf_fits(type, kNameMax))
        return false;
    // At most 7 characters got past cf_fits, so the 8 bytes copied include the terminating zero.
    std::memcpy(row.module, module, sizeof row.module);
    std::memcpy(row.type, type, sizeof row.type);
    row.vector = vector == kShiftedVector ? kStoredVector : vector;
    return true;
}

void invalid(const char *path, const CfLines &in) {
    std::printf("cf_getveclist: %s: invalid line:\n\t%s\n", path, in.c_str());
}
}  // namespace

cf_ventry *cf_getveclist(const char *path, const char *module, int *count) {
    std::FILE *f = std::fopen(path, "r");
    if (!f) {
        std::printf("cf_getveclist: cannot open %s\n", path);
        return nullptr;
    }
    CfLines in(f);
    size_t n = 0;
    while (in.next()) {
        char word[kWordMax + 2] = {};
        // A module name of 8 characters passes this check, but read_row refuses it in the second
        // pass.
        if (!first_word(in, word)) {
            invalid(path, in);
            std::fclose(f);
            return nullptr;
        }
        if (std::strcmp(word, module) == 0)
            ++n;
    }
    if (n == 0) {
        std::printf("cf_getveclist: no entries found in %s\n", path);
        std::fclose(f);
        return nullptr;
    }
    // The extra row stays zeroed, so an empty module name follows the last stored row.
    auto *rows = static_cast<cf_ventry *>(std::calloc(n + 1, sizeof(cf_ventry)));
    if (!rows) {
        std::printf("cf_getveclist: out of memory\n");
        std::fclose(f);
        return nullptr;
    }
    in.rewind();
    size_t i = 0;
    while (in.next()) {
        cf_ventry row{};
        if (!read_row(in, row)) {
            invalid(path, in);
            std::free(rows);
            std::fclose(f);
            return nullptr;
        }
        if (std::strcmp(row.module, module) != 0)
            continue;
        // Bounds the writes should the file grow between the passes.
        if (i < n)
            rows[i++] = row;
    }
    std::fclose(f);
    *count = static_cast<int>(i);
    return rows;
}
