// Element-block search, dumps and board-event data (see lc_ie.h).
#include "lc_ie.h"
#include "lc_calls.h"

#include <kvbytes.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Bytes of an IE_BLK past its length field.
constexpr int kIeCapacity = static_cast<int>(sizeof(IE_BLK::data));
// Used as a mask: an identifier with its top bit set is a whole element by itself, with no length
// byte after it.
constexpr unsigned char kSingleOctet = 0x80;  // identifiers of one-byte elements
// Where the SPID of a terminal request begins.
constexpr size_t kSpidFrom = 3;

const unsigned char *bytes_of(const void *data) { return static_cast<const unsigned char *>(data); }

}  // namespace

int ie_length(const IE_BLK &blk) { return std::clamp(static_cast<int>(blk.length), 0, kIeCapacity); }

bool ie_relayable(const IE_BLK &blk) { return blk.length >= 0 && blk.length <= kIeBytesMax; }

int retrieve_ie(const IE_BLK *blk, unsigned char id, unsigned char *dest) {
    if (!blk || !dest)
        return -1;
    // An element that would run past the block's length, or past the 260
    // bytes a block carries, ends the search.
    const int end = std::min(static_cast<int>(blk->length), kIeBytesMax);
    int pos = 0;
    while (pos < end) {
        const unsigned char ie = blk->data[pos];
        if (ie & kSingleOctet) {
            if (ie == id) {
                // A one-byte element is returned as its own identifier with result 0 and no
                // closing zero. An empty longer element also gives 0, but with dest[0] set to 0.
                dest[0] = ie;
                return 0;
            }
            ++pos;
            continue;
        }
        if (pos + 1 >= end)
            return -1;
        // The length byte allows up to 255 bytes, so dest needs room for 256 with the closing
        // zero.
        const int n = blk->data[pos + 1];
        if (pos + 2 + n > end)
            return -1;
        if (ie == id) {
            std::memcpy(dest, blk->data + pos + 2, static_cast<size_t>(n));
            dest[n] = 0;
            return n;
        }
        // The step covers identifier, length byte and body: a length of 3 at position 0 leads to
        // position 5.
        pos += n + 2;
    }
    return -1;
}

void ie_dump(char *text, const char *head, const char *fmt, const unsigned char *bytes, int n) {
    int used = std::snprintf(text, kDumpTextSize, "%s", head);
    n = std::clamp(n, 0, kDumpBytesMax);
    // snprintf returns the length it wanted, so used can pass the buffer size after a cut; the
    // test then ends the loop before the remaining size could wrap. A 5-character head and 83
    // bytes at 3 characters each make 254, which still fits.
    for (int i = 0; i < n && used >= 0 && static_cast<size_t>(used) < kDumpTextSize - 1; ++i)
        used += std::snprintf(text + used, kDumpTextSize - static_cast<size_t>(used), fmt, bytes[i]);
}

int uui_info_count(const UUI_BLK &u, int limit) {
    return std::min({static_cast<int>(u.length), limit, static_cast<int>(sizeof u.data)});
}

int alarm_code(const void *data, long len) { return data && len >= 1 ? bytes_of(data)[0] : -1; }

bool read_term_request(const void *data, long len, TermRequest *out) {
    if (!data || len < 2)
        return false;
    const unsigned char *b = bytes_of(data);
    out->sapi = b[0];
    out->ces = b[1];
    // The comparison guards the unsigned subtraction: a length of 2 or 3 gives an empty SPID, and
    // a length of 8 leaves 5 characters to search. One byte of spid is kept back for the closing
    // zero.
    const size_t avail = static_cast<size_t>(len) > kSpidFrom ? static_cast<size_t>(len) - kSpidFrom : 0;
    const size_t n = strnlen(reinterpret_cast<const char *>(b + kSpidFrom), std::min(avail, sizeof out->spid - 1));
    std::memcpy(out->spid, b + kSpidFrom, n);
    out->spid[n] = '\0';
    return true;
}

bool read_term_ack(const void *data, long len, unsigned char out[3]) {
    if (!data || len < 5)
        return false;
    std::memcpy(out, bytes_of(data) + 2, 3);
    return true;
}

bool read_term_nack(const void *data, long len, unsigned char *cause) {
    if (!data || len < 3)
        return false;
    *cause = bytes_of(data)[2];
    return true;
}

CRN event_crn_of(const void *data, long len) {
    // All four bytes of the reference must lie within the data.
    if (!data || len < EC_CRN + 4)
        return 0;
    const uint32_t crn = kvrn::get_u32le(bytes_of(data), EC_CRN);
    // The all-ones value is turned into 0, so callers have a single value to test for no call.
    return crn == 0xFFFFFFFFu ? 0 : crn;
}
