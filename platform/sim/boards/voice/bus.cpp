// Voice boards of the simulated driver: the switching handler over the
// shared bus model, device information, DSP resources and board routing.
//
//   board message 0x2002, command 3 (voice side; echo-cancel reference for
//   sub-commands 28, 29, 250-252) or 4 (analog side), sub-command at 170:
//   16 listen to the slot at 165, 17 unlisten, 253/250 read the transmit slot,
//   254/251 assign the slot at 165, 255/252 release, 28 listen, 29 unlisten,
//   18 device information (46 bytes: attribute ctexinfo= as hex, else the
//   board's product as ct_prodid). Refusals answer a status that the library
//   reports plus 16: 95 no transmit slot, 98 slot taken, 99 nothing to
//   disconnect. Other sub-commands get the handler's error reply (sub 7,
//   count 1: not supported).
//   command 80 (resources), sub 1 status, 2 assign, 3 release, 4 DSP usage,
//   over the board's resources= count (status 13: none left, 14: not held).
//   command 48 on a board: routing of channel 1..4 (answered 0x3008).
#include "kvsim_board.h"
#include "voice/sim.h"

#include <set>

namespace {

using kvsim::BusError;
using kvsim::Bytes;
using kvsim::Endpoint;

constexpr uint8_t kVcCmd = 3, kAgCmd = 4, kRscCmd = 80, kRouteCmd = 48;
constexpr uint8_t kNoSlot = 95, kSlotTaken = 98, kNotConnected = 99;
constexpr uint8_t kShError = 7;

struct BusInit {
    bool done = false;
};

// Resources held per board: channel handle and resource id.
struct Resources {
    std::set<std::pair<uint32_t, uint16_t>> held;
};

Bytes area(uint8_t cmd, uint8_t lstat, uint16_t data, uint16_t bcnt, uint8_t sub) {
    Bytes a(8, 0);
    a[0] = cmd;
    a[1] = lstat;
    kvsim::put_u16le(a, 2, data);
    kvsim::put_u16le(a, 4, bcnt);
    a[6] = sub;
    return a;
}

void answer(kvsim::Driver &drv, const kvsim::Msg &m, uint8_t lstat, uint16_t data = 0,
            std::optional<Bytes> body = std::nullopt, uint16_t bcnt = 0) {
    uint8_t cmd = m.kv_cmd(), sub = m.cmd_byte(6);
    drv.reply(m, 0, area(cmd, lstat, data, bcnt, sub), std::move(body), (cmd << 8) + sub);
}

uint8_t status_of(BusError e) {
    switch (e) {
    case BusError::None: return 0;
    case BusError::SlotTaken: return kSlotTaken;
    case BusError::NotListening:
    case BusError::NotTransmitting: return kNotConnected;
    case BusError::BadSlot: return kNoSlot;
    }
    return kNoSlot;
}

kvsim::Device *board_of(kvsim::Driver &drv, const kvsim::Device &ch) { return drv.find(ch.attr("board")); }

Bytes devinfo(kvsim::Driver &drv, const kvsim::Device &ch) {
    Bytes b(46, 0);
    std::string hex = ch.attr("ctexinfo");
    for (size_t i = 0; i + 1 < hex.size() && i / 2 < b.size(); i += 2)
        b[i / 2] = static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
    if (hex.empty())
        if (kvsim::Device *bd = board_of(drv, ch))
            kvsim::put_u32le(b, 0, static_cast<uint32_t>(bd->attr_long("product", 0)));
    return b;
}

void switching(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    voicesim::default_slots(drv);
    kvsim::Bus &bus = drv.bus();
    uint8_t sub = m.cmd_byte(6);
    bool ecr = m.kv_cmd() == kVcCmd && (sub == 28 || sub == 29 || (sub >= 250 && sub <= 252));
    Endpoint ep = m.kv_cmd() == kAgCmd ? voicesim::analog_side(*dev)
        : ecr                          ? voicesim::echo_side(*dev)
                                       : voicesim::voice_side(*dev);
    uint16_t slot = kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 1);
    switch (sub) {
    case 16:
    case 28: return answer(drv, m, status_of(bus.listen(ep, slot)));
    case 17:
    case 29: return answer(drv, m, status_of(bus.unlisten(ep)));
    case 254:
    case 251: return answer(drv, m, status_of(bus.assign(ep, slot)));
    case 255:
    case 252: return answer(drv, m, status_of(bus.release(ep)));
    case 253:
    case 250: {
        auto s = bus.xmit_slot(ep);
        return answer(drv, m, s ? 0 : kNoSlot, s ? static_cast<uint16_t>(*s) : 0);
    }
    case 18: return answer(drv, m, 0, 0, devinfo(drv, *dev));
    default: {
        uint8_t cmd = m.kv_cmd();
        drv.reply(m, 0, area(cmd, 0, 0, 1, kShError), std::nullopt, (cmd << 8) + kShError);
    }
    }
}

void resources(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    kvsim::Device *bd = board_of(drv, *dev);
    if (!bd)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    auto &held = bd->state<Resources>("voice.rsc").held;
    long total = bd->attr_long("resources", 0);
    auto key = std::make_pair(dev->handle, kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 1));
    switch (m.cmd_byte(6)) {
    case 1: return answer(drv, m, held.count(key) ? 1 : 0);
    case 2:
        if (!held.count(key) && static_cast<long>(held.size()) >= total)
            return answer(drv, m, 13);
        held.insert(key);
        return answer(drv, m, 0);
    case 3:
        if (!held.erase(key))
            return answer(drv, m, 14);
        return answer(drv, m, 0);
    case 4: return answer(drv, m, static_cast<uint8_t>(total), 0, Bytes(48, 0), static_cast<uint16_t>(held.size()));
    default: return answer(drv, m, 5);
    }
}

void routing(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    uint8_t ch = m.cmd_byte(7);
    bool ok = ch >= 1 && ch <= 4;
    drv.reply(m, 0, area(kRouteCmd, 0, ok ? 1 : 2, 0, 7), std::nullopt, ok ? 0x3008 : 0x3007);
}

}  // namespace

namespace voicesim {

void default_slots(kvsim::Driver &drv) {
    for (kvsim::Device *d : drv.devices()) {
        if (d->kind != "vcch")
            continue;
        auto &init = d->state<BusInit>("voice.bus");
        if (init.done)
            continue;
        init.done = true;
        if (d->attrs.count("vcts"))
            drv.bus().assign(voice_side(*d), static_cast<int>(d->attr_long("vcts")));
        if (d->attrs.count("agts"))
            drv.bus().assign(analog_side(*d), static_cast<int>(d->attr_long("agts")));
    }
}

}  // namespace voicesim

KVSIM_BOARD_FAMILY(voice_bus) {
    kvsim::register_rows("voice_bus",
                         {
                             {kvsim::MT_FWCMD, 0x2002, kVcCmd, "vcch", switching},
                             {kvsim::MT_FWCMD, 0x2002, kAgCmd, "vcch", switching},
                             {kvsim::MT_FWCMD, 0x2002, kRscCmd, "vcch", resources},
                             {kvsim::MT_FWCMD, 0x2002, kRouteCmd, "vcbd", routing},
                         });
}
