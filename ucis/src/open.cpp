// Opening of line devices for the core: ucis_Open and ucis_OpenEx parse the
// generic name, open the ISDN line device (and its board when new), give
// each a record and register both in the core's database.
#include <cstring>

#include "adapter.h"
#include "alarm_post.h"
#include "isdnlib.h"
#include "kql.h"
#include "kvbus.h"
#include "objects.h"
#include "tki.h"
#include "ucis_entries.h"

using ucis::Label;
using ucis::trace;

namespace ucis {
namespace {

// Counts the terminator: name_parser refuses a network name of 20 characters, so 19 is the
// longest.
constexpr int kNetworkNameSize = 20;
constexpr int kBoardNameSize = 32;

// The core's slot-28/29 result: non-zero sets error 771, -1 fails.
bool inserted(int r) {
    if (r != 0)
        cc_seterror(771);
    return r != -1;
}

// Translates the device family and network type into the type kept in NetworkASOInfo. *type is
// written only on success.
int get_network_aso(int linedev, int *type) {
    CT_DEVINFO info;
    std::memset(&info, 0, sizeof info);
    if (tk_getctinfo(linedev, &info) != 0) {
        trace(Label::Error, linedev, 0, "GetNetworkASO", "tk_getctinfo failed");
        return -1;
    }
    // Stays negative when no pair matches. Family 5 with network type 4 is refused, for example,
    // while other families turn type 4 into 2.
    int t = -1;
    if (info.ct_devfamily == 5) {
        if (info.ct_nettype == 1)
            t = 4;
        if (info.ct_nettype == 2)
            t = 3;
    } else {
        if (info.ct_nettype == 1 || info.ct_nettype == 4)
            t = 2;
        if (info.ct_nettype == 2)
            t = 1;
    }
    if (t < 0) {
        trace(Label::Error, linedev, 0, "GetNetworkASO", "Unknown ct_devinfo.ct_nettype=0x%X", info.ct_nettype);
        return -1;
    }
    *type = t;
    return 0;
}

// Opens a board not yet in the core's database and gives it its record.
int open_new_board(int *board, char *bname, unsigned short rfu, bool for_slot, int *nettype) {
    if (cc_Open(board, bname, rfu) != 0) {
        trace(Label::Error, 0, 0, "ucis_alarmdb_insert", "cc_Open(bname=%s) failed", bname);
        return -1;
    }
    // Any other number of subdevices leaves the caller's type as it was.
    if (ATDV_SUBDEVS(*board) == 30)
        *nettype = 1;
    if (for_slot)
        cc_SetEvtMsk(*board, 0x10, 2);
    cc_SetEvtMsk(*board, 0xC800, 2);
    return 0;
}

int store_board_record(int board) {
    UcisAttr *a = attr_new(board, board);
    a->mode = 0x8000;
    // Until the store succeeds the record belongs to this function and is released by pointer.
    // Afterwards it is filed under the board and goes through attr_free.
    if (attr_store(board, a) != 0) {
        attr_release(a);
        return -1;
    }
    return 0;
}

// The record goes first, so the handle is not closed while a record is still filed under it.
void close_board(int board) {
    attr_free(board);
    cc_Close(board);
}

void set_t1_mask(int board, const char *bname) {
    // Matches "bri" anywhere in the name, in lower case only: briB1 is skipped, tkiB1 gets the
    // mask.
    if (std::strstr(bname, "bri"))
        return;
    trace(Label::Info, board, 0, "ucis_alarmdb_insert", " Non-BRI board");
    tk_setevtmsk(board, TKG_T1ERREVT, 255, TKA_SETMSK);
}

int insert_board_by_name(char *bname, int *linedevp, unsigned short rfu, int found, int board, NetworkASOInfo &aso) {
    // The core already knows this board, so it is not opened again; only its event masks and
    // library flags are set.
    if (found != UCCORE_E_NOBOARD) {
        *linedevp = board;
        cc_SetEvtMsk(board, 0x10, 2);
        cc_SetEvtMsk(board, 0xC800, 2);
        int r = core_call<int>(UCCORE_CHANGE_FLAGS, -1, globals().libid, board, 2, 3);
        if (r < 0) {
            trace(Label::Error, board, 0, "ucis_alarmdb_insert", "ucdb_ChangeCCLibFlags(bddd=%d) failed", board);
            return r;
        }
        return 0;
    }
    if (open_new_board(&board, bname, rfu, false, &aso.type) != 0)
        return -1;
    *linedevp = board;
    UCBoardObject obj = board_object(board, bname, &aso, UCIS_BOARD_FLAGS_BYNAME);
    if (!inserted(core_call<int>(UCCORE_INSERT_BOARD, -1, &obj))) {
        trace(Label::Error, board, 0, "ucis_alarmdb_insert", "UCISMAC_INSERTBOARDOBJECT(bname=%s) failed", bname);
        return -1;
    }
    set_t1_mask(board, bname);
    if (store_board_record(board) != 0)
        return -1;
    return 0;
}

// The order matters: the board is opened and recorded, then the slot, then the line device is
// entered, then the board and last the slot object. Each failure undoes only what this call has
// done so far.
int insert_timeslot(char *name, char *bname, int *linedevp, unsigned short rfu, int found, int board,
                    NetworkASOInfo &aso) {
    // Remembers whether this call opened the board. One that was already there may serve other
    // slots and must not be closed on a failure here.
    bool new_board = found == UCCORE_E_NOBOARD;
    if (new_board) {
        if (open_new_board(&board, bname, rfu, true, &aso.type) != 0)
            return -1;
        if (store_board_record(board) != 0) {
            // Only the handle is left to close, as store_board_record has already released its
            // record.
            cc_Close(board);
            return -1;
        }
    }
    // What this call opened is undone on a failure before the board is in
    // the core's database, so no board stays open and recorded unseen.
    auto undo_board = [&] {
        if (new_board)
            close_board(board);
    };
    int r = cc_Open(linedevp, name, rfu);
    if (r < 0) {
        undo_board();
        return r;
    }
    int slot = *linedevp;
    UcisAttr *a = attr_new(slot, board);
    // Starts at 0 so that the record gets a defined state even if the channel state cannot be
    // read.
    unsigned state = 0;
    cc_GetBChanState(slot, &state);
    a->chan_state = static_cast<int>(state);
    UcisAttr *b = attr_of(board);
    // The store is tried before b is tested, so the failure branch has to tell a stored record,
    // freed by device, from one still held here, released by pointer.
    bool stored = attr_store(slot, a) == 0;
    if (!stored || !b) {
        trace(Label::Error, slot, 0, "ucis_alarmdb_insert", "SetLineDevAttrs(*ddd_p=%d) failed", slot);
        if (stored)
            attr_free(slot);
        else
            attr_release(a);
        cc_Close(slot);
        undo_board();
        return -1;
    }
    b->ts_count += 1;
    // Must run before undo_board, because it still writes to b, the board's record, which
    // undo_board frees.
    auto undo_slot = [&] {
        b->ts_count -= 1;
        attr_free(slot);
        cc_Close(slot);
    };
    // Replaces any type that open_new_board derived from the number of subdevices.
    r = get_network_aso(slot, &aso.type);
    if (r != 0) {
        trace(Label::Error, slot, 0, "ucis_alarmdb_insert", "GetNetworkASO(*ddd_p=%d) failed", slot);
        undo_slot();
        undo_board();
        return r;
    }
    int out = 0;
    insert_linedev(globals().libid, slot, isdnfunc, 0, &out);
    if (new_board) {
        UCBoardObject obj = board_object(board, bname, &aso, UCIS_BOARD_FLAGS_FORSLOT);
        if (!inserted(core_call<int>(UCCORE_INSERT_BOARD, -1, &obj))) {
            trace(Label::Error, board, 0, "ucis_alarmdb_insert", "UCISMAC_INSERTBOARDOBJECT(bddd=%d) failed", board);
            undo_slot();
            undo_board();
            return -1;
        }
        set_t1_mask(board, bname);
        core_call<int>(UCCORE_CHANGE_FLAGS, -1, globals().libid, board, 2, 2);
    }
    UCTimeSlotObject obj = timeslot_object(slot, board, name, &aso);
    if (!inserted(core_call<int>(UCCORE_INSERT_TIMESLOT, -1, &obj))) {
        trace(Label::Error, slot, 0, "ucis_alarmdb_insert", "UCISMAC_INSERTTIMESLOTOBJECT(bddd=%d) failed", slot);
        // The board is left open: by now the core's database holds it, whether it was found there
        // or has just been inserted.
        undo_slot();
        return -1;
    }
    return 0;
}

}  // namespace

int alarmdb_insert(char *name, int *linedevp, unsigned short rfu) {
    char bname[kBoardNameSize];
    // The board name is everything before the first capital T: "tkiB1T1" gives board "tkiB1" and
    // is opened as a time slot. "tkiB1" has no T, so the whole name is the board and the character
    // at blen is the terminator.
    std::size_t blen = std::strcspn(name, "T");
    if (blen >= sizeof bname)
        return -1;
    std::memcpy(bname, name, blen);
    bname[blen] = '\0';
    NetworkASOInfo aso{2, 5, logical_aso().id, 0};
    int board = 0;
    int found = core_call<int>(UCCORE_FIND_BOARD, UCCORE_E_FAILED, static_cast<const char *>(bname), globals().libid,
                               &board, &board);
    if (found == UCCORE_E_FAILED)
        return -1;
    int r = name[blen] == 'T' ? insert_timeslot(name, bname, linedevp, rfu, found, board, aso)
                              : insert_board_by_name(bname, linedevp, rfu, found, board, aso);
    if (r == 0)
        trace(Label::Info, *linedevp, 0, "ucis_alarmdb_insert", " return 0");
    return r;
}

}  // namespace ucis

