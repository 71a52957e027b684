// The voice family's play: a channel that plays (bulk message 0x1009, command
// 2, or 28 to record afterwards) takes the first buffer from the command, asks
// for more with virtual events 0x100D ahead of need and takes bulk messages
// 0x100B until 0x100C, consuming them at the bytes per second of the coding
// and rate code at bytes 168-169 (scaled by KVRN_TIMESCALE) unless pacing is
// off. Running out before the last data counts one underrun. The play is the
// channel's running operation (voice/run.h): it ends on its last byte (reason
// 0), its terminations (digits, its maximum time) or a stop, with the reply
// kv_cmd 7 and the bytes played at 12-15; the channel goes idle. What a
// channel played is kept in the file its catalogue attribute playfile= names.
#include <deque>
#include <fstream>
#include <memory>

#include "voice/digits.h"
#include "voice/media.h"

namespace {

using kvsim::Bytes;

constexpr uint16_t kPlay = 0x1009, kMore = 0x100B, kLast = 0x100C, kAskMore = 0x100D;
constexpr uint8_t kPlayCmd = 2, kTxRxCmd = 28, kPlayDone = 7;
// Buffers held or asked for ahead of need. A paced play consumes at the
// coding's rate, so three buffers are seconds of sound; with pacing off the
// window is all that keeps the library and the driver from waiting on each
// other once a buffer, so it is deeper.
constexpr unsigned kAheadPaced = 3;
constexpr unsigned kAheadFree = 8;

struct Play {
    bool running = false;
    unsigned gen = 0;
    kvsim::Msg cmd;
    // The sizes of the buffers held, oldest first: playing only counts their
    // bytes, so the bytes themselves are not kept.
    std::deque<size_t> queue;
    size_t front_used = 0;
    size_t queued = 0;
    size_t bufsize = 1;  // the size of the buffers the library sends
    unsigned asked = 0;  // requests not answered yet
    bool last = false, starving = false, paced = true;
    uint64_t played = 0;
    voicesim::Pace pace;
    std::vector<voicesim::Term> record_terms;  // for the record half of command 28
    std::shared_ptr<std::ofstream> keep;  // the state is copyable
};

Play &pl(kvsim::Device &d) { return d.state<Play>("voice.play"); }

void ask(kvsim::Driver &drv, kvsim::Device &d) {
    Play &p = pl(d);
    const unsigned ahead = p.paced ? kAheadPaced : kAheadFree;
    while (!p.last && p.asked + p.queued / p.bufsize < ahead) {
        drv.send(p.cmd.stream, kvsim::make_ctl(d.handle, kvsim::MT_VEVENT, kAskMore), std::nullopt);
        ++p.asked;
    }
}

void take(Play &p, const Bytes &b) {
    if (b.empty())
        return;
    if (p.keep)
        p.keep->write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    p.queue.push_back(b.size());
    p.queued += b.size();
    if (b.size() > p.bufsize)
        p.bufsize = b.size();
    p.starving = false;
}

// Consumes up to n bytes; the count consumed.
size_t consume(Play &p, size_t n) {
    size_t done = 0;
    while (done < n && !p.queue.empty()) {
        size_t f = p.queue.front();
        size_t k = std::min(n - done, f - p.front_used);
        p.front_used += k;
        done += k;
        if (p.front_used == f) {
            p.queue.pop_front();
            p.front_used = 0;
        }
    }
    p.queued -= done;
    p.played += done;
    return done;
}

void finish(kvsim::Driver &drv, kvsim::Device &d, uint16_t reason) {
    Play &p = pl(d);
    p.running = false;
    ++p.gen;
    p.keep.reset();
    voicesim::counts(d).played += p.played;
    kvsim::Msg cmd = p.cmd;
    p.queue.clear();
    p.queued = 0;
    drv.reply(cmd, 0, voicesim::completion_area(kPlayDone, reason, static_cast<uint32_t>(p.played)), std::nullopt,
              cmd.kv_cmd() == kTxRxCmd ? kTxRxCmd : kPlayDone);
    if (cmd.kv_cmd() == kTxRxCmd && reason != voicesim::kReasonStop)
        return voicesim::record_after_play(drv, d, cmd, std::move(p.record_terms));
    d.state<voicesim::VoiceState>("voice").state = voicesim::kIdle;
}

void tick(kvsim::Driver &drv, uint32_t handle, unsigned gen) {
    kvsim::Device *d = drv.device(handle);
    if (!d || !pl(*d).running || pl(*d).gen != gen)
        return;
    Play &p = pl(*d);
    if (p.paced) {
        bool late = false;
        size_t want = p.pace.allow(&late);
        if (late)
            ++voicesim::counts(*d).late;  // the driver's loop fell behind the pace
        size_t got = consume(p, want);
        p.pace.used(got);
        if (got < want && !p.last) {
            if (!p.starving)
                ++voicesim::counts(*d).underruns;
            p.starving = true;
            p.pace.credit = 0;  // time without data is not made up later
        }
    } else {
        consume(p, p.queued);
    }
    if (p.last && p.queued == 0) {
        voicesim::end_running(drv, *d, voicesim::kReasonEnd);
        return;
    }
    ask(drv, *d);
    if (p.paced)
        drv.after(voicesim::kTickMs, [&drv, handle, gen] { tick(drv, handle, gen); });
}

void start(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev || dev->kind != "vcch")
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    if (m.kv_cmd() != kPlayCmd && m.kv_cmd() != kTxRxCmd)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADCMD);
    if (pl(*dev).running)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    voicesim::watch_digits(drv);
    std::vector<voicesim::Term> record_terms;
    if (m.kv_cmd() == kTxRxCmd)
        record_terms = voicesim::terms(*dev);
    voicesim::run(drv, *dev,
                  [](kvsim::Driver &drv, kvsim::Device &d, uint16_t reason, unsigned) { finish(drv, d, reason); });
    Play &p = pl(*dev);
    p.running = true;
    p.record_terms = std::move(record_terms);
    ++p.gen;
    // Kept for the completion, which needs the command's header only; its
    // first buffer is taken below.
    p.cmd = kvsim::Msg{m.stream, m.node, m.ctl, std::nullopt, m.flags};
    p.queue.clear();
    p.front_used = p.queued = 0;
    p.bufsize = 1;
    p.asked = 0;
    p.last = p.starving = false;
    p.played = 0;
    p.paced = voicesim::paced(*dev);
    p.pace.restart(voicesim::media_rate(m.cmd_byte(4), m.cmd_byte(5)));
    ++voicesim::counts(*dev).plays;
    std::string keep = dev->attr("playfile");
    p.keep.reset();
    if (!keep.empty())
        p.keep = std::make_shared<std::ofstream>(keep, std::ios::binary | std::ios::trunc);
    if (m.data)
        take(p, *m.data);
    unsigned gen = p.gen;
    uint32_t handle = dev->handle;
    ask(drv, *dev);
    if (p.paced)
        drv.after(voicesim::kTickMs, [&drv, handle, gen] { tick(drv, handle, gen); });
    else
        tick(drv, handle, gen);
}

void data(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev || !pl(*dev).running)
        return;
    Play &p = pl(*dev);
    if (p.asked)
        --p.asked;
    if (m.data)
        take(p, *m.data);
    if (m.ident() == kLast)
        p.last = true;
    if (!p.paced)
        tick(drv, dev->handle, p.gen);
}

}  // namespace

KVSIM_BOARD_FAMILY(voice_play) {
    kvsim::register_rows("voice_play",
                         {
                             {kvsim::MT_BULK, kPlay, kvsim::kAny, "vcch", start},
                             {kvsim::MT_BULK, kMore, kvsim::kAny, "vcch", data},
                             {kvsim::MT_BULK, kLast, kvsim::kAny, "vcch", data},
                         });
}
