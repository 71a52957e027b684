// The station boards on the old per-device driver: a station board (lqbd)
// whose catalogue line names node=NAME answers the old driver's station
// commands there (ioctl 7, a TK_DRVCMD frame; the data area from byte 92).
// Its conferences are the board's own, shared with the shared-stream calls.
// A party travels as two bytes: number OR selector (number in the low six
// bits, selector bits 0x40 and 0x80), then attribute.
//
//   163 conference: count, attribute, the parties; completion 149 with the
//       conference id as its data byte
//   164 delete (conference id), 165 add (id, party), 166 remove (id, party
//       byte): reply 160
//   167 control block: id, party byte (id 0) or 0, up to eight bytes, kept
//       by id and party; 168 reads it back as completion 150: id, party,
//       eight bytes (zero where nothing was set)
//   193 front-end information: completion 148, seven bytes: the number of
//       stations, then the attribute feminfo= (six hex bytes, else zeros)
//   33 zip tone on a station: completion 32
// A refusal is reply 137 with its status: 202 a party count out of range,
// 203 no such conference or party, 204 no resource left.
//
// Catalogue attribute read here: feminfo=HEX (lqbd).
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "station/sim.h"

namespace {

using namespace stationsim;
using kvsim::Ioctl;
using kvsim::IoctlAnswer;

constexpr size_t kBlock = 8;
constexpr size_t kFemInfo = 6;
constexpr uint8_t kShortDone = 160;

enum OldCmd : uint8_t {
    ZIPTONE = 33,
    ZIPTONE_DONE = 32,
    ESTCONF = 163,
    ESTCONF_DONE = 149,
    DELCONF = 164,
    ADDCONF = 165,
    REMCONF = 166,
    SETCB = 167,
    GETCB = 168,
    GETCB_DONE = 150,
    FEMINFO = 193,
    FEMINFO_DONE = 148,
};

// Control blocks by (id, party byte).
struct OldBoard {
    std::map<std::pair<uint8_t, uint8_t>, Bytes> blocks;
};

Party party(uint8_t b, uint8_t attr) {
    return Party{static_cast<uint16_t>(b & 0x3F), static_cast<uint8_t>(b & 0xC0), attr};
}

IoctlAnswer refused(const Ioctl &io, uint8_t code) { return trunksim::old_frame(io, trunksim::kOldStatus, {code}); }

Conference *conf(Device &board, uint8_t id) {
    auto &confs = board_state(board).confs;
    auto it = confs.find(id);
    return it == confs.end() ? nullptr : &it->second;
}

IoctlAnswer estconf(Driver &drv, Device &board, const Ioctl &io, const Bytes &d) {
    size_t n = d.empty() ? 0 : d[0];
    if (n < 1 || n > kMaxParties || d.size() < 2 + 2 * n)
        return refused(io, kErrParties);
    if (free_resources(board) < static_cast<long>(n))
        return refused(io, kErrNoRes);
    BoardState &b = board_state(board);
    // Conference ids travel in one byte: take the next one free.
    uint16_t id = 0;
    for (int tries = 0; tries < 255 && !id; ++tries) {
        uint16_t next = static_cast<uint16_t>(b.next_id < 1 || b.next_id > 0xFF ? 1 : b.next_id);
        b.next_id = static_cast<uint16_t>(next + 1);
        if (!b.confs.count(next))
            id = next;
    }
    if (!id)
        return refused(io, kErrNoRes);
    Conference &c = b.confs[id];
    for (size_t i = 0; i < n; ++i)
        c.parties.push_back(party(d[2 + 2 * i], d[3 + 2 * i]));
    table_changed(drv, board);
    return trunksim::old_frame(io, ESTCONF_DONE, {static_cast<uint8_t>(id)});
}

IoctlAnswer change(Driver &drv, Device &board, const Ioctl &io, uint8_t cmd, const Bytes &d) {
    Conference *c = d.empty() ? nullptr : conf(board, d[0]);
    if (!c)
        return refused(io, kErrNoConf);
    if (cmd == DELCONF) {
        board_state(board).confs.erase(d[0]);
    } else if (d.size() < 2) {
        return refused(io, kErrNoConf);
    } else {
        Party p = party(d[1], d.size() > 2 ? d[2] : 0);
        auto it = std::find_if(c->parties.begin(), c->parties.end(),
                               [&](const Party &q) { return q.num == p.num && q.sel == p.sel; });
        if (cmd == REMCONF) {
            if (it == c->parties.end())
                return refused(io, kErrNoConf);
            c->parties.erase(it);
        } else if (c->parties.size() >= kMaxParties) {
            return refused(io, kErrParties);
        } else if (free_resources(board) < 1) {
            return refused(io, kErrNoRes);
        } else {
            c->parties.push_back(p);
        }
    }
    table_changed(drv, board);
    return trunksim::old_frame(io, kShortDone);
}

IoctlAnswer control_block(Device &board, const Ioctl &io, bool set, const Bytes &d) {
    auto &blocks = board.state<OldBoard>("station.old").blocks;
    const uint8_t id = d.empty() ? 0 : d[0], who = d.size() > 1 ? d[1] : 0;
    Bytes &kept = blocks[{id, who}];
    kept.resize(kBlock, 0);
    if (set) {
        std::fill(kept.begin(), kept.end(), 0);
        for (size_t i = 2; i < d.size() && i - 2 < kBlock; ++i)
            kept[i - 2] = d[i];
        return trunksim::old_frame(io, kShortDone);
    }
    Bytes out(2 + kBlock, 0);
    out[0] = id;
    out[1] = who;
    std::copy(kept.begin(), kept.end(), out.begin() + 2);
    return trunksim::old_frame(io, GETCB_DONE, out);
}

int hex_digit(char c) {
    if (!std::isxdigit(static_cast<unsigned char>(c)))
        return -1;
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                       : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

IoctlAnswer front_end(Driver &drv, Device &board, const Ioctl &io) {
    Bytes out(1 + kFemInfo, 0);
    size_t stations = 0;
    for (Device *d : drv.devices())
        if (station_board(drv, *d) == &board)
            ++stations;
    out[0] = static_cast<uint8_t>(std::min<size_t>(stations, 255));
    const std::string hex = board.attr("feminfo");
    for (size_t i = 0; i + 1 < hex.size() && i / 2 < kFemInfo; i += 2) {
        int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out[1 + i / 2] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return trunksim::old_frame(io, FEMINFO_DONE, out);
}

std::optional<IoctlAnswer> station_command(Driver &drv, Device &d, const Ioctl &io) {
    const uint8_t cmd = trunksim::old_command(io);
    if (cmd == ZIPTONE && station_board(drv, d))
        return trunksim::old_frame(io, ZIPTONE_DONE);
    if (!is_station_board(&d))
        return std::nullopt;
    const Bytes data = trunksim::old_data(io);
    switch (cmd) {
    case ESTCONF: return estconf(drv, d, io, data);
    case DELCONF:
    case ADDCONF:
    case REMCONF: return change(drv, d, io, cmd, data);
    case SETCB: return control_block(d, io, true, data);
    case GETCB: return control_block(d, io, false, data);
    case FEMINFO: return front_end(drv, d, io);
    default: return std::nullopt;
    }
}

}  // namespace

KVSIM_BOARD_FAMILY(station_old) { trunksim::register_old_family("lqbd", station_command); }
