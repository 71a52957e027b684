// CAS signalling templates of the trunk families in the simulated driver
// (sub-command 80): each board and time slot keeps its templates by
// identifier; create, delete, enable or disable, clear all, transmit, get
// and get next are answered with the reply message of their code. A
// refusal has status 8 and the firmware's result: 16 duplicate, 19 not
// found, 23 no next template, 18 an unknown code.
#include "trunk/sim.h"

namespace {

using namespace trunksim;

constexpr uint16_t kDuplicate = 16;
constexpr uint16_t kBadSub = 18;
constexpr uint16_t kNotFound = 19;
constexpr uint16_t kNoNext = 23;
constexpr size_t kReplySize = 6;
constexpr size_t kGetReplySize = 32;
constexpr size_t kInfoOff = 6;
constexpr size_t kInfoSize = 26;

// The reply message {code, 0, id, result}, grown to size.
Bytes reply(uint8_t code, uint16_t id, uint16_t result, size_t size) {
    Bytes b(size, 0);
    b[0] = code;
    kvsim::put_u16le(b, 2, id);
    kvsim::put_u16le(b, 4, result);
    return b;
}

void send(Driver &drv, const Msg &m, const Bytes &b, bool ok) {
    const uint8_t r[4] = {static_cast<uint8_t>(b.size()), static_cast<uint8_t>(b.size() >> 8)};
    answer(drv, m, ok ? kOk : kErrFw, r, b);
}

void cas(Driver &drv, Device &d, const Msg &m) {
    if (!m.data || m.data->size() < 4)
        return send(drv, m, reply(m.data && !m.data->empty() ? (*m.data)[0] : 0, 0, kBadSub, kReplySize), false);
    const Bytes &q = *m.data;
    uint8_t code = q[0];
    uint16_t id = kvsim::get_u16le(q, 2);
    auto &tmpl = is_slot(&d) ? slot_state(d).templates : board_state(d).templates;
    auto refuse_with = [&](uint16_t result, size_t size) { send(drv, m, reply(code, id, result, size), false); };
    switch (code) {
    case 0:
    case 1:
    case 2:
        if (tmpl.count(id))
            return refuse_with(kDuplicate, kReplySize);
        tmpl[id] = q;
        break;
    case 3:
        if (!tmpl.erase(id))
            return refuse_with(kNotFound, kReplySize);
        break;
    case 4:
    case 5:
    case 6:
        if (!tmpl.count(id))
            return refuse_with(kNotFound, kReplySize);
        break;
    case 9: tmpl.clear(); break;
    case 7:
    case 8: {
        auto it = code == 7 ? tmpl.find(id) : tmpl.upper_bound(id);
        if (it == tmpl.end())
            return refuse_with(code == 7 ? kNotFound : kNoNext, kGetReplySize);
        Bytes b = reply(code, it->first, 0, kGetReplySize);
        for (size_t i = 0; i < kInfoSize && i < it->second.size(); ++i)
            b[kInfoOff + i] = it->second[i];
        return send(drv, m, b, true);
    }
    default: return refuse_with(kBadSub, kReplySize);
    }
    send(drv, m, reply(code, id, 0, kReplySize), true);
}

}  // namespace

KVSIM_BOARD_FAMILY(trunk_cas) { register_subs({{80, Level::Any, cas}}); }
