// The stations of a station board: ringing until the station is answered
// or the ring count runs out, zip tone, volume, station power and stopping
// a function; and the control command that puts a station on or off hook.
//
// A ring is answered at once (reply entry 0x28A) and ends with sub-command
// 156 on the ring's own command: reply byte r2 0x04 when the station went
// off-hook, 0x20 when the count ran out unanswered, 0 when a stop ended it;
// a station already ringing or off-hook ends at once with status 219. The
// library's echo of a failed ring (156 sent to the station) is taken
// without an answer.
#include <string>

#include "station/sim.h"

namespace {

using namespace stationsim;

constexpr uint8_t kSubRing = 138;
constexpr uint8_t kSubRingEnd = 156;
constexpr uint16_t kRingEndEntry = 0x200 + kSubRingEnd;
constexpr uint8_t kAnswered = 0x04;
constexpr uint8_t kCountOut = 0x20;
constexpr long kRingMs = 1000;

// Ends the ringing of a station with the reply bits (or a refusal status).
void ring_end(Driver &drv, Device &st, uint8_t lstat, uint8_t bits) {
    StationState &s = station_state(st);
    if (!s.ring)
        return;
    Msg m = *s.ring;
    s.ring.reset();
    s.ringing = false;
    ++s.ring_id;
    const uint8_t r[4] = {bits, 0, 0, 0};
    reply_sub(drv, m, kSubRingEnd, lstat, r, std::nullopt, kRingEndEntry);
}

void ring_step(Driver &drv, uint32_t h, uint32_t id, long left, long ms) {
    drv.after(ms, [&drv, h, id, left, ms] {
        Device *st = drv.device(h);
        if (!st || station_state(*st).ring_id != id || !station_state(*st).ring)
            return;
        if (left <= 1)
            return ring_end(drv, *st, 0, kCountOut);
        ring_step(drv, h, id, left - 1, ms);
    });
}

void ring(Driver &drv, Device &st, const Msg &m) {
    Device *board = station_board(drv, st);
    if (!board)
        return trunksim::refuse(drv, m, kErrInvMsg);
    StationState &s = station_state(st);
    long count = m.cmd_byte(1);
    trunksim::answer(drv, m, trunksim::kOk);
    if (s.ring || off_hook(st)) {
        const uint8_t r[4] = {};
        return reply_sub(drv, m, kSubRingEnd, kErrStaBusy, r, std::nullopt, kRingEndEntry);
    }
    if (count == 0) {
        const uint8_t r[4] = {kCountOut, 0, 0, 0};
        return reply_sub(drv, m, kSubRingEnd, 0, r, std::nullopt, kRingEndEntry);
    }
    s.ring = m;
    s.ringing = true;
    ring_step(drv, st.handle, ++s.ring_id, count, board->attr_long("ring_ms", kRingMs));
}

// A stop ends a ring; the stop itself is answered in every case.
void stop(Driver &drv, Device &st, const Msg &m) {
    if (!station_board(drv, st))
        return trunksim::refuse(drv, m, kErrInvMsg);
    ring_end(drv, st, 0, 0);
    trunksim::answer(drv, m, trunksim::kOk);
}

void echo(Driver &, Device &, const Msg &) {}

void plain(Driver &drv, Device &st, const Msg &m) {
    if (!station_board(drv, st))
        return trunksim::refuse(drv, m, kErrInvMsg);
    trunksim::answer(drv, m, trunksim::kOk);
}

std::string hook(Driver &drv, const std::vector<std::string> &args) {
    Device *st = args.size() == 2 ? kvsim::device_arg(drv, args[0]) : nullptr;
    if (!st || !station_board(drv, *st))
        return "error: usage hook STATION on|off";
    bool off = args[1] == "off";
    if (!off && args[1] != "on")
        return "error: usage hook STATION on|off";
    int n = trunksim::receive_bits(drv, *st, off ? 0x1 : 0x2);
    if (off)
        ring_end(drv, *st, 0, kAnswered);
    return "ok " + std::to_string(n);
}

}  // namespace

KVSIM_BOARD_FAMILY(station_ring) {
    using trunksim::Level;
    trunksim::register_subs({
        {kSubRing, Level::Slot, ring},
        {134, Level::Slot, plain},  // zip tone
        {136, Level::Slot, plain},  // volume
        {150, Level::Slot, stop},
        {kSubRingEnd, Level::Slot, echo},
        {181, Level::Slot, plain},  // station power
    });
    kvsim::register_controls("station", {{"hook", hook}});
}
