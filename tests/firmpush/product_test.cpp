// Product identification without a board: the product records and tables,
// the product-flag test, the product id from the status area, and the model
// row, product record and technology class a board is given.
#include <gtest/gtest.h>

#include <set>

#include "fp_discovery.h"
#include "fp_fixture.h"
#include "fp_product.h"
#include "kvbytes.h"

namespace {

// The order must match rows and names in the test below, which index all three with the same
// number.
const ProdTable *const kTables[] = {&MainProdTable,    &McProdTable,         &SpanProdTable,
                                    &PT_QuasarNoNetDb, &PT_QuasarVoiceNetDb, &PT_QuasarNoVoiceDb};

TEST(ProductTables, RowsRecordsAndNames) {
    // Exact row counts, so adding or removing a product row means changing the number here as
    // well.
    const int rows[] = {187, 12, 41, 8, 12, 9};
    const char *names[] = {
        "Main", "MicroChannel", "Span", "Quasar (voice only DB)", "Quasar (voice/net DB)", "Quasar (net only DB)"};
    // Collects the records that rows point to. A set, because several rows may share one record.
    std::set<const ProductInfo *> used;
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(ProdTableRows(*kTables[t]), rows[t]) << names[t];
        EXPECT_STREQ(kTables[t]->name, names[t]);
        for (int r = 0; r < rows[t]; ++r) {
            const ProdListEntry &e = kTables[t]->rows[r];
            ASSERT_NE(e.model_name, nullptr);
            ASSERT_NE(e.description, nullptr);
            // A row may have no record, so null is skipped here instead of being counted as a
            // product.
            if (e.info)
                used.insert(e.info);
        }
    }
    // Every product record is reachable from some row.
    for (const ProductInfo &p : ProductInfoTable)
        EXPECT_TRUE(used.count(&p)) << p.type_name;
    EXPECT_STREQ(UnknownProductInfo.firmware, "xxx.fwl");
    EXPECT_STREQ(UnknownProductInfo.class_name, "XXX");
    EXPECT_STREQ(UnknownProductInfo.driver_type1, "XXX");
    EXPECT_STREQ(UnknownProductInfo.driver_type2, "XXX");
    EXPECT_EQ(UnknownProductInfo.second_flags, 0x80000000u);
}

TEST(ProductFlags, BothWordsAndNoProduct) {
    // All fields are zero, so the board has no product yet. The test must answer 0 then, as it
    // must for a null board, and not follow the pointer.
    BoardRecord b{};
    EXPECT_EQ(PFlagIsSet(&b, 0x4), 0);
    EXPECT_EQ(PFlagIsSet(&b, 0x80000001), 0);
    EXPECT_EQ(PFlagIsSet(nullptr, 0x4), 0);
    // The two words hold different bits, so reading the wrong one changes the answer: 0x4 is set
    // in the first word only and 0x2 in the second only.
    static const ProductInfo p{.type_name = "T", .flags = 0x404, .second_flags = 0x2};
    b.product = &p;
    // A set flag is reported as -1 and not 1, so callers should test for non-zero.
    EXPECT_EQ(PFlagIsSet(&b, 0x4), -1);
    EXPECT_EQ(PFlagIsSet(&b, 0x400), -1);
    EXPECT_EQ(PFlagIsSet(&b, 0x2), 0);
    // Bit 31 of the argument selects the second word and the remaining bits are the mask:
    // 0x80000002 looks for 0x2 in second_flags and finds it.
    EXPECT_EQ(PFlagIsSet(&b, 0x80000002), -1);
    EXPECT_EQ(PFlagIsSet(&b, 0x80000004), 0);
    EXPECT_STREQ(ProductFamily(&b), "T");
}

TEST(FeatureClasses, TableAndUnknown) {
    // Pairs of feature and expected class. Features 1 and 99 have no entry and give class 0.
    const std::pair<uint8_t, uint16_t> cases[] = {{2, 2}, {49, 3}, {50, 5},  {80, 2}, {81, 6},
                                                  {3, 6}, {82, 7}, {221, 8}, {1, 0},  {99, 0}};
    // The feature is printed as an int because a uint8_t would appear as a character in a failure
    // message.
    for (const auto &[f, cls] : cases)
        EXPECT_EQ(FeatureClass(f), cls) << int(f);
}

