// The information block every family of the simulated driver builds on (see
// shared/info_block.h).
#include "shared/info_block.h"

namespace kvsim::info {

namespace {

// Bytes past the end of b count as zero, so a range wholly outside the block is zero too.
bool zero(const Bytes &b, size_t off, size_t n) {
    for (size_t i = off; i < off + n && i < b.size(); ++i)
        if (b[i])
            return false;
    return true;
}

}  // namespace

void put_name(Bytes &b, size_t off, const std::string &s) {
    // One non-zero byte anywhere in the field keeps the text already there, and a field that would
    // cross the end of b is skipped whole.
    if (off + kNameSize > b.size() || !zero(b, off, kNameSize))
        return;
    std::string t = s.substr(0, kNameSize - 1);
    put_bytes(b, off, t.data(), t.size());
}

Bytes base(const Device &dev) {
    Bytes b = dev.info;
    // Sizing comes first because the product code at 961 is indexed below without a bounds check.
    b.resize(kSize, 0);
    put_name(b, kOffName, dev.name);
    if (b[kOffProduct] == 0)
        b[kOffProduct] = static_cast<uint8_t>(dev.attr_long("product", 0));
    return b;
}

void add_flags(Bytes &b, uint32_t bits) { put_u32le(b, kOffFlags, get_u32le(b, kOffFlags) | bits); }

void put_subdevs(Bytes &b, long count, const std::vector<std::string> &names, size_t max_names) {
    if (get_u16le(b, kOffSubdevs) == 0)
        put_u16le(b, kOffSubdevs, static_cast<uint16_t>(count));
    // In a 968-byte block name 25 starts at 924 and fits; name 26 would run from 956 to 988, so
    // put_name drops it.
    for (size_t i = 0; i < names.size() && i < max_names; ++i)
        put_name(b, kOffSubNames + i * kNameSize, names[i]);
}

std::vector<std::string> subdevices(Driver &drv, const std::string &kind, const std::string &board) {
    std::vector<std::string> out;
    for (Device *d : drv.devices())
        if (d->kind == kind && d->attr("board") == board)
            out.push_back(d->name);
    return out;
}

}  // namespace kvsim::info
