// Voice boards of the simulated driver: the parameter store of each device
// (read back by number) and the last termination records of each channel.
//
//   channel commands (ident 7): 23 set a parameter (data: u16 number, u16
//   value; answered 22), 24 read one (answered 19 with number and value),
//   31 set a raw parameter (number at 165, value byte 167 + word 168 << 8;
//   answered 31), 32 read one (answered 32, the value in kv_bcnt), 5 the ring
//   count (not answered), 20 the termination records (8 bytes each, not
//   answered; kept for the operation that follows);
//   board message 0x2002 command 64 (dispatched from voice/info.cpp's row):
//   5 set a board parameter (answered 5), 6 read one (answered 6, the value
//   in kv_bcnt).
#include "kvsim_board.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

struct ParmStore {
    std::map<uint16_t, uint16_t> values;
};

ParmStore &store(kvsim::Device &d) { return d.state<ParmStore>("voice.parm"); }

Bytes reply_area(uint8_t cmd, uint16_t data = 0, uint16_t bcnt = 0, uint8_t sub = 0) {
    Bytes a(8, 0);
    a[0] = cmd;
    kvsim::put_u16le(a, 2, data);
    kvsim::put_u16le(a, 4, bcnt);
    a[6] = sub;
    return a;
}

uint16_t cmd_word(const kvsim::Msg &m, size_t off) { return kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + off); }

void set_parm(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev || !m.data || m.data->size() < 4)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    store(*dev).values[kvsim::get_u16le(*m.data, 0)] = kvsim::get_u16le(*m.data, 2);
    drv.reply(m, 0, reply_area(22), std::nullopt, 22);
}

void get_parm(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev || !m.data || m.data->size() < 4)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    uint16_t no = kvsim::get_u16le(*m.data, 0);
    if (no == voicesim::kCallerIdParm)
        return voicesim::callerid_read(drv, *dev, m);
    Bytes d(4, 0);
    kvsim::put_u16le(d, 0, no);
    kvsim::put_u16le(d, 2, store(*dev).values[no]);
    drv.reply(m, 0, reply_area(19), d, 19);
}

void set_raw(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    uint16_t value = static_cast<uint16_t>(m.cmd_byte(3) | (cmd_word(m, 4) << 8));
    store(*dev).values[cmd_word(m, 1)] = value;
    drv.reply(m, 0, reply_area(31), std::nullopt, 31);
}

void get_raw(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    drv.reply(m, 0, reply_area(32, 0, store(*dev).values[cmd_word(m, 1)]), std::nullopt, 32);
}

void rings(kvsim::Driver &, kvsim::Device *, const kvsim::Msg &) {}

void set_terms(kvsim::Driver &, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return;
    auto &t = voicesim::terms(*dev);
    t.clear();
    size_t n = cmd_word(m, 1);
    for (size_t i = 0; m.data && i < n && 8 * i + 8 <= m.data->size(); ++i)
        t.push_back({kvsim::get_u16le(*m.data, 8 * i), kvsim::get_u16le(*m.data, 8 * i + 2),
                     kvsim::get_u16le(*m.data, 8 * i + 4), kvsim::get_u16le(*m.data, 8 * i + 6)});
}

}  // namespace

namespace voicesim {

void board_parm(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    uint16_t no = cmd_word(m, 1);
    uint8_t sub = m.cmd_byte(6);
    int entry = 0x4000 + sub;
    if (sub == 5) {
        store(*dev).values[no] = m.data && m.data->size() >= 2 ? kvsim::get_u16le(*m.data, 0) : cmd_word(m, 4);
        return drv.reply(m, 0, reply_area(64, 0, 0, 5), std::nullopt, entry);
    }
    if (sub == 6)
        return drv.reply(m, 0, reply_area(64, 0, store(*dev).values[no], 6), std::nullopt, entry);
    drv.reply(m, 0, reply_area(64, 0, 0, 7), std::nullopt, 0x4007);
}

}  // namespace voicesim

KVSIM_BOARD_FAMILY(voice_parm) {
    kvsim::register_rows("voice_parm",
                         {
                             {kvsim::MT_FWCMD, 7, 23, "vcch", set_parm},
                             {kvsim::MT_FWCMD, 7, 24, "vcch", get_parm},
                             {kvsim::MT_FWCMD, 7, 31, "vcch", set_raw},
                             {kvsim::MT_FWCMD, 7, 32, "vcch", get_raw},
                             {kvsim::MT_FWCMD, 7, 5, "vcch", rings},
                             {kvsim::MT_FWCMD, 7, 20, "vcch", set_terms},
                         });
}
