// Voice boards of the simulated driver: speed and volume of each channel
// (board message 0x2002, command 1, dispatched from voice/tones.cpp's row).
// Each channel keeps a position in its speed and its volume table (-10..10,
// 0 the origin), both tables and its adjustment conditions.
//
//   sub 23: byte 167 0 reads both positions (answered 25, speed in kv_data,
//     volume in kv_bcnt); else byte 167 = tables | type: type 0 sets the
//     position to the size at 165, 0x10 moves it by the size, 0x20 restores
//     the origin;
//   sub 24: byte 167 1 adds the count at 165 of 6-byte conditions (at most
//     20 held: more answer status 1), 0 clears them (answered 26);
//   sub 25: reads the table of byte 167 (answered 27 with its 21 bytes);
//   sub 26: writes it from 21 data bytes, or with 0x20 resets it (answered 28;
//     a size other than 21 answers status 2).
#include <algorithm>

#include "kvsim_board.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

constexpr int kMaxPos = 10;
constexpr size_t kTableSz = 21;
constexpr size_t kCondSz = 6;
constexpr size_t kMaxConds = 20;
constexpr uint8_t kSpeed = 1, kVolume = 2;
constexpr uint8_t kRelative = 0x10, kRestore = 0x20;

Bytes default_table() {
    Bytes t(kTableSz, 0);
    for (int i = 0; i < 10; ++i) {
        t[i] = static_cast<uint8_t>(static_cast<int8_t>(-10 + i));
        t[11 + i] = static_cast<uint8_t>(i + 1);
    }
    return t;
}

struct SvState {
    int speed = 0, volume = 0;
    Bytes speed_tbl = default_table(), volume_tbl = default_table();
    std::vector<Bytes> conds;
};

SvState &sv(kvsim::Device &d) { return d.state<SvState>("voice.svol"); }

void answer(kvsim::Driver &drv, const kvsim::Msg &m, uint8_t done, uint8_t status, uint16_t w2 = 0, uint16_t w4 = 0,
            std::optional<Bytes> data = std::nullopt) {
    Bytes a(8, 0);
    a[0] = 1;
    a[1] = status;
    kvsim::put_u16le(a, 2, w2);
    kvsim::put_u16le(a, 4, w4);
    a[6] = done;
    drv.reply(m, 0, a, std::move(data), 0x100 + done);
}

int moved(int pos, uint8_t type, int16_t size) {
    int p = pos;
    if (type & kRestore)
        p = 0;
    else if (type & kRelative)
        p = pos + size;
    else
        p = size;
    return std::clamp(p, -kMaxPos, kMaxPos);
}

}  // namespace

namespace voicesim {

bool speed_volume(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m) {
    SvState &s = sv(d);
    uint16_t size = kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 1);
    uint8_t sel = m.cmd_byte(3);
    switch (m.cmd_byte(6)) {
    case 23:
        if (sel != 0) {
            uint8_t type = sel & 0x30;
            if (sel & kSpeed)
                s.speed = moved(s.speed, type, static_cast<int16_t>(size));
            if (sel & kVolume)
                s.volume = moved(s.volume, type, static_cast<int16_t>(size));
        }
        answer(drv, m, 25, 0, static_cast<uint16_t>(s.speed), static_cast<uint16_t>(s.volume));
        return true;
    case 24:
        if (sel == 0) {
            s.conds.clear();
            answer(drv, m, 26, 0);
            return true;
        }
        if (!m.data || m.data->size() != size * kCondSz || s.conds.size() + size > kMaxConds) {
            answer(drv, m, 26, 1);
            return true;
        }
        for (size_t i = 0; i < size; ++i)
            s.conds.emplace_back(m.data->begin() + static_cast<long>(i * kCondSz),
                                 m.data->begin() + static_cast<long>((i + 1) * kCondSz));
        answer(drv, m, 26, 0);
        return true;
    case 25: answer(drv, m, 27, 0, 0, 0, (sel & kSpeed) ? s.speed_tbl : s.volume_tbl); return true;
    case 26: {
        Bytes t;
        if (sel & kRestore) {
            t = default_table();
        } else if (size == kTableSz && m.data && m.data->size() == kTableSz) {
            t = *m.data;
        } else {
            answer(drv, m, 28, 2);
            return true;
        }
        if (sel & kSpeed)
            s.speed_tbl = t;
        if (sel & kVolume)
            s.volume_tbl = t;
        answer(drv, m, 28, 0);
        return true;
    }
    default: return false;
    }
}

}  // namespace voicesim
