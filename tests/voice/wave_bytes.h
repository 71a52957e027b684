// RIFF/WAVE files built byte by byte for the tests: a format chunk of the
// given coding and an optional chunk before it, then the samples 0, 1, 2...
#pragma once

#include <vector>

namespace vtest {

using WaveBytes = std::vector<unsigned char>;

inline void wb_u16(WaveBytes &b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void wb_u32(WaveBytes &b, unsigned v) {
    wb_u16(b, v & 0xFFFF);
    wb_u16(b, v >> 16);
}
inline void wb_id(WaveBytes &b, const char *s) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(s[i]));
}

struct Fmt {
    unsigned tag = 7, channels = 1, hz = 8000, bits = 8, align = 1;
};

inline WaveBytes wave(const Fmt &f, unsigned datalen, unsigned pre_chunk = 0, bool with_data = true) {
    WaveBytes b;
    wb_id(b, "RIFF");
    wb_u32(b, 0);
    wb_id(b, "WAVE");
    if (pre_chunk) {
        wb_id(b, "LIST");
        wb_u32(b, pre_chunk);
        b.insert(b.end(), pre_chunk + (pre_chunk & 1), 'p');
    }
    wb_id(b, "fmt ");
    wb_u32(b, 16);
    wb_u16(b, f.tag);
    wb_u16(b, f.channels);
    wb_u32(b, f.hz);
    wb_u32(b, f.hz * f.bits / 8);
    wb_u16(b, f.align);
    wb_u16(b, f.bits);
    if (with_data) {
        wb_id(b, "data");
        wb_u32(b, datalen);
        for (unsigned i = 0; i < datalen; ++i)
            b.push_back(static_cast<unsigned char>(i));
    }
    return b;
}

}  // namespace vtest