TEST(CspNames, SuffixCaseBlind) {
    // The last seven characters have to be csp.fwl in either case. The bare suffix counts as a
    // match, and sp.fwl, one character shorter than the suffix, must be refused without looking
    // before its start.
    EXPECT_EQ(IsCspFirmwareName("t1csp.fwl"), 1);
    EXPECT_EQ(IsCspFirmwareName("T1CSP.FWL"), 1);
    EXPECT_EQ(IsCspFirmwareName("csp.fwl"), 1);
    EXPECT_EQ(IsCspFirmwareName("sp.fwl"), 0);
    EXPECT_EQ(IsCspFirmwareName("t1csp.fw"), 0);
    EXPECT_EQ(IsCspFirmwareName(nullptr), 0);
}

// Helpers for boards that exist in memory alone: board() allocates one, status() fills in what the
// hardware would have reported, and SetProductId() works from those fields.
class ProductIdTest : public FirmpushTest {
protected:
    BoardRecord *board(uint32_t type) {
        BoardRecord *b = AllocateNewBoard();
        // This number returns in the name "Board 5" that a board without a matching row is given.
        b->board_id = 5;
        SetBoardType(b, type);
        return b;
    }
    // Writes the status fields with the product id and revision low byte first. It has to be
    // called before SetProductId(), which reads them.
    static void status(BoardRecord *b, uint32_t pid, uint8_t did, uint8_t hwf, uint16_t rev, uint8_t variant) {
        kvrn::put_u32le(b->status_copy, statusarea::kProductId, pid);
        b->status_copy[statusarea::kDaughterboardId] = did;
        b->status_copy[statusarea::kHwFlags] = hwf;
        kvrn::put_u16le(b->status_copy, statusarea::kHwRevision, rev);
        b->status_copy[statusarea::kDbVariant] = variant;
    }
    static uint16_t vboards(const BoardRecord *b) { return kvrn::get_u16le(b->technology, tech::kVboards); }
};

TEST_F(ProductIdTest, SourcesOfTheProductId) {
    BoardRecord *trunk = board(kDevTrunkCcm);
    // The 0x777 is there to be passed over: this board type has a fixed product id whatever its
    // status area says.
    status(trunk, 0x777, 0, 0, 0, 0);
    SetProductId(trunk);
    EXPECT_EQ(trunk->product_id, 0x18100u);
    EXPECT_EQ(vboards(trunk), 1);

    BoardRecord *stand_in = board(kDevQlx);
    // This flag gives the board a fixed id too, so no status is filled in.
    stand_in->flags = 0x8000000;
    SetProductId(stand_in);
    EXPECT_EQ(stand_in->product_id, 0x1000u);

    // A failed board without a status product id is known by its class.
    BoardRecord *failed = board(kDevQlx);
    failed->error_code = 8;
    // The class code becomes the product id, and the number of virtual boards follows from it: 2
    // for 0x492, but 1 for 0x2000.
    failed->class_code = 0x492;
    SetProductId(failed);
    EXPECT_EQ(failed->product_id, 0x492u);
    EXPECT_EQ(vboards(failed), 2);
    failed->class_code = 0x2000;
    // A second call on the same board must replace the earlier count of 2, not keep it.
    SetProductId(failed);
    EXPECT_EQ(vboards(failed), 1);
    EXPECT_TRUE(failed->second_flags & 0x20);
}

