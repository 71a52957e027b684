// Catalogue parser. One statement per line, '#' starts a comment:
//   device NAME HANDLE KIND [key=value ...]
//   info NAME HEXBYTES...        appends bytes to NAME's information block
//   infofile NAME PATH           the block is the file's bytes
// The attribute infosize=N pads (or cuts) the block to N bytes at the end.
#include <kvbytes.h>
#include "kvsim_catalogue.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kvsim {

namespace {

// Turns catalogue text into a list of devices, checking each word before it is stored.
// load_catalogue reads the file and passes its folder on, so that parse_catalogue can find
// relative infofile paths. The parser works on a Catalogue of its own and moves it to the caller
// only after the last line, so a failed parse leaves the caller's one as it was. Order matters in
// the text: a device line must come before the info lines that name it.
std::vector<std::string> split_words(const std::string &line) {
    std::vector<std::string> out;
    std::istringstream is(line);
    std::string w;
    while (is >> w)
        out.push_back(w);
    return out;
}

// Base 0 makes "0x10" 16 and "010" 8. Signs are refused first because strtoull would accept "-1"
// and wrap it to a huge value. errno is cleared since strtoull sets it on overflow but does not
// reset it, and the whole word must be used up.
bool parse_u32(const std::string &s, uint32_t &v) {
    if (s.empty() || s[0] == '-' || s[0] == '+')
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long x = std::strtoull(s.c_str(), &end, 0);
    if (errno || !end || *end || x > 0xFFFFFFFFull)
        return false;
    v = static_cast<uint32_t>(x);
    return true;
}

bool valid_name(const std::string &n) {
    if (n.empty() || n.size() > kMaxNameLen)
        return false;
    // The unsigned type keeps bytes from 0x80 up positive, so the upper test refuses them.
    for (unsigned char c : n)
        if (c <= ' ' || c >= 0x7F)
            return false;
    return true;
}

bool valid_kind(const std::string &k) {
    if (k.empty())
        return false;
    for (unsigned char c : k)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// "." and ".." would pass the character test below, so they are refused by name; '/' is not in the
// accepted set.
bool valid_node(const std::string &n) {
    if (n.empty() || n.size() > kMaxNameLen || n == "." || n == "..")
        return false;
    for (unsigned char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

using kvrn::hex_digit;

// Two digits make one byte: "1aF0" appends 0x1A and 0xF0. A bad digit late in the word leaves the
// earlier bytes in out, which does no harm here because the caller then drops the whole catalogue.
bool append_hex(const std::string &word, Bytes &out) {
    if (word.size() % 2)
        return false;
    for (size_t i = 0; i < word.size(); i += 2) {
        int hi = hex_digit(word[i]), lo = hex_digit(word[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// An empty file is not an error: it gives an empty string and true.
bool read_file(const std::string &path, std::string &out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

bool parse_catalogue(const std::string &text, const std::string &origin, const std::string &base_dir, Catalogue &out,
                     std::string *err) {
    Catalogue cat;
    // Holds indexes, not pointers, because cat.devices may move its elements as it grows.
    std::map<std::string, size_t> by_name;
    std::set<uint32_t> handles;
    std::istringstream is(text);
    std::string line;
    int lineno = 0;
    // Returns false so that a check can end the parse with "return fail(...)"; the text reads
    // "origin:12: message".
    auto fail = [&](const std::string &msg) {
        if (err)
            *err = origin + ":" + std::to_string(lineno) + ": " + msg;
        return false;
    };
    // Starts with the nodes the driver serves itself, so no device can claim one.
    std::set<std::string> nodes{"kvln", "kvsimctl"};
    while (std::getline(is, line)) {
        ++lineno;
        // The cut is made before the words are split, so a '#' inside an attribute value starts a
        // comment too.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        auto w = split_words(line);
        if (w.empty())
            continue;
        if (w[0] == "device") {
            if (w.size() < 4)
                return fail("device needs NAME HANDLE KIND");
            Device d;
            d.name = w[1];
            if (!valid_name(d.name))
                return fail("bad device name \"" + d.name + "\" (1 to 31 printable characters)");
            if (by_name.count(d.name))
                return fail("device \"" + d.name + "\" named twice");
            if (!parse_u32(w[2], d.handle) || d.handle == kNoHandle)
                return fail("bad handle \"" + w[2] + "\"");
            // Compared as numbers: "0x10" and "16" are the same handle.
            if (!handles.insert(d.handle).second)
                return fail("handle " + w[2] + " given twice");
            d.kind = w[3];
            if (!valid_kind(d.kind))
                return fail("bad kind \"" + d.kind + "\"");
            for (size_t i = 4; i < w.size(); ++i) {
                // The first '=' divides the word, so "a=b=c" gives key "a" and value "b=c". "a="
                // stores an empty value, and a repeated key keeps the last one.
                size_t eq = w[i].find('=');
                if (eq == std::string::npos || eq == 0)
                    return fail("expected key=value, got \"" + w[i] + "\"");
                d.attrs[w[i].substr(0, eq)] = w[i].substr(eq + 1);
            }
            // Only checked here; the size is applied after the last line, once the info lines have
            // filled the block.
            if (d.attrs.count("infosize")) {
                uint32_t n = 0;
                if (!parse_u32(d.attrs["infosize"], n) || n > kMaxInfoSize)
                    return fail("bad infosize");
            }
            if (d.attrs.count("node")) {
                // The node becomes a socket in the driver's folder: a plain
                // name only, never a path.
                const std::string &n = d.attrs["node"];
                if (!valid_node(n))
                    return fail("bad node name \"" + n + "\" (1 to 31 letters, digits, '_', '-' or '.', not a path)");
                if (!nodes.insert(n).second)
                    return fail("node \"" + n + "\" already served");
            }
            by_name[d.name] = cat.devices.size();
            cat.devices.push_back(std::move(d));
        } else if (w[0] == "info" || w[0] == "infofile") {
            if (w.size() < 3)
                return fail(w[0] + " needs NAME and bytes");
            auto it = by_name.find(w[1]);
            if (it == by_name.end())
                return fail("no device \"" + w[1] + "\" before this line");
            Device &d = cat.devices[it->second];
            if (w[0] == "info") {
                // Each word needs an even number of digits on its own. Further info lines for the
                // same device add to the block.
                for (size_t i = 2; i < w.size(); ++i)
                    if (!append_hex(w[i], d.info))
                        return fail("bad hex bytes \"" + w[i] + "\"");
            } else {
                if (w.size() != 3)
                    return fail("infofile needs NAME PATH");
                std::string path = w[2];
                if (path[0] != '/' && !base_dir.empty())
                    path = base_dir + "/" + path;
                std::string bytes;
                if (!read_file(path, bytes))
                    return fail("cannot read " + path);
                // Replaces what earlier info lines gave; later info lines add to the file's bytes.
                d.info.assign(bytes.begin(), bytes.end());
            }
            if (d.info.size() > kMaxInfoSize)
                return fail("information block longer than " + std::to_string(kMaxInfoSize) + " bytes");
        } else {
            return fail("unknown statement \"" + w[0] + "\"");
        }
    }
    // With infosize=16, a block of 4 bytes gains 12 zeros and one of 20 loses its last 4.
    for (auto &d : cat.devices) {
        uint32_t n = 0;
        if (d.attrs.count("infosize") && parse_u32(d.attrs["infosize"], n))
            d.info.resize(n, 0);
    }
    out = std::move(cat);
    return true;
}

bool load_catalogue(const std::string &path, Catalogue &out, std::string *err) {
    std::string text;
    if (!read_file(path, text)) {
        if (err)
            *err = path + ": cannot read";
        return false;
    }
    std::string dir;
    size_t slash = path.rfind('/');
    // "conf/a.txt" gives "conf" and "/a.txt" gives "/". A path without a slash leaves dir empty,
    // and relative paths are then used as they stand.
    if (slash != std::string::npos)
        dir = path.substr(0, slash == 0 ? 1 : slash);
    return parse_catalogue(text, path, dir, out, err);
}

}  // namespace kvsim
