// What the voice family's play and record files share: the pace of a coding,
// the counts of a channel and its completion. A play or a record is the
// channel's running operation (voice/run.h): its terminations, a stop and
// the digits the channel detects end it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "kvos.h"
#include "kvsim_board.h"
#include "voice/run.h"
#include "voice/sim.h"

namespace voicesim {

// Reasons a transfer ends with besides those of its terminations
// (voice/run.h).
inline constexpr uint16_t kReasonEnd = 0x0000;  // end of data
inline constexpr uint16_t kReasonCount = 0x0200;  // maximum bytes

inline constexpr long kTickMs = 10;  // one paced step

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

// Starts the record half of a play-then-record command under the
// termination records the play half started with.
void record_after_play(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &cmd, std::vector<Term> records);

}  // namespace voicesim
