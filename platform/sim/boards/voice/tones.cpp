// Voice boards of the simulated driver: tone templates over the shared bus.
//
//   board message 0x2002 command 1 on a channel, sub-command at 170:
//   16 create (the 36-byte template as data, kept by its id), 17 delete all,
//   18 tone events of the template id at 165 (byte 167: 0x11 tone-on and
//   0x44 tone-off switched on, 0x22 and 0x88 off); 22 and 27 play a tone or
//   a cadence (voice/tonegen.cpp).
//
// A channel whose voice side hears a tone matching an enabled template gets
// the event: message type 5, reply command 1, sub 21 (tone on) or 22 (tone
// off), the template id as data word.
//
// Control command: tone CHANNEL HZ1 [HZ2] [MS] puts a tone on a channel's
// line (see line_tone).
#include "kvsim_board.h"
#include "voice/sim.h"
#include "voice/tonegen.h"

#include <set>
#include <string>

namespace {

using kvsim::Bytes;

constexpr uint8_t kToneCmd = 1;
constexpr uint8_t kToneOn = 21, kToneOff = 22;

struct Template {
    Bytes raw;  // the 36 bytes as sent
    bool on = false, off = false;
};

struct ToneState {
    std::map<uint16_t, Template> templates;
    std::set<uint16_t> heard;  // templates matching what the channel hears now
};

ToneState &ts(kvsim::Device &d) { return d.state<ToneState>("voice.tones"); }

using voicesim::tone_area;

bool within(unsigned f, uint16_t lo, uint16_t hi) { return f >= lo && f <= hi; }

bool matches(const Bytes &t, const kvsim::Signal &s) {
    if (s.kind != kvsim::Signal::Kind::Tone || t.size() < 36)
        return false;
    bool dual = t[0] == 1;
    if (!within(s.freq1, kvsim::get_u16le(t, 2), kvsim::get_u16le(t, 4)))
        return false;
    if (dual)
        return within(s.freq2, kvsim::get_u16le(t, 6), kvsim::get_u16le(t, 8));
    return s.freq2 == 0;
}

void post_tone_event(kvsim::Driver &drv, uint32_t handle, uint8_t sub, uint16_t id) {
    Bytes ctl = kvsim::make_ctl(handle, kvsim::MT_EVENT, 0);
    kvsim::put_bytes(ctl, kvsim::kOffReply, tone_area(sub, id).data(), 8);
    drv.event(handle, ctl, std::nullopt);
}

// What a channel's voice side hears changed: tone-on for templates that now
// match, tone-off for those that no longer do.
void heard_changed(kvsim::Driver &drv, const kvsim::Endpoint &ep, const kvsim::Signal &now) {
    if (ep.side != kvsim::Side::Voice)
        return;
    kvsim::Device *d = drv.device(ep.device);
    if (!d)
        return;
    ToneState &s = ts(*d);
    std::set<uint16_t> match;
    for (auto &[id, t] : s.templates)
        if (matches(t.raw, now))
            match.insert(id);
    for (uint16_t id : match)
        if (!s.heard.count(id) && s.templates[id].on)
            post_tone_event(drv, d->handle, kToneOn, id);
    for (uint16_t id : s.heard)
        if (!match.count(id) && s.templates.count(id) && s.templates[id].off)
            post_tone_event(drv, d->handle, kToneOff, id);
    s.heard = match;
}

void tones(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    ToneState &s = ts(*dev);
    uint8_t sub = m.cmd_byte(6);
    auto done = [&] { drv.reply(m, 0, tone_area(sub), std::nullopt, 0x100 + sub); };
    switch (sub) {
    case 16:
        if (!m.data || m.data->size() < 36)
            return drv.reply(m, 0, tone_area(7), std::nullopt, 0x107);
        voicesim::watch_tones(drv);
        s.templates[kvsim::get_u16le(*m.data, 14)].raw = *m.data;
        return done();
    case 17:
        s.templates.clear();
        s.heard.clear();
        return done();
    case 18: {
        uint16_t id = kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 1);
        uint8_t f = m.cmd_byte(3);
        for (auto &[tid, t] : s.templates) {
            if (id != 0xFFFF && tid != id)
                continue;
            if (f & 0x11)
                t.on = true;
            if (f & 0x44)
                t.off = true;
            if (f & 0x22)
                t.on = false;
            if (f & 0x88)
                t.off = false;
        }
        done();
        // A tone already sounding is reported once it is enabled.
        heard_changed(drv, voicesim::voice_side(*dev), drv.bus().heard(voicesim::voice_side(*dev)));
        return;
    }
    case 22: return voicesim::play_tone(drv, *dev, m);
    case 27: return voicesim::play_cadence(drv, *dev, m);
    default:
        if (voicesim::speed_volume(drv, *dev, m))
            return;
        return drv.reply(m, 0, tone_area(7, 0), std::nullopt, 0x107);
    }
}

