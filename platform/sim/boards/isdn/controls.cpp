// Control commands of the ISDN family in the simulated driver: messages a
// script raises on an ISDN line or board, and what a line holds.
//
//   isdnmsg DEV CODE WORD [HEX] [err=N]
//                         any unsolicited ISDN message: code CODE (0..255),
//                         header bytes 2-3 WORD (a call id, or status and
//                         value), data part HEX, fw_errcode N (non-zero);
//                         an incoming call (code 3) takes a call id with
//                         bit 15 clear and is kept as a call of the line
//   frame DEV SAPI CES HEX
//                         a layer-2 frame received on the D channel (221)
//   dchan DEV STATUS [SAPI CES]
//                         D-channel status STATUS (240); the board's
//                         D-channel state becomes STATUS
//   isdnline LINE         "ok bstate=N blocked=0|1 mask=0xM parms=N
//                         frames=N calls=N holders=N" (holders: the
//                         streams that hold the line)
//   isdnboard BOARD       "ok ifc=N reads=N dchan=N" (reads: the interface
//                         id queries answered)
//   isdnsetup LINE accept|silent   or   isdnsetup LINE refuse CAUSE
//                         what the network does with the set-ups LINE
//                         sends from now on: offers them on the looped
//                         line (the default), never answers them, or
//                         refuses each with CALL_REJECTION and the Q.931
//                         cause CAUSE (1..127); answers "ok"
//   isdncalls LINE        "ok waiting=0|1 calls=ID:STATE[:held],..." (the
//                         calls of the line by hex call id, "-" for none;
//                         waiting: an unblock waits for an incoming call)
//
// Each message command answers "ok N" with N the streams reached, or
// "error: ...".
#include <sstream>

#include "isdn/sim.h"

