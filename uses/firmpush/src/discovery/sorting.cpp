// The two orders of the board list: by record sequence (a daughterboard or
// second board right after its base board), and by address and id.
#include "fp_config.h"
#include "fp_discovery.h"
#include "fp_seams.h"
#include "fp_settings.h"

namespace {

// Order of two boards at one segment and equal low ids, by the high nibbles
// (bits 4 and 5) of their ids: row board A, column board B.
constexpr int kNibbleOrder[4][4] = {{0, -1, -1, -1}, {1, 0, 1, -1}, {1, -1, 0, -1}, {1, 1, 1, 0}};
constexpr int kNibbleOrderNetDb[4][4] = {{0, -1, 1, -1}, {1, 0, 1, 1}, {-1, -1, 0, -1}, {1, -1, 1, 0}};

int logged(int ret, const BoardRecord *a, const BoardRecord *b) {
    if (DebugEnabled(DBIT(11)))
        Logger("\nret = %d; brdA: %x; brdB: %x", ret, a->board_id, b->board_id);
    return ret;
}

bool net_db(const BoardRecord *a, const BoardRecord *b) { return PFlagIsSet(a, 0x8) || PFlagIsSet(b, 0x8); }

}  // namespace

int CompareSequence(BoardRecord *const *pa, BoardRecord *const *pb) {
    const BoardRecord *a = *pa, *b = *pb;
    const int ka = a->base_board ? a->base_board->index : a->index;
    const int kb = b->base_board ? b->base_board->index : b->index;
    int ret = ka - kb;
    if (ret == 0)
        ret = net_db(a, b) ? int(b->port) - int(a->port) : int(a->port) - int(b->port);
    return logged(ret, a, b);
}

int CompareAddrAndId(BoardRecord *const *pa, BoardRecord *const *pb) {
    const BoardRecord *a = *pa, *b = *pb;
    const bool pci_a = a->device_type == kDevPci, pci_b = b->device_type == kDevPci;
    const uint32_t sa = pci_a ? GetQlxSegment() : a->segment_list[0];
    const uint32_t sb = pci_b ? GetQlxSegment() : b->segment_list[0];
    if (sa != sb)
        return logged(sa < sb ? -1 : 1, a, b);
    const int ia = a->board_id, ib = b->board_id;
    if (ia > 64 || ib > 64)
        return logged(ia - ib, a, b);
    const int la = (a->flags & 0x8) ? ia & 15 : ia, lb = (b->flags & 0x8) ? ib & 15 : ib;
    if (la != lb)
        return logged(la - lb, a, b);
    if (pci_a != pci_b)
        return logged(pci_a ? -1 : 1, a, b);
    if (pci_a && a->pci_bus != b->pci_bus)
        return logged(int(a->pci_bus) - int(b->pci_bus), a, b);
    if (pci_a && a->slot != b->slot)
        return logged(int(a->slot) - int(b->slot), a, b);
    if (ia == 64 || ib == 64)
        return logged(ia - ib, a, b);
    const auto &order = net_db(a, b) ? kNibbleOrderNetDb : kNibbleOrder;
    return logged(order[(ia >> 4) & 3][(ib >> 4) & 3], a, b);
}

void InsertionSort(BoardRecord **boards, int count) {
    const auto compare = SortByAddressAndId ? CompareAddrAndId : CompareSequence;
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && compare(&boards[j - 1], &boards[j]) > 0; --j) {
            BoardRecord *t = boards[j];
            boards[j] = boards[j - 1];
            boards[j - 1] = t;
        }
}
