// drvknob: starts or stops the shared-RAM module "sram" and its boards,
// reading the boards from the module's device files (the voice
// configuration file) and their interrupt vectors from the vector list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gnctl.h"

inline constexpr const char *kSramModule = "sram";

// 0, or -1 on a configuration error or a refused module request.
int drvknob_main(int argc, char **argv);

// How a board-type keyword of a device file sets a board's code, the
// interrupt vector it is started with and its port word.
enum class BoardVector { BoardOrDefault, Board, Default, None };
enum class BoardPort { NoneWhenZeroAndLow, AsRead, None, NoneWhenZero };
struct BoardType {
    const char *keyword;  // "" for a line of seven fields, null: any other keyword
    uint32_t code;
    BoardVector vector;
    BoardPort port;
};
// The row of a keyword (the last row when it is not in the table).
const BoardType &board_type(const char *keyword);

// The vectors of the vector list's rows of a module.
struct Vectors {
    int def = 0, locator = 0;
};

// The board reader: fills block (made for n boards, zeroed) from the
// module's device files, with pdc the counted entry; at most n boards are
// stored. 0, or 1 (a device file missing), 2 (a bad vector list or line),
// 3 (counts differ from pdc's), after a message.
int drvknob_read_boards(const char *pname, const cf_mentry *list, uint8_t *block, const uint8_t *pdc, size_t n);
