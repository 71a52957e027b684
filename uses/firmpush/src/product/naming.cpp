// Naming every board after its boot loader has reported: its product id
// and its model row.
#include "fp_product.h"

void NameThoseBoards() {
    for (int i = 0; i < NumBoards; ++i) {
        SetProductId(&BoardData[i]);
        GetBoardName(&BoardData[i], 0);
    }
}
