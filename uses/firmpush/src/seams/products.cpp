// Product identification is not built yet: a board's product, when a caller
// has set one, gives its class name, family and flags; otherwise a board has
// none of them.
#include "fp_seams.h"

namespace {
const ProductInfo *product_of(const BoardRecord *b) {
    return b ? static_cast<const ProductInfo *>(b->product) : nullptr;
}
}  // namespace

int PFlagIsSet(const BoardRecord *board, uint32_t flag) {
    const ProductInfo *p = product_of(board);
    return p && (p->flags & flag) ? 1 : 0;
}

const char *ProductClassName(const BoardRecord *board) {
    const ProductInfo *p = product_of(board);
    return p ? p->class_name : nullptr;
}

const char *ProductFamily(const BoardRecord *board) {
    const ProductInfo *p = product_of(board);
    return p ? p->family : nullptr;
}
