// Voice boards of the simulated driver, the line side of a channel: the hook
// switch, call-status events a control command raises, caller-ID data and
// its parameter read, user events between the processes holding a device,
// the detector commands and two driver housekeeping commands.
//
//   channel commands (ident 7): 3 on-hook, 4 off-hook (complete as 49 or 48
//   after hook_ms, default 20, the channel then idle), 11 pulse detection,
//   17 digit-buffer clear (kept, not answered), 33 re-arm (answered 33);
//   board message 0x2002 command 16: MF detection start or stop (not answered);
//   0x1010 user event: answered, then delivered as 0x1011 to every other
//   stream that holds the device; 0x2006 board reset, 0x2007 stop set-up
//   (16 bytes kept): answered.
//   A parameter read of 0x1001 (channel command 24) answers the caller-ID
//   data (voice/parm.cpp hands it over).
#include "kvsim_board.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

constexpr uint16_t kHookState = 11;
constexpr uint8_t kOffHookCmd = 4;
constexpr uint8_t kOnHookCmd = 3;
constexpr uint8_t kOffHookDone = 48, kOnHookDone = 49;
constexpr uint8_t kPulseCmd = 11, kClearCmd = 17, kRearmCmd = 33;
constexpr uint8_t kCstCmd = 6;
constexpr uint16_t kIpcEvent = 0x1011;
constexpr size_t kUserBlock = 264;

voicesim::VoiceState &st(kvsim::Device &d) { return d.state<voicesim::VoiceState>("voice"); }
voicesim::LineState &line(kvsim::Device &d) { return d.state<voicesim::LineState>("voice.line"); }

Bytes area(uint8_t cmd, uint8_t lstat = 0, uint16_t data = 0, uint16_t bcnt = 0) {
    Bytes a(8, 0);
    a[0] = cmd;
    a[1] = lstat;
    kvsim::put_u16le(a, 2, data);
    kvsim::put_u16le(a, 4, bcnt);
    return a;
}

bool is_chan(const kvsim::Device *d) { return d && d->kind == "vcch"; }

void hook(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!is_chan(dev))
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    bool off = m.kv_cmd() == kOffHookCmd;
    uint32_t h = dev->handle;
    kvsim::Msg cmd = m;
    drv.after(dev->attr_long("hook_ms", 20), [&drv, h, cmd, off] {
        kvsim::Device *d = drv.device(h);
        if (!d)
            return;
        voicesim::VoiceState &s = st(*d);
        if (off)
            s.linestat = static_cast<uint8_t>(s.linestat & ~voicesim::kLineOnHook);
        else
            s.linestat = static_cast<uint8_t>(s.linestat | voicesim::kLineOnHook);
        if (s.state == kHookState)
            s.state = voicesim::kIdle;
        uint8_t done = off ? kOffHookDone : kOnHookDone;
        drv.reply(cmd, 0, area(done, s.linestat), std::nullopt, done);
    });
}

void pulse(kvsim::Driver &, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!is_chan(dev))
        return;
    voicesim::LineState &l = line(*dev);
    l.pulse_on = kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 1);
    l.pulse_method = m.cmd_byte(3);
    l.pulse_variant = kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 4);
}

void clear_digits(kvsim::Driver &, kvsim::Device *dev, const kvsim::Msg &) {
    if (is_chan(dev))
        ++line(*dev).digit_clears;
}

void rearm(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!is_chan(dev))
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    ++line(*dev).rearms;
    drv.reply(m, 0, area(kRearmCmd), std::nullopt, kRearmCmd);
}

// MF detection runs only on a channel whose board carries the daughterboard.
void mf_detect(kvsim::Driver &, kvsim::Device *dev, const kvsim::Msg &m) {
    if (is_chan(dev))
        line(*dev).mf_on = m.cmd_byte(6) == 1;
}

void user_event(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    if (!m.data || m.data->size() != kUserBlock)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    drv.reply(m, 0x1010);
    Bytes ctl = kvsim::make_ctl(dev->handle, kvsim::MT_EVENT, kIpcEvent);
    for (kvsim::StreamId s : drv.holders(dev->handle))
        if (s != m.stream)
            drv.send(s, ctl, *m.data);
}

void bdreset(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    ++line(*dev).resets;
    drv.reply(m, 0x2006);
}

void setstop(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev)
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    if (!m.data || m.data->size() != 16)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    line(*dev).stop_block = *m.data;
    drv.reply(m, 0x2007);
}

// Call-status events by name: their transition codes.
struct CstName {
    const char *name;
    uint16_t transition;
};
const CstName kCst[] = {{"rings", 2}, {"lcoff", 3}, {"siloff", 4},  {"silon", 5},
                        {"lcon", 13}, {"wink", 14}, {"rngoff", 15}, {"lcrev", 32}};

