// The bus time slots a station or conferencing board holds for a resource
// type: an allocation (141: the first slot at command bytes 1-2, the type
// at 3, the password at 4-5, the count as the data part's u16) takes slots
// of the shared bus that no endpoint transmits on and that no allocation of
// the same board holds; a release (142) names the type and must give the
// same password. Refusals: 172 a count of 0 or slots past the bus, 171 a
// slot already in use or a type already allocated, 174 a wrong password or
// a type not allocated.
#include "station/sim.h"

namespace {

using namespace stationsim;

constexpr uint8_t kErrBadVal = 172;
constexpr uint8_t kErrAssigned = 171;
constexpr uint8_t kErrRefused = 174;

uint16_t password(const Msg &m) { return static_cast<uint16_t>(m.cmd_byte(4) | m.cmd_byte(5) << 8); }

bool overlaps(const Allocation &a, int base, int count) { return base < a.base + a.count && a.base < base + count; }

void alloc(Driver &drv, Device &board, const Msg &m) {
    int base = m.cmd_byte(1) | m.cmd_byte(2) << 8;
    uint8_t type = m.cmd_byte(3);
    int count = m.data && m.data->size() >= 2 ? kvsim::get_u16le(*m.data, 0) : 0;
    if (count == 0 || base + count > kvsim::kBusSlots)
        return trunksim::refuse(drv, m, kErrBadVal);
    BoardState &b = board_state(board);
    if (b.allocs.count(type))
        return trunksim::refuse(drv, m, kErrAssigned);
    for (const auto &[t, a] : b.allocs)
        if (overlaps(a, base, count))
            return trunksim::refuse(drv, m, kErrAssigned);
    trunksim::bus_start(drv);  // the catalogue's transmit slots first
    for (int s = base; s < base + count; ++s)
        if (drv.bus().transmitter(s))
            return trunksim::refuse(drv, m, kErrAssigned);
    b.allocs[type] = {base, count, password(m)};
    trunksim::answer(drv, m, trunksim::kOk);
}

void unalloc(Driver &drv, Device &board, const Msg &m) {
    BoardState &b = board_state(board);
    auto it = b.allocs.find(m.cmd_byte(3));
    if (it == b.allocs.end() || it->second.password != password(m))
        return trunksim::refuse(drv, m, kErrRefused);
    b.allocs.erase(it);
    trunksim::answer(drv, m, trunksim::kOk);
}

}  // namespace

KVSIM_BOARD_FAMILY(station_alloc) {
    register_board_subs({
        {141, alloc},
        {142, unalloc},
    });
}
