// Marking a board for another download in a later pass, at most twice.
#include "fp_discovery.h"

int MarkBoardForRedownload(BoardRecord *board) {
    const uint32_t pass = board->runtime_pass;
    const char *what = pass == 6 ? "second redownload" : pass == 7 ? "redownloaded too many times" : "first redownload";
    if (DebugEnabled(DBIT(4)))
        Logger("\nBoard %x: %s", board->board_id, what);
    if (pass == 7)
        return 1;
    board->boot_pass = board->extension_pass = board->runtime_pass = pass == 6 ? 7 : 6;
    board->flags |= 0x100;
    board->error_code = 0;
    for (auto &w : board->error_block)
        w = 0;
    return 0;
}
