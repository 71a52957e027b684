// Templates of the board and time-slot objects, zeroed at start and given
// the library id; each registration fills a copy.
#include <cstring>

#include "adapter.h"
#include "objects.h"
#include "ucis_entries.h"

namespace ucis {
namespace {

UCBoardObject g_board;
UCTimeSlotObject g_slot;
// Board and time-slot objects all point at this one record, not at copies, so it has to last as
// long as they do.
UCProtocolInfo g_protocol;

}  // namespace

static_assert(sizeof(UCProtocolInfo) == 124, "protocol record is 124 bytes");

// Needs globals().libid to be set already, and must run before the first object is made: copies
// taken earlier do not pick up the id.
void init_object_templates() {
    std::memset(&g_board, 0, sizeof g_board);
    g_board.libid = globals().libid;
    g_board.alarm_callback = ucis_alarm_callback;
    std::memset(&g_slot, 0, sizeof g_slot);
    g_slot.libid = globals().libid;
    g_slot.flags = UCIS_TIMESLOT_FLAGS;
    std::memset(&g_protocol, 0, sizeof g_protocol);
    g_protocol.libid = globals().libid;
}

// The name and aso pointers are stored as given, so the caller's storage must stay valid while the
// object is in use.
UCBoardObject board_object(int board, char *name, NetworkASOInfo *aso, int flags) {
    UCBoardObject o = g_board;
    o.board = board;
    o.board2 = board;
    o.name = name;
    o.protocol = &g_protocol;
    o.aso = aso;
    o.flags = flags;
    return o;
}

UCTimeSlotObject timeslot_object(int device, int board, char *name, NetworkASOInfo *aso) {
    UCTimeSlotObject o = g_slot;
    o.device = device;
    o.device2 = device;
    o.board = board;
    o.board2 = board;
    o.name = name;
    o.protocol = &g_protocol;
    o.aso = aso;
    return o;
}

}  // namespace ucis
