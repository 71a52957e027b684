// The time-slot list the routing calls take, completed here until the one
// public header of the bus records exists; the layout is the shared one
// (a count and a pointer to signed 32-bit slot numbers).
#pragma once

#include <cstdint>

#include "tki.h"

struct SC_TSINFO {
    std::uint32_t sc_numts;
    std::int32_t *sc_tsarrayp;
};

// CT_DEVINFO is 16 bytes filled as the firmware returns them; the routing
// code only copies them and needs no fields.
constexpr int kCtDevInfoSize = 16;
