// The actions of section headers and board lines: each creates or selects the
// board that later values apply to, and the end of a board line completes
// its board (or gives back the record of an excluded board).
#include "fp_config.h"
#include "fp_settings.h"

namespace {
int read_ident(uint16_t *v) {
    const int r = GetBoardIdentToken(v);
    return r < 0 ? 1 : (r > 0 ? 2 : 0);
}

int select_board(BoardRecord *b) {
    if (!b) return 1;
    CurrBoard = b;
    ParameterLevel = 1;
    return 0;
}

int new_line_board(uint8_t access_kind, unsigned char ccm) {
    BoardRecord *b = AllocateNewBoard();
    if (!b) {
        cfg_error_str(0, "Board not downloaded", "Too many boards in configuration file");
        return 1;
    }
    b->download_mode = access_kind;
    OnCcmLine = ccm;
    PortOptionRead = 0;
    RecognizeDash(0);
    return select_board(b);
}
}  // namespace

int do_FirmpushGlobal() {
    ParameterLevel = 0;
    CurrBoard = nullptr;
    UsingSections = 1;
    return 0;
}

int do_initial_addr() {
    uint16_t seg = 0;
    ParameterLevel = 1;
    if (int r = read_ident(&seg)) return r == 1;
    BoardRecord *b = FindBoardRecord(seg);
    return select_board(b ? b : CreateKx8DBoard(seg));
}

int do_initial_id() {
    uint16_t id = 0;
    ParameterLevel = 1;
    if (int r = read_ident(&id)) return r == 1;
    BoardRecord *b = FindBoardRecord(id);
    return select_board(b ? b : CreateQlxBoard(id));
}

int do_initial_port() {
    uint16_t port = 0;
    ParameterLevel = 1;
    if (int r = read_ident(&port)) return r == 1;
    BoardRecord *b = FindBoardRecord(port);
    if (!b) {
        cfg_error_hex(0, "Port number not on CorvelCard or CCM list", port);
        return 1;
    }
    return select_board(b);
}

int do_initial_pci() {
    ParameterLevel = 1;
    return select_board(CreateQlxBoard(0));
}

int do_pci_board_id() {
    uint16_t id = 0;
    if (int r = read_ident(&id)) return r == 1;
    if (DebugEnabled(DBIT(3))) Logger("\nSetting PCI board to ID %X", id);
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
    if (r != 0) return r < 0 ? 1 : 0;
    if (slot == 0) {
        cfg_error(0, "Improper slot number");
        return 1;
    }
    BoardRecord *b = FindBoardRecord(static_cast<uint16_t>(slot));
    if (!b) {
        cfg_error_dec(0, "No kelvarin board in slot number", static_cast<long>(slot));
        return 1;
    }
    return select_board(b);
}

int do_end_of_line() {
    RecognizeDash(1);
    BoardRecord *b = CurrBoard;
    if (!b) return 0;
    if (b->device_type == kDevNotSet) {
        cfg_error_str(0, "Keyword missing", "TYPE");
        return 1;
    }
    if (BoardExcluded(b->board_id)) {
        DeallocateBoard();
    } else {
        if (b->device_type != kDevFourChannel && !PortOptionRead) {
            cfg_error_str(0, "Keyword missing",
                          b->device_type == kDevQlx ? "ID" : (b->device_type == kDevVme ? "SLOT" : "PORT"));
            return 1;
        }
        if (WrapUpBoardConfigInfo(b) != 0) return 1;
    }
    CurrBoard = nullptr;
    ParameterLevel = 0;
    return 0;
}

int do_end_of_id_line() {
    ParameterLevel = 0;
    if (CurrBoard && BoardExcluded(CurrBoard->board_id) && CurrBoard == &BoardData[NumBoards - 1])
        DeallocateBoard();
    CurrBoard = nullptr;
    return 0;
}
