// The score of product-table rows for a board and the choice of the best
// row: product id, hardware bits, channel count, daughterboard id and
// feature ids; the later of equal scores wins; no scoring row names the
// board by its id.
#include <gtest/gtest.h>

#include <cstring>

#include "fp_discovery.h"
#include "fp_product.h"
#include "kvbytes.h"

namespace {

struct BoardSpec {
    uint32_t product_id;
    uint8_t pflags;
    uint8_t dbid;
    uint16_t channels;
    std::vector<uint8_t> features;
};

BoardRecord make(const BoardSpec &s) {
    BoardRecord b;
    std::memset(&b, 0, sizeof b);
    b.board_id = 5;
    b.product_id = s.product_id;
    b.product_flags_byte = s.pflags;
    b.daughterboard_id = s.dbid;
    SetTechnology(&b, 0, 1, s.channels, static_cast<uint8_t>(s.features.size()));
    for (size_t i = 0; i < s.features.size(); ++i)
        b.technology[tech::kFeatures + i] = s.features[i];
    return b;
}

ProdListEntry row(uint32_t id, uint8_t flags, uint8_t dbid, uint8_t channels, const char *name = "") {
    return ProdListEntry{id, flags, dbid, channels, 0, name, nullptr, ""};
}

TEST(CalculateScore, RowsAgainstBoards) {
    const struct {
        BoardSpec board;
        ProdListEntry row;
        uint16_t score;
    } cases[] = {
        {{0x100, 0, 0, 0, {}}, row(0x101, 0, 255, 0), 0},  // other product
        {{0x100, 0x00, 0, 24, {}}, row(0x100, 0x44, 7, 0), 16},  // both hardware bits differ
        {{0x100, 0x40, 0, 24, {}}, row(0x100, 0x44, 7, 0), 20},  // 0x40 equal, 0x04 differs
        {{0x100, 0x04, 0, 24, {}}, row(0x100, 0x44, 7, 0), 18},  // 0x04 equal, 0x40 differs
        {{0x100, 0x44, 0, 24, {}}, row(0x100, 0x44, 7, 0), 22},  // both equal
        {{0x100, 0x44, 0, 24, {}}, row(0x100, 0x44, 7, 24), 23},  // and the channels
        {{0x100, 0x00, 0, 0, {}}, row(0x100, 0x00, 255, 4), 23},  // no daughterboard: +1
        {{0x100, 0x81, 9, 0, {}}, row(0x100, 0x80, 9, 4), 22 + 12},  // known id, 0x80 equal
        {{0x100, 0x01, 9, 0, {}}, row(0x100, 0x80, 9, 4), 22 + 8},  // known id, 0x80 differs
        {{0x100, 0x01, 8, 0, {}}, row(0x100, 0x00, 255, 4), 22 + 1},  // known id, other row id
        {{0x100, 0x00, 0, 0, {2, 9, 2}}, row(0x100, 0x00, 2, 4), 22 + 8},  // twice among features
        {{0x100, 0x00, 0, 0, {9}}, row(0x100, 0x00, 255, 4), 22},  // features, none of the row's
    };
    for (const auto &c : cases) {
        const BoardRecord b = make(c.board);
        EXPECT_EQ(CalculateScore(&b, &c.row), c.score)
            << std::hex << "board " << c.board.product_id << "/" << int(c.board.pflags) << " row dbid "
            << int(c.row.daughterboard_id);
    }
}

TEST(CalculateScore, BestRowAndName) {
    const ProdListEntry table[] = {
        row(0x200, 0, 255, 0, "first"), row(0x100, 0, 3, 0, "weaker"),  row(0x100, 0, 255, 0, "tie-a"),
        row(0x100, 0, 255, 0, "tie-b"), row(0x300, 0, 255, 0, "other"), row(0xFFFFFFFF, 0, 0, 0, nullptr),
    };
    const BoardRecord b = make({0x100, 0, 0, 8, {}});
    EXPECT_EQ(BestProductRow(&b, table), &table[3]);
    EXPECT_STREQ(ProductRowName(&b, table), "tie-b");
    const BoardRecord none = make({0x999, 0, 0, 8, {}});
    EXPECT_EQ(BestProductRow(&none, table), nullptr);
    EXPECT_STREQ(ProductRowName(&none, table), "Board 5");
}

}  // namespace
