// The signal source of the voice channels: control command "signal CHANNEL
// FILE" puts an 8 kHz 16-bit little-endian PCM file on the channel's line.
// Every burst of it is measured (voice/signal.h) and reported to the
// templates enabled for tone-off reports whose bounds match, once the
// burst's off time has ended; a tone that stays on is reported each time
// it has lasted a matching template's minimum on-time again. A new signal
// on a channel replaces the one before (its reports still due are dropped).
#include <fstream>

#include "voice/signal.h"
#include "voice/sim.h"

namespace {

constexpr long kFrameMs = 10;
constexpr size_t kMaxFileBytes = 8000 * 2 * 600;  // ten minutes

// The channel's current signal: reports of an earlier one are dropped.
struct SignalState {
    uint64_t generation = 0;
};

bool current(kvsim::Driver &drv, uint32_t handle, uint64_t generation) {
    kvsim::Device *d = drv.device(handle);
    return d && d->state<SignalState>("voice.signal").generation == generation;
}

// A burst that lasts to the signal's end, checked every 10 ms.
void stay_on(kvsim::Driver &drv, uint32_t handle, uint64_t gen, voicesim::Burst b, uint32_t lasted) {
    drv.after(kFrameMs, [&drv, handle, gen, b, lasted] {
        if (!current(drv, handle, gen))
            return;
        uint32_t now = lasted + 1;
        voicesim::report_lasting(drv, handle, b.freq1, b.freq2, now);
        if (now < b.on)
            stay_on(drv, handle, gen, b, now);
    });
}

std::string line_signal(kvsim::Driver &drv, const std::vector<std::string> &args) {
    kvsim::Device *d = args.size() == 2 ? kvsim::device_arg(drv, args[0]) : nullptr;
    if (!d || d->kind != "vcch")
        return "error: usage signal CHANNEL FILE";
    std::ifstream f(args[1], std::ios::binary);
    if (!f)
        return "error: cannot read " + args[1];
    std::vector<char> raw;
    raw.reserve(1 << 16);
    char buf[1 << 14];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        raw.insert(raw.end(), buf, buf + f.gcount());
        if (raw.size() > kMaxFileBytes)
            return "error: file too long";
    }
    std::vector<int16_t> pcm(raw.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8));
    uint32_t h = d->handle;
    uint64_t gen = ++d->state<SignalState>("voice.signal").generation;
    for (const voicesim::Burst &b : voicesim::measure_bursts(pcm)) {
        if (b.off == 0) {
            drv.after(static_cast<long>(b.start) * kFrameMs, [&drv, h, gen, b] { stay_on(drv, h, gen, b, 0); });
            continue;
        }
        long at = static_cast<long>(b.start + b.on + b.off) * kFrameMs;
        drv.after(at, [&drv, h, gen, b] {
            if (current(drv, h, gen))
                voicesim::report_burst(drv, h, b.freq1, b.freq2, b.on, b.off);
        });
    }
    return "ok";
}

}  // namespace

KVSIM_BOARD_FAMILY(voice_signal) { kvsim::register_controls("voice_signal", {{"signal", line_signal}}); }
