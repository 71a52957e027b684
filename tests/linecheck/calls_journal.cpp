// Journal reading and trunk alarms of the call tests (see calls_journal.h).
#include "calls_journal.h"

#include <sstream>

#include "kvsim_control.h"

namespace {

constexpr size_t kIsdnSubAt = 170;  // ISDN header at 164, command at its byte 6
constexpr unsigned kIsdnCmd = 5;
// The trunk event area of the reply at 172: kv_cmd 2, the status, four
// bytes, the event sub-command (99: alarm) and the channel (255: the board).
constexpr uint8_t kTrunkCmd = 2, kAlarmSub = 99, kBoardChannel = 255;

}  // namespace

std::vector<IsdnCommand> journal_commands(const std::string &journal) {
    std::vector<IsdnCommand> out;
    std::istringstream in(journal);
    for (std::string l; std::getline(in, l);) {
        std::istringstream f(l);
        std::string node, kind, handle, type, ident, cmd, ctl, data;
        if (!(f >> node >> kind >> handle >> type >> ident >> cmd >> ctl >> data) || kind != "msg")
            continue;
        if (std::stoul(cmd) != kIsdnCmd || ctl.size() < 2 * (kIsdnSubAt + 1))
            continue;
        out.push_back({static_cast<uint32_t>(std::stoul(handle)),
                       static_cast<unsigned>(std::stoul(ctl.substr(2 * kIsdnSubAt, 2), nullptr, 16)), data});
    }
    return out;
}

std::vector<uint32_t> handles_of(const std::vector<IsdnCommand> &cmds, unsigned sub) {
    std::vector<uint32_t> h;
    for (const auto &c : cmds)
        if (c.sub == sub)
            h.push_back(c.handle);
    return h;
}

int raise_trunk_alarm(uint32_t handle, uint8_t code) {
    kvsim::Bytes ctl = kvsim::make_ctl(handle, kvsim::MT_EVENT, 0x2002, 0, 1);
    const uint8_t area[8] = {kTrunkCmd, code, 0, 0, 0, 0, kAlarmSub, kBoardChannel};
    kvsim::put_bytes(ctl, kvsim::kOffReply, area, sizeof area);
    return kvsim::emit_event(handle, ctl, std::nullopt);
}
