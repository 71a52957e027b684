// kvsim's journal of served requests (see journal.h).
#include "kvsim_journal.h"

#include <cerrno>
#include <cstring>

namespace kvsim {

namespace {
// Appends one text line per served request to a file, with bytes written as hex. While no file is
// open the writers return at once, so the driver calls them without asking.
constexpr int kIoctlStr = 0x5308;
}

Journal::~Journal() {
    if (f_)
        std::fclose(f_);
}

// A second call keeps the file already open and ignores the new path.
bool Journal::open(const std::string &path, std::string *err) {
    if (f_)
        return true;
    f_ = std::fopen(path.c_str(), "a");
    if (!f_ && err)
        *err = "cannot open the journal " + path + ": " + std::strerror(errno);
    return f_ != nullptr;
}

// The bytes 0A FF give "0AFF"; nothing left from "from" on gives "-", which keeps the field in its
// place.
std::string journal_hex(const Bytes &b, size_t from) {
    if (from >= b.size())
        return "-";
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve((b.size() - from) * 2);
    for (size_t i = from; i < b.size(); ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 0x0F];
    }
    return out;
}

void Journal::line(const std::string &text) {
    if (!f_)
        return;
    std::fputs(text.c_str(), f_);
    std::fputc('\n', f_);
    // Flushed per line, so a reader sees each request at once.
    std::fflush(f_);
}

void Journal::ioctl(const Ioctl &io, const IoctlAnswer &a) {
    if (!f_)
        return;
    const auto &formats = registry().journal_formats;
    auto it = formats.find(io.node);
    // A formatter registered for the node replaces both default forms below.
    if (it != formats.end()) {
        line(it->second(io, a));
        return;
    }
    if (io.request != kIoctlStr) {
        line(io.node + " push " + io.module());
        return;
    }
    line(io.node + " " + std::to_string(io.cmd) + " " + std::to_string(io.bytes.size()) + " " + journal_hex(io.bytes));
}

void Journal::message(const Msg &m) {
    if (!f_)
        return;
    // Large enough: four 32-bit values would need 49 characters.
    char head[64];
    std::snprintf(head, sizeof head, " msg %u %u 0x%X %u ", m.handle(), m.msg_type(), m.ident(), m.kv_cmd());
    line(m.node + head + (m.ctl ? journal_hex(*m.ctl) : "-") + " " + (m.data ? journal_hex(*m.data) : "-"));
}

}  // namespace kvsim
