// The parameters a board processor's runtime firmware takes: a parameter
// message (class 0x40, command 5, the number at bytes 1-2, the value bytes
// at +0x1410) is answered with its command, or with 7 when the number is
// one the firmware does not know (above the profile's highest parameter,
// attribute maxparam=, default 1023). Parameter blocks (a port-protocol
// board's block at 0x4A0, the span preload block at +0x1E00 of a window)
// stay in board memory where the host wrote them; read_param_block gives
// one back up to its end mark.
#include "gpio/sim.h"

namespace gpiosim {

namespace {
constexpr uint8_t kParamClass = 0x40, kParamCommand = 5, kWrongNumber = 7;
constexpr long kDefaultMaxParam = 1023;
}  // namespace

bool read_param_profile(const kvsim::Device &d, Profile &p, std::string *err) {
    long v = 0;
    if (!number(d, "maxparam", 0, 0xFFFF, kDefaultMaxParam, v, err))
        return false;
    p.max_param = static_cast<uint16_t>(v);
    return true;
}

bool is_param_message(const Bytes &head) {
    return head.size() >= 8 && head[0] == kParamClass && head[6] == kParamCommand;
}

uint8_t param_answer(const Profile &p, const Bytes &head) {
    const uint16_t number = static_cast<uint16_t>(head[1] | head[2] << 8);
    return number > p.max_param ? kWrongNumber : kParamCommand;
}

Bytes read_param_block(const Memory &m, uint32_t address, size_t room) {
    Bytes block;
    for (size_t i = 0; i + 1 < room; i += 2) {
        const uint8_t lo = m.get(address + static_cast<uint32_t>(i)),
                      hi = m.get(address + static_cast<uint32_t>(i) + 1);
        if (lo == 0xFF && hi == 0xFF)
            return block;
        block.push_back(lo);
        block.push_back(hi);
    }
    return {};  // no end mark within the room: not a block
}

}  // namespace gpiosim
