// The station and conferencing boards of the simulated driver. A station
// board (kind lqbd) carries stations, which are time slots (kind tkts) whose
// board= names it: they switch on the shared bus and report their hook state
// through the trunk model, and ring here. A station is off-hook when its
// received A bit is set, on-hook when its B bit is. Conferences live on
// station boards and on conferencing boards (kind mxrbd).
//
// Catalogue attributes read here:
//   lqbd, mxrbd: resources=N (conferencing resources, default 32),
//                ring_ms=N (one ring, default 1000), montsbase=N (the first
//                monitor time slot, default 1000)
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

#include "trunk/sim.h"

namespace stationsim {

using kvsim::Bytes;
using kvsim::Device;
using kvsim::Driver;
using kvsim::Msg;

inline constexpr uint8_t kErrInvMsg = 161;
inline constexpr uint8_t kErrParties = 202;  // too many or too few parties
inline constexpr uint8_t kErrNoConf = 203;  // no such conference or party
inline constexpr uint8_t kErrNoRes = 204;  // no conferencing resource left
inline constexpr uint8_t kErrStaBusy = 219;  // the station cannot ring now

inline constexpr size_t kTableEntries = 32;  // conference-table entries
inline constexpr size_t kEntrySize = 6;  // conference, party number, selector
inline constexpr size_t kMaxParties = 38;  // parties of one conference
inline constexpr uint8_t kSubTable = 177;  // the board's conference-table update

struct Party {
    uint16_t num = 0;
    uint8_t sel = 1;
    uint8_t attr = 0;
};

struct Conference {
    std::vector<Party> parties;
    int monitors = 0;
};

// What the driver keeps of a station or conferencing board ("station.board").
// Bus time slots a board holds for one resource type (MTT_ALLOCTTS).
struct Allocation {
    int base = 0;
    int count = 0;
    uint16_t password = 0;
};

struct BoardState {
    std::map<uint8_t, Allocation> allocs;  // by resource type
    std::map<uint16_t, Conference> confs;
    uint16_t next_id = 1;
    uint32_t talkers = 0;  // active-talker bits by table entry
    std::vector<uint16_t> talking;  // party numbers the script says speak
    uint16_t state = 1;
};

// What the driver keeps of a station ("station.ring").
struct StationState {
    bool ringing = false;
    uint32_t ring_id = 0;  // the ring under way; a newer one ends older timers
    std::optional<Msg> ring;  // the ring command, answered when ringing ends
};

bool is_station_board(const Device *d);
bool is_conf_board(const Device *d);
// The station board of a station (a tkts whose board= is an lqbd), or null.
Device *station_board(Driver &drv, const Device &slot);

BoardState &board_state(Device &d);
StationState &station_state(Device &d);

// A station's hook state: true when off-hook.
bool off_hook(Device &station);

// The 192-byte conference table of a board: one entry per party in
// conference order; the talker bits follow the parties the script names.
Bytes table(Device &board);
// Sets the talker bits of the table entries whose party speaks.
void follow_talkers(Device &board);
// Rebuilds the talker bits and sends the table update to the board's holders.
void table_changed(Driver &drv, Device &board);
// Resources in use: a party or a monitor takes one.
long used(const BoardState &b);
// The resources left of the board's resources= (default 32).
long free_resources(Device &board);

// A reply to m of sub-command sub (reply bytes r2..r5), marked on entry
// ident (0: 0x200 + sub).
void reply_sub(Driver &drv, const Msg &m, uint8_t sub, uint8_t lstat, const uint8_t (&r)[4],
               std::optional<Bytes> data = std::nullopt, uint16_t ident = 0);

// The board sub-commands of station and conferencing boards (byte 170 of
// board message 0x2002), registered by the station and conference files;
// an unknown one is refused with 161.
using BoardFn = void (*)(Driver &, Device &, const Msg &);
struct BoardSub {
    uint8_t sub;
    BoardFn fn;
};
void register_board_subs(std::initializer_list<BoardSub> rows);

}  // namespace stationsim
