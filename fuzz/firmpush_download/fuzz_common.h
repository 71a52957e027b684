// What the download-file fuzz targets share: the temporary root, a file
// written into its firmware folder, and one board record with a clean
// program state around each input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../firmpush_root.h"
#include "fp_board.h"
#include "fp_run.h"
#include "fp_util.h"

inline std::string fuzz_data_file(const char *name, const uint8_t *data, size_t size) {
    const std::string path = firmpush_fuzz_root() + "/usr/kelvarin/data/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// A fresh program state with quiet output and one board record.
inline BoardRecord *fuzz_board() {
    ResetFirmpushState();
    TurnOffScreenOutput();
    if (DetermineConfigFilePath() != 0)
        std::abort();
    BoardRecord *b = AllocateNewBoard();
    b->board_id = 3;
    b->id_name = "ID";
    b->board_name = "Board";
    return b;
}