// "cst CHANNEL NAME [DATA]": a call-status event to every stream holding the
// channel. The rings carry their report byte, bit 0 set by itself when
// caller-ID data is held.
std::string cst_control(kvsim::Driver &drv, const std::vector<std::string> &args) {
    kvsim::Device *d = args.size() >= 2 && args.size() <= 3 ? kvsim::device_arg(drv, args[0]) : nullptr;
    if (!is_chan(d))
        return "error: usage cst CHANNEL rings|lcon|lcoff|silon|siloff|wink|rngoff|lcrev [DATA]";
    const CstName *c = nullptr;
    for (const CstName &n : kCst)
        if (args[1] == n.name)
            c = &n;
    if (!c)
        return "error: unknown call-status event " + args[1];
    unsigned long data = 0;
    try {
        if (args.size() == 3)
            data = std::stoul(args[2], nullptr, 0);
    } catch (...) {
        return "error: bad data " + args[2];
    }
    if (data > 0xFFFF)
        return "error: out of range";
    if (c->transition == 2 && line(*d).callerid_kind != voicesim::CallerId::None)
        data |= 1;
    Bytes ctl = kvsim::make_ctl(d->handle, kvsim::MT_EVENT, 7);
    kvsim::put_bytes(ctl, kvsim::kOffReply,
                     area(kCstCmd, st(*d).linestat, c->transition, static_cast<uint16_t>(data)).data(), 8);
    return "ok " + std::to_string(drv.event(d->handle, ctl, std::nullopt));
}

// "callerid CHANNEL NUMBER|private|outofarea|none": the caller-ID data the
// channel's board holds from the next rings on.
std::string callerid_control(kvsim::Driver &drv, const std::vector<std::string> &args) {
    kvsim::Device *d = args.size() == 2 ? kvsim::device_arg(drv, args[0]) : nullptr;
    if (!is_chan(d))
        return "error: usage callerid CHANNEL NUMBER|private|outofarea|none";
    voicesim::LineState &l = line(*d);
    const std::string &v = args[1];
    if (v == "none") {
        l.callerid_kind = voicesim::CallerId::None;
    } else if (v == "private") {
        l.callerid_kind = voicesim::CallerId::Private;
    } else if (v == "outofarea") {
        l.callerid_kind = voicesim::CallerId::OutOfArea;
    } else {
        if (v.size() > 64 || v.find_first_not_of("0123456789*#") != std::string::npos)
            return "error: a number is 1 to 64 digits";
        l.callerid_kind = voicesim::CallerId::Number;
        l.number = v;
    }
    return "ok";
}

}  // namespace

namespace voicesim {

void callerid_read(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m) {
    LineState &l = line(d);
    uint16_t type = m.data && m.data->size() >= 4 ? kvsim::get_u16le(*m.data, 2) : 0;
    std::string bytes;
    switch (l.callerid_kind) {
    case CallerId::None: break;
    case CallerId::Private: bytes = "P"; break;
    case CallerId::OutOfArea: bytes = "O"; break;
    case CallerId::Number: bytes = l.number; break;
    }
    Bytes answer(5, 0);
    if (!bytes.empty()) {
        if (type == kCallerIdWhole)
            bytes.insert(bytes.begin(), static_cast<char>(kCallerIdMsgType));
        answer[4] = static_cast<uint8_t>(bytes.size());
        answer.insert(answer.end(), bytes.begin(), bytes.end());
    }
    drv.reply(m, 0, area(19), answer, 19);
}

}  // namespace voicesim

KVSIM_BOARD_FAMILY(voice_hook) {
    kvsim::register_rows("voice_hook",
                         {
                             {kvsim::MT_FWCMD, 7, kOnHookCmd, "vcch", hook},
                             {kvsim::MT_FWCMD, 7, kOffHookCmd, "vcch", hook},
                             {kvsim::MT_FWCMD, 7, kPulseCmd, "vcch", pulse},
                             {kvsim::MT_FWCMD, 7, kClearCmd, "vcch", clear_digits},
                             {kvsim::MT_FWCMD, 7, kRearmCmd, "vcch", rearm},
                             {kvsim::MT_FWCMD, 0x2002, 16, "vcch", mf_detect},
                             {kvsim::MT_DRVCMD, 0x1010, kvsim::kAny, "vcch", user_event},
                             {kvsim::MT_DRVCMD, 0x1010, kvsim::kAny, "vcbd", user_event},
                             {kvsim::MT_DRVCMD, 0x2006, kvsim::kAny, "vcch", bdreset},
                             {kvsim::MT_DRVCMD, 0x2006, kvsim::kAny, "vcbd", bdreset},
                             {kvsim::MT_DRVCMD, 0x2007, kvsim::kAny, "vcch", setstop},
                             {kvsim::MT_DRVCMD, 0x2007, kvsim::kAny, "vcbd", setstop},
                         });
    kvsim::register_controls("voice_hook", {{"cst", cst_control}, {"callerid", callerid_control}});
}
