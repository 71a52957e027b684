// The element walk on the library's inside: what each copier stores, the
// limits of numbers, subaddresses, user-user and facility blocks, reads
// that stay inside their element, and the raw elements kept in the ring.
#include <gtest/gtest.h>

#include "isdnlib.h"
#include "kql.h"
#include "kvfake.h"

namespace {

using kvfake::Bytes;
using kvfake::hex;

class Elements : public ::testing::Test {
protected:
    int dev = -1;
    CALL_STRUCT_T *cs = nullptr;
    unsigned char ed[21] = {};
    void SetUp() override {
        isdn_init();
        dev = _kq_regdev(3);
        ASSERT_EQ(is_insert_dev_handle(dev), 0);
        is_get_infop(dev)->lc_callid_rotator = 0;  // it outlives the table
        CRN crn = static_cast<CRN>(is_get_next_crn(dev));
        cs = is_get_crnp(dev, crn);
        ASSERT_NE(cs, nullptr);
    }
    void TearDown() override {
        is_clean_restart(dev);
        is_remove_dev_handle(dev);
        _kq_deregdev(dev);
    }
    int walk(Bytes data, int event = CCEV_CONNECTED) {
        unsigned char h[8] = {
            5,  7,   0, 0, static_cast<unsigned char>(data.size()), static_cast<unsigned char>(data.size() >> 8),
            33, 0x81};
        return is_fill_iedata(data.data(), ed, h, cs, event);
    }
    uint32_t ring_word(unsigned i = 0) {
        return kvsim::get_u32le(Bytes(is_get_infop(dev)->lc_rie + i * 284, is_get_infop(dev)->lc_rie + i * 284 + 4), 0);
    }
};

TEST_F(Elements, CalledNumberCauseAndRawElements) {
    EXPECT_EQ(walk(hex("02 70 06 00 01 31 32 33 34 08 02 10 80 AA BB CC")), CCEV_CONNECTED);
    EXPECT_STREQ(cs->cs_dnisbuf, "1234");
    EXPECT_EQ(kvsim::get_u32le(Bytes(ed, ed + 21), 9), 0x210u);
    EXPECT_EQ(ring_word(), 3u);
    EXPECT_EQ(is_get_infop(dev)->lc_rie[4], 0xAA);
    IE_BLK ie{};
    ASSERT_EQ(cc_GetInfoElem(dev, &ie), 0);
    EXPECT_EQ(ie.length, 3);
    EXPECT_EQ(cc_GetInfoElem(dev, &ie), -1);  // taken once
    EXPECT_EQ(cc_geterror(), 771);
}

TEST_F(Elements, SingleByteAndLongElementsAreSteppedOver) {
    Bytes d = {3, 0xA1};
    Bytes longel(202, 0);
    longel[0] = 0x7F;
    longel[1] = 200;
    d.insert(d.end(), longel.begin(), longel.end());
    Bytes called = hex("70 04 00 01 35 36");
    d.insert(d.end(), called.begin(), called.end());
    walk(d);
    EXPECT_STREQ(cs->cs_dnisbuf, "56");
    EXPECT_EQ(ring_word(), 0u);
}

TEST_F(Elements, NumbersAndSubaddressesKeepToTheirFields) {
    Bytes d = {1, 0x70, 35, 0, 1};  // 33 digits: not copied
    d.insert(d.end(), 33, '9');
    walk(d);
    EXPECT_STREQ(cs->cs_dnisbuf, "");
    walk(hex("01 6C 03 00 01 00"));  // calling number without its four leading bytes
    EXPECT_STREQ(cs->cs_anibuf, "");
    walk(hex("01 70 01 00"));  // called number shorter than type and plan
    EXPECT_STREQ(cs->cs_dnisbuf, "");
    walk(hex("01 01 03 31 30 30"));
    EXPECT_STREQ(cs->cs_billingstr, "100");
    // Subaddresses: type, plan, up to 19 digits and a zero byte in 22 bytes.
    Bytes sub = {1, 0x71, 21, 0x80, 0x50};
    sub.insert(sub.end(), 19, '7');
    walk(sub);
    unsigned char field[SUBADDR_SZ] = {};
    ASSERT_EQ(cc_GetCallInfo(cs->cs_crn, 5, field), 0);
    EXPECT_EQ(field[0], 0x80);
    EXPECT_EQ(field[20], '7');
    EXPECT_EQ(field[21], 0);
    Bytes longsub = {1, 0x6D, 22, 0x80, 0x50};
    longsub.insert(longsub.end(), 20, '7');
    walk(longsub);
    EXPECT_EQ(cc_GetCallInfo(cs->cs_crn, 8, field), -1);  // too long: never stored
    EXPECT_EQ(cc_GetCallInfo(cs->cs_crn, 9, field), -1);
    EXPECT_EQ(cc_geterror(), 906);
}

TEST_F(Elements, UserUserNeedsItsProtocolByte) {
    EXPECT_EQ(walk(hex("01 7E 00")), CCEV_CONNECTED);  // length 0: nothing
    EXPECT_EQ(cs->flags[USER2USER_INFO_FLAG], 0);
    Bytes big = {1, 0x7E, 251, 1};
    big.insert(big.end(), 250, 'x');
    EXPECT_EQ(walk(big), CCEV_USRINFO_NOTREADY);
    EXPECT_EQ(walk(hex("01 7E 02 04 41")), CCEV_CONNECTED);
    EXPECT_EQ(walk(hex("01 7E 02 04 42")), CCEV_USRINFO_NOTREADY);
    EXPECT_EQ(cs->cs_uui.data[0], 'A');
    EXPECT_EQ(is_evt2errcode(CCEV_USRINFO_NOTREADY), 772);
    EXPECT_EQ(is_evt2errcode(CCEV_FACILITY_NOTREADY), 773);
    EXPECT_EQ(is_evt2errcode(CCEV_CONNECTED), 0);
}

TEST_F(Elements, FacilityStaysInsideItsElement) {
    // F = 3, the two words around it.
    EXPECT_EQ(walk(hex("01 20 08 03 11 22 61 62 63 33 44")), CCEV_CONNECTED);
    const unsigned char *b = cs->cs_nsfc.data;
    EXPECT_EQ(b[4], 3);
    EXPECT_EQ(b[2], 0x11);
    EXPECT_EQ(b[5], 'a');
    EXPECT_EQ(b[8], 0);
    EXPECT_EQ(b[0], 0x33);
    EXPECT_EQ(b[1], 0x44);
    // A facility length beyond its element is cut to the element; the bytes
    // after the element are not read.
    NSFC_BLK out;
    ASSERT_EQ(cc_GetCallInfo(cs->cs_crn, 2, &out), 0);
    EXPECT_EQ(walk(hex("02 20 06 C8 11 22 61 33 44 70 04 00 01 35 36")), CCEV_CONNECTED);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(b[5], 'a');
    EXPECT_EQ(b[0], 0x33);
    EXPECT_EQ(b[1], 0x44);
    EXPECT_STREQ(cs->cs_dnisbuf, "56");
    // F = 0: the two words, then 255 255.
    EXPECT_EQ(walk(hex("01 20 03 00 05 06")), CCEV_FACILITY_NOTREADY);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[2], 255);
    ASSERT_EQ(cc_GetCallInfo(cs->cs_crn, 2, &out), 0);
    EXPECT_EQ(cc_GetCallInfo(cs->cs_crn, 2, &out), -1);
    EXPECT_EQ(cc_geterror(), 773);
}

