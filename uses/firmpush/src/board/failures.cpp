// A board's first failure stays in its record; the report shows it with the
// "WCQ" number of subcode and error code.
#include <cstdio>

#include "fp_board.h"

void handle_error(BoardRecord *board, uint16_t code, uint16_t subcode) {
    if (!board || board->error_code != 0)
        return;
    board->error_code = code;
    board->error_block[1] = subcode;
    if (AnyDebugEnabled())
        Logger("\nWCQ%02d%02d: Board at %s %x\n", subcode, code, board->id_name, board->board_id);
}

// The detail words (from word 2 on) go in only with the failure itself.
void FailBoard(BoardRecord *board, uint16_t code, uint16_t subcode, int d2, int d3, int d4) {
    if (!board || board->error_code != 0)
        return;
    handle_error(board, code, subcode);
    const int details[] = {d2, d3, d4};
    for (int i = 0; i < 3; ++i)
        if (details[i] >= 0)
            board->error_block[2 + i] = static_cast<uint16_t>(details[i]);
}

void DisplayFirmpushError(const BoardRecord *board) {
    const BoardRecord *named = board;
    if (isDaughterBoard(board)) {
        named = board->base_board;
        if (named->first_base_board)
            named = named->first_base_board;
    } else if (isSecondBaseBoard(board)) {
        named = board->first_base_board;
    }
    char line[256];
    std::snprintf(line, sizeof line, "WCQ%02d%02d: %s (%s %X) download failed - %s", board->error_block[1],
                  board->error_code, named->board_name, board->id_name, board->board_id,
                  GetFirmpushErrorString(board->error_code));
    Logger("%s\n", line);
}
