// The basic-rate ISDN board of the simulated driver: a board (kind tkbd with
// bri=1) and its two channels (kind isdnln) answer the basic-rate firmware's
// messages: D-channel configuration, terminal registration answers and tones
// (kv_cmd 5), the board parameters, tests and the channels' bus time slots,
// and the global parameter read (kv_cmd 2, sub-command 49) with the ISDN
// reply 200.
//
// Catalogue attributes read here:
//   tkbd: bri=1 (a basic-rate board), same=NAME (another name of the board
//         NAME: the two devices share NAME's state)
//   isdnln: same=NAME likewise for a channel; ts=N its bus transmit slot at start
#pragma once

#include "isdn/sim.h"

namespace isdnsim {

// The device whose state dev shares (same=NAME), else dev itself.
Device &shared(Driver &drv, Device &dev);
// True when dev is a basic-rate board or one of its channels.
bool is_bri(Driver &drv, Device &dev);
// Answers an ISDN command (kv_cmd 5) of a basic-rate device that the
// basic-rate firmware handles its own way; false for every other command.
bool bri_command(Driver &drv, Device &dev, const Msg &m);
// Answers a trunk board message (kv_cmd 2) of a basic-rate board that the
// basic-rate firmware handles its own way; false for every other message.
bool bri_board_message(Driver &drv, Device &dev, const Msg &m);

}  // namespace isdnsim