TEST_F(ProductIdTest, HardwareBitsAndDaughterboardId) {
    // The product flags start from the hardware flags and gain bits. Variant 1 adds 0x80 with
    // daughterboard '4', giving 0x04 | 0x80 = 0x84, but adds nothing with '5'. Bit 2 of the
    // revision adds 0x40.
    const struct {
        uint8_t did, hwf, variant;
        uint16_t rev;
        uint32_t flags;
        uint8_t pflags, dbid;
    } cases[] = {
        {'4', 0x04, 1, 0, 0, 0x84, '4'},  // variant 1 of daughterboard '4'
        {'4', 0x04, 0, 0, 0, 0x04, '4'},
        {'5', 0x00, 1, 0x2, 0, 0x40, '5'},  // hardware revision bit 2
        {'5', 0x00, 0, 0, 0x40000, 0x01, 0x77},  // the configuration's id stays
    };
    for (const auto &c : cases) {
        BoardRecord *b = board(kDevQlx);
        b->flags = c.flags;
        // Set before the call to show who wins: the reported id replaces 0x77 except in the row
        // with flag 0x40000, where the configured one stays.
        b->daughterboard_id = 0x77;
        status(b, 0x301, c.did, c.hwf, c.rev, c.variant);
        SetProductId(b);
        EXPECT_EQ(b->product_id, 0x301u);
        EXPECT_EQ(b->product_flags_byte, c.pflags) << int(c.did);
        EXPECT_EQ(b->daughterboard_id, c.dbid);
    }
}

TEST_F(ProductIdTest, PciTypesAndEchoCancellingFirmware) {
    // Used in the row whose firmware file name is empty, where the product's own firmware name has
    // to decide.
    static const ProductInfo csp_default{.type_name = "D", .firmware = "t1csp.fwl"};
    // The reported id 0x6021 gains up to two parts. A listed PCI type adds 0x100000. If the board
    // also has csp_channels and runs firmware ending in csp.fwl, 0x10000000 is added with revision
    // 0x1000 and 0x20000000 with revision 0: 0x6021 + 0x100000 + 0x20000000 = 0x20106021. Without
    // channels or without such a name the second part is left out.
    const struct {
        uint32_t pci_type;
        uint16_t csp, rev;
        const char *firmware;
        bool default_product;
        uint32_t product_id;
    } cases[] = {
        {1654, 0, 0, "", false, 0x6021},  // not one of the listed types
        {1669, 0, 0, "", false, 0x106021},
        {1669, 8, 0x1000, "q2csp.fwl", false, 0x10106021},
        {1669, 8, 0, "Q2CSP.FWL", false, 0x20106021},
        {1669, 0, 0, "q2csp.fwl", false, 0x106021},  // no echo-cancelling channels
        {1669, 8, 0, "q2.fwl", false, 0x106021},
        {1669, 8, 0, "", true, 0x20106021},  // the product's default firmware
    };
    for (const auto &c : cases) {
        BoardRecord *b = board(kDevPci);
        b->pci_device_type = c.pci_type;
        b->csp_channels = c.csp;
        std::snprintf(b->firmware_file, sizeof b->firmware_file, "%s", c.firmware);
        if (c.default_product)
            b->product = &csp_default;
        status(b, 0x6021, 0, 0, c.rev, 0);
        SetProductId(b);
        EXPECT_EQ(b->product_id, c.product_id) << c.pci_type << " " << c.firmware;
    }
    // A second base board runs its first base board's second-board firmware.
    BoardRecord *first = board(kDevPci), *second = board(kDevPci);
    // The link back to the first board must be set, because the firmware name is kept there and
    // the second board has none of its own.
    second->first_base_board = first;
    first->second_base_board = second;
    std::snprintf(first->second_firmware_file, sizeof first->second_firmware_file, "x2csp.fwl");
    second->pci_device_type = 1669;
    second->csp_channels = 4;
    status(second, 0x6021, 0, 0, 0, 0);
    SetProductId(second);
    EXPECT_EQ(second->product_id, 0x20106021u);
}

