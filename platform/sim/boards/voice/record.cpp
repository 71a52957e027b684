// The voice family's record: a channel that records (bulk message 0x100A,
// command 1, or the record half of a play-then-record command) sends bulk
// messages 0x100B with what its line carries, at the bytes per second of the
// coding and rate code at bytes 168-169 (scaled by KVRN_TIMESCALE; at once
// when pacing is off): the bytes of the file its catalogue attribute
// recfile= names, else a tone (rectone=HZ), else silence. The record is the
// channel's running operation (voice/run.h): it ends on its byte budget
// (bytes 148-151, reason 0x200), its terminations (digits, its maximum time)
// or a stop (0x100), with the reply kv_cmd 8; the channel goes idle.
#include <cmath>
#include <fstream>
#include <memory>

#include "voice/digits.h"
#include "voice/media.h"

namespace {

using kvsim::Bytes;

constexpr uint16_t kRecord = 0x100A, kMore = 0x100B;
constexpr uint8_t kRecordCmd = 1, kRecordDone = 8;
constexpr size_t kChunk = 1024;  // bytes per bulk message at most
constexpr uint8_t kSilence = 0xFF;

struct Record {
    bool running = false;
    unsigned gen = 0;
    kvsim::Msg cmd;
    uint64_t budget = 0, sent = 0;
    bool paced = true;
    voicesim::Pace pace;
    std::shared_ptr<std::ifstream> source;  // the state is copyable
    unsigned tone_hz = 0;
    uint64_t phase = 0;
};

Record &rc(kvsim::Device &d) { return d.state<Record>("voice.record"); }

// The next n bytes the line carries.
Bytes line_bytes(Record &r, size_t n) {
    Bytes b(n, kSilence);
    if (r.source) {
        r.source->read(reinterpret_cast<char *>(b.data()), static_cast<std::streamsize>(n));
        size_t got = static_cast<size_t>(r.source->gcount());
        std::fill(b.begin() + static_cast<long>(got), b.end(), kSilence);
    } else if (r.tone_hz) {
        for (size_t i = 0; i < n; ++i, ++r.phase)
            b[i] = static_cast<uint8_t>(128 + 100 * std::sin(2 * M_PI * r.tone_hz * r.phase / r.pace.rate));
    }
    return b;
}

void finish(kvsim::Driver &drv, kvsim::Device &d, uint16_t reason) {
    Record &r = rc(d);
    r.running = false;
    ++r.gen;
    r.source.reset();
    voicesim::counts(d).recorded += r.sent;
    kvsim::Msg cmd = r.cmd;
    Bytes ctl = drv.reply_ctl(
        cmd, kRecord, voicesim::completion_area(kRecordDone, reason, static_cast<uint32_t>(r.sent)), kRecordDone);
    drv.send(cmd.stream, ctl, std::nullopt);
    d.state<voicesim::VoiceState>("voice").state = voicesim::kIdle;
}

void tick(kvsim::Driver &drv, uint32_t handle, unsigned gen) {
    kvsim::Device *d = drv.device(handle);
    if (!d || !rc(*d).running || rc(*d).gen != gen)
        return;
    Record &r = rc(*d);
    size_t want;
    if (r.paced) {
        want = r.pace.allow(nullptr);
    } else {
        want = kChunk * 16;
    }
    uint64_t left = r.budget - r.sent;
    if (want > left)
        want = static_cast<size_t>(left);
    while (want > 0) {
        size_t n = std::min(want, kChunk);
        drv.send(r.cmd.stream, kvsim::make_ctl(handle, kvsim::MT_BULK, kMore), line_bytes(r, n));
        r.sent += n;
        r.pace.used(n);
        want -= n;
    }
    if (r.sent >= r.budget) {
        voicesim::end_running(drv, *d, voicesim::kReasonCount);
        return;
    }
    drv.after(r.paced ? voicesim::kTickMs : 0, [&drv, handle, gen] { tick(drv, handle, gen); });
}

void begin(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m) {
    voicesim::watch_digits(drv);
    voicesim::run(drv, d,
                  [](kvsim::Driver &drv, kvsim::Device &dd, uint16_t reason, unsigned) { finish(drv, dd, reason); });
    Record &r = rc(d);
    r.running = true;
    ++r.gen;
    r.cmd = m;
    r.budget = kvsim::get_u32le(*m.ctl, 148);
    r.sent = 0;
    r.paced = voicesim::paced(d);
    r.pace.restart(voicesim::media_rate(m.cmd_byte(4), m.cmd_byte(5)));
    r.source.reset();
    std::string file = d.attr("recfile");
    if (!file.empty())
        r.source = std::make_shared<std::ifstream>(file, std::ios::binary);
    r.tone_hz = static_cast<unsigned>(d.attr_long("rectone", 0));
    r.phase = 0;
    ++voicesim::counts(d).records;
    unsigned gen = r.gen;
    uint32_t handle = d.handle;
    drv.after(r.paced ? voicesim::kTickMs : 0, [&drv, handle, gen] { tick(drv, handle, gen); });
}

void start(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev || dev->kind != "vcch")
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    if (m.kv_cmd() != kRecordCmd || rc(*dev).running)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    begin(drv, *dev, m);
}

}  // namespace

namespace voicesim {

void record_after_play(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &cmd, std::vector<Term> records) {
    terms(d) = std::move(records);
    begin(drv, d, cmd);
}

}  // namespace voicesim

KVSIM_BOARD_FAMILY(voice_record) {
    kvsim::register_rows("voice_record", {{kvsim::MT_BULK, kRecord, kvsim::kAny, "vcch", start}});
}
