// The digital trunk model of the simulated driver, shared by the trunk
// families' files and open to other families (an ISDN line sits on the same
// spans): a board (kind tkbd) is one span of 24 (T1) or 30 (E1) time slots
// (kind tkts); spans the catalogue loops in pairs carry each time slot's
// line to the same time slot of the other span: the signalling bits one
// transmits are the bits the other receives, what one sends down the line
// the other puts on its bus transmit slot.
//
// Catalogue attributes read here:
//   tkbd: span=t1|e1 (default t1), slots=N (default 24 or 30), loop=BOARD
//         (the span looped to this one; either board may name the other),
//         irq=N, sram=N, wink_ms=N, pulse_ms=N (time per dialled digit)
//   tkts: board=NAME, slot=N (1-based), ts=N (bus transmit slot at start)
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kvsim_board.h"

namespace trunksim {

using kvsim::Bytes;
using kvsim::Device;
using kvsim::Driver;
using kvsim::Msg;

inline constexpr uint8_t kCmd = 2;  // kv_cmd of every trunk board message
inline constexpr uint32_t kTimeslotFlag = 0x200;  // information-block flag of a time slot
inline constexpr uint8_t kBits = 0x0F;  // A, B, C, D
// An ISDN line (isdn/sim.h) is a time slot of its span as well.
inline constexpr const char *kIsdnLineKind = "isdnln";

// Status codes the board answers (kv_lstat).
inline constexpr uint8_t kOk = 0;
inline constexpr uint8_t kErrFw = 8;  // the firmware refuses: see the answer's result
inline constexpr uint8_t kErrInvTs = 167;
inline constexpr uint8_t kErrInvBd = 168;
inline constexpr uint8_t kErrBadGlob = 170;
inline constexpr uint8_t kErrTsAssigned = 171;
inline constexpr uint8_t kErrBadVal = 172;
inline constexpr uint8_t kErrBusy = 174;
inline constexpr uint8_t kErrNoTs = 193;

// Sub-commands of the board's unsolicited events.
inline constexpr uint8_t kEvSignal = 98;  // signalling bits changed: 0x204D
inline constexpr uint8_t kEvAlarm = 101;  // alarm raised or cleared: 0x2048
inline constexpr uint8_t kEvPulseDigit = 192;  // a pulse digit received: 0x2051

// What the driver keeps of one time slot (state key "trunk.slot").
struct SlotState {
    uint8_t tx = 0;  // transmitted A..D (low nibble)
    uint8_t rx = 0;  // received A..D
    uint16_t sigmask = 0;  // firmware signalling-event mask
    bool pdigits = false;  // pulse-digit events on
    bool idle = false;  // idle transmission on
    bool transparent = false;  // transparent signalling (else insertion)
    bool tone = false;  // test tone sent down the line
    bool busy = false;  // a wink or a dial in progress
    uint16_t state = 1;  // driver state word (0x1005, 0x1006)
    std::map<uint8_t, uint32_t> parms;  // parameter records by identifier
    std::map<uint16_t, Bytes> templates;  // CAS templates by identifier
};

// What the driver keeps of one board (state key "trunk.board").
struct BoardState {
    uint16_t errmask = 0;  // alarm and error events on (firmware bits)
    uint8_t alarm_mode = 0;
    uint8_t board_mode = 0;
    uint8_t idle_code = 0x7F;
    bool downloaded = false;
    uint16_t state = 1;
    std::map<uint8_t, uint32_t> parms;
    std::map<unsigned, uint16_t> globals;  // global parameters by number
    std::map<uint16_t, Bytes> templates;
};

SlotState &slot_state(Device &d);
BoardState &board_state(Device &d);

bool is_board(const Device *d);
bool is_slot(const Device *d);

// The number of time slots of a board (slots=, else 24 for T1 and 30 for E1).
long span_slots(const Device &board);
// The board of a time slot, or null.
Device *board_of(Driver &drv, const Device &slot);
// The time slots of a board in slot order (index = slot number - 1; null
// where the catalogue names no time slot).
std::vector<Device *> slots_of(Driver &drv, const Device &board);
// The board looped to this one, or null.
Device *looped(Driver &drv, const Device &board);
// The same time slot of the looped span, or null (kept once found).
Device *far_slot(Driver &drv, Device &slot);
// A board's attribute, else its board's for a time slot.
long span_attr(Driver &drv, const Device &dev, const std::string &key, long def);

// A board answer of sub-command sub: VC_REPLY {2, lstat, r2..r5, sub} and
// the data part when given; the reply-list entry 0x200 + sub is marked.
void answer(Driver &drv, const Msg &m, uint8_t lstat, const uint8_t (&r)[4] = {0, 0, 0, 0},
            std::optional<Bytes> data = std::nullopt);
// The same with the 16-bit value w1 in r2, r3.
void answer_w1(Driver &drv, const Msg &m, uint16_t w1, std::optional<Bytes> data = std::nullopt);
// A refusal: status lstat, marked on the board or time-slot error entry.
void refuse(Driver &drv, const Msg &m, uint8_t lstat);
// The driver's state test-and-set (0x1005) on a device's state word: the
// answer carries the state before, which becomes the new one when it was the
// idle state given.
void state_test_and_set(Driver &drv, const Msg &m, uint16_t &word);
// The driver's idle-state message (0x1006): the word takes the state given.
void state_set(const Msg &m, uint16_t &word);
// An unsolicited event of sub-command sub to every stream holding dev.
int event(Driver &drv, const Device &dev, uint8_t sub, uint8_t lstat, const uint8_t (&r)[4] = {0, 0, 0, 0},
          std::optional<Bytes> data = std::nullopt);

// Signalling: the bits a time slot transmits; the looped time slot receives
// them. receive() is what a slot gets from its line: its signalling event
// goes out when the slot's mask asks for one of the changes.
void transmit_bits(Driver &drv, Device &slot, uint8_t bits);
int receive_bits(Driver &drv, Device &slot, uint8_t bits);
// The signalling change of a time slot told to the streams open on its own
// node of the old driver (node=), one message per changed bit.
int old_signal(Driver &drv, Device &slot, uint8_t changed, uint8_t now);
// A pulse digit arriving on a slot's line; 1 when the event went out.
int receive_digit(Driver &drv, Device &slot, uint8_t digit);

// The old per-device driver (trunk/old.cpp). A command frame is a 92-byte
// header, the firmware command at 74, then the data; an answer frame the
// command's header with the reply command at 77, then the data.
inline constexpr uint8_t kOldStatus = 137;  // the reply of a status byte
uint8_t old_command(const kvsim::Ioctl &io);
Bytes old_data(const kvsim::Ioctl &io);
kvsim::IoctlAnswer old_frame(const kvsim::Ioctl &io, uint8_t reply_cmd, const Bytes &data = {});
// Another family's firmware commands on the old driver's nodes: the node of
// a device of kind is served as a board's, and fn sees every firmware
// command first (nullopt leaves it to the trunk model).
using OldFwFn = std::optional<kvsim::IoctlAnswer> (*)(Driver &, Device &, const kvsim::Ioctl &);
void register_old_family(const char *kind, OldFwFn fn);

// The board sub-commands (kv_sub, byte 170, of board message 0x2002 with
// kv_cmd 2), registered by the trunk files and dispatched by kind: a
// time-slot sub-command sent to a board is refused with 167, a board one
// sent to a time slot with 168; an unknown one is answered with 161.
enum class Level { Slot, Board, Any };
using SubFn = void (*)(Driver &, Device &, const Msg &);
struct SubRow {
    uint8_t sub;
    Level level;
    SubFn fn;
};
void register_subs(std::initializer_list<SubRow> rows);

// A control command's number word (decimal or 0x hex) within lo..hi.
bool number(const std::string &s, long lo, long hi, long &out);

// The bus side of a time slot.
inline kvsim::Endpoint bus_side(const Device &slot) { return {slot.handle, kvsim::Side::Trunk}; }
// Gives every time slot its catalogue transmit slot (ts=) and starts the
// line model the first time the bus is used; cheap afterwards.
void bus_start(Driver &drv);
// What a time slot sends down its line changed (tone, listen): the looped
// slot's bus transmission follows.
void line_changed(Driver &drv, Device &slot);

}  // namespace trunksim
