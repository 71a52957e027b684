// One line of .voxcfg into the record: eight whitespace-separated fields,
// name, channel count (decimal), protocol word (hex), subdevice letters,
// physical address, shared-memory length and port word (hex) and the board
// kind. Reading stops at the first field that is not there or not a number,
// so the fields after it keep the values of the line before. Text fields
// longer than the record's 31 characters refuse the line.
#include "busroute.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace busroute {

namespace {

constexpr size_t kTextMax = 31;

enum class Kind { Text, Dec16, Hex16, Hex32 };
struct Field {
    Kind kind;
    size_t offset;
};

// The fields in line order, at their places in the record.
const Field kFields[] = {
    {Kind::Text, offsetof(VoxCfgInf, vox_name)},      {Kind::Dec16, offsetof(VoxCfgInf, vox_nchn)},
    {Kind::Hex16, offsetof(VoxCfgInf, vox_prot)},     {Kind::Text, offsetof(VoxCfgInf, vox_subdev)},
    {Kind::Hex32, offsetof(VoxCfgInf, vox_physaddr)}, {Kind::Hex32, offsetof(VoxCfgInf, vox_smemlen)},
    {Kind::Hex32, offsetof(VoxCfgInf, vox_port)},     {Kind::Text, offsetof(VoxCfgInf, vox_type)},
};

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The number at the start of word (sign allowed, as scanf takes it); false
// when it has no digit.
bool number(const char *word, size_t len, int base, unsigned long &v) {
    char buf[64];
    size_t n = len < sizeof buf - 1 ? len : sizeof buf - 1;
    std::memcpy(buf, word, n);
    buf[n] = '\0';
    char *end = nullptr;
    v = std::strtoul(buf, &end, base);
    return end != buf;
}

}  // namespace

bool is_comment(const char *line) { return line[0] == '#' || line[0] == ' ' || line[0] == '\n'; }

int read_voxline(const char *line, VoxCfgInf &rec) {
    // A text field longer than the record holds refuses the whole line
    // before anything of it is taken.
    const char *p = line;
    for (const Field &f : kFields) {
        while (*p && blank(*p))
            ++p;
        const char *w = p;
        while (*p && !blank(*p))
            ++p;
        if (f.kind == Kind::Text && static_cast<size_t>(p - w) > kTextMax)
            return kFieldTooLong;
    }
    auto *bytes = reinterpret_cast<unsigned char *>(&rec);
    int read = 0;
    p = line;
    for (const Field &f : kFields) {
        while (*p && blank(*p))
            ++p;
        const char *w = p;
        while (*p && !blank(*p))
            ++p;
        const size_t len = static_cast<size_t>(p - w);
        if (len == 0)
            break;
        unsigned long v = 0;
        if (f.kind == Kind::Text) {
            std::memcpy(bytes + f.offset, w, len);
            bytes[f.offset + len] = '\0';
        } else {
            if (!number(w, len, f.kind == Kind::Dec16 ? 10 : 16, v))
                break;
            if (f.kind == Kind::Hex32) {
                uint32_t v32 = static_cast<uint32_t>(v);
                std::memcpy(bytes + f.offset, &v32, sizeof v32);
            } else {
                uint16_t v16 = static_cast<uint16_t>(v);
                std::memcpy(bytes + f.offset, &v16, sizeof v16);
            }
        }
        ++read;
    }
    return read;
}

bool channel_name(const VoxCfgInf &rec, int c, char *out) {
    char name[64];
    int n = std::snprintf(name, sizeof name, "%s%s%d", rec.vox_name, rec.vox_subdev, c);
    if (n < 0 || static_cast<size_t>(n) >= kChanNameSize)
        return false;
    std::memcpy(out, name, static_cast<size_t>(n) + 1);
    return true;
}

}  // namespace busroute
