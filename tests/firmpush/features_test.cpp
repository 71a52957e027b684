// The feature queries to a board's runtime firmware on the fake port driver:
// the feature list over one or two replies, what a board without the query
// gets, failed queries, the network features and the attached and
// recognition daughterboards.
#include <gtest/gtest.h>

#include "fp_discovery.h"
#include "fp_product.h"
#include "fw_fake.h"

using kvfake::hex;
using kvsim::Bytes;

namespace {

// The data of a feature reply: first entry at 5, version, virtual boards,
// count, then the entries.
Bytes feature_data(uint16_t version, uint8_t vboards, uint8_t count, const std::vector<Bytes> &entries,
                   uint8_t first = 5) {
    // The header is as long as `first` says and byte 0 repeats that number, so the entries
    // appended below start exactly where the reply claims they do.
    Bytes d(first, 0);
    d[0] = first;
    // With a header shorter than five bytes the version, virtual board and count fields would be
    // written past the end of the vector, so such a reply carries its length byte alone.
    if (first >= 5) {
        kvrn::put_u16le(d.data(), 1, version);
        d[3] = vboards;
        d[4] = count;
    }
    for (const auto &e : entries)
        d.insert(d.end(), e.begin(), e.end());
    // The data is 48 bytes whatever was passed: a short list is filled up with zeros, a long one
    // is cut, even in the middle of an entry.
    d.resize(48, 0);
    return d;
}

// Data without a header, its entries starting at byte 0: used for the second reply of a feature
// list and for the daughterboard signatures.
Bytes page(const std::vector<Bytes> &entries) {
    Bytes d;
    for (const auto &e : entries)
        d.insert(d.end(), e.begin(), e.end());
    d.resize(48, 0);
    return d;
}

class FeaturesTest : public FirmwareTest {
protected:
    void SetUp() override {
        FirmwareTest::SetUp();
        // Has to follow the base SetUp, which prepares the fake. With 0x02 here the board is asked
        // for its features; BoardWithoutTheQuery overwrites this byte and then expects no message
        // at all.
        fake_.poke(kBoard + 0x1E5, {0x02});
    }
    // Takes the length from the record's own count, so comparing the result checks the count and
    // the ids together.
    std::vector<uint8_t> features(const BoardRecord *b) const {
        const uint8_t *t = b->technology;
        return std::vector<uint8_t>(t + tech::kFeatures, t + tech::kFeatures + t[tech::kFeatCount]);
    }
    // Takes the record's bytes rather than the board, so it serves both the board's own record and
    // those linked behind it through tech_next.
    uint16_t channels(const uint8_t *t) const { return kvrn::get_u16le(t, tech::kChannels); }
};

TEST_F(FeaturesTest, LastReplyWithTwoFeatures) {
    // The first entry's 0x09 is stored as 221 while the second's 0x14 is kept as it is. The 24
    // channels come from the first entry, as the second has none.
    script({{'!', 0, 0, feature_data(0x100, 1, 2, {feature(32, 0x09, 24, 24), feature(1, 0x14, 0, 0)})}});
    GetSRAMFeatures(board_);
    EXPECT_EQ(sent(), (std::vector<Bytes>{hex("40 0000 00 0000 20 FF")}));
    EXPECT_EQ(features(board_), (std::vector<uint8_t>{221, 0x14}));
    EXPECT_EQ(channels(board_->technology), 24);
    EXPECT_EQ(board_->segment_count, 1);
    EXPECT_EQ(board_->error_code, 0);
}

TEST_F(FeaturesTest, EightEntriesOverTwoRepliesKeepSix) {
    // The eight entries are split three and five. The header of the first reply counts all eight,
    // and the second reply has no header of its own.
    std::vector<Bytes> first, second;
    for (uint8_t i = 0; i < 3; ++i)
        first.push_back(feature(0x100 + i, static_cast<uint8_t>(0x40 + i), 30, 30));
    for (uint8_t i = 3; i < 8; ++i)
        second.push_back(feature(0x100 + i, static_cast<uint8_t>(0x40 + i), 0, 0));
    script({{' ', 0, 0, feature_data(0x100, 2, 8, first)}, {'!', 0, 0, page(second), true}});
    capture_begin();
    GetSRAMFeatures(board_);
    capture_end();
    // Ids 0x40 to 0x45 are kept in reply order across both replies; 0x46 and 0x47 are the ones the
    // warning is about.
    EXPECT_EQ(features(board_), (std::vector<uint8_t>{0x40, 0x41, 0x42, 0x43, 0x44, 0x45}));
    EXPECT_TRUE(printed("\nWARNING!: Feature infomation lost\n")) << output_;
    EXPECT_EQ(board_->segment_count, 2);
    EXPECT_EQ(channels(board_->technology), 30);
    // Both replies belong to one command: the second is taken without asking again.
    EXPECT_EQ(sent().size(), 1u);
}

// Entries are read only inside the reply's 48 data bytes: a count past them,
// or a first entry placed near the end, keeps only what is there.
TEST_F(FeaturesTest, EntriesPastTheReplyAreNotRead) {
    const struct {
        const char *name;
        Bytes data;
        std::vector<uint8_t> kept;
        uint16_t channels;
    } cases[] = {
        {"last reply with five",
         feature_data(0x100, 1, 5,
                      {feature(1, 1, 8, 8), feature(2, 2, 0, 0), feature(3, 3, 0, 0), feature(4, 4, 0, 0)}),
         {1, 2, 3},
         8},
        {"first entry at 40",
         [] {
             // The header is built for entries at 5 and then pointed at 40. From there 48 - 40 = 8
             // bytes are left, too few for a whole entry, so the 0x77 must not turn up as a
             // feature.
             Bytes d = feature_data(0x100, 1, 2, {});
             d[0] = 40;
             d[40] = 0x77;
             return d;
         }(),
         {},
         4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same board, so the count left by the first is cleared. The
        // channels are not: the second case expects 4 although the first left 8.
        board_->technology[tech::kFeatCount] = 0;
        script({{'!', 0, 0, c.data}});
        GetSRAMFeatures(board_);
        EXPECT_EQ(features(board_), c.kept);
        EXPECT_EQ(channels(board_->technology), c.channels);
    }
}

TEST_F(FeaturesTest, BoardWithoutTheQuery) {
    // 0xFD has every bit set except 0x02, the one SetUp puts there, so the other bits must not be
    // taken for the query.
    fake_.poke(kBoard + 0x1E5, {0xFD});
    // A value the call has to replace: the 1 expected below cannot be left over from the setup.
    kvrn::put_u16le(board_->technology, tech::kVboards, 255);
    SetDebugFlag(DBIT(4));
    capture_begin();
    GetSRAMFeatures(board_);
    capture_end();
    EXPECT_TRUE(printed("\nGet Feature Info not supported on board 3")) << output_;
    EXPECT_EQ(features(board_), (std::vector<uint8_t>{0}));
    EXPECT_EQ(channels(board_->technology), 4);
    EXPECT_EQ(kvrn::get_u16le(board_->technology, tech::kVboards), 1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(FeaturesTest, TrunkProductsAndStationRecords) {
    // A trunk product's first entry stands for the network (devnum 2).
    board_->product_id = 0x621;
    // The entry has id 9 and no channels, so neither the feature 2 nor the 30 channels expected
    // below are copied from it.
    script({{'!', 0, 0, feature_data(0x100, 0, 1, {feature(7, 9, 0, 0)})}});
    GetSRAMFeatures(board_);
    EXPECT_EQ(features(board_), (std::vector<uint8_t>{2}));
    EXPECT_EQ(channels(board_->technology), 30);

    // A station board with fewer effective than firmware channels gets a
    // station record for the rest.
    static const ProductInfo station{.type_name = "S", .flags = 0x2};
    board_->product = &station;
    board_->product_id = 0x104091;
    // 24 firmware channels and 16 effective ones: the board's record keeps 16, and the linked
    // record of class 6 gets 24 - 16 = 8.
    script({{'!', 0, 0, feature_data(0x100, 0, 1, {feature(3, 3, 24, 16)})}});
    GetSRAMFeatures(board_);
    EXPECT_EQ(channels(board_->technology), 16);
    ASSERT_NE(board_->tech_next, nullptr);
    EXPECT_EQ(kvrn::get_u16le(board_->tech_next->fields, tech::kClass), 6);
    EXPECT_EQ(channels(board_->tech_next->fields), 8);

    // Halved on a board whose product id has bit 29 without revision 0x1000.
    board_->product = nullptr;
    board_->product_id = 0x20104801;
    // 48 effective channels become 48 / 2 = 24.
    script({{'!', 0, 0, feature_data(0x100, 0, 1, {feature(3, 3, 0, 48)})}});
    GetSRAMFeatures(board_);
    EXPECT_EQ(channels(board_->technology), 24);
}

// The same failed reply is given twice and the pass number decides: at 4 the board moves on to
// pass 6 without an error, at 7 it fails with 29.
TEST_F(FeaturesTest, FailedQueryMarksForRedownloadThenFails) {
    board_->runtime_pass = 4;
    script({{'x', 0, 0x1234, {}}});
    capture_begin();
    GetSRAMFeatures(board_);
    capture_end();
    EXPECT_TRUE(printed("\nMarked board 3 for re-download due to failed Read Feature List command")) << output_;
    EXPECT_EQ(board_->runtime_pass, 6u);
    EXPECT_EQ(board_->error_code, 0);
    board_->runtime_pass = 7;
    script({{'x', 0, 0x1234, {}}});
    capture_begin();
    GetSRAMFeatures(board_);
    capture_end();
    EXPECT_EQ(board_->error_code, 29);
    // The error block holds the two codes of the refused command, 0x40 and 0x20 as in the message
    // "40 0000 00 0000 20 FF", then the 0x1234 of the scripted reply.
    EXPECT_EQ(board_->error_block[2], 0x40);
    EXPECT_EQ(board_->error_block[3], 0x20);
    EXPECT_EQ(board_->error_block[4], 0x1234);
    // A board that already failed is not asked.
    fake_.clear();
    // Error 29 is still set from the step above; the recorded calls were cleared first, so an
    // empty list proves that not even a read was made.
    GetSRAMFeatures(board_);
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(FeaturesTest, NetworkFeatures) {
    // Static, so that the pointer stored in the board stays valid after the test body has
    // returned.
    static const ProductInfo net{.type_name = "N", .flags = 0x4};
    board_->product = &net;
    // Version 0x110 on a network board asks for the network features too.
    script({{'!', 0, 0, feature_data(0x110, 1, 1, {feature(1, 1, 0, 0)})},
            {'p', 0, 0, feature_data(0, 0, 0, {feature(2, 2, 0, 23)})}});
    GetSRAMFeatures(board_);
    EXPECT_EQ(sent(), (std::vector<Bytes>{hex("40 0000 00 0000 20 FF"), hex("02 0000 00 0000 70 FF")}));
    ASSERT_NE(board_->tech_next, nullptr);
    const uint8_t *r = board_->tech_next->fields;
    EXPECT_EQ(kvrn::get_u16le(r, tech::kClass), 2);
    EXPECT_EQ(channels(r), 23);
    EXPECT_EQ(r[tech::kFeatCount], 1);
    EXPECT_EQ(r[tech::kFeatures], 2);
    EXPECT_TRUE(board_->flags & 0x4000000);
    // Asked again: the network record is updated, not added.
    script({{'p', 0, 0, feature_data(0, 0, 0, {feature(2, 2, 0, 30)})}});
    // Called directly, without the feature query before it, so a single 'p' reply is scripted.
    GetNetFeatures(board_);
    EXPECT_EQ(channels(board_->tech_next->fields), 30);
    EXPECT_EQ(board_->tech_next->next, nullptr);
    // Another reply changes nothing.
    SetDebugFlag(DBIT(4));
    // 'q' is 0x71, the code shown in the message; the expected reply is 'p', 0x70, the same code
    // as in the query. The 30 channels from before must survive.
    script({{'q', 0, 0, {}}});
    capture_begin();
    GetNetFeatures(board_);
    capture_end();
    EXPECT_TRUE(printed("\nUnexpected reply to Get Network Feature Info - 0x71")) << output_;
    EXPECT_EQ(channels(board_->tech_next->fields), 30);
}

// An eight-byte signature entry: id, a 1, the segment low byte first, and in byte 6 a checksum
// that brings the first seven bytes to 0 modulo 256. For id 0x30 and segment 0x100 the sum is 0x30
// + 1 + 1 = 0x32 and the checksum 0xCE. An invalid entry is one too high, 0xCF.
Bytes signature(uint8_t num, uint16_t seg, bool valid = true) {
    Bytes e = {num, 1, 0, 0, 0, 0, 0, 0};
    kvrn::put_u16le(e.data(), 2, seg);
    unsigned sum = 0;
    for (int i = 0; i < 6; ++i)
        sum += e[i];
    e[6] = static_cast<uint8_t>(0x100 - (sum & 0xFF) + (valid ? 0 : 1));
    return e;
}

TEST_F(FeaturesTest, AttachedDaughterboards) {
    board_->technology[tech::kFeatCount] = 1;
    board_->technology[tech::kFeatures] = 0x30;
    // Three signatures with three outcomes: 0x30 is already in the list and not added twice, 0x50
    // is new and gives its segment 0x200, and 0x51 is dropped for its bad checksum, leaving its
    // 0x300 unused.
    script({{1, 3, 0, page({signature(0x30, 0x100), signature(0x50, 0x200), signature(0x51, 0x300, false)})}});
    ReadAttachedDaughterboard(board_);
    EXPECT_EQ(sent(), (std::vector<Bytes>{hex("11 0000 00 0000 01 FF")}));
    EXPECT_EQ(features(board_), (std::vector<uint8_t>{0x30, 0x50}));
    EXPECT_EQ(board_->daughterboard_segment, 0x200);
}

// The reply's data holds six entries and the record nine ids: more are
// reported with a warning and dropped, nothing read past the reply.
TEST_F(FeaturesTest, AttachedDaughterboardsBeyondTheRoom) {
    std::vector<Bytes> entries;
    // Six entries of 8 bytes fill the 48 data bytes exactly, while the reply below claims nine.
    for (uint8_t i = 0; i < 6; ++i)
        entries.push_back(signature(static_cast<uint8_t>(0x60 + i), i));
    // Five ids are there already, so four of the nine places are free: 0x60 to 0x63 fit and 0x64
    // is the first without room.
    board_->technology[tech::kFeatCount] = 5;
    for (uint8_t i = 0; i < 5; ++i)
        board_->technology[tech::kFeatures + i] = static_cast<uint8_t>(0x10 + i);
    script({{1, 9, 0, page(entries)}});
    capture_begin();
    ReadAttachedDaughterboard(board_);
    capture_end();
    EXPECT_TRUE(printed("9 attached daughterboards reported, 6 read")) << output_;
    EXPECT_TRUE(printed("no room for daughterboard feature 64")) << output_;
    EXPECT_EQ(features(board_), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x60, 0x61, 0x62, 0x63}));
}

TEST_F(FeaturesTest, RecognitionModuleOnAResourceBoard) {
    static const ProductInfo resource{.type_name = "R", .flags = 0x400};
    board_->product = &resource;
    // The module's id '1' does not go into the board's own list, whose count stays 0; it is
    // represented by a linked record made from the recognition template.
    script({{1, 1, 0, page({signature('1', 0x44)})}});
    ReadAttachedDaughterboard(board_);
    ASSERT_NE(board_->tech_next, nullptr);
    EXPECT_EQ(board_->tech_next->origin, &RecognitionDbTemplate);
    EXPECT_EQ(board_->technology[tech::kFeatCount], 0);
    EXPECT_EQ(board_->daughterboard_segment, 0x44);
}

TEST_F(FeaturesTest, RecognitionBoardPositions) {
    board_->product_id = 0x301;
    // One reply for each position, asked for with the bits 1, 2, 4 and 8. The code is not the
    // channel count itself: 4 stands for 4 channels, 5 for 2, and 0 adds no record. Four positions
    // thus give three records, the board's own first and two linked in the order asked.
    script({{6, 0, 4, {}}, {6, 0, 0, {}}, {6, 0, 5, {}}, {6, 0, 4, {}}});
    ReadAttachedDaughterboard(board_);
    EXPECT_EQ(sent(),
              (std::vector<Bytes>{hex("31 8000 01 0000 06 01"), hex("31 8000 02 0000 06 01"),
                                  hex("31 8000 04 0000 06 01"), hex("31 8000 08 0000 06 01")}));
    EXPECT_EQ(kvrn::get_u16le(board_->technology, tech::kClass), 3);
    EXPECT_EQ(channels(board_->technology), 4);
    EXPECT_EQ(features(board_), (std::vector<uint8_t>{'1'}));
    ASSERT_NE(board_->tech_next, nullptr);
    EXPECT_EQ(channels(board_->tech_next->fields), 2);
    ASSERT_NE(board_->tech_next->next, nullptr);
    EXPECT_EQ(channels(board_->tech_next->next->fields), 4);
    EXPECT_EQ(board_->tech_next->next->next, nullptr);
}

TEST_F(FeaturesTest, BoardsThatAreNotAsked) {
    static const ProductInfo bri{.type_name = "B", .flags = 0x800000};
    board_->product = &bri;
    GetSRAMFeatures(board_);
    ReadAttachedDaughterboard(board_);
    board_->product = nullptr;
    board_->product_id = 1;
    ReadAttachedDaughterboard(board_);
    board_->product_id = 0;
    SetBoardType(board_, kDevCcm);
    GetSRAMFeatures(board_);
    ReadAttachedDaughterboard(board_);
    // Nothing clears the recorded calls in between, so this one check covers all five queries
    // above.
    EXPECT_TRUE(fake_.calls().empty());
}

}  // namespace
