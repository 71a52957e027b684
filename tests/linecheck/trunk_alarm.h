// Trunk alarms a test makes a board report, as the trunk board sends them.
#pragma once

#include <cstdint>

// Makes the trunk board of handle report alarm code (event 0x2049); the
// number of streams reached.
int raise_trunk_alarm(uint32_t handle, uint8_t code);
