// The driver commands of station and conferencing boards: the information
// block (the stations of a station board as its sub-devices), the event
// mask, the state, the active-talker bits (0x200C) and the dispatch of
// board message 0x2002 to the board sub-commands.
#include <vector>

#include "shared/info_block.h"
#include "station/sim.h"

namespace {

using namespace stationsim;
namespace info = kvsim::info;

constexpr size_t kMaxNames = (info::kSize - info::kOffSubNames) / info::kNameSize;

std::vector<BoardSub> &subs() {
    static std::vector<BoardSub> rows;
    return rows;
}

void devinfo(Driver &drv, Device *dev, const Msg &m) {
    Bytes b = info::base(*dev);
    std::vector<std::string> names = info::subdevices(drv, "tkts", dev->name);
    info::put_subdevs(b, static_cast<long>(names.size()), names, kMaxNames);
    drv.reply(m, 0x2003, {}, b);
}

void evtmask(Driver &drv, Device *, const Msg &m) { drv.reply(m, 0x1003); }

void state(Driver &drv, Device *dev, const Msg &m) { trunksim::state_test_and_set(drv, m, board_state(*dev).state); }

void idle(Driver &, Device *dev, const Msg &m) { trunksim::state_set(m, board_state(*dev).state); }

void atibits(Driver &drv, Device *dev, const Msg &m) {
    Bytes out(4, 0);
    kvsim::put_u32le(out, 0, board_state(*dev).talkers);
    drv.reply(m, 0x200C, {}, out);
}

void board_message(Driver &drv, Device *dev, const Msg &m) {
    uint8_t sub = m.cmd_byte(6);
    for (const BoardSub &r : subs())
        if (r.sub == sub)
            return r.fn(drv, *dev, m);
    trunksim::refuse(drv, m, kErrInvMsg);
}

}  // namespace

namespace stationsim {
void register_board_subs(std::initializer_list<BoardSub> rows) {
    for (const BoardSub &r : rows)
        subs().push_back(r);
}
}  // namespace stationsim

KVSIM_BOARD_FAMILY(station) {
    std::vector<kvsim::MsgRow> rows;
    for (const char *kind : {"lqbd", "mxrbd"}) {
        rows.push_back({kvsim::MT_DRVCMD, 0x2003, kvsim::kAny, kind, devinfo});
        rows.push_back({kvsim::MT_DRVCMD, 0x1003, kvsim::kAny, kind, evtmask});
        rows.push_back({kvsim::MT_DRVCMD, 0x1005, kvsim::kAny, kind, state});
        rows.push_back({kvsim::MT_DRVCMD, 0x1006, kvsim::kAny, kind, idle});
        rows.push_back({kvsim::MT_DRVCMD, 0x200C, kvsim::kAny, kind, atibits});
        rows.push_back({kvsim::MT_FWCMD, 0x2002, trunksim::kCmd, kind, board_message});
    }
    kvsim::register_rows("station", std::move(rows));
}
