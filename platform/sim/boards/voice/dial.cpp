// Voice boards of the simulated driver: dialling and call analysis.
//
//   channel command (ident 7) 6: dial the NUL-terminated string of the data
//   part (call-analysis parameters may follow it; they are not evaluated).
//   The string goes out on the channel's voice-side slot, 100 ms a character
//   (a digit sounds for the first 50 ms), under the channel's last
//   termination records. A plain dial then completes with the reply kv_cmd 5
//   (reason mask at 6) and the channel goes idle. With call analysis (u16 at
//   165 = 1) the channel goes to state 13 for kAnalysisMs, then the reply
//   kv_cmd 50 carries the 28-byte result: byte 0 the call-analysis result,
//   the u16 at 24 the reason mask. The result is the one the control command
//   "callp" set for the channel's next analysis, else the channel's
//   catalogue attribute callp= (default 10, a connected call); an analysis
//   ended early (a stop, a termination) gives 12, analysis stopped.
//
// Control command: callp CHANNEL RESULT sets the next call-analysis result
// (1 to 255) of the channel.
#include <string>

#include "voice/digits.h"
#include "voice/run.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

constexpr uint8_t kDialCmd = 6, kDialReply = 5, kCallpReply = 50;
constexpr uint16_t kCallpState = 13;
constexpr long kAnalysisMs = 200;
constexpr long kConnected = 10, kAnalysisStopped = 12;
constexpr size_t kCarSize = 28, kCarTermBits = 24;

struct Analysis {
    int next = 0;  // the result of the next analysis; 0: the catalogue's
};

Analysis &an(kvsim::Device &d) { return d.state<Analysis>("voice.callp"); }

uint8_t result_of(kvsim::Device &d) {
    Analysis &a = an(d);
    long r = a.next ? a.next : d.attr_long("callp", kConnected);
    a.next = 0;
    return static_cast<uint8_t>(r);
}

void dial_done(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &cmd, bool callp, uint16_t reason) {
    drv.bus().transmit(voicesim::voice_side(d), kvsim::Signal::silence());
    voicesim::VoiceState &v = d.state<voicesim::VoiceState>("voice");
    v.state = voicesim::kIdle;
    Bytes a(8, 0);
    a[1] = v.linestat;
    if (!callp) {
        a[0] = kDialReply;
        kvsim::put_u16le(a, 6, reason);
        return drv.reply(cmd, 0, a);
    }
    a[0] = kCallpReply;
    Bytes car(kCarSize, 0);
    car[0] = reason ? kAnalysisStopped : result_of(d);
    kvsim::put_u16le(car, kCarTermBits, reason);
    drv.reply(cmd, 0, a, car);
}

void dial(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    if (!m.data)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    std::string s;
    for (uint8_t b : *m.data) {
        if (!b)
            break;
        s += static_cast<char>(b);
    }
    bool callp = kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 1) == 1;
    voicesim::default_slots(drv);
    voicesim::watch_digits(drv);
    kvsim::Msg cmd = m;
    unsigned gen =
        voicesim::run(drv, *dev, [cmd, callp](kvsim::Driver &drv, kvsim::Device &d, uint16_t reason, unsigned) {
            dial_done(drv, d, cmd, callp, reason);
        });
    uint32_t h = dev->handle;
    auto more = [&drv, h, gen] {
        kvsim::Device *d = drv.device(h);
        return d && voicesim::current(*d, gen);
    };
    voicesim::send_string(drv, voicesim::voice_side(*dev), s, more, nullptr, [&drv, h, gen, callp] {
        kvsim::Device *d = drv.device(h);
        if (!d || !voicesim::current(*d, gen))
            return;
        if (!callp) {
            voicesim::end_running(drv, *d, 0);
            return;
        }
        d->state<voicesim::VoiceState>("voice").state = kCallpState;
        drv.after(kAnalysisMs, [&drv, h, gen] {
            kvsim::Device *dd = drv.device(h);
            if (dd && voicesim::current(*dd, gen))
                voicesim::end_running(drv, *dd, 0);
        });
    });
}

std::string next_result(kvsim::Driver &drv, const std::vector<std::string> &args) {
    kvsim::Device *d = args.size() == 2 ? kvsim::device_arg(drv, args[0]) : nullptr;
    if (!d || d->kind != "vcch")
        return "error: usage callp CHANNEL RESULT";
    long r = 0;
    try {
        size_t used = 0;
        r = std::stol(args[1], &used, 0);
        if (used != args[1].size())
            r = 0;
    } catch (...) {
        r = 0;
    }
    if (r < 1 || r > 255)
        return "error: a result is 1 to 255";
    an(*d).next = static_cast<int>(r);
    return "ok";
}

}  // namespace

KVSIM_BOARD_FAMILY(voice_dial) {
    kvsim::register_rows("voice_dial",
                         {
                             {kvsim::MT_FWCMD, 7, kDialCmd, "vcch", dial},
                         });
    kvsim::register_controls("voice_dial", {{"callp", next_result}});
}