TEST_F(ProductIdTest, OlderSpeechBoardKeepsItsThirdWindow) {
    BoardRecord *b = board(kDevPortMapped);
    b->segment_count = 3;
    const uint32_t segs[] = {0xC000, 0xC200, 0xC400};
    for (int k = 0; k < 3; ++k) {
        b->segment_list[k] = segs[k];
        // A segment times 16 is its address, so 0xC400 gives the window 0xC4000.
        b->vboard_windows[k] = segs[k] * 16;
    }
    b->extension_pass = 3;
    b->runtime_pass = 4;
    status(b, 1, 0, 0, 0, 0);
    SetProductId(b);
    EXPECT_EQ(b->segment_count, 1);
    // The third segment moves to the front, and the memory base and window list must move with it;
    // otherwise the board would be addressed through a window it has given up.
    EXPECT_EQ(b->segment_list[0], 0xC400u);
    EXPECT_EQ(b->memory_base, 0xC4000u);
    EXPECT_EQ(b->vboard_windows[0], 0xC4000u);
    // Both passes end at 5, although they started from different values, 3 and 4.
    EXPECT_EQ(b->extension_pass, 5u);
    EXPECT_EQ(b->runtime_pass, 5u);
    // A board marked for another download keeps its passes.
    BoardRecord *again = board(kDevPortMapped);
    again->flags = 0x100;
    // The value 6 differs from the 5 that an unmarked board receives, so a pass that was
    // overwritten would be noticed.
    again->runtime_pass = 6;
    status(again, 1, 0, 0, 0, 0);
    SetProductId(again);
    EXPECT_EQ(again->runtime_pass, 6u);
}

// Reuses board() and its fixed board id from ProductIdTest.
class BoardNameTest : public ProductIdTest {};

