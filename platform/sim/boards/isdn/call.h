// The ISDN network of the simulated driver: the calls between the lines of
// two looped ISDN boards. A set-up on one line is answered by the network
// (proceeding) and offered on the same time slot of the looped board; what
// the called side does there (alert, connect, disconnect, release) reaches
// the calling side, as the reply of the command still waiting for it when
// its reply list names the message, else as an unsolicited message. Every
// Q.931 message that crosses a board's D channel is handed to the board's
// trace (isdn/trace.h).
#pragma once

#include "isdn/sim.h"

namespace isdnsim {

// ISDN message codes of the call commands and of their answers.
enum : uint8_t {
    kCallDisc = 2,
    kCallSetup = 4,
    kCallProgress = 5,
    kCallRejection = 6,
    kCallCleared = 14,
    kCallAlert = 32,
    kCallConnect = 33,
    kCallSetupAck = 34,
    kCallConnectAck = 35,
    kCallProceeding = 36,
    kIsdnRestart = 138,
    kRetRej = 214,
    kRetAck = 215,
    kRetrieve = 216,
    kHoldRej = 217,
    kHoldAck = 218,
    kHold = 219,
    kEchoAbort = 224,
    kEcho = 226,
    kDeallocAck = 232,
    kDealloc = 233,
    kAlertAck = 234,
    kIsdnError = 243,
};

// Firmware information elements (id, length, contents).
inline constexpr uint8_t kIeCause = 0x08;
inline constexpr uint8_t kIeChannel = 0x18;

// Q.931 causes the network gives.
inline constexpr uint8_t kCauseNormal = 16;
inline constexpr uint8_t kCauseBusy = 17;
inline constexpr uint8_t kCauseNoAnswer = 18;
inline constexpr uint8_t kCauseNoCircuit = 34;
inline constexpr uint8_t kCauseTempFailure = 41;
inline constexpr uint8_t kCauseWrongState = 101;
inline constexpr uint8_t kCauseTimerExpiry = 102;

// A firmware status of ISDN_ERROR: the B channel already carries a call.
inline constexpr uint8_t kStInUse = 0x11;

// A firmware information element: ids from 0x80 are single bytes.
struct Element {
    uint8_t id = 0;
    Bytes content;
};
// A firmware data part: the count byte, the counted elements, then raw
// elements kept as they are; false when an element runs past the end.
bool split(const Bytes &data, std::vector<Element> &elements, Bytes &raw);
// The counted elements (count byte first), then raw.
Bytes join(const std::vector<Element> &elements, const Bytes &raw = {});
const Element *find_element(const std::vector<Element> &elements, uint8_t id);

// The handler of a call command code, or null.
using CallFn = void (*)(Driver &, Device &line, const Msg &);
CallFn call_command(uint8_t code);

// The call id of a command (header bytes 2-3).
uint16_t call_id(const Msg &m);
// ISDN_ERROR (243) with a firmware status as the reply of a call command.
void call_error(Driver &drv, Device &line, const Msg &m, uint8_t status);
// The call a command names; when there is none, the command is refused with
// ISDN_ERROR (no call of that id) and the result is null.
CallLeg *call_of(Driver &drv, Device &line, const Msg &m);
// A reply about the line (time-slot byte without bit 7).
void line_reply(Driver &drv, Device &dev, const Msg &m, uint8_t code, uint16_t word, const Bytes &data = {});
// True while a line's B channel carries a call that is neither cleared nor held.
bool in_use(const LineIsdn &l);

// True when m's reply list waits for message code.
bool lists(const Msg &m, uint8_t code);
// The call of id on a line, or null.
CallLeg *leg_of(Device &line, uint16_t id);
// The far side of a call and its line, or null when the call has none.
CallLeg *peer_of(Driver &drv, const CallLeg &leg, Device **line = nullptr);
// Sends message code about call id of a line (data: the firmware data part,
// empty for none): the reply of cmd when its reply list waits for code, else
// of the call's pending set-up when that waits for it and its stream still
// holds the line, else an unsolicited message to every stream holding the
// line. An incoming call (CALL_INCOMING) is the reply of the line's waiting
// unblock in the same way. The number of streams reached.
int deliver(Driver &drv, Device &line, uint16_t id, uint8_t code, const Bytes &data, const Msg *cmd = nullptr);
// The firmware data part carrying one cause element.
Bytes cause_data(uint8_t cause);
// The first element of a data part when it is a cause element, else 0.
uint8_t cause_of(const Msg &m);

// Clears a call from its side with cause: the disconnect, release and
// release complete cross the D channel (only release and release complete
// when the network had disconnected it), the far side gets CALL_DISC, and
// the call goes to state 0 without a far side.
void clear_call(Driver &drv, Device &line, CallLeg &leg, uint8_t cause);
// The far side of a call that ends: it gets CALL_DISC with cause (state 12)
// unless it is cleared already; both sides are unlinked.
void disconnect_peer(Driver &drv, CallLeg &leg, uint8_t cause);

// Q.931 message types the model sends over the D channel.
enum : uint8_t {
    kQAlerting = 0x01,
    kQProceeding = 0x02,
    kQProgress = 0x03,
    kQSetup = 0x05,
    kQConnect = 0x07,
    kQSetupAck = 0x0D,
    kQConnectAck = 0x0F,
    kQHold = 0x24,
    kQHoldAck = 0x28,
    kQHoldRej = 0x30,
    kQRetrieve = 0x31,
    kQRetrieveAck = 0x33,
    kQRetrieveRej = 0x37,
    kQDisconnect = 0x45,
    kQRestart = 0x46,
    kQRelease = 0x4D,
    kQRestartAck = 0x4E,
    kQReleaseComplete = 0x5A,
};

// A message of a call crossing the D channel of line's board: dir 'T' the
// board sends it, 'R' it gets it; the call reference flag follows from the
// side that allocated it. elements: Q.931 elements (id, length, contents).
void wire(Driver &drv, Device &line, const CallLeg &leg, char dir, uint8_t type, const Bytes &elements = {});
// A message with the global call reference (a restart and its acknowledge).
void wire_global(Driver &drv, Device &line, char dir, uint8_t type, const Bytes &elements = {});
// Q.931 elements: a cause (sent by the user side or by the network), the
// channel of a line, and the set-up's elements from the firmware's elements.
Bytes q_cause(uint8_t cause, bool network);
Bytes q_channel(const Device &line);
Bytes q_setup(const Device &line, const std::vector<Element> &fw_elements);

}  // namespace isdnsim