// Control command "tone DEVICE HZ1 [HZ2] [MS]": a tone on the channel's line
// for MS milliseconds (default 500): its analog side transmits it, and the
// channel's own detectors hear it.
std::string line_tone(kvsim::Driver &drv, const std::vector<std::string> &args) {
    kvsim::Device *d = args.size() >= 2 && args.size() <= 4 ? kvsim::device_arg(drv, args[0]) : nullptr;
    if (!d || d->kind != "vcch")
        return "error: usage tone CHANNEL HZ1 [HZ2] [MS]";
    unsigned f[2] = {0, 0};
    long ms = 500;
    try {
        f[0] = static_cast<unsigned>(std::stoul(args[1]));
        if (args.size() > 2)
            f[1] = static_cast<unsigned>(std::stoul(args[2]));
        if (args.size() > 3)
            ms = std::stol(args[3]);
    } catch (...) {
        return "error: usage tone CHANNEL HZ1 [HZ2] [MS]";
    }
    if (f[0] == 0 || f[0] > 4000 || f[1] > 4000 || ms <= 0 || ms > 600000)
        return "error: out of range";
    voicesim::default_slots(drv);
    kvsim::Signal tone = kvsim::Signal::tone(f[0], f[1]);
    drv.bus().transmit(voicesim::analog_side(*d), tone);
    heard_changed(drv, voicesim::voice_side(*d), tone);
    uint32_t h = d->handle;
    drv.after(ms, [&drv, h] {
        kvsim::Device *dd = drv.device(h);
        if (!dd)
            return;
        drv.bus().transmit(voicesim::analog_side(*dd), kvsim::Signal::silence());
        heard_changed(drv, voicesim::voice_side(*dd), drv.bus().heard(voicesim::voice_side(*dd)));
    });
    return "ok";
}

}  // namespace

namespace voicesim {

Bytes tone_area(uint8_t sub, uint16_t data) {
    Bytes a(8, 0);
    a[0] = kToneCmd;
    kvsim::put_u16le(a, 2, data);
    a[6] = sub;
    return a;
}

namespace {

// The template's bounds hold the measurement (an on-time maximum of 0 has
// no limit).
bool burst_matches(const Bytes &t, uint16_t f1, uint16_t f2, uint32_t on, uint16_t off) {
    if (!matches(t, kvsim::Signal::tone(f1, f2)))
        return false;
    uint16_t onmax = kvsim::get_u16le(t, 22);
    return on >= kvsim::get_u16le(t, 20) && (onmax == 0 || on <= onmax) && off >= kvsim::get_u16le(t, 24) &&
        off <= kvsim::get_u16le(t, 26);
}

void post_report(kvsim::Driver &drv, uint32_t handle, uint16_t id, uint16_t f1, uint16_t f2, uint16_t on,
                 uint16_t off) {
    Bytes ctl = kvsim::make_ctl(handle, kvsim::MT_EVENT, 0);
    kvsim::put_bytes(ctl, kvsim::kOffReply, tone_area(kToneOn, id).data(), 8);
    Bytes info(12, 0);
    kvsim::put_u16le(info, 0, f1);
    kvsim::put_u16le(info, 2, f2);
    kvsim::put_u16le(info, 4, on);
    kvsim::put_u16le(info, 6, off);
    drv.event(handle, ctl, info);
}

}  // namespace

void report_burst(kvsim::Driver &drv, uint32_t handle, uint16_t f1, uint16_t f2, uint16_t on, uint16_t off) {
    kvsim::Device *d = drv.device(handle);
    if (!d)
        return;
    for (auto &[id, t] : ts(*d).templates)
        if (t.off && burst_matches(t.raw, f1, f2, on, off))
            post_report(drv, handle, id, f1, f2, on, off);
}

void report_lasting(kvsim::Driver &drv, uint32_t handle, uint16_t f1, uint16_t f2, uint32_t lasted) {
    kvsim::Device *d = drv.device(handle);
    if (!d)
        return;
    for (auto &[id, t] : ts(*d).templates) {
        uint16_t minon = kvsim::get_u16le(t.raw, 20);
        if (t.off && minon > 0 && lasted % minon == 0 && burst_matches(t.raw, f1, f2, lasted, 0))
            post_report(drv, handle, id, f1, f2, minon, 0);
    }
}

void watch_tones(kvsim::Driver &drv) {
    drv.bus().watch("voice.tones",
                    [&drv](const kvsim::Endpoint &ep, const kvsim::Signal &s) { heard_changed(drv, ep, s); });
}

}  // namespace voicesim

KVSIM_BOARD_FAMILY(voice_tones) {
    kvsim::register_rows("voice_tones",
                         {
                             {kvsim::MT_FWCMD, 0x2002, kToneCmd, "vcch", tones},
                         });
    kvsim::register_controls("voice_tones", {{"tone", line_tone}});
}