TEST_F(BoardNameTest, TableByFamilyAndSecondBoard) {
    // The table depends on the board type and on what is attached. A daughterboard leads to the
    // span table, and a second base board to one of three tables chosen by that board's product
    // id, not by the first board's.
    const struct {
        uint32_t type;
        bool daughter, second;
        uint32_t second_id;
        const ProdTable *table;
    } cases[] = {
        {kDevQlx, false, false, 0, &MainProdTable},
        {kDevMicroChannel, false, false, 0, &McProdTable},
        {kDevQlx, true, false, 0, &SpanProdTable},
        {kDevPci, false, true, 0x100600, &PT_QuasarNoVoiceDb},
        {kDevPci, false, true, 0x100010, &PT_QuasarVoiceNetDb},
        {kDevPci, false, true, 0x100000, &PT_QuasarNoNetDb},
    };
    for (const auto &c : cases) {
        fresh();
        BoardRecord *b = board(c.type);
        // Both directions of the link are set, as they would be for a real pair of boards.
        if (c.daughter) {
            BoardRecord *d = board(c.type);
            d->base_board = b;
            b->daughterboard = d;
        }
        if (c.second) {
            BoardRecord *s = board(c.type);
            s->first_base_board = b;
            b->second_base_board = s;
            s->product_id = c.second_id;
        }
        // Pick the table's last row, so only that table can name the board.
        const int n = ProdTableRows(*c.table);
        const ProdListEntry &r = c.table->rows[n - 1];
        b->product_id = r.product_id;
        // Bit 0x01 is set whatever the row asks for, and it must not keep the row from matching.
        b->product_flags_byte = static_cast<uint8_t>(r.flags | 0x01);
        b->daughterboard_id = r.daughterboard_id;
        kvrn::put_u16le(b->technology, tech::kChannels, r.channels);
        // This debug flag makes the search print the name of its table, which shows directly which
        // one was used.
        SetDebugFlag(DBIT(8));
        testing::internal::CaptureStdout();
        const char *name = GetBoardName(b, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(name, r.model_name) << c.table->name;
        EXPECT_NE(out.find(std::string("Searching the ") + c.table->name + " product table"), std::string::npos) << out;
        EXPECT_EQ(b->product, r.info);
        EXPECT_EQ(b->description, r.description);
    }
}

TEST_F(BoardNameTest, RowGivesIdProductTemplateAndClass) {
    // The recognition product: rows QR4/24 (0x00, none, 24), QR4/4 (0x40,
    // id 2, 4) and QR4/12 (0x04, id 49, 12); its record has the recognition
    // daughterboard template.
    BoardRecord *b = board(kDevQlx);
    b->product_id = 0x301;
    // Three rows share the product id, so flags 0x40 and 4 channels together have to single out
    // QR4/4.
    b->product_flags_byte = 0x40;
    kvrn::put_u16le(b->technology, tech::kChannels, 4);
    EXPECT_STREQ(GetBoardName(b, 0), "QR4/4");
    // The id was not set beforehand; it is taken from the matching row.
    EXPECT_EQ(b->daughterboard_id, 2);
    EXPECT_STREQ(ProductClassName(b), "QR4");
    EXPECT_EQ(kvrn::get_u16le(b->technology, tech::kClass), 2);  // the class of feature 2
    // An ASSERT, since the next lines follow this pointer.
    ASSERT_NE(b->tech_next, nullptr);
    EXPECT_EQ(b->tech_next->origin, &RecognitionDbTemplate);
    // The added record carries the board's 4 channels.
    EXPECT_EQ(kvrn::get_u16le(b->tech_next->fields, tech::kChannels), 4);
    // Named again: the template is not added twice.
    GetBoardName(b, 0);
    EXPECT_EQ(b->tech_next->next, nullptr);

    // Mode 1 fills channels and the first feature from the row; record flag
    // 0x4000000 keeps the template out.
    BoardRecord *m = board(kDevQlx);
    m->product_id = 0x301;
    m->product_flags_byte = 0x04;
    m->flags = 0x4000000;
    // The channel count is left unset here. In mode 0 it is given by the caller and helps to find
    // the row; in mode 1 it is filled in from the row that is found, here 12 with feature 49,
    // whose class is 3.
    EXPECT_STREQ(GetBoardName(m, 1), "QR4/12");
    EXPECT_EQ(kvrn::get_u16le(m->technology, tech::kChannels), 12);
    EXPECT_EQ(m->technology[tech::kFeatCount], 1);
    EXPECT_EQ(m->technology[tech::kFeatures], 49);
    EXPECT_EQ(kvrn::get_u16le(m->technology, tech::kClass), 3);
    EXPECT_EQ(m->tech_next, nullptr);
}

TEST_F(BoardNameTest, ClassByProductFlags) {
    const struct {
        // Classes 10 to 12 are not among the results of the feature table tested above; they come
        // from the flags of the product record.
        uint32_t product_id;
        uint16_t cls;
    } cases[] = {{0x7001, 12}, {0x341, 11}, {0x331, 10}};
    for (const auto &c : cases) {
        BoardRecord *b = board(kDevQlx);
        b->product_id = c.product_id;
        // The class is filled in while the board is being named, so the call has to come before
        // the check.
        ASSERT_NE(GetBoardName(b, 0), nullptr);
        EXPECT_EQ(kvrn::get_u16le(b->technology, tech::kClass), c.cls) << std::hex << c.product_id;
    }
}

TEST_F(BoardNameTest, NoRowNamesTheBoardByIdAndKeepsItsProduct) {
    // A record of the test's own, so its address cannot be confused with one from the tables.
    static const ProductInfo before{.type_name = "B"};
    BoardRecord *b = board(kDevQlx);
    b->product_id = 0xABCDE;
    b->product = &before;
    // Mode 1 must not fill in anything from a row either when none matches: the name is built from
    // board id 5 and the earlier product stays.
    EXPECT_STREQ(GetBoardName(b, 1), "Board 5");
    EXPECT_EQ(b->product, &before);
}

}  // namespace

namespace {

// The features of every technology record of the board count for a row.
TEST(CalculateScoreChain, FeaturesOfChainedRecords) {
    BoardRecord b{};
    b.product_id = 0x100;
    SetTechnology(&b, 0, 1, 0, 1);
    // The board's own record holds feature 5, and the 7 that the row carries is in the chained
    // record alone, so a walk that stopped at the first record would miss it.
    b.technology[tech::kFeatures] = 5;
    TechRecord next{};
    next.fields[tech::kFeatCount] = 2;
    next.fields[tech::kFeatures] = 7;
    next.fields[tech::kFeatures + 1] = 7;
    // Linked by hand to a local record, which lives as long as the board in this test.
    b.tech_next = &next;
    const ProdListEntry row{0x100, 0, 7, 9, 0, "R", nullptr, ""};
    EXPECT_EQ(CalculateScore(&b, &row), 22 + 8);
}

}  // namespace