TEST_F(Elements, RingModeNumbersEntriesAndDropsLongRuns) {
    ASSERT_EQ(cc_SetParm(dev, RECEIVE_INFO_BUF, 2), 0);
    for (int i = 0; i < 29; ++i)
        walk(hex("00 1E 02 80 81"));
    EXPECT_EQ(is_get_infop(dev)->lc_rie_seq, 29u);
    walk(hex("00 1E 02 80 81"));  // the 30th starts at 1 again
    EXPECT_EQ(is_get_infop(dev)->lc_rie_seq, 1u);
    EXPECT_EQ(kvsim::get_u32le(Bytes(ed, ed + 21), 15), 0x8400u | 1u);  // entry 1 of 2
    // A run longer than an entry holds is dropped: the ring is left as it was.
    uint32_t before = ring_word(1);
    Bytes big = {0};
    big.insert(big.end(), 300, 0x1E);
    walk(big);
    EXPECT_EQ(ring_word(1), before);
    EXPECT_EQ(is_get_infop(dev)->lc_rie_seq, 1u);
    IE_BLK ie{};
    EXPECT_EQ(is_GetInfoElemEX(dev, &ie, 0x8400 | 5), -1);  // no such entry
    EXPECT_EQ(cc_geterror(), 771);
    EXPECT_EQ(is_GetInfoElemEX(dev, &ie, 0x0400), -1);  // bit 15 clear
    EXPECT_EQ(is_GetInfoElemEX(dev, nullptr, 0x8400), -1);
    EXPECT_EQ(cc_geterror(), 906);
}

TEST_F(Elements, RingTakesTheWaitingSingleBuffer) {
    walk(hex("00 1E 02 80 81"));
    ASSERT_EQ(ring_word(), 4u);
    ASSERT_EQ(cc_SetParm(dev, RECEIVE_INFO_BUF, 3), 0);
    EXPECT_EQ(ring_word(), 4u);
    EXPECT_EQ(is_get_infop(dev)->lc_rie[7], 0x81);
}

TEST_F(Elements, CountedElementsCutShortAreNotRead) {
    // Two counted elements; the second claims 9 bytes of which 2 arrived.
    walk(hex("02 70 04 00 01 35 36 6C 09 00 01"));
    EXPECT_STREQ(cs->cs_dnisbuf, "56");
    EXPECT_STREQ(cs->cs_anibuf, "");
    EXPECT_EQ(ring_word(), 0u);
}

TEST_F(Elements, WithoutACallNothingIsRead) {
    unsigned char h[8] = {5, 7, 0, 0, 4, 0, 33, 0x81};
    unsigned char d[4] = {1, 8, 1, 0x10};
    EXPECT_EQ(is_fill_iedata(d, ed, h, nullptr, 0x822), 0x822);
    EXPECT_EQ(kvsim::get_u32le(Bytes(ed, ed + 21), 9), 0u);
}

TEST_F(Elements, RequestedCallingNumber) {
    unsigned char d[10] = {0, 0, 0, 0, 0, '1', '2', '3', '4', '5'};
    is_cp_retani(d, ed, 10, cs);
    EXPECT_STREQ(cs->cs_anibuf, "12345");
    is_cp_retani(d, ed, 3, cs);  // shorter than its status bytes
    EXPECT_STREQ(cs->cs_anibuf, "");
    char lent[32] = {};
    cs->cs_ani_dest = lent;
    is_cp_retani(d, ed, 7, cs);
    EXPECT_STREQ(lent, "12");
}

}  // namespace
