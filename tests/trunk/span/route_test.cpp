// Bus time-slot routing of shared-stream time slots: the parameter words
// each call sends, the values it reads back and the refusals.
#include "signal_fixture.h"
#include "kvbus.h"

namespace ttest {
namespace {

// Checks slot routing in both directions: how slot numbers and the extra word of an assignment are
// packed into the five parameter bytes, and how answers are unpacked into the caller's memory.
// Signal answers the calls unless a test adds its own rule. Calls on a board, and lists that are
// missing or hold two slots, must fail with nothing sent.
class Route : public Signal {};

TEST_F(Route, CallsSendTheirParameterWords) {
    // Too large for the two bytes a slot number gets: 70000 is 0x11170, so 0x70 and 0x11 are sent
    // and the top bit is lost.
    int32_t slot = 70000;
    SC_TSINFO one{1, &slot};
    int32_t two_slots[2] = {1, 2};
    SC_TSINFO two{2, two_slots};
    // The lambdas refer to the slot lists above, which must last until check_rows has run them.
    const std::vector<CallRow> rows = {
        {"assign",
         [&](int, int t) { return tk_assignxmitslot(t, &one, 0xBEEF); },
         0,
         {Sent{3, {0x70, 0x11, 0, 0xEF, 0xBE}}}},
        {"unassign", [](int, int t) { return tk_unassignxmitslot(t, 0x1234); }, 0, {Sent{4, {0, 0, 0, 0x34, 0x12}}}},
        {"listen", [&](int, int t) { return tk_listen(t, &one); }, 0, {Sent{1, {0x70, 0x11, 0, 0, 0}}}},
        {"unlisten", [](int, int t) { return tk_unlisten(t); }, 0, {Sent{2, {0, 0, 0, 0, 0}}}},
        {"listen to two slots", [&](int, int t) { return tk_listen(t, &two); }, -1, {}, ETK_SH_BADEXTTS},
        {"assign two slots", [&](int, int t) { return tk_assignxmitslot(t, &two, 1); }, -1, {}, ETK_SH_BADEXTTS},
        {"listen without a list", [](int, int t) { return tk_listen(t, nullptr); }, -1, {}, ETK_SH_BADEXTTS},
        {"listen on a board", [&](int b, int) { return tk_listen(b, &one); }, -1, {}, ETK_INVTS, true},
        {"unlisten on a board", [](int b, int) { return tk_unlisten(b); }, -1, {}, ETK_INVTS, true},
    };
    check_rows(rows);
}

TEST_F(Route, TransmitSlotIsReadIntoTheFirstElement) {
    // Lowest byte first, so these two bytes read as slot 5.
    answer_area = {5, 0};
    int32_t slot = -1;
    SC_TSINFO one{1, &slot};
    EXPECT_EQ(tk_getxmitslot(ts, &one), 0);
    EXPECT_EQ(slot, 5);
    // No answer: the element holds 0.
    drv.on_message(Mt().id(0x2002), [](const kvfake::Message &) { return std::vector<kvfake::Out>{}; });
    // Reset so that the 0 found afterwards must have been written by the failing call; the
    // caller's old value does not survive a timeout.
    slot = -1;
    EXPECT_EQ(tk_getxmitslot(ts, &one), -1);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(ATDV_LASTERR(ts), ETK_TMOERR);
}

TEST_F(Route, BusInformationIsSixteenBytes) {
    drv.on_message(Mt().id(0x2002), [](const kvfake::Message &m) {
        Bytes a = {2, 0, 0, 0, 0, 0, 6, 0};
        // Twenty bytes, numbered from 1, are offered, four more than the call may copy.
        Bytes d(20);
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = static_cast<uint8_t>(i + 1);
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, a, d, 0x206)};
    });
    unsigned char info[20];
    // The fill marks untouched memory: a copy running past sixteen bytes would put 17 in place of
    // 0xEE at index 16.
    std::memset(info, 0xEE, sizeof info);
    EXPECT_EQ(tk_getctinfo(ts, reinterpret_cast<CT_DEVINFO *>(info)), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(info[i], i + 1);
    EXPECT_EQ(info[16], 0xEE);
}

}  // namespace
}  // namespace ttest
