// The download side of a board processor's boot loader: each download
// piece (command 0: length, checksum flag, checksum; the data at the
// download buffer K + 0x200) recorded with the sum of its words, checked
// when the host flags it (refusal 36 with the boot loader's own sum), and
// the scripted faults of a piece (a byte changed, a refusal 19); the
// version of the runtime firmware a piece opens, reported in the status
// area; the CSP channel count (command 4); and the hex records of trunk CCM
// boards.
#include "gpio/sim.h"

#include <cstdio>
#include <cstring>

namespace gpiosim {

namespace {
constexpr uint16_t kDownload = 0, kCspQuery = 4, kAckNak = 0;
constexpr uint16_t kRefuseChecksum = 36, kRefuseRedownload = 19;
constexpr uint32_t kDownloadBuffer = 0x200, kCommandArea = 0x1F00;
uint32_t piece_seq = 0;

// The header record that opens a firmware file: its length (15 to 256),
// record type, signature, version words and build.
constexpr size_t kHeaderSize = 15, kHeaderMax = 256, kHeaderType = 2, kSignature = 5, kHeaderVersion = 9,
                 kHeaderBuild = 13;
constexpr uint8_t kRuntimeFile = 0;  // boot-loader files are of type 3
// Status-area fields the boot loader fills from the header.
constexpr uint32_t kStatusVersion = 6, kStatusBuild = 10;

uint16_t word_sum(const Bytes &b, size_t n) {
    uint16_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2)
        sum = static_cast<uint16_t>(sum + kvsim::get_u16le(b, i));
    return sum;
}
}  // namespace

uint32_t next_piece_seq() { return ++piece_seq; }

std::array<uint16_t, 8> Module::command_reply(uint16_t command) {
    const Bytes cmd = mem_.get(k_ + kCommandArea, 8);
    if (command == kCspQuery)
        return {kCspQuery, kvsim::get_u16le(cmd, 2), profile_.csp};
    if (command != kDownload)
        return {kAckNak, 0};
    Piece p;
    p.seq = next_piece_seq();
    p.length = kvsim::get_u16le(cmd, 2);
    p.flagged = kvsim::get_u16le(cmd, 4) != 0;
    p.sum = kvsim::get_u16le(cmd, 6);
    const uint32_t n = ++faults_->pieces_seen;
    if (faults_->corrupt_piece == n) {
        faults_->corrupt_piece = 0;
        const uint32_t at = k_ + kDownloadBuffer + p.length / 2;
        mem_.put(at, static_cast<uint8_t>(mem_.get(at) ^ 0x5A));
    }
    p.computed = word_sum(mem_.get(k_ + kDownloadBuffer, p.length), p.length);
    if (faults_->redownload_piece == n) {
        faults_->redownload_piece = 0;
        p.answer = kRefuseRedownload;
    } else if (p.flagged && p.computed != p.sum) {
        p.answer = kRefuseChecksum;
    }
    pieces_.push_back(p);
    if (p.answer == 0)
        note_firmware_header(mem_.get(k_ + kDownloadBuffer, p.length < kHeaderSize ? 0 : kHeaderSize));
    return {kAckNak, p.answer, p.computed};
}

// A piece that opens a runtime firmware file gives the boot loader the
// version it reports from then on: the header's version word and build go
// into the status area, where the host reads them after the download.
void Module::note_firmware_header(const Bytes &h) {
    if (h.size() < kHeaderSize || h[kHeaderType] != kRuntimeFile || std::memcmp(&h[kSignature], "arin", 4) != 0)
        return;
    const uint16_t length = kvsim::get_u16le(h, 0);
    if (length < kHeaderSize || length > kHeaderMax)
        return;
    const uint32_t status = k_ + area::kStatus;
    for (uint32_t i = 0; i < 4; ++i)
        mem_.put(status + kStatusVersion + i, h[kHeaderVersion + i]);
    for (uint32_t i = 0; i < 2; ++i)
        mem_.put(status + kStatusBuild + i, h[kHeaderBuild + i]);
}

void Module::hex_record(const Bytes &m) {
    Piece p;
    p.seq = next_piece_seq();
    if (m.size() >= 6) {
        p.length = m[1];
        p.flagged = true;
        p.sum = static_cast<uint16_t>(m[2] << 8 | m[3]);
        uint16_t sum = static_cast<uint16_t>(m[4] + m[5]);
        for (size_t i = 6; i < m.size(); ++i)
            sum = static_cast<uint16_t>(sum + m[i]);
        p.computed = sum;
        if (m.size() != 6u + m[1] || sum != p.sum)
            p.answer = 1;
    }
    pieces_.push_back(p);
}

std::string Module::piece_report(size_t from, size_t count) const {
    char head[48];
    std::snprintf(head, sizeof head, "boots=%u pieces=%zu", boots_, pieces_.size());
    std::string r = head;
    for (size_t i = from; i < pieces_.size() && i < from + count; ++i) {
        const Piece &p = pieces_[i];
        char one[64];
        std::snprintf(one, sizeof one, " %u:%u:%s%04X:%u", p.seq, p.length, p.flagged ? "" : "-", p.sum, p.answer);
        r += one;
    }
    return r;
}

}  // namespace gpiosim
