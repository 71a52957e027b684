// Translations between WAVE headers and the board's codes: format tags and
// codings, header rates and rate codes.
#include "kvnames.h"
#include "vc_core.h"

namespace {

struct TagRow {
    unsigned short tag;
    unsigned short coding;
};

// Encode_XlatTable: {format tag, coding} in search order.
const TagRow kEncodeXlat[] = {
    {0x0001, 8}, {0x0007, 7}, {0x0006, 3}, {0x0101, 7}, {0x0102, 3}, {0x0017, 1}, {0x0031, 13},
};

struct RateRow {
    unsigned long code;
    unsigned long hz;  // written into a header
    unsigned long lo, hi;  // accepted from a header: lo <= hz < hi
};

const RateRow kRates[] = {
    {DRT_6KHZ, 6000, 5751, 6250},
    {DRT_8KHZ, 8000, 7751, 8250},
    {DRT_11KHZ, 11025, 10776, 11275},
};

}  // namespace

extern "C" {

int _WaveEncodingXlat(unsigned short value, int mode) {
    for (const TagRow &r : kEncodeXlat) {
        if (mode == 1 && r.tag == value)
            return r.coding;
        if (mode != 1 && r.coding == value)
            return r.tag;
    }
    return -1;
}

unsigned long _WavePlayRate(unsigned long hz) {
    for (const RateRow &r : kRates)
        if (hz >= r.lo && hz < r.hi)
            return r.code;
    return static_cast<unsigned long>(-1);
}

int _WaveRecordRate(unsigned long code) {
    for (const RateRow &r : kRates)
        if (r.code == code)
            return static_cast<int>(r.hz);
    return -1;
}
}
