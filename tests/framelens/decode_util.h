// Decodes a trace file held in memory into a listing string.
#pragma once

#include <string>

#include "framelens.h"

struct Decoded {
    int status;
    std::string listing;
};

inline void append_to_string(void *ctx, const char *bytes, size_t n) {
    static_cast<std::string *>(ctx)->append(bytes, n);
}

inline Decoded decode(const std::string &file, bool hex_text) {
    Decoded d;
    d.status = framelens_decode_memory(reinterpret_cast<const unsigned char *>(file.data()), file.size(),
                                       hex_text ? 1 : 0, append_to_string, &d.listing);
    return d;
}