namespace {

using namespace isdnsim;
using Args = std::vector<std::string>;
using trunksim::number;

constexpr long kCallidLocal = 0x8000;  // bit 15: an id the host allocated
constexpr size_t kMaxData = 512;  // the largest data part of a message

bool hex(const std::string &s, Bytes &out) {
    if (s.size() % 2 || s.size() / 2 > kMaxData || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    for (size_t i = 0; i < s.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return true;
}

// An ISDN line or board (a board with an interface id).
Device *isdn_dev(Driver &drv, const Args &a) {
    Device *d = a.empty() ? nullptr : kvsim::device_arg(drv, a[0]);
    return d && isdn_board(drv, *d) && (is_line(d) || d->attrs.count("ifc")) ? d : nullptr;
}

std::string ok(int n) { return "ok " + std::to_string(n); }

std::string isdnmsg(Driver &drv, const Args &a) {
    const char *usage = "error: usage isdnmsg DEV CODE WORD [HEX] [err=N] (an ISDN line or board)";
    Device *d = isdn_dev(drv, a);
    Args rest(a.begin() + (a.empty() ? 0 : 1), a.end());
    long err = 0, code = 0, word = 0;
    if (!rest.empty() && rest.back().rfind("err=", 0) == 0) {
        if (!number(rest.back().substr(4), 1, 0xFFFF, err))
            return usage;
        rest.pop_back();
    }
    Bytes data;
    if (!d || rest.size() < 2 || rest.size() > 3 || !number(rest[0], 0, 255, code) ||
        !number(rest[1], 0, 0xFFFF, word) || (rest.size() == 3 && !hex(rest[2], data)))
        return usage;
    if (code == kCallIncoming) {
        if (!is_line(d) || word & kCallidLocal)
            return "error: an incoming call names a line and a call id with bit 15 clear";
        line_state(*d).calls[static_cast<uint16_t>(word)] = CallLeg{};
    }
    return ok(
        message(drv, *d, static_cast<uint8_t>(code), static_cast<uint16_t>(word), data, static_cast<uint16_t>(err)));
}

std::string frame(Driver &drv, const Args &a) {
    Device *d = isdn_dev(drv, a);
    long sapi = 0, ces = 0;
    Bytes data;
    if (!d || a.size() != 4 || !number(a[1], 0, 255, sapi) || !number(a[2], 0, 255, ces) || !hex(a[3], data) ||
        data.empty())
        return "error: usage frame DEV SAPI CES HEX (an ISDN line or board, a frame of 1 byte at least)";
    return ok(message(drv, *d, kFrame, static_cast<uint16_t>(sapi | ces << 8), data));
}

std::string dchan(Driver &drv, const Args &a) {
    Device *d = isdn_dev(drv, a);
    long status = 0, sapi = 0, ces = 0;
    if (!d || (a.size() != 2 && a.size() != 4) || !number(a[1], 0, 255, status) ||
        (a.size() == 4 && (!number(a[2], 0, 255, sapi) || !number(a[3], 0, 255, ces))))
        return "error: usage dchan DEV STATUS [SAPI CES] (an ISDN line or board, 0..255)";
    board_isdn(drv, *isdn_board(drv, *d)).dchan = static_cast<uint8_t>(status);
    Bytes data{static_cast<uint8_t>(sapi), static_cast<uint8_t>(ces)};
    return ok(message(drv, *d, kDChanStatus, static_cast<uint16_t>(status), data));
}

std::string show(Driver &drv, const Args &a) {
    Device *d = a.size() == 1 ? kvsim::device_arg(drv, a[0]) : nullptr;
    if (!is_line(d))
        return "error: usage isdnline LINE (an ISDN line)";
    const LineIsdn &l = line_state(*d);
    std::ostringstream os;
    os << "ok bstate=" << int(l.bstate) << " blocked=" << (l.blocked ? 1 : 0) << std::hex << " mask=0x" << l.evtmask
       << std::dec << " parms=" << l.parms.size() << " frames=" << l.frames_sent << " calls=" << l.calls.size()
       << " holders=" << drv.holders(d->handle).size();
    return os.str();
}

std::string show_board(Driver &drv, const Args &a) {
    Device *d = a.size() == 1 ? kvsim::device_arg(drv, a[0]) : nullptr;
    if (!trunksim::is_board(d) || !d->attrs.count("ifc"))
        return "error: usage isdnboard BOARD (an ISDN board)";
    const BoardIsdn &b = board_isdn(drv, *d);
    return "ok ifc=" + std::to_string(b.ifc) + " reads=" + std::to_string(b.ifc_reads) +
        " dchan=" + std::to_string(b.dchan);
}

std::string setup_mode(Driver &drv, const Args &a) {
    Device *d = a.empty() ? nullptr : kvsim::device_arg(drv, a[0]);
    long cause = 0;
    bool refuse = a.size() == 3 && a[1] == "refuse" && number(a[2], 1, 127, cause);
    if (!is_line(d) || !(refuse || (a.size() == 2 && (a[1] == "accept" || a[1] == "silent"))))
        return "error: usage isdnsetup LINE accept|silent, or isdnsetup LINE refuse CAUSE (an ISDN line, a cause 1..127)";
    LineIsdn &l = line_state(*d);
    l.setup = refuse ? SetupMode::Refuse : a[1] == "silent" ? SetupMode::Silent : SetupMode::Accept;
    l.refuse_cause = static_cast<uint8_t>(cause);
    return "ok";
}

std::string show_calls(Driver &drv, const Args &a) {
    Device *d = a.size() == 1 ? kvsim::device_arg(drv, a[0]) : nullptr;
    if (!is_line(d))
        return "error: usage isdncalls LINE (an ISDN line)";
    const LineIsdn &l = line_state(*d);
    std::ostringstream os;
    os << "ok waiting=" << (l.waiting ? 1 : 0) << " calls=";
    const char *sep = "";
    for (const auto &[id, leg] : l.calls) {
        os << sep << std::hex << id << std::dec << ":" << int(leg.state) << (leg.held ? ":held" : "");
        sep = ",";
    }
    if (l.calls.empty())
        os << "-";
    return os.str();
}

}  // namespace

KVSIM_BOARD_FAMILY(isdn_controls) {
    kvsim::register_controls("isdn",
                             {
                                 {"isdnmsg", isdnmsg},
                                 {"frame", frame},
                                 {"dchan", dchan},
                                 {"isdnline", show},
                                 {"isdnboard", show_board},
                                 {"isdnsetup", setup_mode},
                                 {"isdncalls", show_calls},
                             });
}
