// The actions of section headers and board lines: each creates or selects the
// board that later values apply to, and the end of a board line completes
// its board (or gives back the record of an excluded board).
#include "fp_config.h"
#include "handler_util.h"

using cfgh::read_ident;
#include "fp_settings.h"

namespace {
// Turns the null of a failed create into the error result, so callers can hand over what they got
// without testing it.
int select_board(BoardRecord *b) {
    if (!b)
        return 1;
    CurrBoard = b;
    ParameterLevel = 1;
    return 0;
}

int new_line_board(uint8_t access_kind, unsigned char ccm) {
    BoardRecord *b = AllocateNewBoard();
    if (!b)
        return cfg_fail_str("Board not downloaded", "Too many boards in configuration file");
    b->download_mode = access_kind;
    OnCcmLine = ccm;
    PortOptionRead = 0;
    // Dash handling is off while a board line is read; do_end_of_line turns it on again.
    RecognizeDash(0);
    return select_board(b);
}
}  // namespace

int do_FirmpushGlobal() {
    ParameterLevel = 0;
    // With no current board, the fields guarded by no_board are refused until a section or line
    // selects one.
    CurrBoard = nullptr;
    UsingSections = 1;
    return 0;
}

namespace {
// A board section header: the board of that id, or the one create makes.
template <class Create> int section_board(Create create) {
    uint16_t v = 0;
    ParameterLevel = 1;
    if (int r = read_ident(&v))
        return r == 1;
    // Searching first lets a header name a board that already exists, for example one created by a
    // list, and go on with its settings instead of failing as a duplicate.
    BoardRecord *b = FindBoardRecord(v);
    return select_board(b ? b : create(v));
}
}  // namespace

int do_initial_addr() { return section_board(CreateKx8DBoard); }
int do_initial_id() { return section_board(CreateQlxBoard); }
int do_initial_port() {
    // A port section can only select: the port alone does not tell the board's kind, so there is
    // nothing to create from.
    return section_board([](uint16_t port) -> BoardRecord * {
        cfg_error_hex(0, "Port number not on CorvelCard or CCM list", port);
        return nullptr;
    });
}

int do_initial_pci() {
    ParameterLevel = 1;
    // The header carries no id, so the board starts as a locator board with id 0; do_pci_board_id
    // later sets the real id and the PCI type.
    return select_board(CreateQlxBoard(0));
}

int do_pci_board_id() {
    uint16_t id = 0;
    if (int r = read_ident(&id))
        return r == 1;
    if (DebugEnabled(DBIT(3)))
        Logger("\nSetting PCI board to ID %X", id);
    BoardRecord *b = CurrBoard;
    SetBoardType(b, kDevPci);
    b->flags |= 0x400;
    b->class_code = 0x102031;
    b->board_id = id;
    b->port = id;
    return 0;
}

int do_srb() { return new_line_board(kModeSharedMemory, 0); }
int do_ccm() { return new_line_board(kModePortProtocol, 1); }

int do_slot() {
    uint32_t slot = 0;
    const int r = GetDecimalNumberToken(&slot);
    if (r != 0)
        return r < 0 ? 1 : 0;
    if (slot == 0)
        return cfg_fail("Improper slot number");
    BoardRecord *b = FindBoardRecord(static_cast<uint16_t>(slot));
    if (!b)
        return cfg_fail_dec("No kelvarin board in slot number", static_cast<long>(slot));
    return select_board(b);
}

int do_end_of_line() {
    // Comes before every return, so that a line that fails does not leave dash handling off for
    // the lines after it.
    RecognizeDash(1);
    BoardRecord *b = CurrBoard;
    if (!b)
        return 0;
    if (b->device_type == kDevNotSet)
        return cfg_fail_str("Keyword missing", "TYPE");
    // Tested before the missing keyword, so an excluded board is dropped without a complaint about
    // its ID or PORT.
    if (BoardExcluded(b->board_id)) {
        DeallocateBoard();
    } else {
        // Four-channel boards are identified by their address and need neither field.
        if (b->device_type != kDevFourChannel && !PortOptionRead) {
            cfg_error_str(0, "Keyword missing",
                          b->device_type == kDevQlx ? "ID" : (b->device_type == kDevVme ? "SLOT" : "PORT"));
            return 1;
        }
        if (WrapUpBoardConfigInfo(b) != 0)
            return 1;
    }
    CurrBoard = nullptr;
    ParameterLevel = 0;
    return 0;
}

int do_end_of_id_line() {
    ParameterLevel = 0;
    // DeallocateBoard takes no argument, so the current board must be the newest record. A header
    // may have selected an older one, and releasing then would hit a different board.
    if (CurrBoard && BoardExcluded(CurrBoard->board_id) && CurrBoard == &BoardData[NumBoards - 1])
        DeallocateBoard();
    CurrBoard = nullptr;
    return 0;
}
