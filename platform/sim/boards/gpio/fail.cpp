// Scripted memory for the port and memory driver family: reads of an
// address that fail ("gpio fail ADDR [COUNT]", for the tools' error paths)
// and the bytes a window board holds from the start (catalogue attribute
// seed=OFFSET:HEX).
#include "gpio/sim.h"

#include <cerrno>
#include <cstdlib>

namespace gpiosim {

namespace {
// A number of the whole word in base 16 (addresses) or 10 (counts).
bool whole_number(const std::string &w, int base, unsigned long max, unsigned long &v) {
    if (w.empty() || w.size() > 16)
        return false;
    char *end = nullptr;
    errno = 0;
    v = std::strtoul(w.c_str(), &end, base);
    return errno == 0 && end && *end == '\0' && w[0] != '-' && w[0] != '+' && v <= max;
}
}  // namespace

bool read_fails(World &w, uint32_t address, uint32_t count) {
    if (w.read_fails.empty() || count == 0)
        return false;
    // The failing addresses within [address, address + count).
    const uint64_t end = uint64_t(address) + count;
    auto it = w.read_fails.lower_bound(address);
    if (it == w.read_fails.end() || it->first >= end)
        return false;
    if (it->second > 0 && --it->second == 0)
        w.read_fails.erase(it);
    return true;
}

// gpio fail ADDR [COUNT]: the next COUNT reads (none given: every read)
// covering the hexadecimal address fail with EIO; COUNT 0 ends it.
std::string fail_control(World &w, const std::vector<std::string> &args) {
    unsigned long address = 0, count = 0;
    const bool counted = args.size() == 3;
    if ((args.size() != 2 && !counted) || !whole_number(args[1], 16, 0xFFFFFFFFUL, address) ||
        (counted && !whole_number(args[2], 10, 1000000UL, count)))
        return "error: usage: gpio fail ADDR [COUNT]";
    const auto at = static_cast<uint32_t>(address);
    if (counted && count == 0)
        w.read_fails.erase(at);
    else
        w.read_fails[at] = counted ? static_cast<long>(count) : -1;
    return "ok";
}

bool seed_memory(const kvsim::Device &d, Board &b, std::string *err) {
    const std::string spec = d.attr("seed");
    if (spec.empty())
        return true;
    const size_t colon = spec.find(':');
    unsigned long offset = 0;
    Bytes bytes;
    std::string off = colon == std::string::npos ? "" : spec.substr(0, colon);
    if (off.size() > 2 && off[0] == '0' && (off[1] == 'x' || off[1] == 'X'))
        off = off.substr(2);
    if (off.empty() || !whole_number(off, 16, 0xFFFFFFFFUL, offset) || !parse_hex(spec.substr(colon + 1), bytes) ||
        b.modules.empty()) {
        *err = d.name + ": bad seed=" + spec;
        return false;
    }
    for (auto &m : b.modules) {
        if (offset + bytes.size() > m->size()) {
            *err = d.name + ": seed= beyond the board's memory";
            return false;
        }
        m->memory().put(static_cast<uint32_t>(offset), bytes);
    }
    return true;
}

}  // namespace gpiosim
