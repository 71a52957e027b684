// Voice boards of the simulated driver, part 2: per-device driver state and
// the channel firmware commands the voice library's core sends. State lives
// per catalogue device and is shared by every process holding it, so the
// state test-and-set (0x1005) is atomic across processes.
//
//   0x1003/0x1004 event mask (132 bytes), 0x1005 state test-and-set,
//   0x1006 idle state, 0x1007/0x1008 bulk parameters (32 bytes),
//   0x100F flush, 0x2004 line status, 0x2008 ring count,
//   firmware channel commands (ident 7): 7 event-enable word, 9 communication
//   test, 16 digit-buffer mode, 26 wink (completes after wink_ms, default 50);
//   0x2001 stop (the running operation ends with its completion, reason
//   0x100, see voice/run.h; the channel goes idle).
#include "kvsim_board.h"
#include "voice/run.h"
#include "voice/sim.h"

namespace {

using kvsim::Bytes;

constexpr uint16_t kWinkState = 12;

using voicesim::kIdle;
using voicesim::kLineOnHook;
using voicesim::VoiceState;

VoiceState &st(kvsim::Device &d) { return d.state<VoiceState>("voice"); }

// Words of transfer-buffer set 2, what the driver keeps before any set.
Bytes default_bulk() {
    static const uint32_t w[8] = {0x00000000, 0x40000000, 0x80008000, 0x00001000, 0x10001000, 0, 0, 0};
    Bytes b(32, 0);
    for (size_t i = 0; i < 8; ++i)
        kvsim::put_u32le(b, 4 * i, w[i]);
    return b;
}

bool is_voice(const kvsim::Device *d) { return d && (d->kind == "vcch" || d->kind == "vcbd"); }

#define VOICE_DEVICE_OR_ERROR()                                                                                        \
    if (!is_voice(dev))                                                                                                \
    return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV)

void state_cmd(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    VOICE_DEVICE_OR_ERROR();
    if (!m.data || m.data->size() < 4)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    VoiceState &s = st(*dev);
    uint16_t idle = kvsim::get_u16le(*m.data, 0), next = kvsim::get_u16le(*m.data, 2);
    Bytes info(8, 0);
    kvsim::put_u16le(info, 4, s.state);
    if (s.state == idle)
        s.state = next;
    drv.reply(m, 0x1005, {}, info);
}

void idle_cmd(kvsim::Driver &, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!is_voice(dev) || !m.data || m.data->size() < 2)
        return;
    st(*dev).state = kvsim::get_u16le(*m.data, 0);
}

void setbulk(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    VOICE_DEVICE_OR_ERROR();
    if (!m.data || m.data->size() != 32)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    st(*dev).bulk = *m.data;
    drv.reply(m, 0x1007);
}

void getbulk(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    VOICE_DEVICE_OR_ERROR();
    VoiceState &s = st(*dev);
    drv.reply(m, 0x1008, {}, s.bulk.empty() ? default_bulk() : s.bulk);
}

void evtmask(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    VOICE_DEVICE_OR_ERROR();
    if (!m.data || m.data->size() != 132)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    st(*dev).evtmask = *m.data;
    drv.reply(m, 0x1003);
}

void getevtmask(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    VOICE_DEVICE_OR_ERROR();
    drv.reply(m, 0x1004, {}, st(*dev).evtmask);
}

void flush(kvsim::Driver &, kvsim::Device *, const kvsim::Msg &) {}

void linestat(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    VOICE_DEVICE_OR_ERROR();
    if (dev->kind != "vcch")
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    Bytes d(8, 0);
    d[1] = st(*dev).linestat;
    drv.reply(m, 0x2004, {}, d);
}

// Ring count: data byte 1 = 1 sets the u32 at 4, 0 only queries.
void ringcnt(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    VOICE_DEVICE_OR_ERROR();
    if (dev->kind != "vcch" || !m.data || m.data->size() < 8)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    VoiceState &s = st(*dev);
    uint32_t want = kvsim::get_u32le(*m.data, 4);
    if ((*m.data)[1] == 1) {
        if (want > 0xFFFF)
            return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
        s.ringcnt = static_cast<uint16_t>(want);
    }
    Bytes d(8, 0);
    kvsim::put_u16le(d, 4, s.ringcnt);
    drv.reply(m, 0x2008, {}, d);
}

// The running operation ends with its own completion; the channel goes idle.
void stop(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &) {
    if (!is_voice(dev))
        return;
    voicesim::end_running(drv, *dev, voicesim::kReasonStop);
    st(*dev).state = kIdle;
}

// Firmware channel commands (fw_msg_ident 7) by kv_cmd.
void chan_cmd(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    if (!dev || dev->kind != "vcch")
        return drv.error_reply(m, kvsim::KVSIM_ERR_NODEV);
    VoiceState &s = st(*dev);
    Bytes area(8, 0);
    switch (m.kv_cmd()) {
    case 7:  // event-enable word
        s.ienable = kvsim::get_u16le(*m.ctl, kvsim::kOffCmd + 1);
        return;
    case 16:  // digit-buffer mode
        s.digflag = m.cmd_byte(3);
        return;
    case 9:  // communication test: acknowledged
        area[0] = 12;
        return drv.reply(m, 0, area);
    case 26: {  // wink: completes later, the channel then goes idle
        uint32_t handle = dev->handle;
        kvsim::Msg cmd = m;
        ++s.winks;
        drv.after(dev->attr_long("wink_ms", 50), [&drv, handle, cmd]() {
            kvsim::Device *d = drv.device(handle);
            if (!d)
                return;
            st(*d).state = kIdle;
            Bytes a(8, 0);
            a[0] = 23;
            drv.reply(cmd, 0, a);
        });
        return;
    }
    default:
        area[0] = 9;  // KV_ERROR naming the failed command
        area[2] = m.kv_cmd();
        kvsim::Bytes ctl = drv.reply_ctl(m, 0, area, 9);
        kvsim::put_u16le(ctl, kvsim::kOffMsgType, kvsim::MT_ERRORREPLY);
        drv.send(m.stream, ctl, std::nullopt);
    }
}

}  // namespace

// Rows for both voice kinds only: other families use the same identifiers.
KVSIM_BOARD_FAMILY(voice_chan) {
    struct Key {
        uint16_t type;
        int ident;
        kvsim::MsgFn fn;
    };
    const Key keys[] = {
        {kvsim::MT_DRVCMD, 0x1003, evtmask},   {kvsim::MT_DRVCMD, 0x1004, getevtmask},
        {kvsim::MT_DRVCMD, 0x1005, state_cmd}, {kvsim::MT_DRVCMD, 0x1006, idle_cmd},
        {kvsim::MT_DRVCMD, 0x1007, setbulk},   {kvsim::MT_DRVCMD, 0x1008, getbulk},
        {kvsim::MT_DRVCMD, 0x100F, flush},     {kvsim::MT_DRVCMD, 0x2004, linestat},
        {kvsim::MT_DRVCMD, 0x2008, ringcnt},   {kvsim::MT_FWCMD, 0x2001, stop},
        {kvsim::MT_FWCMD, 7, chan_cmd},
    };
    std::vector<kvsim::MsgRow> rows;
    for (const char *kind : {"vcch", "vcbd"})
        for (const Key &k : keys)
            rows.push_back({k.type, k.ident, kvsim::kAny, kind, k.fn});
    kvsim::register_rows("voice_chan", rows);
}
