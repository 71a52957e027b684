// Voice boards of the simulated driver: tone generation. A play sounds on
// the channel's voice-side slot under the channel's last termination records
// (voice/run.h), then completes with the board reply command 1, sub-command
// 24 (one tone) or 29 (a cadence), the reason mask as data word, and the
// channel goes idle.
//
//   sub-command 22, one tone: the 12-byte tone as data (frequencies at 2 and
//   4, duration at 10 in units of 10 ms; -1 sounds until a stop or a
//   termination).
//   sub-command 27, a cadence: byte 167 the number of segments (1 to 4), u16
//   at 168 the cycles (255: repeated until a stop or a termination), the
//   data the four segments of 12 bytes {on time, frequency 1, frequency 2,
//   two amplitudes, off time}. Each segment's tone sounds for its on time (-1:
//   until a stop), then silence for its off time, then the next segment; a
//   segment without a first frequency is passed over. A cycle that takes no
//   time is played once.
#include "voice/tonegen.h"

#include <memory>

#include "voice/run.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

constexpr uint8_t kToneDone = 24, kCadenceDone = 29, kDevError = 7;
constexpr unsigned kEndless = 255;
constexpr size_t kSegSize = 12, kMaxSegs = 4;

struct Segment {
    unsigned f1 = 0, f2 = 0;
    long on = 0, off = 0;  // units of 10 ms; on -1: until the end
};

struct Cadence {
    std::vector<Segment> segs;
    unsigned cycles = 1;
};
using CadenceP = std::shared_ptr<const Cadence>;

long word(const Bytes &b, size_t off) { return static_cast<int16_t>(kvsim::get_u16le(b, off)); }

void finish(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &play, uint8_t done_sub, uint16_t reason) {
    drv.bus().transmit(voicesim::voice_side(d), kvsim::Signal::silence());
    d.state<voicesim::VoiceState>("voice").state = voicesim::kIdle;
    drv.reply(play, 0, voicesim::tone_area(done_sub, reason), std::nullopt, 0x100 + done_sub);
}

// Sounds segment seg of the given cycle, then schedules what follows.
void step(kvsim::Driver &drv, uint32_t h, unsigned gen, CadenceP c, size_t seg, unsigned cycle) {
    kvsim::Device *d = drv.device(h);
    if (!d || !voicesim::current(*d, gen))
        return;
    if (seg == c->segs.size()) {
        seg = 0;
        ++cycle;
        if (c->segs.empty() || (c->cycles != kEndless && cycle >= c->cycles)) {
            voicesim::end_running(drv, *d, 0);
            return;
        }
    }
    const Segment &s = c->segs[seg];
    drv.bus().transmit(voicesim::voice_side(*d), s.f1 ? kvsim::Signal::tone(s.f1, s.f2) : kvsim::Signal::silence());
    if (s.on < 0)
        return;
    long off = s.off;
    drv.after(s.on * voicesim::kUnitMs, [&drv, h, gen, c, seg, cycle, off] {
        kvsim::Device *dd = drv.device(h);
        if (!dd || !voicesim::current(*dd, gen))
            return;
        if (off <= 0)
            return step(drv, h, gen, c, seg + 1, cycle);
        drv.bus().transmit(voicesim::voice_side(*dd), kvsim::Signal::silence());
        drv.after(off * voicesim::kUnitMs, [&drv, h, gen, c, seg, cycle] { step(drv, h, gen, c, seg + 1, cycle); });
    });
}

void start(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m, Cadence c, uint8_t done_sub) {
    voicesim::default_slots(drv);
    voicesim::watch_tones(drv);
    long total = 0;
    for (const Segment &s : c.segs)
        total += (s.on < 0 ? 1 : s.on) + (s.off > 0 ? s.off : 0);
    if (total == 0)
        c.cycles = 1;
    kvsim::Msg play = m;
    unsigned gen =
        voicesim::run(drv, d, [play, done_sub](kvsim::Driver &drv, kvsim::Device &dd, uint16_t reason, unsigned) {
            finish(drv, dd, play, done_sub, reason);
        });
    step(drv, d.handle, gen, std::make_shared<const Cadence>(std::move(c)), 0, 0);
}

void refuse(kvsim::Driver &drv, const kvsim::Msg &m) {
    drv.reply(m, 0, voicesim::tone_area(kDevError), std::nullopt, 0x107);
}

}  // namespace

namespace voicesim {

void play_tone(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m) {
    if (!m.data || m.data->size() < kSegSize)
        return refuse(drv, m);
    const Bytes &b = *m.data;
    Cadence c;
    c.segs.push_back({kvsim::get_u16le(b, 2), kvsim::get_u16le(b, 4), word(b, 10), 0});
    start(drv, d, m, c, kToneDone);
}

void play_cadence(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m) {
    if (!m.data || m.data->size() < kSegSize * kMaxSegs)
        return refuse(drv, m);
    const Bytes &b = *m.data;
    Cadence c;
    c.cycles = kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 4);
    for (size_t j = 0; j < m.cmd_byte(3) && j < kMaxSegs; ++j) {
        size_t o = kSegSize * j;
        if (kvsim::get_u16le(b, o + 2) != 0)
            c.segs.push_back({kvsim::get_u16le(b, o + 2), kvsim::get_u16le(b, o + 4), word(b, o), word(b, o + 10)});
    }
    start(drv, d, m, c, kCadenceDone);
}

}  // namespace voicesim
