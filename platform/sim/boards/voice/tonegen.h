// Tone generation of the simulated voice channels (voice/tonegen.cpp), and
// the template watch it relies on (voice/tones.cpp).
#pragma once

#include "kvsim_board.h"

namespace voicesim {

// Board message 0x2002 command 1, sub-commands 22 (one tone) and 27 (a
// cadence): the play runs on the channel until its end or a termination.
void play_tone(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m);
void play_cadence(kvsim::Driver &drv, kvsim::Device &d, const kvsim::Msg &m);

// Makes every voice channel's templates hear what its voice side hears.
void watch_tones(kvsim::Driver &drv);

// The reply area of board command 1: sub-command sub, data word data.
kvsim::Bytes tone_area(uint8_t sub, uint16_t data = 0);

}  // namespace voicesim
