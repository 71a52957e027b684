// A board's product record and the tests of its product flags, which the
// whole downloader asks.
#include "fp_product.h"

const ProductInfo *ProductOf(const BoardRecord *b) {
    return b ? static_cast<const ProductInfo *>(b->product) : nullptr;
}

int PFlagIsSet(const BoardRecord *board, uint32_t bit) {
    const ProductInfo *p = ProductOf(board);
    if (!p)
        return 0;
    const uint32_t word = (bit & kSecondFlag) ? p->second_flags : p->flags;
    return (word & bit & ~kSecondFlag) ? -1 : 0;
}

const char *ProductClassName(const BoardRecord *board) {
    const ProductInfo *p = ProductOf(board);
    return p ? p->class_name : nullptr;
}

const char *ProductFamily(const BoardRecord *board) {
    const ProductInfo *p = ProductOf(board);
    return p ? p->type_name : nullptr;
}
