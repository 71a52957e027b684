// The trunk families' driver commands in the simulated driver: the device
// information (0x2003), event mask (0x1003), state (0x1005, 0x1006),
// parameter records (0x2008), user events between processes (0x1010, given
// to the other holders as 0x1011) and the dispatch of board message 0x2002
// to the sub-commands the other trunk files register.
#include <vector>

#include "shared/info_block.h"
#include "isdn/bri.h"
#include "trunk/sim.h"

namespace {

using namespace trunksim;
namespace info = kvsim::info;

constexpr size_t kOffSram = 72;
constexpr size_t kOffIrq = 90;
constexpr size_t kMaxSlotNames = (info::kSize - info::kOffSubNames) / info::kNameSize;  // 26
constexpr uint8_t kErrInvMsg = 161;

constexpr uint8_t kParmT1ErrEvt = 3;
constexpr size_t kParmInfoSize = 8;
constexpr size_t kSendEvtSize = 264;

std::vector<SubRow> &subs() {
    static std::vector<SubRow> rows;
    return rows;
}

Bytes info_block(Driver &drv, const Device &dev) {
    Bytes b = info::base(dev);
    if (kvsim::get_u32le(b, kOffSram) == 0)
        kvsim::put_u32le(b, kOffSram, static_cast<uint32_t>(span_attr(drv, dev, "sram", 0)));
    if (kvsim::get_u16le(b, kOffIrq) == 0)
        kvsim::put_u16le(b, kOffIrq, static_cast<uint16_t>(span_attr(drv, dev, "irq", 0)));
    if (is_slot(&dev)) {
        info::put_name(b, info::kOffBoard, dev.attr("board"));
        info::add_flags(b, kTimeslotFlag);
        return b;
    }
    std::vector<std::string> names;
    for (Device *s : slots_of(drv, dev))
        names.push_back(s ? s->name : "");
    info::put_subdevs(b, span_slots(dev), names, kMaxSlotNames);
    return b;
}

uint16_t &state_word(Device &d) { return is_slot(&d) ? slot_state(d).state : board_state(d).state; }
std::map<uint8_t, uint32_t> &parms(Device &d) { return is_slot(&d) ? slot_state(d).parms : board_state(d).parms; }

void devinfo(Driver &drv, Device *dev, const Msg &m) { drv.reply(m, 0x2003, {}, info_block(drv, *dev)); }

void evtmask(Driver &drv, Device *, const Msg &m) { drv.reply(m, 0x1003); }

void state(Driver &drv, Device *dev, const Msg &m) { state_test_and_set(drv, m, state_word(*dev)); }

void idle(Driver &, Device *dev, const Msg &m) { state_set(m, state_word(*dev)); }

// The parameter record: a read answers the value kept, a set keeps it; the
// error-event record adds (2) and removes (3) bits. Anything else comes back
// as sent, which the library reports as an error.
void parminfo(Driver &drv, Device *dev, const Msg &m) {
    if (!m.data || m.data->size() < kParmInfoSize)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    Bytes out(m.data->begin(), m.data->begin() + kParmInfoSize);
    uint8_t id = out[0], cmd = out[1];
    uint32_t value = kvsim::get_u32le(out, 4);
    auto &p = parms(*dev);
    if (cmd == 0)
        kvsim::put_u32le(out, 4, p[id]);
    else if (cmd == 1)
        p[id] = value;
    else if (id == kParmT1ErrEvt && cmd == 2)
        p[id] |= value;
    else if (id == kParmT1ErrEvt && cmd == 3)
        p[id] &= ~value;
    drv.reply(m, 0x2008, {}, out);
}

// A user event goes to every other stream holding the device.
void sendevt(Driver &drv, Device *dev, const Msg &m) {
    if (!m.data || m.data->size() != kSendEvtSize)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    Bytes ctl = kvsim::make_ctl(dev->handle, kvsim::MT_EVENT, 0x1011);
    for (kvsim::StreamId s : drv.holders(dev->handle))
        if (s != m.stream)
            drv.send(s, ctl, *m.data);
    drv.reply(m, 0x1010);
}

void board_message(Driver &drv, Device *dev, const Msg &m) {
    uint8_t sub = m.cmd_byte(6);
    if (isdnsim::bri_board_message(drv, *dev, m))
        return;
    for (const SubRow &r : subs()) {
        if (r.sub != sub)
            continue;
        if (r.level == Level::Slot && !is_slot(dev))
            return refuse(drv, m, kErrInvTs);
        if (r.level == Level::Board && !is_board(dev))
            return refuse(drv, m, kErrInvBd);
        return r.fn(drv, *dev, m);
    }
    refuse(drv, m, kErrInvMsg);
}

}  // namespace

namespace trunksim {
void register_subs(std::initializer_list<SubRow> rows) {
    for (const SubRow &r : rows)
        subs().push_back(r);
}
}  // namespace trunksim

KVSIM_BOARD_FAMILY(trunk) {
    std::vector<kvsim::MsgRow> rows;
    for (const char *kind : {"tkbd", "tkts", kIsdnLineKind}) {
        rows.push_back({kvsim::MT_DRVCMD, 0x2003, kvsim::kAny, kind, devinfo});
        rows.push_back({kvsim::MT_DRVCMD, 0x1003, kvsim::kAny, kind, evtmask});
        rows.push_back({kvsim::MT_DRVCMD, 0x1005, kvsim::kAny, kind, state});
        rows.push_back({kvsim::MT_DRVCMD, 0x1006, kvsim::kAny, kind, idle});
        rows.push_back({kvsim::MT_DRVCMD, 0x1010, kvsim::kAny, kind, sendevt});
        rows.push_back({kvsim::MT_DRVCMD, 0x2008, kvsim::kAny, kind, parminfo});
        rows.push_back({kvsim::MT_FWCMD, 0x2002, kCmd, kind, board_message});
    }
    kvsim::register_rows("trunk", std::move(rows));
}
