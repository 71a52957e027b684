// The board and time-slot objects handed to the core, their templates and
// the protocol record they point to.
#pragma once

#include "ucis.h"

namespace ucis {

void init_object_templates();
UCBoardObject board_object(int board, char *name, NetworkASOInfo *aso, int flags);
UCTimeSlotObject timeslot_object(int device, int board, char *name, NetworkASOInfo *aso);

}  // namespace ucis
