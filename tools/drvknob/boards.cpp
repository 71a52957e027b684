// The board reader of drvknob: the vectors of the module from the vector
// list, then one board entry and one board-information entry per line of
// the module's device files, "%s %hu %x %s %x %hx %hx %s" (a "bri" board
// also a ninth hexadecimal field, its basic-rate line number). Device name
// at most 15 characters, subdevice 3, keyword 31: a longer one refuses the
// line. The block holds the boards the counting pass found; a file that
// holds more stores no more than that and fails the count check.
#include "drvknob.h"

#include "cf_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kvbytes.h>
#include <kvos.h>

namespace {
// Turns the lines of the device files into one block: a module entry, then n board entries, then n
// information entries. drvknob_read_boards gets the vectors first, because settle needs them for
// each line, and then hands the rows in use to read_file one after another. The running totals of
// boards and logical devices are passed by reference through all the files, and they also give the
// place of the next entry. At the end they are compared with the totals counted earlier in pdc, so
// a file changed between the two passes is noticed when its totals differ.
constexpr size_t kNameMax = 15, kSubdevMax = 3, kTypeMax = 31;
// Seven fields are enough because the keyword may be absent; it then stays "", which has its own
// row in the type table.
constexpr int kMinVector = 2, kMaxVector = 15, kMinFields = 7;
constexpr uint16_t kNoPort = 0xFFFF;
constexpr uint32_t kNoLine = 0xFF, kHighMemory = 0x100000;

// The module's default and locator vectors; 0 or 2 after a message.
int read_vectors(const char *pname, const char *vecpath, Vectors &v) {
    // A null path means that the name did not fit, and the message then falls back to kVecFile.
    // free takes the null rows of that case too.
    int count = 0;
    cf_ventry *rows = vecpath ? cf_getveclist(vecpath, kSramModule, &count) : nullptr;
    if (!rows || count == 0) {
        std::printf("%s: cannot read: %s\n", pname, vecpath ? vecpath : kVecFile);
        std::free(rows);
        return 2;
    }
    int r = 0;
    for (int i = 0; i < count && r == 0; ++i) {
        const cf_ventry &e = rows[i];
        if (e.vector < kMinVector || e.vector > kMaxVector) {
            std::printf("%s: invalid vector:%d in: %s\n", pname, e.vector, vecpath);
            r = 2;
        } else if (std::strcmp(e.type, "DEFAULT") == 0) {
            // A second row of the same type replaces the first.
            v.def = e.vector;
        } else if (std::strcmp(e.type, "LOCATOR") == 0) {
            v.locator = e.vector;
        } else {
            std::printf("%s: unknown type: %s in %s\n", pname, e.type, vecpath);
            r = 2;
        }
    }
    std::free(rows);
    // With one of the two types absent its vector stays 0, which differs from the other and is
    // accepted here; a board that then needs the absent one is refused in read_file.
    if (r == 0 && v.def == v.locator) {
        std::printf("%s: invalid file: %s\n", pname, vecpath);
        r = 2;
    }
    return r;
}

// One board line as read.
struct Line {
    // One character more than the limit and the terminator: the scan width of 16 lets a name of 16
    // characters arrive whole enough for cf_fits to see that it is over 15. subdev and type work
    // the same way.
    char name[kNameMax + 2] = {};
    unsigned short nchn = 0;
    unsigned prot = 0;
    char subdev[kSubdevMax + 2] = {};
    unsigned physaddr = 0;
    unsigned short smemlen = 0, port = 0;
    char type[kTypeMax + 2] = {};
    unsigned line = 0;
};

bool read_line(const CfLines &in, Line &l) {
    if (in.too_long())
        return false;
    const bool bri = std::strncmp(in.c_str(), "bri", 3) == 0;
    // Set before the scan, so a "bri" line with eight fields keeps kNoLine and other boards keep
    // 0.
    l.line = bri ? kNoLine : 0;  // a ninth field replaces it
    const char *fmt = bri ? "%16s %hu %x %4s %x %hx %hx %32s %x" : "%16s %hu %x %4s %x %hx %hx %32s";
    // Both formats share one argument list; the shorter one has no conversion for l.line, and
    // sscanf ignores the argument left over.
    const int n = std::sscanf(in.c_str(), fmt, l.name, &l.nchn, &l.prot, l.subdev, &l.physaddr, &l.smemlen, &l.port,
                              l.type, &l.line);
    return n >= kMinFields && cf_fits(l.name, kNameMax) && cf_fits(l.subdev, kSubdevMax) && cf_fits(l.type, kTypeMax);
}

// The vector and port word a board of this line starts with.
void settle(const Line &l, const Vectors &v, const BoardType &t, uint16_t &vector, uint16_t &port) {
    // The low byte of the protocol word is the board's own vector when it is above 15; smaller
    // values fall back to the locator vector. So 0x0120 gives 32, while 0x0105 gives the locator.
    const int board = (l.prot & 0xFF) > 15 ? static_cast<int>(l.prot & 0xFF) : v.locator;
    switch (t.vector) {
    case BoardVector::BoardOrDefault:
        // With locator 5 and default 3, a board at 0xD0000 gets 3 and one at 0x100000 gets 5, as
        // long as its protocol byte is not above 15.
        vector = static_cast<uint16_t>(board != 0 && l.physaddr >= kHighMemory ? board : v.def);
        break;
    case BoardVector::Board: vector = static_cast<uint16_t>(board); break;
    case BoardVector::Default: vector = static_cast<uint16_t>(v.def); break;
    case BoardVector::None: vector = 0; break;
    }
    port = l.port;
    switch (t.port) {
    case BoardPort::NoneWhenZeroAndLow:
        // A zero port is kept when the vector came from the protocol byte, since the value is then
        // above 15.
        if (l.port == 0 && board <= 15)
            port = kNoPort;
        break;
    case BoardPort::None: port = kNoPort; break;
    case BoardPort::NoneWhenZero:
        if (l.port == 0)
            port = kNoPort;
        break;
    case BoardPort::AsRead: break;
    }
}

// The boards of one device file into the block; 0, 1 or 2.
int read_file(const char *pname, const char *path, bool fits, const Vectors &v, uint8_t *block, size_t n,
              uint32_t &boards, uint32_t &logdevs) {
    // A path that did not fit is not opened, but it is still printed in the message below.
    std::FILE *f = fits ? std::fopen(path, "r") : nullptr;
    if (!f) {
        std::printf("%s: cannot open: %s\n", pname, path);
        return 1;
    }
    CfLines in(f);
    int r = 0;
    while (r == 0 && in.next()) {
        Line l;
        if (!read_line(in, l)) {
            std::printf("%s: %s: invalid line:\n\t%s\n", pname, path, in.c_str());
            r = 2;
            break;
        }
        uint16_t vector = 0, port = 0;
        const BoardType &t = board_type(l.type);
        settle(l, v, t, vector, port);
        // Reached by an unknown keyword, whose table row has BoardVector::None, and by a board
        // that falls back on a vector the list did not give.
        if (vector == 0) {
            std::printf("%s: No vector for: %s\n", pname, l.name);
            r = 2;
            break;
        }
        // One more than the channel count, as cf_cntpmdevs reckons it, or the totals could not
        // agree: 4 channels give 5.
        const uint16_t bdlogdevs = static_cast<uint16_t>(l.nchn + 1);
        // Keeps the writes inside the block, while the totals below go on counting so that the
        // surplus is found by the count check.
        if (boards < n) {
            uint8_t *e = block + gn::kEntrySize + boards * gn::kBoardSize;
            // Copied without a terminator, because the block is zeroed beforehand.
            std::memcpy(e + gn::kBoardName, l.name, std::strlen(l.name));
            std::memcpy(e + gn::kBoardSubdev, l.subdev, std::strlen(l.subdev));
            kvrn::put_u16le(e + gn::kBoardLogdevs, bdlogdevs);
            kvrn::put_u16le(e + gn::kBoardVector, vector);
            // The information entries start after all n board entries, not after those stored so
            // far: with n at 3, board 1 has its information behind three board entries and one
            // information entry.
            uint8_t *info = block + gn::kEntrySize + n * gn::kBoardSize + boards * gn::kInfoSize;
            kvrn::put_u32le(info + gn::kInfoCode, t.code);
            kvrn::put_u32le(info + gn::kInfoAddress, l.physaddr);
            kvrn::put_u16le(info + gn::kInfoMemLen, l.smemlen);
            kvrn::put_u16le(info + gn::kInfoPort, port);
            kvrn::put_u32le(info + gn::kInfoLine, l.line);
        }
        boards += 1;
        logdevs += bdlogdevs;
    }
    std::fclose(f);
    return r;
}
}  // namespace

