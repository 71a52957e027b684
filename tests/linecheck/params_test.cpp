// The value rules of linecheck's parameter and service menus and of the
// basic-rate D-channel dialog: what a number typed stores, which requests
// the call state allows, and which DPNSS service a choice selects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lc_dpnss.h"
#include "lc_param_rules.h"
#include "lc_state.h"

namespace {

constexpr int kUnchanged = -1;  // the field keeps its old value

TEST(LinecheckParams, NumbersTypedStoreTheirLow8BitsAndEscapeStoresNothing) {
    struct Case {
        int typed;
        int plain, removable;  // what each kind of field holds afterwards
    };
    // Only the low 8 bits of the typed number count: 272 is 256 + 16, so it acts as 16, and -2
    // becomes 0xFE. The two kinds of field differ just at 16, which a plain field stores and a
    // removable one turns into 0xFF.
    const Case cases[] = {
        {2, 2, 2},
        {31, 31, 31},
        {256, 0, 0},  // 256 wraps to 0
        {27, kUnchanged, kUnchanged},
        {283, kUnchanged, kUnchanged},  // low 8 bits 27 read as ESC
        {16, 16, 0xFF},
        {272, 16, 0xFF},  // 16 removes a bearer field
        {0, 0, 0},
        {-2, 0xFE, 0xFE},  // F1 is just another number here
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Both fields start from 0x55, a value that no case stores, so an untouched field can be
        // told from a written one.
        unsigned char plain = 0x55, removable = 0x55;
        // The return value must agree with the field: true when something was stored, false when
        // ESC left the old value.
        EXPECT_EQ(lc_store_value(&plain, c.typed), c.plain != kUnchanged);
        EXPECT_EQ(lc_store_removable(&removable, c.typed), c.removable != kUnchanged);
        EXPECT_EQ(plain, c.plain == kUnchanged ? 0x55 : c.plain);
        EXPECT_EQ(removable, c.removable == kUnchanged ? 0x55 : c.removable);
    }
}

TEST(LinecheckParams, FacilityCodingZeroLeavesTheFacilityOut) {
    struct Case {
        int typed;
        int coding, service;
    };
    // A coding of 0, or 256 whose low 8 bits are 0, puts 0xFF in both fields. Another number is
    // stored and sets the service to 1. With 27 nothing is written, so the coding stays at the 7
    // set below and the service at the 0 from memset.
    const Case cases[] = {{0, 0xFF, 0xFF}, {256, 0xFF, 0xFF}, {3, 3, 1}, {10, 10, 1}, {27, 7, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        MAKECALL_BLK blk;
        std::memset(&blk, 0, sizeof blk);
        blk.facility_coding_value = 7;
        EXPECT_EQ(lc_store_facility_coding(&blk, c.typed), c.typed != 27);
        EXPECT_EQ(blk.facility_coding_value, c.coding);
        EXPECT_EQ(blk.facility_feature_service, c.service);
    }
}

TEST(LinecheckParams, NoCallingNumberLeavesTypePlanAndNumberOut) {
    MAKECALL_BLK blk;
    // The block starts from its usual defaults, which include the destination type 2 that the last
    // check expects to find unchanged.
    InitMakeCallBlk(&blk);
    lc_no_calling_number(&blk);
    EXPECT_EQ(blk.origination_number_type, 0xFF);
    EXPECT_EQ(blk.origination_number_plan, 0xFF);
    EXPECT_STREQ(blk.origination_phone_number, "");
    EXPECT_EQ(blk.destination_number_type, 2) << "only the calling number changes";
}

TEST(LinecheckParams, PresentationChoiceTextPicksIndicatorAndValue) {
    struct Case {
        const char *text;
        int choice;
        unsigned parm;
        int value;
        bool asks_number;
    };
    // Choices 0 to 3 belong to 0x6C05 with the choice as the value, and 4 to 7 to 0x6C06 with the
    // choice less 4, so "5x" gives 0x6C06 and 1. Leading digits are enough, and text without any
    // counts as 0, but empty text is refused. The last of each group, 3 and 7, asks for no number.
    const Case cases[] = {
        {"0", 0, 0x6C05, 0, true},
        {"2", 2, 0x6C05, 2, true},
        {"3", 3, 0x6C05, 3, false},
        {"4", 4, 0x6C06, 0, true},
        {"7", 7, 0x6C06, 3, false},
        {"abc", 0, 0x6C05, 0, true},  // not a number: 0
        {"5x", 5, 0x6C06, 1, true},
        {"", -1, 0, 0, false},
        {"8", -1, 0, 0, false},
        {"-1", -1, 0, 0, false},
        {"99999999999999999999", -1, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const int choice = lc_presentation_choice(c.text);
        ASSERT_EQ(choice, c.choice);
        // A refused choice has no setting, so the lookups below are made only for 0 to 7.
        if (choice < 0)
            continue;
        const ParmSetting p = lc_presentation_parm(choice);
        EXPECT_EQ(p.parm, c.parm);
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(lc_presentation_asks_number(choice), c.asks_number);
    }
}

TEST(LinecheckParams, HoldAndRetrieveFollowTheCallState) {
    struct Case {
        CrnHold h;
        bool hold, retrieve;
        int held;
    };
    // The initializers give the active CRN, the two held CRNs and the pending request, with 0 for
    // none. A hold needs an active call, a free held slot and nothing pending. A retrieve needs a
    // held call, no active one and nothing pending.
    const Case cases[] = {
        {{0, {0, 0}, 0}, false, false, 0},  // no call at all
        {{5, {0, 0}, 0}, true, false, 0},  // a call up
        {{5, {0, 0}, kHoldPending}, false, false, 0},  // its hold already asked for
        {{5, {7, 0}, 0}, true, false, 1},  // one held, one up: hold the second
        {{5, {7, 8}, 0}, false, false, 2},  // both slots in use
        {{0, {7, 0}, 0}, false, true, 1},
        {{0, {0, 8}, 0}, false, true, 1},  // either slot
        {{0, {7, 8}, 0}, false, true, 2},
        {{0, {7, 0}, kRetrievePending}, false, false, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no name of their own, so a failure is traced by its index in the table.
        SCOPED_TRACE(i);
        EXPECT_EQ(lc_hold_allowed(cases[i].h), cases[i].hold);
        EXPECT_EQ(lc_retrieve_allowed(cases[i].h), cases[i].retrieve);
        EXPECT_EQ(lc_held_count(cases[i].h), cases[i].held);
    }
}

TEST(LinecheckParams, DChannelDefaultsAreZeroButTheirNamedBytes) {
    DCHAN_CFG cfg;
    // The fill makes any byte that lc_dchan_defaults leaves unwritten show up as 0xAA in the
    // comparison.
    std::memset(&cfg, 0xAA, sizeof cfg);
    lc_dchan_defaults(&cfg);
    unsigned char want[DCHAN_CFG_SZ] = {};
    want[0] = 1;  // layer-2 access
    want[3] = 1;  // one endpoint
    want[9] = 1;  // fixed TEI
    // Four bytes are copied, the three digits and the zero that ends them, into bytes 11 to 14.
    std::memcpy(want + 11, "123", 4);
    std::memset(want + 50, 0xFF, 4);
    // The sizes must agree before the comparison: memcmp reads DCHAN_CFG_SZ bytes from cfg, and a
    // larger structure would have a tail that is not compared.
    ASSERT_EQ(sizeof cfg, static_cast<size_t>(DCHAN_CFG_SZ));
    EXPECT_EQ(std::memcmp(&cfg, want, sizeof want), 0);
}

TEST(LinecheckParams, ProtocolOptionGivesSwitchTypeAndItsNotes) {
    struct Case {
        int n;
        unsigned char type;
        bool invalid, unsupported;
    };
    // The type is the low 8 bits of the number with 0x80 set: 27 is 0x1B and gives 0x9B. Validity
    // is judged on the whole number but support on the type, so 258, which is 0x102, is invalid
    // and also unsupported because its type is 0x82, the same as for 2.
    const Case cases[] = {
        {1, 0x81, false, false}, {2, 0x82, false, true}, {4, 0x84, false, false}, {6, 0x86, false, true},
        {0, 0x80, true, false},  {7, 0x87, true, false}, {258, 0x82, true, true}, {27, 0x9B, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(lc_switch_type(c.n), c.type);
        EXPECT_EQ(lc_protocol_invalid(c.n), c.invalid);
        EXPECT_EQ(lc_protocol_unsupported(lc_switch_type(c.n)), c.unsupported);
    }
}

TEST(LinecheckDpnss, EachChoiceSelectsOneServiceAndOthersClearAll) {
    auto s = std::make_unique<LineState>();
    // The flags stand in the order of the choices below, so that choice i must set flag i and no
    // other. A service added to one list needs its place in the other.
    int LineState::*const flags[] = {&LineState::intrusion_flag,   &LineState::SdiversionL_flag,
                                     &LineState::SdiversionR_flag, &LineState::Ovirtual_flag,
                                     &LineState::Ivirtual_flag,    &LineState::transfer_flag};
    const int choices[] = {1, 2, 3, 4, 5, 69};
    for (size_t i = 0; i < std::size(choices); ++i) {
        SCOPED_TRACE(choices[i]);
        const DpnssService *svc = lc_dpnss_service(choices[i]);
        ASSERT_NE(svc, nullptr);
        EXPECT_EQ(svc->blocks, choices[i] == 1 || choices[i] == 4 || choices[i] == 69 ? 2 : 1);
        // The state is not reset between rounds, so each selection must also clear the flag that
        // the round before it set.
        lc_dpnss_select(*s, svc);
        for (size_t j = 0; j < std::size(flags); ++j)
            EXPECT_EQ((*s).*flags[j], i == j ? 1 : 0) << j;
    }
    for (const int other : {0, 6, 27, 70}) {
        EXPECT_EQ(lc_dpnss_service(other), nullptr) << other;
        // One flag is set by hand first, as otherwise the later rounds would find all of them
        // already 0 and prove nothing about the clearing.
        s->transfer_flag = 1;
        lc_dpnss_select(*s, nullptr);
        for (auto flag : flags)
            EXPECT_EQ((*s).*flag, 0);
    }
}

// A script file's lines as the loader reads them.
std::FILE *script(const std::string &text) {
    // The temporary file is removed when it is closed, which is left to the caller. The rewind is
    // needed both to read from the start and because C requires a repositioning or flush between
    // writing and reading one stream.
    std::FILE *f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}

TEST(LinecheckDpnss, ScriptLinesAreCutAt255AndTheirRestSkipped) {
    // Of the 300 characters, 255 fit in the buffer beside the terminating zero, and the other 45
    // have to be skipped up to the newline.
    const std::string longline(300, '7');
    std::FILE *f = script("3 0x01\n" + longline + "\nlast");
    char buf[256];
    ASSERT_TRUE(lc_read_script_line(f, buf, sizeof buf));
    EXPECT_STREQ(buf, "3 0x01");
    ASSERT_TRUE(lc_read_script_line(f, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), longline.substr(0, 255));
    // The last line has no newline and must still be returned; only the read after it reports the
    // end.
    ASSERT_TRUE(lc_read_script_line(f, buf, sizeof buf));
    EXPECT_STREQ(buf, "last") << "the long line's tail was read as a line";
    EXPECT_FALSE(lc_read_script_line(f, buf, sizeof buf));
    std::fclose(f);
}

// A block's length and element bytes as a vector.
std::vector<int> block(const IE_BLK &b) {
    // The length comes first, so an empty block is {0}. Only as many data bytes as the length says
    // are read, which means that bytes behind it go unnoticed here.
    std::vector<int> v{b.length};
    for (int i = 0; i < b.length; ++i)
        v.push_back(b.data[i]);
    return v;
}

TEST(LinecheckDpnss, TwoBlockScriptsNeedTwoDataLines) {
    struct Case {
        const char *text;
        bool loaded;
        std::vector<int> first, second;  // length, then the element bytes
    };
    // A data line's count is stored as an element byte too, so "3 0x01 0x02 0x03" gives length 4
    // and the bytes 3, 1, 2, 3. Comments and blank lines fill no block, and the third data line "9
    // 9" is ignored once both are full. With one data line the load fails, although the first
    // block has been filled by then.
    const Case cases[] = {
        {"; intrusion\n3 0x01 0x02 0x03\n\n2 0x0A 0x0B\n9 9\n", true, {4, 3, 1, 2, 3}, {3, 2, 10, 11}},
        {"3 0x01 0x02 0x03\n; only one\n", false, {4, 3, 1, 2, 3}, {0}},
        {"", false, {0}, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        IE_BLK blocks[2];
        std::memset(blocks, 0x5A, sizeof blocks);  // what an earlier script left
        std::FILE *f = script(c.text);
        EXPECT_EQ(lc_dpnss_load(f, blocks, 2), c.loaded);
        std::fclose(f);
        EXPECT_EQ(block(blocks[0]), c.first);
        EXPECT_EQ(block(blocks[1]), c.second);
        // block() looks at no data when the length is 0, so the first byte is checked directly to
        // show that the 0x5A fill is gone.
        EXPECT_EQ(blocks[1].data[0], c.second.size() > 1 ? c.second[1] : 0) << "the blocks are zeroed first";
    }
}

TEST(LinecheckDpnss, OneBlockScriptsKeepTheLastDataLine) {
    struct Case {
        const char *text;
        std::vector<int> want;
    };
    // With a single block each data line replaces the one before it, so the second line remains:
    // length 3, then 2, 6, 7. A script with no data line still counts as loaded.
    const Case cases[] = {
        {"1 0x05\n2 0x06 0x07\n; done\n", {3, 2, 6, 7}},
        {"; nothing but comments\n\n", {2, 9, 9}},  // the block stays as it was
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        IE_BLK blk = {};
        // The block is given recognisable contents first, since the second case expects them back
        // and so shows that one block is not zeroed before loading.
        blk.length = 2;
        blk.data[0] = blk.data[1] = 9;
        std::FILE *f = script(c.text);
        EXPECT_TRUE(lc_dpnss_load(f, &blk, 1));
        std::fclose(f);
        EXPECT_EQ(block(blk), c.want);
    }
}

TEST(LinecheckDpnss, AFailedScriptKeepsTheBlocksOfTheSelectedService) {
    auto s = std::make_unique<LineState>();
    const DpnssService *svc = lc_dpnss_service(1);
    ASSERT_NE(svc, nullptr);
    std::FILE *good = script("1 0x05\n1 0x06\n");
    ASSERT_TRUE(lc_dpnss_load_service(*s, *svc, good));
    std::fclose(good);
    lc_dpnss_select(*s, svc);
    // Service 1 needs two data lines and this script has one. lc_dpnss_load would have overwritten
    // the first block before failing, so the checks below show that loading through the service
    // leaves the stored blocks alone.
    std::FILE *bad = script("2 0x07 0x08\n");
    EXPECT_FALSE(lc_dpnss_load_service(*s, *svc, bad));
    std::fclose(bad);
    // Length 2, then the count 1 and the element 5, as the good script gave them.
    EXPECT_EQ(block(s->intru_iebuf[0]), (std::vector<int>{2, 1, 5}));
    EXPECT_EQ(block(s->intru_iebuf[1]), (std::vector<int>{2, 1, 6}));
    EXPECT_EQ(s->intrusion_flag, 1);
}

}  // namespace
