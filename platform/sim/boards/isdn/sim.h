// The ISDN line family of the simulated driver: an ISDN line (kind isdnln)
// is a time slot of a trunk span (trunk/sim.h) that also answers the ISDN
// commands (kv_cmd 5 of board message 0x2002); its board (kind tkbd with
// ifc=) answers the interface-id messages 0x200A, 0x2009 and 0x200B and holds
// the D channel and its data links.
//
// Catalogue attributes read here:
//   tkbd: ifc=N (the board's ISDN interface id, 0..31; a board without it
//         refuses the interface-id messages), net=N (network type, default 0)
//   isdnln: those of a trunk time slot (board=, slot=, ts=)
#pragma once

#include <map>
#include <optional>

#include "trunk/sim.h"

namespace isdnsim {

using kvsim::Bytes;
using kvsim::Device;
using kvsim::Driver;
using kvsim::Msg;

inline constexpr uint8_t kIsdnCmd = 5;  // kv_cmd of every ISDN command and message
inline constexpr size_t kHdrSize = 8;

// Header fields (relative to byte 164 of a command, 172 of an answer).
inline constexpr size_t kHdrIfc = 1;
inline constexpr size_t kHdrWord = 2;  // call id, or status and value
inline constexpr size_t kHdrLen = 4;
inline constexpr size_t kHdrCode = 6;
inline constexpr size_t kHdrTs = 7;

// Message codes a script raises that the model also follows.
inline constexpr uint8_t kCallIncoming = 3;
inline constexpr uint8_t kFrame = 221;
inline constexpr uint8_t kDChanStatus = 240;

// Refusal status of the ISDN answers (header byte 2; the library reports
// 0x100 | status).
inline constexpr uint8_t kStBadLength = 0x0D;  // the data part is not what the command takes
inline constexpr uint8_t kStBadValue = 0x0E;  // a state or protocol out of range
inline constexpr uint8_t kStNoCall = 0x0F;  // no call of that id on the line

// A data link's configuration (tei, state, protocol) and layer-2 state.
struct DLink {
    int8_t tei = 0;
    uint8_t state = 0;
    uint8_t protocol = 1;
    uint8_t l2state = 0;
};

// What the driver keeps of an ISDN board (state key "isdn.board").
struct BoardIsdn {
    bool ifc_known = false;
    uint16_t ifc = 0;
    uint32_t nfas_dchan = kvsim::kNoHandle;  // the D-channel board of the group
    uint8_t dchan = 0;  // D-channel state (as the last status message gave it)
    unsigned ifc_reads = 0;  // 0x200A messages answered
    std::map<uint16_t, DLink> dlinks;  // by sapi | ces << 8
    uint16_t next_callid = 1;  // the next firmware call id the board hands out
    uint16_t next_cref = 1;  // the next call reference value it allocates
    uint8_t vs = 0, vr = 0;  // LAPD send and receive sequence numbers of the D channel
};

// One side of a call on a line: the call as the line's board sees it, the
// far line's side when the network has joined the two, and the command
// whose awaited replies the far side's answers still owe.
struct CallLeg {
    uint8_t state = 0;  // the call state (0 null, 1 initiated, 3 proceeding, 4 delivered,
                        // 6 present, 7 received, 10 active, 12 disconnect indicated)
    uint32_t peer = kvsim::kNoHandle;  // the far line
    uint16_t peer_id = 0;  // the call id of the far side
    uint16_t cref = 0;  // the call reference value on the D channel
    bool origin = false;  // this side sent the set-up (its call reference flag is 0)
    bool held = false;
    std::optional<Msg> pending;  // the set-up whose outcome is still to come
};

// What the network does with the set-ups a line sends (control isdnsetup).
enum class SetupMode : uint8_t { Accept, Silent, Refuse };

// What the driver keeps of an ISDN line (state key "isdn.line").
struct LineIsdn {
    std::map<uint16_t, Bytes> parms;  // parameter values by identifier
    uint16_t evtmask = 0;
    uint8_t bstate = 0;  // 0 in service, 1 maintenance, 2 out of service
    bool blocked = false;
    uint8_t min_digits = 0;
    Bytes billing;  // the last billing bytes sent
    std::map<uint16_t, CallLeg> calls;  // calls by call id
    unsigned frames_sent = 0;
    std::optional<Msg> waiting;  // the unblock that awaits an incoming call
    SetupMode setup = SetupMode::Accept;
    uint8_t refuse_cause = 0;
};

bool is_line(const Device *d);
LineIsdn &line_state(Device &d);
BoardIsdn &board_isdn(Driver &drv, Device &board);
// The board of an ISDN line, or the board itself; null for anything else.
Device *isdn_board(Driver &drv, Device &dev);

// The 8-byte ISDN header of an answer or message.
Bytes header(uint8_t ifc, uint16_t word, size_t len, uint8_t code, uint8_t ts);
// The header of a message dev's board sends about dev: its interface id and,
// for a line, its time slot, with bit 7 when the message names a call.
Bytes dev_header(Driver &drv, Device &dev, uint8_t code, uint16_t word, size_t len, bool callref = false);
// An unsolicited ISDN message to every stream holding dev, with fw_errcode
// err when non-zero; the number of streams reached.
int message(Driver &drv, Device &dev, uint8_t code, uint16_t word, const Bytes &data, uint16_t err = 0,
            bool callref = false);

}  // namespace isdnsim
