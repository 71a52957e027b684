// The line table on the library's inside: records claimed and freed, board
// and time slot from the name, the CRN and call-id allocators with their
// rotation, release and exhaustion, and the call structures' references.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "isdnlib.h"
#include "kql.h"
#include "ntk.h"

namespace {

// Gives each test a table freshly set up by isdn_init with one registered device holding a line
// record. The expected CRNs and call ids carry 3 in their low bits, so they depend on the 3 passed
// to _kq_regdev here.
class Lines : public ::testing::Test {
protected:
    int dev = -1;
    void SetUp() override {
        isdn_init();
        dev = _kq_regdev(3);
        ASSERT_GT(dev, 0);
        ASSERT_EQ(is_insert_dev_handle(dev), 0);
        // Without this reset, call ids handed out by an earlier test would shift the first id away
        // from 0x8003.
        is_get_infop(dev)->lc_callid_rotator = 0;  // it outlives the table
    }
    // Undoes SetUp in reverse: the line record goes first, then the device registration it was
    // made for.
    void TearDown() override {
        is_clean_restart(dev);
        is_remove_dev_handle(dev);
        _kq_deregdev(dev);
    }
    LD_CC_INFO_T *rec() { return is_get_infop(dev); }
};

TEST_F(Lines, BoardAndTimeSlotComeFromTheName) {
    struct Row {
        const char *name;
        int rc, bd, ts;
    };
    // A name without a T part is accepted with time slot -1, while one without a board number
    // fails. At most three board digits count: tkiB1234T5 gives board 123, and the 4 is passed
    // over before T5 is read.
    const Row rows[] = {
        {"tkiB1T5", 0, 1, 5},      {"tkiB12T3", 0, 12, 3}, {"tkiB2", 0, 2, -1}, {"briB2T1", 0, 2, 1},
        {"tkiB1234T5", 0, 123, 5}, {"tki", -1, 0, 0},      {"", -1, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        int bd = 0, ts = 0;
        EXPECT_EQ(is_parse_devname(const_cast<char *>(r.name), &bd, &ts), r.rc);
        if (r.rc == 0) {
            EXPECT_EQ(bd, r.bd);
            EXPECT_EQ(ts, r.ts);
            // Parsing alone stores nothing in the table; this call writes board and slot into the
            // device's record, where the two getters find them.
            ASSERT_EQ(is_fill_ts_bd(dev, const_cast<char *>(r.name)), 0);
            EXPECT_EQ(is_get_bd_id(dev), r.bd);
            EXPECT_EQ(is_get_dev2ts_map(dev), r.ts);
        }
    }
    // The length limit is 80 characters. Both names end in a digit, so only the extra character
    // can make the second one fail.
    std::string n80(80, 'a'), n81(81, 'a');
    n80[79] = '1';
    n81[80] = '1';
    int bd = 0, ts = 0;
    EXPECT_EQ(is_parse_devname(n80.data(), &bd, &ts), 0);
    EXPECT_EQ(is_parse_devname(n81.data(), &bd, &ts), -1);
    EXPECT_EQ(is_check_DChan(5, 24), 1);
    EXPECT_EQ(is_check_DChan(5, 23), 0);
}

// A CRN is bit 31, the slot in bits 26 to 30 and the device in the low bits. Slot 1 of device 3 is
// therefore 0x80000000 + 0x04000000 + 3 = 0x84000003.
TEST_F(Lines, CrnSlotsRotateAndWrap) {
    int first = is_get_next_crn(dev);
    EXPECT_EQ(static_cast<unsigned>(first), 0x80000003u);
    EXPECT_EQ(static_cast<unsigned>(is_get_next_crn(dev)), 0x84000003u);
    EXPECT_EQ(static_cast<unsigned>(is_get_next_crn(dev)), 0x88000003u);
    for (int i = 3; i < 32; ++i)
        ASSERT_NE(is_get_next_crn(dev), -1) << i;
    EXPECT_EQ(is_get_next_crn(dev), -1);  // all 32 in use
    // With slot 5 released it comes back whatever the rotator.
    CRN five = 0x80000003u | 5u << 26;
    ASSERT_EQ(is_release_crn(dev, five), 0);
    EXPECT_EQ(static_cast<CRN>(is_get_next_crn(dev)), five);
    // A released CRN no longer resolves.
    ASSERT_EQ(is_release_crn(dev, five), 0);
    int ld = 0;
    EXPECT_EQ(cc_CRN2LineDev(five, &ld), -1);
    EXPECT_EQ(cc_geterror(), 962);
    EXPECT_EQ(cc_CRN2LineDev(0x80000003u, &ld), 0);
    EXPECT_EQ(ld, dev);
}

// Call ids pack the same parts into 16 bits: bit 15, the slot in bits 10 to 14 and the low ten
// bits of the handle, so slot 1 of device 3 is 0x8403.
TEST_F(Lines, CallIdsRotateAndRelease) {
    EXPECT_EQ(new_get_next_callid(dev), 0x8003);
    EXPECT_EQ(new_get_next_callid(dev), 0x8403);
    for (int i = 2; i < 32; ++i)
        ASSERT_NE(new_get_next_callid(dev), IS_INVCALLID);
    EXPECT_EQ(new_get_next_callid(dev), IS_INVCALLID);
    // The release reports success yet frees nothing, which the still exhausted allocator on the
    // next line proves.
    EXPECT_EQ(new_release_callid(dev, 0x0403), 0);  // bit 15 clear: nothing
    EXPECT_EQ(new_get_next_callid(dev), IS_INVCALLID);
    EXPECT_EQ(new_release_callid(dev, 0x8403), 0);
    EXPECT_EQ(new_get_next_callid(dev), 0x8403);
    EXPECT_EQ(new_release_callid(-1, 0x8403), -1);
}

// Handle 1500 has bit 10 set, which is also the lowest slot bit. Only its low ten bits, 476, may
// enter the id; otherwise slots 0 and 1 would yield the same value.
TEST(LinesWide, CallIdsOfHandlesFrom1024StayDistinct) {
    isdn_init();
    int dev = _kq_regdev(1500);
    ASSERT_GT(dev, 0);
    ASSERT_EQ(is_insert_dev_handle(dev), 0);
    std::set<unsigned> ids;
    for (int i = 0; i < 32; ++i) {
        unsigned id = new_get_next_callid(dev);
        EXPECT_EQ(id & 0x3FF, 1500u & 0x3FF);
        EXPECT_EQ((id >> 10) & 31, static_cast<unsigned>(i));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 32u);
    is_remove_dev_handle(dev);
    _kq_deregdev(dev);
}

TEST_F(Lines, CallStructuresAreCountedAndListedNewestFirst) {
    CRN a = static_cast<CRN>(is_get_next_crn(dev));
    CRN b = static_cast<CRN>(is_get_next_crn(dev));
    CALL_STRUCT_T *cs = is_alloc_call_struct(a);
    ASSERT_EQ(cs, is_get_crnp(dev, a));
    // Reserving the CRN already counts as one reference and the allocation adds the second, so the
    // structure can still be read after the dealloc below.
    EXPECT_EQ(cs->cs_refcnt, 2);
    is_dealloc_call_struct(cs);
    EXPECT_EQ(cs->cs_refcnt, 1);
    EXPECT_EQ(cs->cs_callid, IS_INVCALLID);
    EXPECT_EQ(cs->cs_state, -1);
    // Only calls in a state other than -1 and 2 are reported.
    EXPECT_EQ(cc_LineDev2CRN(dev), -1);
    EXPECT_EQ(cc_geterror(), 906);
    // This lookup ignores the call state, so it finds b where cc_LineDev2CRN has just failed.
    EXPECT_EQ(static_cast<CRN>(is_LineDev2CRN0(dev)), b);
    is_get_crnp(dev, a)->cs_state = 0;
    is_get_crnp(dev, b)->cs_state = 1;
    int n = 0;
    CRN crns[32];
    is_GetAllCRN(dev, &n, crns);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(crns[0], b);
    EXPECT_EQ(crns[1], a);
    ASSERT_EQ(is_map_crn2callid(dev, a, 0x8403), 0);
    EXPECT_EQ(is_callid2crn(dev, 0x8403), a);
    EXPECT_EQ(is_crn2callid(dev, b), IS_INVCALLID);
    EXPECT_EQ(is_map_crn2callid(dev, 0x9, 1), -1);
    EXPECT_EQ(is_remove_crn(dev, 0x9), nullptr);
}

TEST_F(Lines, RecordsAreClaimedOnceAndFreed) {
    EXPECT_EQ(is_insert_dev_handle(-1), -1);
    // The is_exist functions return 0 for found, unlike is_DChannel and is_check_DChan, which
    // return 1 for yes.
    EXPECT_EQ(is_exist_dev_handle(dev), 0);
    EXPECT_EQ(is_remove_dev_handle(12345), -1);
    EXPECT_EQ(is_get_infop(12345), nullptr);
    EXPECT_EQ(is_get_dev2ts_map(12345), -1);
    EXPECT_EQ(is_insert_tspair(dev, 7), 0);
    EXPECT_EQ(is_get_ts2dev_map(7), dev);
    EXPECT_EQ(is_exist_timeslot(7), 0);
    // The pair is removed by device, and the lookup by time slot must then fail as well.
    EXPECT_EQ(is_remove_tspair(dev), 0);
    EXPECT_EQ(is_get_ts2dev_map(7), -1);
    unsigned attr = 0;
    EXPECT_EQ(cc_SetUsrAttr(dev, 0xCAFE), 0);
    EXPECT_EQ(cc_GetUsrAttr(dev, &attr), 0);
    EXPECT_EQ(attr, 0xCAFEu);
    EXPECT_EQ(cc_GetUsrAttr(12345, &attr), -1);
    EXPECT_EQ(cc_geterror(), 11);
}

TEST(Registry, BoardsKeepTheirEntryAndTypes) {
    isdn_init();
    EXPECT_EQ(insert_bdnet_info(4, 100, 0, 3), 0);
    EXPECT_EQ(insert_bdnet_info(4, 100, 0, 3), -1);  // listed already
    EXPECT_EQ(insert_bdnet_info(4, 101, 1, 3), -1);  // another network type
    EXPECT_EQ(insert_bdnet_info(4, 101, 0, 3), 0);
    EXPECT_EQ(is_bd2ddd(4), 101);  // newest first
    EXPECT_EQ(is_bd2net(100), 0);
    EXPECT_EQ(remove_bd_info(101), 0);
    EXPECT_EQ(remove_bd_info(100), 0);
    EXPECT_EQ(is_bd2ddd(4), -1);
    // The board's network type stays known after its last device is gone, although the device
    // lookup already fails.
    EXPECT_EQ(is_bdid2net(4), 0);
    EXPECT_EQ(remove_bd_info(100), -1);
    // The older call-id allocator and its release of ids outside the bitmap.
    EXPECT_EQ(insert_dchan_info(4, 200), 0);
    EXPECT_EQ(is_DChannel(200), 1);
    EXPECT_EQ(is_get_next_callid(200), 0x8001);
    EXPECT_EQ(is_get_next_callid(200), 0x8002);
    EXPECT_EQ(is_release_callid(200, 0x8001), 0);
    EXPECT_EQ(is_release_callid(200, 0xFFFF), 0);
    EXPECT_EQ(is_release_callid(200, 0x8000), 0);
    EXPECT_EQ(is_release_callid(200, 0x1234), 0);
    // The released 0x8001 is not reused at once; the search goes on from the last id given.
    EXPECT_EQ(is_get_next_callid(200), 0x8003);
    // Id 0x8001 sits in bit 0, so 0x8002 and 0x8003 still in use give 0x02 + 0x04 = 0x06. The
    // three odd releases above returned 0 without touching this byte.
    EXPECT_EQ(dchan_info[0].callid_bits[0], 0x06);
    EXPECT_EQ(remove_dchan_info(200), 0);
    EXPECT_EQ(dchan_info[0].last_callid, 0xFFFF);
    EXPECT_EQ(is_get_next_callid(200), IS_INVCALLID);
    DDD_NODE head;
    ddd_list_init(&head);
    EXPECT_EQ(is_empty_list(&head), 1);
    EXPECT_EQ(is_empty_list(nullptr), -1);
    EXPECT_EQ(delete_ddd(&head, 1), -1);
}

}  // namespace
