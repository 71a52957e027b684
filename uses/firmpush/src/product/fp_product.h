// Product-table rows and the score of a row for a board: how well the
// board's product id, hardware flags, channel count, daughterboard id and
// feature ids fit a row.
#pragma once

#include <cstdint>

#include "fp_board.h"
#include "fp_seams.h"

struct ProdListEntry {
    uint32_t product_id;  // 0xFFFFFFFF ends a table
    uint8_t flags;  // hardware bits 0x04, 0x40, 0x80
    uint8_t daughterboard_id;  // 255: none
    uint8_t channels;
    uint8_t spare;
    const char *model_name;
    const ProductInfo *info;
    const char *description;
};

uint16_t CalculateScore(const BoardRecord *board, const ProdListEntry *row);
// The row of a table that fits the board best (the later of equal non-zero
// scores), or null when no row scores.
const ProdListEntry *BestProductRow(const BoardRecord *board, const ProdListEntry *table);
// The best row's model name, or "Board %x" with the board id.
const char *ProductRowName(const BoardRecord *board, const ProdListEntry *table);
