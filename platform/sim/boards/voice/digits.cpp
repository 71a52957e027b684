// Voice boards of the simulated driver: digit detection and collection.
//
// A channel detects the digits its voice side hears on the bus and those put
// on its line by the control command "digits". Detected digits go into the
// channel's digit buffer (31 digits; with digit-buffer flag 2 a full buffer
// drops the new digit, otherwise the oldest).
//
//   channel command (ident 7) 19: collect digits. The collection takes the
//   buffered digits first, then those that follow, under the channel's last
//   termination records (voice/run.h), and at most 31. It completes with the
//   reply kv_cmd 16: line status at 1, the number of digits at 4, the reason
//   mask at 6, the digits as data (value and type 0 for each, then a 0 byte);
//   the collected digits leave the buffer and the channel goes idle.
//
// Control command: digits CHANNEL DIGITS puts the digits on the channel's
// line one after the other (see line_digits).
#include "voice/digits.h"

#include <deque>

#include "voice/run.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

constexpr uint8_t kCollect = 19, kDigitsReply = 16;
constexpr unsigned kBufferSize = 31;
constexpr uint8_t kTruncating = 2;  // digit-buffer flag: a full buffer keeps its digits
constexpr size_t kMaxLineDigits = 128;

struct Digits {
    std::deque<char> held;  // the channel's digit buffer
    std::string line;  // digits still to go on the line
    bool sending = false;
};

Digits &dg(kvsim::Device &d) { return d.state<Digits>("voice.digits"); }

void collected(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &cmd, uint16_t reason, unsigned n) {
    Digits &s = dg(d);
    Bytes data;
    for (unsigned i = 0; i < n && !s.held.empty(); ++i) {
        data.push_back(static_cast<uint8_t>(s.held.front()));
        data.push_back(0);
        s.held.pop_front();
    }
    data.push_back(0);
    voicesim::VoiceState &v = d.state<voicesim::VoiceState>("voice");
    v.state = voicesim::kIdle;
    Bytes a(8, 0);
    a[0] = kDigitsReply;
    a[1] = v.linestat;
    kvsim::put_u16le(a, 4, static_cast<uint16_t>(data.size() / 2));
    kvsim::put_u16le(a, 6, reason);
    drv.reply(cmd, 0, a, data);
}

void collect(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    voicesim::watch_digits(drv);
    kvsim::Msg cmd = m;
    unsigned gen = voicesim::run(
        drv, *dev,
        [cmd](kvsim::Driver &drv, kvsim::Device &d, uint16_t reason, unsigned n) { collected(drv, d, cmd, reason, n); },
        kBufferSize);
    // Digits typed ahead count first, as if they came now.
    std::deque<char> ahead = dg(*dev).held;
    for (char c : ahead) {
        if (!voicesim::current(*dev, gen))
            break;
        voicesim::count_digit(drv, *dev, c);
    }
}

void next_line_digit(kvsim::Driver &drv, uint32_t h);

// The line's digits go out one after the other: the analog side transmits
// each, and the channel's own detector hears it.
void next_line_digit(kvsim::Driver &drv, uint32_t h) {
    kvsim::Device *d = drv.device(h);
    if (!d)
        return;
    Digits &s = dg(*d);
    if (s.line.empty()) {
        s.sending = false;
        return;
    }
    std::string one = s.line.substr(0, 1);
    s.line.erase(0, 1);
    voicesim::send_string(
        drv, voicesim::analog_side(*d), one, [] { return true; },
        [&drv, h](char c) {
            if (kvsim::Device *dd = drv.device(h))
                voicesim::digit_heard(drv, *dd, c);
        },
        [&drv, h] { next_line_digit(drv, h); });
}

std::string line_digits(kvsim::Driver &drv, const std::vector<std::string> &args) {
    kvsim::Device *d = args.size() == 2 ? kvsim::device_arg(drv, args[0]) : nullptr;
    if (!d || d->kind != "vcch")
        return "error: usage digits CHANNEL DIGITS";
    const std::string &digits = args[1];
    for (char c : digits)
        if (!voicesim::is_digit(c))
            return "error: not a digit: " + std::string(1, c);
    Digits &s = dg(*d);
    if (s.line.size() + digits.size() > kMaxLineDigits)
        return "error: at most 128 digits wait for the line";
    voicesim::default_slots(drv);
    voicesim::watch_digits(drv);
    s.line += digits;
    if (!s.sending) {
        s.sending = true;
        next_line_digit(drv, d->handle);
    }
    return "ok";
}

}  // namespace

namespace voicesim {

bool is_digit(char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'a' && c <= 'd') || (c >= 'A' && c <= 'D');
}

// A collection never finds the buffer full (it ends at 31 digits), so the
// digit a full buffer drops or pushes out is never one it counted.
void digit_heard(kvsim::Driver &drv, kvsim::Device &d, char digit) {
    Digits &s = dg(d);
    bool keep = true;
    if (s.held.size() >= kBufferSize) {
        keep = d.state<VoiceState>("voice").digflag != kTruncating;
        if (keep)
            s.held.pop_front();
    }
    if (keep)
        s.held.push_back(digit);
    count_digit(drv, d, digit);
}

void watch_digits(kvsim::Driver &drv) {
    drv.bus().watch("voice.digits", [&drv](const kvsim::Endpoint &ep, const kvsim::Signal &now) {
        if (ep.side != kvsim::Side::Voice || now.kind != kvsim::Signal::Kind::Digit)
            return;
        kvsim::Device *d = drv.device(ep.device);
        if (d && d->kind == "vcch")
            digit_heard(drv, *d, now.digit);
    });
}

void send_string(kvsim::Driver &drv, const kvsim::Endpoint &ep, const std::string &s, std::function<bool()> more,
                 std::function<void(char)> each, std::function<void()> done) {
    if (s.empty()) {
        if (done)
            done();
        return;
    }
    char c = s[0];
    std::string rest = s.substr(1);
    if (is_digit(c)) {
        drv.bus().transmit(ep, kvsim::Signal::dtmf(c));
        if (each)
            each(c);
    }
    drv.after(kDigitOnMs, [&drv, ep, rest, more, each, done] {
        drv.bus().transmit(ep, kvsim::Signal::silence());
        if (!more())
            return;
        drv.after(kDigitOffMs, [&drv, ep, rest, more, each, done] {
            if (more())
                send_string(drv, ep, rest, more, each, done);
        });
    });
}

}  // namespace voicesim

KVSIM_BOARD_FAMILY(voice_digits) {
    kvsim::register_rows("voice_digits",
                         {
                             {kvsim::MT_FWCMD, 7, kCollect, "vcch", collect},
                         });
    kvsim::register_controls("voice_digits", {{"digits", line_digits}});
}
