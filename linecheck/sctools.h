// Routes between two devices across the time-division bus: one device
// listens to the slot the other transmits on, in one direction or both.
// linecheck and busroute both link these functions; they keep no state.
#pragma once

#include <cstdint>

// Device type codes of the route functions.
inline constexpr uint16_t kScVoice = 1;  // the voice side of a voice channel
inline constexpr uint16_t kScAnalog = 2;  // the analog front end of a channel

// Mode 1 is half duplex (dev2 listens to dev1); any other value full duplex.
inline constexpr uint8_t kScHalfDuplex = 1;

// Makes dev2 listen to dev1's transmit slot and, in full duplex, dev1 to
// dev2's. 0, or -1 at the first step that fails (nothing is undone).
int nr_scroute(int dev1, uint16_t type1, int dev2, uint16_t type2, uint8_t mode);
// Makes dev2 stop listening and, in full duplex, dev1 too; every step is
// tried. 0 when all succeeded, else -1.
int nr_scunroute(int dev1, uint16_t type1, int dev2, uint16_t type2, uint8_t mode);
