// Trunk alarms of the call tests (see trunk_alarm.h).
#include "trunk_alarm.h"

#include "kvsim_control.h"

namespace {
// The trunk event area of the reply at 172: kv_cmd 2, the status (the
// alarm code), four bytes, the event sub-command (99: alarm) and the
// channel (255: the board).
constexpr uint8_t kTrunkCmd = 2, kAlarmSub = 99, kBoardChannel = 255;
}  // namespace

int raise_trunk_alarm(uint32_t handle, uint8_t code) {
    kvsim::Bytes ctl = kvsim::make_ctl(handle, kvsim::MT_EVENT, 0x2002, 0, 1);
    const uint8_t area[8] = {kTrunkCmd, code, 0, 0, 0, 0, kAlarmSub, kBoardChannel};
    kvsim::put_bytes(ctl, kvsim::kOffReply, area, sizeof area);
    return kvsim::emit_event(handle, ctl, std::nullopt);
}
