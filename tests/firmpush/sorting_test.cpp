// The two board orders: by address and id (segments, low ids of boards with
// several virtual boards, PCI bus and slot, the id nibble tables) and by
// record sequence (a board after its base board, by port).
#include <gtest/gtest.h>

#include <vector>

#include "fp_discovery.h"
#include "fp_fixture.h"
#include "fp_seams.h"

namespace {

struct Spec {
    uint16_t id;
    uint32_t segment;
    uint32_t flags;
    uint32_t type;
    uint16_t bus = 0, slot = 0;
};

class SortingTest : public FirmpushTest {
protected:
    BoardRecord *add(const Spec &s) {
        BoardRecord *b = AllocateNewBoard();
        b->board_id = b->port = s.id;
        b->segment_list[0] = s.segment;
        b->flags = s.flags;
        b->device_type = s.type;
        b->pci_bus = s.bus;
        b->slot = s.slot;
        return b;
    }
    std::vector<uint16_t> sorted(std::vector<BoardRecord *> v) {
        InsertionSort(v.data(), static_cast<int>(v.size()));
        std::vector<uint16_t> ids;
        for (auto *b : v)
            ids.push_back(b->board_id);
        return ids;
    }
};

TEST_F(SortingTest, AddressAndIdComparison) {
    const struct {
        Spec a, b;
        int sign;
    } cases[] = {
        {{1, 0xD000, 0, kDevQlx}, {2, 0xC000, 0, kDevQlx}, 1},  // segment first
        {{0x12, 0xD000, 0x8, kDevQlx}, {0x22, 0xD000, 0x8, kDevQlx}, 1},  // equal low nibbles, row 1 col 2
        {{0x22, 0xD000, 0x8, kDevQlx}, {0x12, 0xD000, 0x8, kDevQlx}, -1},  // row 2 col 1
        {{0x12, 0xD000, 0, kDevQlx}, {0x22, 0xD000, 0, kDevQlx}, -1},  // whole ids without flag 0x8
        {{3, 0xD000, 0, kDevQlx}, {70, 0xD000, 0, kDevQlx}, -1},  // an id above 64
        {{3, 0, 0, kDevQlx}, {3, 0, 0, kDevPci}, 1},  // a PCI board first
        {{3, 0, 0, kDevPci, 2, 1}, {3, 0, 0, kDevPci, 1, 9}, 1},  // PCI by bus
        {{3, 0, 0, kDevPci, 1, 4}, {3, 0, 0, kDevPci, 1, 9}, -1},  // then slot
    };
    for (const auto &c : cases) {
        fresh();
        BoardRecord *a = add(c.a), *b = add(c.b);
        const int r = CompareAddrAndId(&a, &b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << std::hex << c.a.id << " vs " << c.b.id;
    }
}

TEST_F(SortingTest, BothOrders) {
    BoardRecord *base = add({3, 0xD000, 0x8, kDevQlx});
    BoardRecord *other = add({1, 0xE000, 0, kDevQlx});
    BoardRecord *db = add({0x23, 0xD000, 0x8, kDevQlx});
    db->base_board = base;
    BoardRecord *low = add({0x13, 0xD000, 0x8, kDevQlx});
    low->base_board = base;
    SortByAddressAndId = 1;  // ids 0x23 and 0x13 by the nibble table: row 2, column 1
    EXPECT_EQ(sorted({base, other, db, low}), (std::vector<uint16_t>{3, 0x23, 0x13, 1}));
    SortByAddressAndId = 0;
    EXPECT_EQ(sorted({db, other, low, base}), (std::vector<uint16_t>{3, 0x13, 0x23, 1}));
}

}  // namespace
