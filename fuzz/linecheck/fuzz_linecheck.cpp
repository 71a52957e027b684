// Runs linecheck's script-file readers on arbitrary text, and its element
// reader and event-data readers on arbitrary bytes, as the console does but
// without a terminal (the screen writes find no window and do nothing) or a
// board: every line (at most 255 characters, as the file reader takes them)
// goes through the information-element, message and DPNSS line readers and
// the hexadecimal reader; the DPNSS blocks filled and a block made of the
// input's bytes are searched for elements and dumped; every prefix of the
// input is event data for the alarm, terminal-registration and call
// reference readers. Nothing may read or write outside its buffers, and
// every result must stay within what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <algorithm>
#include <vector>

#include "lc_calls.h"
#include "lc_commands.h"
#include "lc_ie.h"
#include "lc_state.h"

// Script pauses ("sleep N", N up to 0xFFFFFFFF seconds) are counted here
// instead of slept: this definition takes the place of the OS layer's.
static long paused_ms = 0;
extern "C" void kvrn_sleep_ms(long ms) { paused_ms += ms > 0 ? 1 : 0; }

namespace {

constexpr size_t kLineMax = 255;  // characters a script read takes at a time
constexpr size_t kBlockMax = 260;  // element bytes of a DPNSS block
constexpr size_t kRecord = offsetof(IE_BLK, data) + kBlockMax;  // a block as the menus keep it

// The element reader on a block of exactly kRecord bytes, so that a read past
// 260 element bytes leaves the allocation; its result must be -1 or fit a
// one-byte length.
void search(const IE_BLK &blk, unsigned char id) {
    auto *rec = static_cast<IE_BLK *>(std::malloc(kRecord));
    std::memcpy(rec, &blk, kRecord);
    auto *dest = static_cast<unsigned char *>(std::malloc(kBlockMax));
    const int n = retrieve_ie(rec, id, dest);
    if (n < -1 || n > 255)
        std::abort();
    std::free(dest);
    std::free(rec);
}

// A block's reads: its usable length, whether it may be relayed, and a dump
// of its bytes into a text of exactly the dump's size.
void block_reads(const IE_BLK &blk) {
    const int n = ie_length(blk);
    if (n < 0 || static_cast<size_t>(n) > sizeof blk.data)
        std::abort();
    if (ie_relayable(blk) != (blk.length >= 0 && blk.length <= kIeBytesMax))
        std::abort();
    std::vector<char> text(kDumpTextSize);
    ie_dump(text.data(), "RX(B1C1): IE = ", "%02X ", blk.data, n);
    if (std::find(text.begin(), text.end(), '\0') == text.end())
        std::abort();
    UUI_BLK u{};
    std::memcpy(&u, &blk, std::min(sizeof u, sizeof blk));
    const int limit = blk.data[0];
    const int info = uui_info_count(u, limit);
    if (info > limit || info > static_cast<int>(sizeof u.data))
        std::abort();
}

// Event data of exactly len bytes (a copy of the input's first len bytes).
void event_reads(const uint8_t *data, size_t len) {
    std::vector<unsigned char> ev(data, data + len);
    const void *p = ev.empty() ? nullptr : ev.data();
    const long n = static_cast<long>(len);
    const int code = alarm_code(p, n);
    if (code < -1 || code > 255 || (len == 0) != (code == -1))
        std::abort();
    TermRequest req;
    if (read_term_request(p, n, &req)) {
        const size_t spid = strnlen(req.spid, sizeof req.spid);
        if (spid == sizeof req.spid || (len < 3 ? spid != 0 : spid > len - 3))
            std::abort();
    }
    unsigned char ack[3];
    read_term_ack(p, n, ack);
    unsigned char cause = 0;
    read_term_nack(p, n, &cause);
    event_crn_of(p, n);
}

void line(const std::string &text) {
    atoh(text.c_str());
    set_info(text.c_str());
    send_msg(text.c_str());
    IE_BLK blk{};
    std::memset(&blk, 0xA5, sizeof blk);
    const IE_BLK before = blk;
    const int r = set_msg(&blk, text.c_str());
    if (r == 0 && std::memcmp(&blk, &before, sizeof blk) != 0)
        std::abort();  // a comment or empty line leaves the block untouched
    if (r == 1) {
        if (blk.length < 0 || static_cast<size_t>(blk.length) > kBlockMax)
            std::abort();
        search(blk, blk.length > 0 ? blk.data[0] : 0);
        block_reads(blk);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LineState &s = lc_state();
    s.brd = 1;
    s.chan = 1;
    s.maxtki = 23;

    // The bytes as a script file, line by line.
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (end - at > kLineMax)
            end = at + kLineMax;
        std::string piece = text.substr(at, end - at);
        piece.resize(std::strlen(piece.c_str()));  // a NUL ends the line read
        line(piece);
        at = end;
    }

    // The bytes as a received block: a length (any value), then elements.
    IE_BLK blk{};
    if (size >= 2) {
        blk.length = static_cast<short>(data[0] | data[1] << 8);
        std::memcpy(blk.data, data + 2, std::min(size - 2, kBlockMax));
    }
    for (unsigned char id : {static_cast<unsigned char>(size > 2 ? data[2] : 0), static_cast<unsigned char>(0x70),
                             static_cast<unsigned char>(0x6C), static_cast<unsigned char>(0x7E)})
        search(blk, id);
    block_reads(blk);

    // Every prefix up to a call-control record and a little past it.
    for (size_t len = 0; len <= std::min<size_t>(size, CC_EVTDATA_SZ + 8); ++len)
        event_reads(data, len);
    return 0;
}
