// Result texts, the two library-wide error words and the event-data getters.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "cclib.h"
#include "isdnlib.h"
#include "kql.h"

namespace {

TEST(Results, TextsOfTheTable) {
    struct Row {
        int code;
        const char *text;
    };
    // Pairs of codes can share a text: 965 is 453 + 512, and 256 is 0 with bit 8 set. Code 13 sits
    // right beside the known 14 and still gets the fallback text.
    const Row rows[] = {
        {0x222, "No circuit available"},
        {0x3D1, "Unknown ISDN Error"},
        {0, "Function was successful"},
        {256, "Function was successful"},
        {0x10D, "Bad service"},
        {965, "Data link is down"},
        {453, "Data link is down"},
        {-1, "Unknown ISDN Error"},
        {978, "Data must be overwritten use cc_SetParm(RECEIVE_INFO_BUF)"},
        {14, "Device BUSY"},
        {13, "Unknown ISDN Error"},
    };
    for (const Row &r : rows) {
        char *text = nullptr;
        EXPECT_EQ(cc_ResultMsg(0, r.code, &text), 0);
        EXPECT_STREQ(text, r.text) << r.code;
    }
}

// Holds -1 until the handler has run. It is atomic because the test polls it while the handler may
// run on another thread.
std::atomic<int> g_in_handler{-1};
long handler() {
    cc_seterror(7);
    g_in_handler = cc_geterror();
    return 0;
}

TEST(Results, HandlerErrorsStayApart) {
    // The 5 set here must survive the handler's own 7; one error word shared by both would read 7
    // at the end.
    cc_seterror(5);
    int dev = _kq_regdev(44);
    ASSERT_GT(dev, 0);
    ASSERT_EQ(kq_enbhdlr(dev, 0x900, handler), 0);
    ASSERT_EQ(_kq_putevt(dev, 0x900, 0, nullptr, 0), 0);
    // Gives up after 400 waits of 5 ms, about 2 s, so a lost event fails the next check instead of
    // hanging.
    for (int i = 0; i < 400 && g_in_handler == -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(g_in_handler, 7);
    EXPECT_EQ(cc_geterror(), 5);
    kq_dishdlr(dev, 0x900, handler);
    _kq_deregdev(dev);
}

TEST(Results, EventDataGetters) {
    // Little-endian fields: bytes 1 to 4 hold the CRN, 5 to 8 the line device, 9 to 12 the result
    // value (10 02 gives 0x210), byte 13 the SAPI and 14 the CES.
    unsigned char ed[21] = {1, 0x05, 0, 0, 0x80, 9, 0, 0, 0, 0x10, 2, 0, 0, 3, 4};
    CRN crn = 0;
    EXPECT_EQ(cc_GetCRN(&crn, ed), 0);
    EXPECT_EQ(crn, 0x80000005u);
    int ld = 0;
    EXPECT_EQ(cc_GetLineDev(&ld, ed), 0);
    EXPECT_EQ(ld, 9);
    EXPECT_EQ(cc_ResultValue(ed), 0x210);
    unsigned char b = 0;
    EXPECT_EQ(cc_GetSAPI(&b, ed), 0);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(cc_GetCES(&b, ed), 0);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(cc_GetSAPI(nullptr, ed), -1);
    EXPECT_EQ(cc_geterror(), 902);
    EXPECT_EQ(cc_ResultValue(nullptr), -1);
    // No CRN: the output is left alone; CRN 0 is written.
    unsigned char none[21] = {0, 0xFF, 0xFF, 0xFF, 0xFF};
    crn = 77;
    EXPECT_EQ(cc_GetCRN(&crn, none), -1);
    EXPECT_EQ(crn, 77u);
    unsigned char zero[21] = {};
    EXPECT_EQ(cc_GetCRN(&crn, zero), 0);
    EXPECT_EQ(crn, 0u);
    // Cleared first so that EINVAL can only come from the call below.
    errno = 0;
    EXPECT_EQ(cc_GetSigInfo(&crn, 3, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(cc_geterror(), 906);
}

}  // namespace