int drvknob_read_boards(const char *pname, const cf_mentry *list, uint8_t *block, const uint8_t *pdc, size_t n) {
    char vecbuf[kPathSize];
    const char *vecpath = kvrn_path(kVecFile, vecbuf, sizeof vecbuf);
    Vectors v;
    if (int r = read_vectors(pname, vecpath, v); r != 0)
        return r;
    std::memcpy(block + gn::kEntryName, kSramModule, std::strlen(kSramModule));
    // The module entry carries the size in bytes of the information entries that end the block.
    kvrn::put_u32le(block + gn::kEntryWord, static_cast<uint32_t>(n * gn::kInfoSize));
    uint32_t boards = 0, logdevs = 0;
    for (const cf_mentry *row = list; row->file[0]; ++row) {
        // These must be the rows that cf_cntpmdevs counted with flag 1: in use and of this module.
        // The module field is compared over its full size at most.
        if (!row->fflag || std::strncmp(row->module, kSramModule, sizeof row->module) != 0)
            continue;
        char path[kPathSize];
        const bool fits = cf_filepath(path, row->file, "cfg");
        if (int r = read_file(pname, path, fits, v, block, n, boards, logdevs); r != 0)
            return r;
    }
    // Capped at n, so the count in the block never promises entries that were not stored.
    const uint32_t stored = static_cast<uint32_t>(boards < n ? boards : n);
    kvrn::put_u32le(block + gn::kEntryCount, stored);
    kvrn::put_u32le(block + gn::kEntryLogdevs, logdevs);
    const uint32_t want = kvrn::get_u32le(pdc + gn::kEntryCount),
                   want_logdevs = kvrn::get_u32le(pdc + gn::kEntryLogdevs);
    if (boards != want) {
        std::printf("%s: board count error: %d, %d.\n", pname, static_cast<int>(want), static_cast<int>(boards));
        return 3;
    }
    if (logdevs != want_logdevs) {
        std::printf("%s: logdev count error: %d %d.\n", pname, static_cast<int>(want_logdevs),
                    static_cast<int>(logdevs));
        return 3;
    }
    return 0;
}
