// Voice boards of the simulated driver: R2 signal collection. A channel's
// collection command (channel command 27, not answered at once) waits until
// the control command
//
//   r2 CHANNEL SIGNALS
//
// delivers the signals (one character each, up to 64) to it: the command
// completes as reply 27 with the signals as its data part and the channel
// goes idle. A channel that collects nothing answers "error: not collecting".
#include "kvsim_board.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

constexpr uint8_t kCollectCmd = 27;
constexpr size_t kMaxSignals = 64;

struct R2State {
    std::optional<kvsim::Msg> pending;
};

R2State &r2(kvsim::Device &d) { return d.state<R2State>("voice.r2"); }

void collect(kvsim::Driver &, kvsim::Device *dev, const kvsim::Msg &m) {
    if (dev)
        r2(*dev).pending = m;
}

std::string r2_control(kvsim::Driver &drv, const std::vector<std::string> &args) {
    kvsim::Device *d = args.size() == 2 ? kvsim::device_arg(drv, args[0]) : nullptr;
    if (!d || d->kind != "vcch")
        return "error: usage r2 CHANNEL SIGNALS";
    if (args[1].empty() || args[1].size() > kMaxSignals)
        return "error: 1 to 64 signals";
    R2State &s = r2(*d);
    if (!s.pending)
        return "error: not collecting";
    Bytes a(8, 0);
    a[0] = kCollectCmd;
    drv.reply(*s.pending, 0, a, Bytes(args[1].begin(), args[1].end()), kCollectCmd);
    s.pending.reset();
    d->state<voicesim::VoiceState>("voice").state = voicesim::kIdle;
    return "ok";
}

}  // namespace

KVSIM_BOARD_FAMILY(voice_r2) {
    kvsim::register_rows("voice_r2", {{kvsim::MT_FWCMD, 7, kCollectCmd, "vcch", collect}});
    kvsim::register_controls("voice_r2", {{"r2", r2_control}});
}
