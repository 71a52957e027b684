// The ISDN commands of the simulated driver (kv_cmd 5 of board message
// 0x2002 on an ISDN line or board): parameters, event masks, B-channel
// maintenance state and blocking, D-channel and data-link state and
// configuration, call state, layer-2 frames and billing. Each is answered
// with the reply code the library waits for; a command whose data is not
// what it takes is refused with a status (header byte 2). The commands
// about calls go to the network model (isdn/call.h).
#include "isdn/bri.h"
#include "isdn/call.h"
#include "isdn/sim.h"
#include "isdn/trace.h"

namespace {

using namespace isdnsim;

// A command as received: its header bytes and data part.
struct Cmd {
    Driver &drv;
    Device &dev;
    const Msg &m;
    uint16_t word() const { return static_cast<uint16_t>(m.cmd_byte(kHdrWord) | m.cmd_byte(kHdrWord + 1) << 8); }
    size_t len() const { return m.data ? m.data->size() : 0; }
    uint8_t at(size_t i) const { return (*m.data)[i]; }
    // The answer of code `code` with status and value (header bytes 2, 3).
    void answer(uint8_t code, uint8_t status = 0, uint8_t value = 0, const Bytes &data = {}) const {
        Bytes h = header(m.cmd_byte(kHdrIfc), static_cast<uint16_t>(status | value << 8), data.size(), code,
                         m.cmd_byte(kHdrTs));
        drv.reply(m, 0, h, data.empty() ? std::nullopt : std::optional<Bytes>(data), 0x500 | code);
    }
};

LineIsdn *line_of(const Cmd &c) { return is_line(&c.dev) ? &line_state(c.dev) : nullptr; }
BoardIsdn *board_of(const Cmd &c) {
    Device *b = isdn_board(c.drv, c.dev);
    return b ? &board_isdn(c.drv, *b) : nullptr;
}

void setdef(const Cmd &c) {
    LineIsdn *l = line_of(c);
    if (!l || c.len() == 0)
        return c.answer(254, kStBadLength);
    l->parms[c.word()] = *c.m.data;
    c.answer(254);
}

// ISDN_RETDEF: the identifier, then the value (empty when never set).
void retdef(const Cmd &c) {
    LineIsdn *l = line_of(c);
    Bytes out(2, 0);
    kvsim::put_u16le(out, 0, c.word());
    if (l) {
        auto it = l->parms.find(c.word());
        if (it != l->parms.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    }
    c.answer(253, 0, 0, out);
}

void getmask(const Cmd &c) {
    LineIsdn *l = line_of(c);
    Bytes out(2, 0);
    kvsim::put_u16le(out, 0, l ? l->evtmask : 0);
    c.answer(250, 0, 0, out);
}

void setmask(const Cmd &c) {
    if (LineIsdn *l = line_of(c))
        l->evtmask = c.word();
    c.answer(251);
}

void mindigits(const Cmd &c) {
    if (LineIsdn *l = line_of(c))
        l->min_digits = static_cast<uint8_t>(c.word());
    c.answer(228);
}

void block(const Cmd &c) {
    LineIsdn *l = line_of(c);
    uint8_t code = c.m.cmd_byte(kHdrCode);
    if (!l)
        return c.answer(code, kStBadValue);
    l->blocked = code == 244;
    // An unblock that waits for an incoming call gets it as a reply.
    if (code == 245 && lists(c.m, kCallIncoming))
        l->waiting = c.m;
    else
        l->waiting.reset();
    c.answer(code);
}

void bstate(const Cmd &c) {
    LineIsdn *l = line_of(c);
    c.answer(248, l ? 0 : kStBadValue, l ? l->bstate : 0);
}

void setchan(const Cmd &c) {
    LineIsdn *l = line_of(c);
    uint16_t st = c.word();
    if (!l || st > 2)
        return c.answer(246, kStBadValue);
    l->bstate = static_cast<uint8_t>(st);
    c.answer(246, 0, l->bstate);
}

uint16_t link_key(const Cmd &c) { return static_cast<uint16_t>(c.at(0) | c.at(1) << 8); }

// ISDN_GETL2ST: the D channel's state, or with a data link named its state.
void l2state(const Cmd &c) {
    BoardIsdn *b = board_of(c);
    if (!b || (c.len() != 0 && c.len() != 2))
        return c.answer(222, kStBadLength);
    uint8_t v = c.len() == 0 ? b->dchan : b->dlinks[link_key(c)].l2state;
    c.answer(222, 0, v);
}

void setl2state(const Cmd &c) {
    BoardIsdn *b = board_of(c);
    if (!b || c.len() != 3)
        return c.answer(163, kStBadLength);
    if (c.at(2) > 2)
        return c.answer(163, kStBadValue);
    b->dlinks[link_key(c)].l2state = c.at(2);
    c.answer(163);
}

void setcfg(const Cmd &c) {
    BoardIsdn *b = board_of(c);
    if (!b || c.len() != 11)
        return c.answer(162, kStBadLength);
    uint32_t state = kvsim::get_u32le(*c.m.data, 3), protocol = kvsim::get_u32le(*c.m.data, 7);
    if (state > 2 || protocol < 1 || protocol > 2)
        return c.answer(162, kStBadValue);
    DLink &d = b->dlinks[link_key(c)];
    d.tei = static_cast<int8_t>(c.at(2));
    d.state = static_cast<uint8_t>(state);
    d.protocol = static_cast<uint8_t>(protocol);
    c.answer(162);
}

// ISDN_RETDLCFG: {sapi, protocol, tei, state}.
void getcfg(const Cmd &c) {
    BoardIsdn *b = board_of(c);
    if (!b || c.len() != 2)
        return c.answer(161, kStBadLength);
    const DLink &d = b->dlinks[link_key(c)];
    c.answer(161, 0, 0, {c.at(0), d.protocol, static_cast<uint8_t>(d.tei), d.state});
}

void sndframe(const Cmd &c) {
    if (c.len() == 0)
        return c.answer(220, kStBadLength);
    if (LineIsdn *l = line_of(c))
        ++l->frames_sent;
    c.answer(220);
}

// ISDN_GETCALLST: {status, call state} of a call the line knows.
void callstate(const Cmd &c) {
    LineIsdn *l = line_of(c);
    if (!l || !l->calls.count(c.word()))
        return c.answer(236, 0, 0, {kStNoCall, 0});
    c.answer(236, 0, 0, {0, l->calls[c.word()].state});
}

void billing(const Cmd &c) {
    LineIsdn *l = line_of(c);
    if (!l || c.len() != 6)
        return c.answer(235, 0, 0, {kStBadLength});
    if (!l->calls.count(c.word()))
        return c.answer(235, 0, 0, {kStNoCall});
    l->billing = *c.m.data;
    c.answer(235, 0, 0, {0});
}

// ISDN_GETNET on a board: the network type as the value byte.
void getnet(const Cmd &c) {
    Device *b = isdn_board(c.drv, c.dev);
    c.answer(229, 0, static_cast<uint8_t>(b ? b->attr_long("net", 0) : 0));
}

constexpr uint8_t kTraceSwitch = 239;

using Fn = void (*)(const Cmd &);
struct Row {
    uint8_t code;
    Fn fn;
};
const Row kRows[] = {
    {254, setdef}, {255, retdef},   {252, getmask},   {251, setmask}, {228, mindigits},  {244, block},
    {245, block},  {249, bstate},   {247, setchan},   {223, l2state}, {163, setl2state}, {162, setcfg},
    {161, getcfg}, {220, sndframe}, {237, callstate}, {235, billing}, {230, getnet},
};

void isdn_command(Driver &drv, Device *dev, const Msg &m) {
    uint8_t code = m.cmd_byte(kHdrCode);
    if (code == kTraceSwitch)
        return trace_command(drv, *dev, m);
    if (bri_command(drv, *dev, m))
        return;
    Cmd c{drv, *dev, m};
    for (const Row &r : kRows)
        if (r.code == code)
            return r.fn(c);
    // The calls (isdn/call.h): on a line; an echo also on a board.
    if (CallFn f = call_command(code); f && (is_line(dev) || code == kEcho))
        return f(drv, *dev, m);
    // A command this model does not carry: its own code with a status.
    c.answer(code, kStBadValue);
}

}  // namespace

KVSIM_BOARD_FAMILY(isdn_line) {
    kvsim::register_rows("isdn",
                         {
                             {kvsim::MT_FWCMD, 0x2002, kIsdnCmd, trunksim::kIsdnLineKind, isdn_command},
                             {kvsim::MT_FWCMD, 0x2002, kIsdnCmd, "tkbd", isdn_command},
                         });
}
