// The voice family's transfer pace, counts and terminations, and its
// control commands:
//
//   media [CHANNEL]          counts of the channel (without one: the sums
//                            over every channel): plays, records,
//                            underruns, bytes played and recorded
//   pacing on|off [CHANNEL]  keep (or drop) the pace of the coding, for every
//                            channel or one
#include "voice/media.h"

#include <map>

namespace voicesim {

namespace {

// One setting for the whole process: an entry in per_device, keyed by device handle, outranks
// all_off.
struct PaceSetting {
    bool all_off = false;
    std::map<uint32_t, bool> per_device;
};
PaceSetting &pace() {
    static PaceSetting p;
    return p;
}

}  // namespace

// Bytes per second of a coding: samples per second times the bytes one sample takes. Any rate code
// other than 64 or 88 counts as 6000 samples, so coding 1 then gives 6000 * 4 / 8 = 3000, while
// coding 13 at rate code 64 gives 1625.
double media_rate(uint8_t coding, uint8_t rate_code) {
    double sps = rate_code == 64 ? 8000 : rate_code == 88 ? 11025 : 6000;
    switch (coding) {
    case 1:
    case 0xFF: return sps * 4 / 8;
    case 13: return sps * 1625 / 8000;
    default: return sps;  // 3, 5, 7, 8: 8 bits
    }
}

void Pace::restart(double bytes_per_sec) {
    rate = bytes_per_sec;
    credit = 0;
    since = std::chrono::steady_clock::now();
}

// Adds the bytes earned since the previous call or restart() and returns the whole credit,
// fraction cut off. Nothing is deducted here, so credit still holds the returned amount
// afterwards. A negative credit gives 0, as converting it to size_t would be undefined.
size_t Pace::allow(bool *late) {
    auto now = std::chrono::steady_clock::now();
    double real = std::chrono::duration<double>(now - since).count();
    since = now;
    if (late)
        *late = real * 1000 > 10.0 * kvrn_scale_ms(kTickMs);
    double scale = kvrn_timescale();
    // Dividing by the time scale turns real time into simulated time: at 8000 bytes per second,
    // 0.1 s real and scale 0.5 earn 1600 bytes. A scale of 0 or less counts as 1.
    credit += rate * real / (scale > 0 ? scale : 1);
    return credit > 0 ? static_cast<size_t>(credit) : 0;
}

MediaCounts &counts(kvsim::Device &d) { return d.state<MediaCounts>("voice.media"); }

// The channel's own entry decides first; without one, both the global switch and the catalogue
// attribute pacing= must allow the pace.
bool paced(kvsim::Device &d) {
    auto it = pace().per_device.find(d.handle);
    if (it != pace().per_device.end())
        return it->second;
    return !pace().all_off && d.attr("pacing", "on") != "off";
}

kvsim::Bytes completion_area(uint8_t kv_cmd, uint16_t reason, uint32_t count) {
    kvsim::Bytes a(16, 0);
    a[0] = kv_cmd;
    kvsim::put_u16le(a, 6, reason);
    kvsim::put_u32le(a, 12, count);
    return a;
}

namespace {

std::string on_media(kvsim::Driver &drv, const std::vector<std::string> &args) {
    MediaCounts c;
    if (args.empty()) {
        for (kvsim::Device *d : drv.devices()) {
            if (d->kind != "vcch")
                continue;
            const MediaCounts &x = counts(*d);
            c.plays += x.plays;
            c.records += x.records;
            c.underruns += x.underruns;
            c.played += x.played;
            c.recorded += x.recorded;
            c.late += x.late;
        }
    } else {
        kvsim::Device *d = kvsim::device_arg(drv, args[0]);
        if (!d || d->kind != "vcch")
            return "error: no such voice channel";
        c = counts(*d);
    }
    return "ok plays=" + std::to_string(c.plays) + " records=" + std::to_string(c.records) +
        " underruns=" + std::to_string(c.underruns) + " played=" + std::to_string(c.played) +
        " recorded=" + std::to_string(c.recorded) + " late=" + std::to_string(c.late);
}

std::string on_pacing(kvsim::Driver &drv, const std::vector<std::string> &args) {
    if (args.empty() || (args[0] != "on" && args[0] != "off"))
        return "error: pacing on|off [CHANNEL]";
    bool on = args[0] == "on";
    if (args.size() < 2) {
        pace().all_off = !on;
        // Single-channel entries must go, since paced() looks at them before all_off and they
        // would outlive the global command.
        pace().per_device.clear();
        return "ok";
    }
    kvsim::Device *d = kvsim::device_arg(drv, args[1]);
    if (!d || d->kind != "vcch")
        return "error: no such voice channel";
    pace().per_device[d->handle] = on;
    return "ok";
}

}  // namespace

}  // namespace voicesim

KVSIM_BOARD_FAMILY(voice_media) {
    kvsim::register_controls("voice_media",
                             {
                                 {"media", voicesim::on_media},
                                 {"pacing", voicesim::on_pacing},
                             });
}
