// The D channel of the ISDN network model: the Q.931 message of each step
// of a call as it crosses a board's D channel, in a LAPD I-frame (SAPI 0,
// TEI 0, the board's send and receive sequence numbers), handed to the
// board's trace; and the Q.931 elements made from the firmware's elements.
#include "isdn/call.h"
#include "isdn/trace.h"
#include "tracegen.h"

namespace isdnsim {

namespace {

constexpr uint8_t kDiscriminator = 0x08;  // Q.931 call control
constexpr uint8_t kCrefFlag = 0x80;  // set in messages from the side that did not allocate the reference

// Q.931 element ids the set-up carries.
constexpr uint8_t kQBearer = 0x04;
constexpr uint8_t kQCalling = 0x6C;
constexpr uint8_t kQCallingSub = 0x6D;
constexpr uint8_t kQCalled = 0x70;
constexpr uint8_t kQCalledSub = 0x71;
constexpr uint8_t kQUserUser = 0x7E;

// A not-given type or plan (0xFF) is sent as "unknown".
uint8_t given(uint8_t v) { return v == 0xFF ? 0 : v; }

// Number type (3 bits) and plan (4 bits) in the octet of a number element.
uint8_t type_plan(uint8_t type, uint8_t plan) {
    return static_cast<uint8_t>((given(type) & 0x07) << 4 | (given(plan) & 0x0F));
}

Bytes tail(const Bytes &b, size_t from) {
    return from < b.size() ? Bytes(b.begin() + static_cast<long>(from), b.end()) : Bytes{};
}

Bytes bearer(const Element *fw) {
    if (!fw || fw->content.size() < 3)
        return tracegen::ie(kQBearer, {0x80, 0x90, 0xA2});  // speech, circuit mode, 64 kbit/s, mu-law
    const Bytes &c = fw->content;
    Bytes q{static_cast<uint8_t>(0x80 | (c[0] & 0x1F)),
            static_cast<uint8_t>(0x80 | (c[1] & 0x03) << 5 | (c[2] & 0x1F))};
    if (c.size() >= 5) {
        q.push_back(static_cast<uint8_t>(0x20 | (c[3] & 0x1F)));
        q.push_back(static_cast<uint8_t>(0x80 | (c[4] & 0x3F)));
    } else if (c.size() == 4) {
        q.push_back(static_cast<uint8_t>(0xA0 | (c[3] & 0x1F)));
    }
    return tracegen::ie(kQBearer, q);
}

// One firmware element of the set-up as its Q.931 element; empty for an
// element the wire form leaves out.
Bytes q_element(const Element &e) {
    const Bytes &c = e.content;
    switch (e.id) {
    case kQCalling:  // type, plan, presentation, screening, digits
        if (c.size() < 4)
            return {};
        return tracegen::ie(
            kQCalling,
            tracegen::cat({{type_plan(c[0], c[1]), static_cast<uint8_t>(0x80 | (c[2] & 0x03) << 5 | (c[3] & 0x03))},
                           tail(c, 4)}));
    case kQCalled:  // type, plan, digits
        if (c.size() < 2)
            return {};
        return tracegen::ie(kQCalled,
                            tracegen::cat({{static_cast<uint8_t>(0x80 | type_plan(c[0], c[1]))}, tail(c, 2)}));
    case kQCallingSub:
    case kQCalledSub:  // type, plan, digits: an NSAP subaddress of IA5 digits
        if (c.size() < 2)
            return {};
        return tracegen::ie(
            e.id, tracegen::cat({{static_cast<uint8_t>(0x80 | (given(c[0]) & 0x07) << 4), 0x50}, tail(c, 2)}));
    case kQUserUser: return c.empty() ? Bytes{} : tracegen::ie(kQUserUser, c);
    default: return {};
    }
}

void send(Driver &drv, Device &line, char dir, const Bytes &cref, uint8_t type, const Bytes &elements) {
    Device *board = isdn_board(drv, line);
    if (!board)
        return;
    BoardIsdn &b = board_isdn(drv, *board);
    bool sent = dir == 'T';
    // The board is the user side: its commands carry C/R 0, the network's 1.
    int ns = sent ? b.vs : b.vr, nr = sent ? b.vr : b.vs;
    (sent ? b.vs : b.vr) = static_cast<uint8_t>((ns + 1) & 0x7F);
    Bytes frame = tracegen::cat(
        {tracegen::i_frame(0, sent ? 0 : 1, 0, ns, nr), tracegen::message(kDiscriminator, cref, type, elements)});
    trace_frame(drv, *board, dir, frame);
}

}  // namespace

void wire(Driver &drv, Device &line, const CallLeg &leg, char dir, uint8_t type, const Bytes &elements) {
    // The flag is clear in messages of the side that allocated the reference.
    bool from_allocator = (dir == 'T') == leg.origin;
    Bytes cref{0x02, static_cast<uint8_t>((leg.cref >> 8 & 0x7F) | (from_allocator ? 0 : kCrefFlag)),
               static_cast<uint8_t>(leg.cref & 0xFF)};
    send(drv, line, dir, cref, type, elements);
}

void wire_global(Driver &drv, Device &line, char dir, uint8_t type, const Bytes &elements) {
    send(drv, line, dir, {0x02, static_cast<uint8_t>(dir == 'T' ? 0 : kCrefFlag), 0x00}, type, elements);
}

Bytes q_cause(uint8_t cause, bool network) {
    // Coding standard ITU-T; location user (0) or public network serving the local user (2).
    return tracegen::ie(kIeCause, {static_cast<uint8_t>(0x80 | (network ? 2 : 0)), static_cast<uint8_t>(0x80 | cause)});
}

Bytes q_channel(const Device &line) {
    // Primary rate, exclusive, the B channel by number.
    return tracegen::ie(kIeChannel, {0xA9, 0x83, static_cast<uint8_t>(0x80 | (line.attr_long("slot", 0) & 0x7F))});
}

Bytes q_setup(const Device &line, const std::vector<Element> &fw) {
    Bytes out = tracegen::cat({bearer(find_element(fw, kQBearer)), q_channel(line)});
    for (const Element &e : fw) {
        Bytes q = q_element(e);
        out.insert(out.end(), q.begin(), q.end());
    }
    return out;
}

}  // namespace isdnsim
