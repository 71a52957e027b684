// The running operation of a simulated voice channel (a digit collection, a
// dial, a tone generation, a play, a record) and the terminations it runs
// under: the channel's last termination records, taken when the operation
// starts. Each record's number n stands for reason bit 1 << (n - 1); the
// board evaluates
//   1 a count of digits (length: the count; 0 none),
//   5 the inter-digit time (length in units of 10 ms, from each digit),
//   6 the maximum time (length in units of 10 ms, from the start),
//   7 a terminating digit (length: the digit's character),
// and passes over the others. The operation ends once, with the reason mask
// of what ended it; a stop ends it with 0x100.
#pragma once

#include <functional>

#include "kvsim_board.h"

namespace voicesim {

inline constexpr uint16_t kReasonDigits = 0x1;  // the digit count reached
inline constexpr uint16_t kReasonInterDigit = 0x10;
inline constexpr uint16_t kReasonMaxTime = 0x20;
inline constexpr uint16_t kReasonTermDigit = 0x40;
inline constexpr uint16_t kReasonStop = 0x100;
inline constexpr long kUnitMs = 10;  // the board's time unit

// Called once when the operation ends: the reason mask and the number of
// digits it counted.
using EndFn = std::function<void(kvsim::Driver &, kvsim::Device &, uint16_t reason, unsigned digits)>;

// Starts the channel's operation under its last termination records (which
// it consumes); max_digits > 0 ends it after that many digits whatever the
// records say. Returns the operation's generation, which later timers compare
// with current() to know they still belong to it.
unsigned run(kvsim::Driver &drv, kvsim::Device &d, EndFn end, unsigned max_digits = 0);

// True while the operation of generation gen runs.
bool current(kvsim::Device &d, unsigned gen);
bool running(kvsim::Device &d);

// Ends the running operation with reason; false when none runs.
bool end_running(kvsim::Driver &drv, kvsim::Device &d, uint16_t reason);

// A digit the channel detected, counted by the running operation's
// terminations.
void count_digit(kvsim::Driver &drv, kvsim::Device &d, char digit);

}  // namespace voicesim
