// The bus routing of trunk time slots in the simulated driver: listen,
// unlisten, assign, release and read the transmit slot (the slot number in
// parameter bytes 165-166), and the bus information of the device.
// Refusals answer the library's switching codes: 95 a slot outside the bus,
// 171 a slot another endpoint transmits on, 193 no transmit slot, 99
// nothing to disconnect.
//
// Catalogue attributes read here (slot, else its board): product=N (the
// product identifier of the bus information), span=e1 (A-law encoding and
// the E1 network type, else mu-law and T1).
#include "trunk/sim.h"

namespace {

using namespace trunksim;
using kvsim::BusError;

constexpr uint8_t kErrBadSlot = 95;
constexpr uint8_t kErrNotConnected = 99;
constexpr size_t kDevInfoSize = 16;

int slot_param(const Msg &m) { return m.cmd_byte(1) | m.cmd_byte(2) << 8; }

void done(Driver &drv, Device &d, const Msg &m, BusError e, uint8_t not_there) {
    switch (e) {
    case BusError::None: break;
    case BusError::BadSlot: return refuse(drv, m, kErrBadSlot);
    case BusError::SlotTaken: return refuse(drv, m, kErrTsAssigned);
    case BusError::NotTransmitting:
    case BusError::NotListening: return refuse(drv, m, not_there);
    }
    answer(drv, m, kOk);
    // What the slot hears goes down its line to the looped slot.
    line_changed(drv, d);
}

void route(Driver &drv, Device &d, const Msg &m) {
    bus_start(drv);
    kvsim::Bus &bus = drv.bus();
    kvsim::Endpoint ep = bus_side(d);
    switch (m.cmd_byte(6)) {
    case 1: return done(drv, d, m, bus.listen(ep, slot_param(m)), kErrNotConnected);
    case 2: return done(drv, d, m, bus.unlisten(ep), kErrNotConnected);
    case 3: return done(drv, d, m, bus.assign(ep, slot_param(m)), kErrNoTs);
    case 4: return done(drv, d, m, bus.release(ep), kErrNoTs);
    default: break;
    }
    std::optional<int> slot = bus.xmit_slot(ep);
    if (!slot)
        return refuse(drv, m, kErrNoTs);
    answer_w1(drv, m, static_cast<uint16_t>(*slot));
}

// CT_DEVINFO: product id, device family 3 (digital network interface), mode,
// network type (1 T1, 2 E1), bus mode (attribute busmode=, default 0),
// encoding (1 mu-law, 2 A-law).
void devinfo(Driver &drv, Device &d, const Msg &m) {
    Device *board = board_of(drv, d);
    bool e1 = board && board->attr("span") == "e1";
    Bytes info(kDevInfoSize, 0);
    kvsim::put_u32le(info, 0, static_cast<uint32_t>(span_attr(drv, d, "product", 0)));
    info[4] = 3;
    info[6] = e1 ? 2 : 1;
    info[7] = static_cast<uint8_t>(span_attr(drv, d, "busmode", 0));
    info[8] = e1 ? 2 : 1;
    answer(drv, m, kOk, {0, 0, 0, 0}, info);
}

}  // namespace

KVSIM_BOARD_FAMILY(trunk_route) {
    register_subs({
        {1, Level::Slot, route},
        {2, Level::Slot, route},
        {3, Level::Slot, route},
        {4, Level::Slot, route},
        {5, Level::Slot, route},
        {6, Level::Slot, devinfo},
    });
}
