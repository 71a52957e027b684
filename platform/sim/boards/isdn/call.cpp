// The calls of the ISDN network model: the table of call commands, the calls
// of a line and their far sides, the firmware data parts, and the delivery of
// a call message as a reply or as an unsolicited message.
//
// A message the network answers to the command being handled is that
// command's reply. A message caused later by the far side (alerting,
// connect, disconnect) is the reply of the call's pending set-up when the
// set-up's reply list waits for it, so that a synchronous set-up completes
// with it; any other goes to every stream holding the line, unsolicited.
#include "isdn/call.h"

#include <algorithm>

namespace isdnsim {

// The handlers of the call commands (isdn/call_setup.cpp, isdn/call_clear.cpp).
void setup_cmd(Driver &, Device &, const Msg &);
void alert_cmd(Driver &, Device &, const Msg &);
void connect_cmd(Driver &, Device &, const Msg &);
void ack_cmd(Driver &, Device &, const Msg &);
void progress_cmd(Driver &, Device &, const Msg &);
void disc_cmd(Driver &, Device &, const Msg &);
void dealloc_cmd(Driver &, Device &, const Msg &);
void hold_cmd(Driver &, Device &, const Msg &);
void retrieve_cmd(Driver &, Device &, const Msg &);
void peer_answer_cmd(Driver &, Device &, const Msg &);
void restart_cmd(Driver &, Device &, const Msg &);
void echo_cmd(Driver &, Device &, const Msg &);

namespace {

struct CallRow {
    uint8_t code;
    CallFn fn;
};
// Some codes share a handler: two go to ack_cmd and four to peer_answer_cmd. The first matching
// row wins, so a code should appear once.
const CallRow kCallRows[] = {
    {kCallSetup, setup_cmd},    {kCallAlert, alert_cmd},       {kCallConnect, connect_cmd}, {kCallSetupAck, ack_cmd},
    {kCallProceeding, ack_cmd}, {kCallProgress, progress_cmd}, {kCallDisc, disc_cmd},       {kDealloc, dealloc_cmd},
    {kHold, hold_cmd},          {kRetrieve, retrieve_cmd},     {kHoldAck, peer_answer_cmd}, {kHoldRej, peer_answer_cmd},
    {kRetAck, peer_answer_cmd}, {kRetRej, peer_answer_cmd},    {kEchoAbort, restart_cmd},   {kEcho, echo_cmd},
};

// Asked at delivery time, because a stream that left a command pending may have let go of the line
// since.
bool holds(Driver &drv, const Device &line, kvsim::StreamId stream) {
    std::vector<kvsim::StreamId> h = drv.holders(line.handle);
    return std::find(h.begin(), h.end(), stream) != h.end();
}

}  // namespace

CallFn call_command(uint8_t code) {
    for (const CallRow &r : kCallRows)
        if (r.code == code)
            return r.fn;
    return nullptr;
}

// Low byte first: header bytes 0x34 0x12 name call 0x1234.
uint16_t call_id(const Msg &m) { return static_cast<uint16_t>(m.cmd_byte(kHdrWord) | m.cmd_byte(kHdrWord + 1) << 8); }

void call_error(Driver &drv, Device &line, const Msg &m, uint8_t status) {
    // Passing the command makes deliver answer it directly, so an error never goes out as an
    // unsolicited message.
    deliver(drv, line, call_id(m), kIsdnError, {status}, &m);
}

// On null the command has already been answered, so the caller must return without sending another
// reply.
CallLeg *call_of(Driver &drv, Device &line, const Msg &m) {
    CallLeg *leg = leg_of(line, call_id(m));
    if (!leg)
        call_error(drv, line, m, kStNoCall);
    return leg;
}

void line_reply(Driver &drv, Device &dev, const Msg &m, uint8_t code, uint16_t word, const Bytes &data) {
    // The callref argument is left at its default here, whereas deliver passes true. The reply
    // ident is 0x500 with the code in its low byte, so 243 becomes 0x5F3, the form lists compares
    // with.
    drv.reply(m, 0, dev_header(drv, dev, code, word, data.size()),
              data.empty() ? std::nullopt : std::optional<Bytes>(data), 0x500 | code);
}

bool in_use(const LineIsdn &l) {
    // A line may keep several calls, but a held one or one in state 0 leaves the B channel free.
    for (const auto &[id, leg] : l.calls)
        if (leg.state != 0 && !leg.held)
            return true;
    return false;
}

bool lists(const Msg &m, uint8_t code) {
    // The count comes from the message, so it is capped at the table size before the entries are
    // read.
    int n = std::min<int>(m.nreplies(), static_cast<int>(kvsim::kMaxReplyEntries));
    for (int i = 0; i < n; ++i)
        if (m.reply_ident(i) == (0x500 | code))
            return true;
    return false;
}

// The result points into the line's own call table and must not be used once that entry is erased.
CallLeg *leg_of(Device &line, uint16_t id) {
    if (!is_line(&line))
        return nullptr;
    auto &calls = line_state(line).calls;
    auto it = calls.find(id);
    return it == calls.end() ? nullptr : &it->second;
}

// The far side is stored as a handle and call id and looked up afresh each time, so a vanished
// device or call gives null. The optional line result is set only together with the call.
CallLeg *peer_of(Driver &drv, const CallLeg &leg, Device **line) {
    Device *far = leg.peer == kvsim::kNoHandle ? nullptr : drv.device(leg.peer);
    CallLeg *p = far ? leg_of(*far, leg.peer_id) : nullptr;
    if (line)
        *line = p ? far : nullptr;
    return p;
}

int deliver(Driver &drv, Device &line, uint16_t id, uint8_t code, const Bytes &data, const Msg *cmd) {
    Bytes h = dev_header(drv, line, code, id, data.size(), true);
    std::optional<Bytes> part = data.empty() ? std::nullopt : std::optional<Bytes>(data);
    // The command being handled comes first, and a set-up pending on the same call stays pending.
    if (cmd) {
        drv.reply(*cmd, 0, h, part, 0x500 | code);
        return 1;
    }
    CallLeg *leg = leg_of(line, id);
    std::optional<Msg> *pending = leg ? &leg->pending : nullptr;
    // An incoming call is matched with the line's waiting command, even when the call already has
    // an entry of its own.
    if (code == kCallIncoming && is_line(&line))
        pending = &line_state(line).waiting;
    if (pending && *pending && lists(**pending, code)) {
        // The message is copied out before the slot is emptied, so it is answered at most once. If
        // its stream no longer holds the line, the slot stays empty and the message goes out
        // unsolicited below.
        Msg m = **pending;
        pending->reset();
        if (holds(drv, line, m.stream)) {
            drv.reply(m, 0, h, part, 0x500 | code);
            return 1;
        }
    }
    return message(drv, line, code, id, data, 0, true);
}

// Example: 01 08 01 10 96 gives one element, id 0x08 with content 10, and raw 96. Empty data is
// valid and gives nothing. On false, raw is empty but elements may hold those read so far.
bool split(const Bytes &data, std::vector<Element> &elements, Bytes &raw) {
    elements.clear();
    raw.clear();
    if (data.empty())
        return true;
    size_t at = 1;
    for (unsigned n = data[0]; n > 0; --n) {
        if (at >= data.size())
            return false;
        Element e;
        e.id = data[at];
        if (e.id >= 0x80) {
            ++at;
        } else {
            // The first test guards the read of the length byte in the second, which then checks
            // that the content fits.
            if (at + 1 >= data.size() || at + 2 + data[at + 1] > data.size())
                return false;
            e.content.assign(data.begin() + static_cast<long>(at + 2),
                             data.begin() + static_cast<long>(at + 2 + data[at + 1]));
            at += 2 + data[at + 1];
        }
        elements.push_back(std::move(e));
    }
    raw.assign(data.begin() + static_cast<long>(at), data.end());
    return true;
}

// The reverse of split. The count and each length take one byte, so neither may exceed 255.
Bytes join(const std::vector<Element> &elements, const Bytes &raw) {
    Bytes out{static_cast<uint8_t>(elements.size())};
    for (const Element &e : elements) {
        out.push_back(e.id);
        if (e.id < 0x80) {
            out.push_back(static_cast<uint8_t>(e.content.size()));
            out.insert(out.end(), e.content.begin(), e.content.end());
        }
    }
    out.insert(out.end(), raw.begin(), raw.end());
    return out;
}

// With repeated ids the first element wins. The pointer refers into the caller's vector.
const Element *find_element(const std::vector<Element> &elements, uint8_t id) {
    for (const Element &e : elements)
        if (e.id == id)
            return &e;
    return nullptr;
}

Bytes cause_data(uint8_t cause) { return {1, kIeCause, 1, cause}; }

uint8_t cause_of(const Msg &m) {
    std::vector<Element> els;
    Bytes raw;
    // Only the first element is looked at, so a cause placed later counts as absent. The data from
    // cause_data(16), 01 08 01 10, gives 16 back.
    if (!m.data || !split(*m.data, els, raw) || els.empty() || els[0].id != kIeCause || els[0].content.empty())
        return 0;
    return els[0].content[0];
}

}  // namespace isdnsim
