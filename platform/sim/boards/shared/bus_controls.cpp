// The control commands of the shared bus model:
//   bus refuse NAME  the next transmit-slot assignment of the device (any of
//                    its sides) is refused as if the slot were taken, so
//                    tests can see how a tool reports a refusal;
//   bus show NAME    what each side of the device transmits on and listens
//                    to: "ok voice=10/13 analog=11/-" (slot or '-').
#include "kvsim_board.h"
#include "kvsim_bus.h"

namespace {

using kvsim::Side;

struct SideName {
    Side side;
    const char *name;
};
const SideName kSides[] = {{Side::Voice, "voice"}, {Side::Analog, "analog"},   {Side::EchoRef, "echoref"},
                           {Side::Trunk, "trunk"}, {Side::Station, "station"}, {Side::Conference, "conference"}};

std::string slot_text(std::optional<int> s) { return s ? std::to_string(*s) : "-"; }

std::string show(kvsim::Driver &drv, const kvsim::Device &dev) {
    std::string out = "ok";
    for (const SideName &s : kSides) {
        const kvsim::Endpoint ep{dev.handle, s.side};
        auto tx = drv.bus().xmit_slot(ep), rx = drv.bus().listen_slot(ep);
        if (tx || rx)
            out += std::string(" ") + s.name + "=" + slot_text(tx) + "/" + slot_text(rx);
    }
    return out;
}

std::string bus_control(kvsim::Driver &drv, const std::vector<std::string> &args) {
    if (args.size() != 2 || (args[0] != "refuse" && args[0] != "show"))
        return "error: usage: bus refuse|show NAME";
    kvsim::Device *dev = kvsim::device_arg(drv, args[1]);
    if (!dev)
        return "error: no such device";
    if (args[0] == "show")
        return show(drv, *dev);
    drv.bus().refuse_next(dev->handle);
    return "ok";
}

}  // namespace

KVSIM_BOARD_FAMILY(bus_controls) { kvsim::register_controls("bus", {{"bus", bus_control}}); }
