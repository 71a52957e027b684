// How many bus time slots a station or conferencing board asks for, by
// resource type: sub-command 146 (station boards) and 180 (conferencing
// boards), the type at command byte 1, answered with the u16 count (low
// byte first) in reply bytes r2-r3 (146) or r4-r5 (180): type 1 (routing) the board's attribute tsroute=, type 2
// (conferencing) tsconf= (default 0); another type is refused with 172.
#include "station/sim.h"

namespace {

using namespace stationsim;

constexpr uint8_t kTsRoute = 1, kTsConf = 2;
constexpr uint8_t kErrBadVal = 172;
constexpr uint8_t kStationSub = 146, kConferenceSub = 180;

void tsreq(Driver &drv, Device &board, const Msg &m) {
    const uint8_t type = m.cmd_byte(1);
    if (type != kTsRoute && type != kTsConf)
        return trunksim::refuse(drv, m, kErrBadVal);
    const long n = board.attr_long(type == kTsRoute ? "tsroute" : "tsconf", 0);
    const auto lo = static_cast<uint8_t>(n), hi = static_cast<uint8_t>(n >> 8);
    if (m.cmd_byte(6) == kStationSub)
        trunksim::answer(drv, m, trunksim::kOk, {lo, hi, 0, 0});
    else
        trunksim::answer(drv, m, trunksim::kOk, {0, 0, lo, hi});
}

}  // namespace

KVSIM_BOARD_FAMILY(station_tsreq) {
    register_board_subs({
        {kStationSub, tsreq},
        {kConferenceSub, tsreq},
    });
}