namespace {

// Shared by both entry points. With ex set, the insertion's own error code is returned and the
// user attribute is stored; without it, insertion failures become -1.
int open_line(const char *func, int *linedevp, char *devname, void **functblp, int *outp, unsigned short rfu, bool ex,
              int usr_attr) {
    ucis::Guard g(kvrn::Detailed{}, 0, 0, func, "devname=%s", devname ? devname : "(null)");
    g.no_exit();  // ends on its error or alarm line
    // Cleared before the arguments are checked, so it is 0 on every failure too.
    if (outp)
        *outp = 0;
    if (!linedevp || !functblp)
        return -1;
    char network[ucis::kNetworkNameSize];
    if (ucis::name_parser(devname, network, sizeof network) != 0) {
        trace(Label::Error, 0, 0, func, "name_parser failed");
        isdntk_set_lasterr(*linedevp, E_ISBADPAR);
        cc_seterror(E_ISBADPAR);
        return -1;
    }
    *functblp = ucis::isdnfunc;
    int r = ucis::alarmdb_insert(network, linedevp, rfu);
    if (r != 0)
        return ex ? r : -1;
    if (ex) {
        // Has to follow alarmdb_insert, since ucis_SetUsrAttr fails for a device without a record.
        ucis_SetUsrAttr(*linedevp, usr_attr);
        if (ucis::UcisAttr *a = ucis::attr_of(*linedevp))
            a->mode = 0x8000;
    }
    // Posted last, when the device is registered and its user attribute has been set.
    ucis::post_alarm(ucis::open_alarm_record(*linedevp));
    trace(Label::Info, *linedevp, 0, func, "UCISMAC_PROCESSASOALARM called");
    return 0;
}

}  // namespace

extern "C" {

// Only the low 16 bits of rfu are passed on: 0x10001 arrives as 1.
int ucis_Open(int *linedevp, char *devname, void **functblp, int *outp, int rfu) {
    return open_line("ucis_Open", linedevp, devname, functblp, outp, static_cast<unsigned short>(rfu), false, 0);
}

// The fifth argument is ignored, and the device is opened with 0 in its place.
int ucis_OpenEx(int *linedevp, char *devname, void **functblp, int *outp, int, int usr_attr) {
    return open_line("ucis_OpenEx", linedevp, devname, functblp, outp, 0, true, usr_attr);
}

}  // extern "C"
