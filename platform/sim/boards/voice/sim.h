// What the voice family's files of the simulated driver share: the driver's
// state of a voice device, the last termination records of a channel and the
// bus endpoints of its sides.
#pragma once

#include <string>
#include <vector>

#include "kvsim_board.h"

namespace voicesim {

inline constexpr uint16_t kIdle = 1;
inline constexpr uint8_t kLineOnHook = 0x08;

// The driver's state of a voice device (key "voice").
struct VoiceState {
    uint16_t state = kIdle;
    uint16_t ienable = 0;
    uint8_t digflag = 0;
    uint16_t ringcnt = 0;
    uint8_t linestat = kLineOnHook;
    kvsim::Bytes bulk;  // as last set; empty: the default set
    kvsim::Bytes evtmask = kvsim::Bytes(132, 0);
    uint32_t winks = 0;
};

// One termination record as the library sent it.
struct Term {
    uint16_t termno, length, flags, data;
};

inline std::vector<Term> &terms(kvsim::Device &d) { return d.state<std::vector<Term>>("voice.terms"); }

// The bus endpoints of a channel's three sides.
inline kvsim::Endpoint voice_side(const kvsim::Device &d) { return {d.handle, kvsim::Side::Voice}; }
inline kvsim::Endpoint analog_side(const kvsim::Device &d) { return {d.handle, kvsim::Side::Analog}; }
inline kvsim::Endpoint echo_side(const kvsim::Device &d) { return {d.handle, kvsim::Side::EchoRef}; }

// Gives every voice channel of the catalogue its default transmit slots
// (attributes vcts= and agts=) the first time the bus is used.
void default_slots(kvsim::Driver &drv);

// Board parameters (board message command 64, sub-commands 5 and 6).
void board_parm(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m);

// The line side of a channel (key "voice.line", voice/hook.cpp): caller-ID
// data set by a control command, the detector settings, counts of commands.
enum class CallerId { None, Number, Private, OutOfArea };
struct LineState {
    CallerId callerid_kind = CallerId::None;
    std::string number;
    uint16_t pulse_on = 0, pulse_variant = 0;
    uint8_t pulse_method = 0;
    bool mf_on = false;
    uint32_t digit_clears = 0, rearms = 0, resets = 0;
    kvsim::Bytes stop_block;
};
inline constexpr uint16_t kCallerIdParm = 0x1001;
inline constexpr uint16_t kCallerIdWhole = 256;  // the whole message, its type byte first
inline constexpr uint8_t kCallerIdMsgType = 0x80;
// Answers a parameter read of kCallerIdParm with the channel's caller-ID data.
void callerid_read(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m);

// Speed and volume (board message command 1, sub-commands 23 to 26,
// voice/svol.cpp); false for another sub-command.
bool speed_volume(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m);

// Tone reports of a measured burst (voice/tones.cpp): a code-17 report
// carrying {freq1, freq2, on, off} to every template of the channel enabled
// for tone-off reports whose bounds match; report_lasting for a tone still
// on after `lasted` units, to the templates whose minimum on-time it has
// lasted again.
void report_burst(kvsim::Driver &drv, uint32_t handle, uint16_t f1, uint16_t f2, uint16_t on, uint16_t off);
void report_lasting(kvsim::Driver &drv, uint32_t handle, uint16_t f1, uint16_t f2, uint32_t lasted);

}  // namespace voicesim
