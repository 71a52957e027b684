// What the voice family's play and record files share: the pace of a coding,
// the running transfer of a channel, its counts, and how it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "kvos.h"
#include "kvsim_board.h"
#include "voice_sim.h"

namespace voicesim {

// Termination reasons the board reports.
inline constexpr uint16_t kReasonEnd = 0x0000;  // end of data
inline constexpr uint16_t kReasonDigits = 0x0001;  // digit count reached
inline constexpr uint16_t kReasonTime = 0x0020;  // maximum time
inline constexpr uint16_t kReasonDigit = 0x0040;  // a terminating digit
inline constexpr uint16_t kReasonStop = 0x0100;  // stopped by command
inline constexpr uint16_t kReasonCount = 0x0200;  // maximum bytes

// Termination numbers of the records the library sent.
inline constexpr uint16_t kTermDigits = 1;  // length: digits to collect
inline constexpr uint16_t kTermTime = 6;  // length: tenths of a second
inline constexpr uint16_t kTermDigitMask = 7;  // any digit ends it

inline constexpr long kTickMs = 10;

// Bytes per second of a coding at a rate code (rate code 0 is 6 kHz).
double media_rate(uint8_t coding, uint8_t rate_code);

// The pace of one transfer: what the coding's bytes per second allow since
// the last step, in the driver's scaled time. Fractions carry over.
struct Pace {
    double rate = 8000;
    double credit = 0;
    std::chrono::steady_clock::time_point since;
    void restart(double bytes_per_sec);
    // The bytes allowed now; *late when this step came ten steps or more
    // behind time.
    size_t allow(bool *late);
    void used(size_t n) { credit -= static_cast<double>(n); }
};

// Counts of a channel, reported through the control node; late counts the
// paced steps that ran ten steps or more behind time.
struct MediaCounts {
    uint64_t plays = 0, records = 0, underruns = 0, played = 0, recorded = 0, late = 0;
};
MediaCounts &counts(kvsim::Device &d);

// Whether a channel's transfers keep the pace of their coding: the device's
// catalogue attribute pacing=off, or the control command, turns it off.
bool paced(kvsim::Device &d);

// The reply area of a play or record completion: kv_cmd, the reason word at
// 6, the final count at 12.
kvsim::Bytes completion_area(uint8_t kv_cmd, uint16_t reason, uint32_t count);

// The termination a digit on the line fires for the channel's records, or 0.
uint16_t digit_reason(kvsim::Device &d, unsigned digits_heard);
// A transfer starts: no digit heard yet.
void reset_digits(kvsim::Device &d);
// The maximum time of the channel's records in ms, or 0 for none.
long max_time_ms(kvsim::Device &d);

// Running plays and records end: a stop, digits on the line.
void play_stop(kvsim::Driver &drv, kvsim::Device &d, uint16_t reason);
void record_stop(kvsim::Driver &drv, kvsim::Device &d, uint16_t reason);
bool play_running(kvsim::Device &d);
bool record_running(kvsim::Device &d);
// Starts the record half of a play-then-record command.
void record_after_play(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &cmd);

}  // namespace voicesim
