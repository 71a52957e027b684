// Builders of the downloader's firmware files for tests, the benchmark and
// the fuzz seeds: FWL records, a file header of a format and version, module
// headers and a host configuration module with feature names, the boot
// file with its header and image, and files written to a path.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace fwlfiles {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes &b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A record of the given total length (its length word says so), type and data.
inline Bytes record(uint8_t type, const Bytes &data, int length = -1) {
    const size_t n = length < 0 ? data.size() + 3 : static_cast<size_t>(length);
    Bytes r(n < 3 ? 3 : n, 0);
    put16(r, 0, static_cast<uint32_t>(n));
    r[2] = type;
    for (size_t i = 0; i < data.size() && 3 + i < r.size(); ++i)
        r[3 + i] = data[i];
    return r;
}

// The file header: format, "arin", firmware version words, build.
inline Bytes header(uint16_t format, uint32_t version = 0x01400000, uint16_t build = 1, uint8_t type = 0) {
    Bytes d(12, 0);
    put16(d, 0, format);
    d[2] = 'a', d[3] = 'r', d[4] = 'i', d[5] = 'n';
    put16(d, 6, version & 0xFFFF);
    put16(d, 8, version >> 16);
    put16(d, 10, build);
    return record(type, d);
}

// A module header record (27 bytes) of a module of the given total length.
inline Bytes module_header(uint16_t module_type, uint32_t module_length) {
    Bytes r = record(17, Bytes(24, 0));
    put32(r, 7, module_length);
    r[11] = 'M';
    put16(r, 25, module_type);
    return r;
}

inline void append(Bytes &to, const Bytes &b) { to.insert(to.end(), b.begin(), b.end()); }

// A host configuration module listing the names, closed by its end record.
inline Bytes host_config(const std::vector<std::string> &names) {
    Bytes body;
    for (const auto &n : names) {
        Bytes d(n.begin(), n.end());
        d.push_back(0);
        append(body, record(1, d));
    }
    append(body, record(255, {}));
    Bytes m = module_header(1, static_cast<uint32_t>(27 + body.size()));
    append(m, body);
    return m;
}

// An FWL file of format 0x111 with the feature names and a payload of n
// bytes in a DSP module (type 5) before the host configuration module.
inline Bytes fwl(const std::vector<std::string> &names, size_t payload = 0, uint32_t version = 0x01400000) {
    Bytes f = header(0x111, version);
    if (payload) {
        Bytes m = module_header(5, static_cast<uint32_t>(27 + payload));
        for (size_t i = 0; i < payload; ++i)
            m.push_back(static_cast<uint8_t>(i * 7 + 3));
        append(f, m);
    }
    append(f, host_config(names));
    return f;
}

// A file of exactly size bytes that starts as an FWL file of no features.
inline Bytes fwl_of_size(size_t size) {
    Bytes f = fwl({}, 0);
    while (f.size() < size)
        f.push_back(static_cast<uint8_t>(f.size() * 13));
    f.resize(size);
    return f;
}

// The boot file: a 69-byte header with start address and image size, then
// the image of image_size bytes (byte i = i & 0xFF, or the given fill).
inline Bytes boot_file(uint16_t image_size, uint32_t start = 0x01000000) {
    Bytes d(66, 0);
    d[2] = 'a', d[3] = 'r', d[4] = 'i', d[5] = 'n';
    put32(d, 6, 0x01500000);
    put32(d, 60, start);
    put16(d, 64, image_size);
    Bytes f = record(3, d);
    for (unsigned i = 0; i < image_size; ++i)
        f.push_back(static_cast<uint8_t>(i));
    return f;
}

inline void write(const std::string &path, const Bytes &b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace fwlfiles
