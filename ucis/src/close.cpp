// Closing of line devices: a time slot leaves the core's database and is
// closed, its board with it when the core reports the board unused; a board
// closed by name goes only when no time slot of it is open.
#include "adapter.h"
#include "ucis_entries.h"

using ucis::Label;
using ucis::trace;

namespace {

int close_board(int board, const char *what) {
    ucis::attr_free(board);
    if (cc_Close(board) != 0) {
        trace(Label::Error, board, 0, "ucis_Close", "cc_Close(%s=%d) failed", what, board);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" {

int ucis_Close(int linedev) {
    ucis::Guard g(kvrn::Detailed{}, linedev, 0, "ucis_Close", "ddd=%d", linedev);
    g.no_exit();  // ends on its error line, or on the entry line when closed
    ucis::UcisAttr *a = ucis::attr_of(linedev);
    if (!a) {
        trace(Label::Error, linedev, 0, "ucis_Close", "cc_GetUsrAttr(ddd=%d) failed", linedev);
        return -1;
    }
    ucis::release_line_buffers(linedev);
    int libid = ucis::globals().libid;
    int board = a->board;
    if (linedev == board) {
        if (a->ts_count != 0) {
            ucis::core_call<int>(UCCORE_CHANGE_FLAGS, -1, libid, board, 2, 2);
            return 0;
        }
        ucis::core_call<int>(UCCORE_DELETE_BOARD, -1, libid, board, board);
        return close_board(board, "bddd");
    }
    int x = 0, y = 0, z = 0;
    if (ucis::core_call<int>(UCCORE_DELETE_TIMESLOT, -1, libid, linedev, linedev, &x, &y, &z) < 0) {
        trace(Label::Error, linedev, 0, "ucis_Close", "ucdb_DeleteTimeSlotObject failed");
        return -1;
    }
    ucis::attr_free(linedev);
    ucis::UcisAttr *b = ucis::attr_of(board);
    if (!b) {
        trace(Label::Error, linedev, 0, "ucis_Close", "cc_GetUsrAttr(bddd=%d) failed", board);
        return -1;
    }
    if (x != 0 && y != 0) {
        if (close_board(board, "bddd") != 0)
            return -1;
    } else {
        b->ts_count -= 1;
    }
    if (cc_Close(linedev) != 0) {
        trace(Label::Error, linedev, 0, "ucis_Close", "cc_Close(ddd=%d) failed", linedev);
        return -1;
    }
    return 0;
}

}  // extern "C"
