// The model of station and conferencing boards: which devices they are,
// their state, the conference table and its updates, and the reply of a
// board sub-command.
#include <algorithm>

#include "station/sim.h"

namespace stationsim {

namespace {
constexpr long kResources = 32;
}  // namespace

bool is_station_board(const Device *d) { return d && d->kind == "lqbd"; }
bool is_conf_board(const Device *d) { return d && (d->kind == "lqbd" || d->kind == "mxrbd"); }

// The result is also null when board= names a conferencing board (mxrbd), so callers use it as the
// test for a station.
Device *station_board(Driver &drv, const Device &slot) {
    if (!trunksim::is_slot(&slot))
        return nullptr;
    Device *b = drv.find(slot.attr("board"));
    return is_station_board(b) ? b : nullptr;
}

BoardState &board_state(Device &d) { return d.state<BoardState>("station.board"); }
StationState &station_state(Device &d) { return d.state<StationState>("station.ring"); }

bool off_hook(Device &station) { return trunksim::slot_state(station).rx & 0x1; }

Bytes table(Device &board) {
    Bytes t(kTableEntries * kEntrySize, 0);
    size_t i = 0;
    for (const auto &[id, c] : board_state(board).confs)
        for (const Party &p : c.parties) {
            // Parties past the 32nd entry stay in their conference and still count as used
            // resources; only the table leaves them out.
            if (i == kTableEntries)
                return t;
            kvsim::put_u16le(t, kEntrySize * i, id);
            kvsim::put_u16le(t, kEntrySize * i + 2, p.num);
            kvsim::put_u16le(t, kEntrySize * i + 4, p.sel);
            ++i;
        }
    return t;
}

// Walks conferences by ascending id and parties in stored order, as table() does, so bit i belongs
// to entry i. Deleting a two-party conference 1 moves the first party of conference 2 from entry 2
// to entry 0, which is why the bits are rebuilt from talking after a change instead of being kept.
void follow_talkers(Device &board) {
    BoardState &b = board_state(board);
    b.talkers = 0;
    size_t i = 0;
    for (const auto &[id, c] : b.confs)
        for (const Party &p : c.parties) {
            // The bound also keeps the shift below 32, the width of talkers; a wider shift would
            // be undefined.
            if (i < kTableEntries && std::count(b.talking.begin(), b.talking.end(), p.num))
                b.talkers |= 1u << i;
            ++i;
        }
}

void table_changed(Driver &drv, Device &board) {
    follow_talkers(board);
    Bytes ctl = kvsim::make_ctl(board.handle, kvsim::MT_EVENT, 0x2002, 0, 1);
    const uint8_t area[8] = {trunksim::kCmd, 0, 0, 0, 0, 0, kSubTable, 255};
    kvsim::put_bytes(ctl, kvsim::kOffReply, area, sizeof area);
    drv.event(board.handle, ctl, table(board));
}

long used(const BoardState &b) {
    long n = 0;
    for (const auto &[id, c] : b.confs)
        n += static_cast<long>(c.parties.size()) + c.monitors;
    return n;
}

long free_resources(Device &board) {
    // The result is held at 0 when resources= is lower than the use; rescount casts it to one
    // byte, where -1 would read as 255.
    return std::max(0L, board.attr_long("resources", kResources) - used(board_state(board)));
}

void reply_sub(Driver &drv, const Msg &m, uint8_t sub, uint8_t lstat, const uint8_t (&r)[4], std::optional<Bytes> data,
               uint16_t ident) {
    Bytes a = {trunksim::kCmd, lstat, r[0], r[1], r[2], r[3], sub, m.cmd_byte(7)};
    drv.reply(m, 0, a, std::move(data), ident ? ident : 0x200 + sub);
}

}  // namespace stationsim
