// The counts of the master list: modules (checked against the driver's
// count), the boards and logical devices of each module from its device
// files, and the module table the driver is started with.
#include "gnctl.h"

#include "cf_lines.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <kvbytes.h>
#include <kvos.h>

namespace {
// Counts what the master list describes, on three levels. cf_cntpms counts the module rows,
// cf_cntpmdevs adds up the boards and logical devices of the module named in an entry, and
// cf_cntalldevs fills a whole table by calling the latter for each entry. The entry is both input
// and output: its name must be set before the call, and the counts are written beside it. Flag 1
// means rows in use for the device counts, but in cf_cntpms it means that the driver is not asked.
constexpr size_t kFieldMax = kCfLineMax;

int module_rows(const cf_mentry *list) {
    int n = 0;
    // A module may have several rows, and those without mflag are not counted. A null list gives
    // 0.
    for (const cf_mentry *r = list; r && r->file[0]; ++r)
        if (r->mflag)
            ++n;
    return n;
}

std::string entry_name(const uint8_t *entry) {
    const char *p = reinterpret_cast<const char *>(entry + gn::kEntryName);
    return std::string(p, strnlen(p, gn::kEntryNameSize));
}
}  // namespace

// The name "vox" with the suffix "cfg" gives ".voxcfg" after kCfgDir. out must hold kPathSize
// bytes; on false it still gets a path, perhaps cut short, because callers print it in their
// messages.
bool cf_filepath(char *out, const char *name, const char *suffix) {
    char plain[kPathSize];
    const int n = std::snprintf(plain, sizeof plain, "%s.%s%s", kCfgDir, name, suffix);
    if (n < 0 || static_cast<size_t>(n) >= sizeof plain) {
        std::snprintf(out, kPathSize, "%s", plain);
        return false;
    }
    if (!kvrn_path(plain, out, kPathSize)) {
        std::memcpy(out, plain, sizeof plain);
        return false;
    }
    return true;
}

int cf_cntpms(const cf_mentry *list, int *count, int flag) {
    const int rows = module_rows(list);
    if (flag != 1) {
        const int fd = kv_open(kGnDevice, O_RDWR);
        if (fd < 0) {
            std::printf("cf_cntpms: cannot open %s - errno %d\n", kGnDevice, errno);
            return 1;
        }
        // Zeroed, so the request carries no data; the driver's count comes back as the result of
        // the ioctl itself.
        strioctl io{};
        io.ic_cmd = GN_CNTPMS;
        const int held = kv_ioctl(fd, I_STR, &io);
        if (held < 0) {
            std::printf("cf_cntpms: ioctl failed\n");
            std::fflush(stdout);
            std::perror("");
            kv_close(fd);
            return 4;
        }
        kv_close(fd);
        if (held != rows) {
            std::printf("cf_cntpms: inconsistent PM count: %d, %d\n", held, rows);
            return 3;
        }
    }
    *count = rows;
    return 0;
}

int cf_cntpmdevs(const cf_mentry *list, uint8_t *entry, int flag) {
    uint32_t boards = 0, logdevs = 0;
    // Cleared first, so a module without a readable device file ends with zero counts and not with
    // old ones.
    kvrn::put_u32le(entry + gn::kEntryCount, 0);
    kvrn::put_u32le(entry + gn::kEntryLogdevs, 0);
    const std::string module = entry_name(entry);
    for (const cf_mentry *r = list; r && r->file[0]; ++r) {
        if (std::strncmp(r->module, module.c_str(), sizeof r->module) != 0 || ((flag & 1) && !r->fflag))
            continue;
        char path[kPathSize];
        std::FILE *f = cf_filepath(path, r->file, "cfg") ? std::fopen(path, "r") : nullptr;
        if (!f) {
            std::printf("cf_cntpmdevs: NOTE: cannot open %s (ignored)\n", path);
            // A file that does not open is no error here: it adds nothing and the result can still
            // be 0.
            continue;
        }
        CfLines in(f);
        while (in.next()) {
            char name[kFieldMax + 1] = {};
            int channels = 0;
            if (in.too_long() || std::sscanf(in.c_str(), "%127s %d", name, &channels) != 2) {
                std::printf("cf_cntpmdevs: %s: bad line:\n\t%s\n", path, in.c_str());
                std::fclose(f);
                return 2;
            }
            boards += 1;
            // A line with 4 channels adds one board and 5 logical devices.
            logdevs += static_cast<uint32_t>(channels) + 1;
        }
        std::fclose(f);
        // Stored after each complete file, so when a later file has a bad line the entry keeps the
        // totals of the files before it.
        kvrn::put_u32le(entry + gn::kEntryCount, boards);
        kvrn::put_u32le(entry + gn::kEntryLogdevs, logdevs);
    }
    return 0;
}

int cf_cntalldevs(const cf_mentry *list, uint8_t *table, int flag) {
    const int rows = module_rows(list);
    const int expected = static_cast<int>(kvrn::get_u32le(table + gn::kTableCount));
    if (rows != expected) {
        std::printf("cf_cntalldevs: ERROR: bad PM count: %d, expected: %d\n", rows, expected);
        return 3;
    }
    uint8_t *entries = table + gn::kTableHead;
    int i = 0;
    for (const cf_mentry *r = list; r && r->file[0]; ++r) {
        if (!r->mflag)
            continue;
        // i moves on for module rows alone, and their number was just found equal to the table's
        // count, so e stays within the table.
        uint8_t *e = entries + static_cast<size_t>(i++) * gn::kEntrySize;
        std::memcpy(e + gn::kEntryName, r->module, sizeof r->module);
        kvrn::put_u32le(e + gn::kEntryCount, 0);
        kvrn::put_u32le(e + gn::kEntryLogdevs, 0);
        // Just the low 16 bits of the parameter are kept: 0x12345 is stored as 0x2345.
        kvrn::put_u32le(e + gn::kEntryWord, static_cast<uint32_t>(r->param) & 0xFFFF);
    }
    // A second pass, because cf_cntpmdevs reads the module name from the entry that the first pass
    // filled. The first failing module ends it, with the counts of lower entries still 0.
    for (int k = rows - 1; k >= 0; --k) {
        uint8_t *e = entries + static_cast<size_t>(k) * gn::kEntrySize;
        const int r = cf_cntpmdevs(list, e, flag);
        if (r != 0) {
            std::printf("cf_cntalldevs: ERROR:%d bad count on %s\n", r, entry_name(e).c_str());
            return r;
        }
    }
    return 0;
}
