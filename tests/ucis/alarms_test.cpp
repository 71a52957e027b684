// Alarm records posted to the core's alarm manager and the alarm source's
// queries.
#include "adapter_fixture.h"

using namespace ucistest;

namespace {

// The 48-byte record as twelve ints, or an empty vector when record i cannot be read. Tests that
// index the result therefore assert the record count first.
std::vector<int> alarm_words(int i) {
    unsigned char b[48];
    if (ccgen_alarm(i, b) != 0)
        return {};
    std::vector<int> w(12);
    std::memcpy(w.data(), b, 48);
    return w;
}

// Both ways of opening, library words 13 and 23, post the same record except for word 0, which
// holds the device. No start list is given, so this record does not depend on the new model.
TEST(UcisAlarms, EachOpenPostsOneRecord) {
    KVRN_IN_CHILD({
        load();
        int a = 0, b = 0;
        ASSERT_EQ(open_dev(":N_tkiB1T1", &a), 0);
        ASSERT_EQ(open_ex(":N_tkiB1T2", &b, 3), 0);
        ASSERT_EQ(ccgen_alarm_count(), 2);
        EXPECT_EQ(alarm_words(0), (std::vector<int>{a, 7, 5, 1286, 0, 0, 1, 1, 2, 0, 0, 0}));
        EXPECT_EQ(alarm_words(1), (std::vector<int>{b, 7, 5, 1286, 0, 0, 1, 1, 2, 0, 0, 0}));
    });
}

// The start list points at the entry, the name and the block, so all of them are static to outlive
// the return. A second call in one process would add the parameter to the same block again.
UCStartList *new_model_list() {
    static char name[] = "UC_ISDN_LIB";
    static UCParmBlk *blk = nullptr;
    static UCStartEntry e[1];
    static UCStartList list;
    ccgen_parm_add(&blk, UCIS_SET_GENERIC, UCIS_PARM_NEW_MODEL, 1, 1);
    e[0] = {name, blk};
    list = {1, e};
    return &list;
}

// Device 1001 is never opened, so it has no recorded state to fall back on. In the expected
// records the number for "off" is the number for "on" plus 0x10, as in 0x4 and 0x14. Three 0x82E
// events leave two records, so at least one of the error codes posts nothing.
TEST(UcisAlarms, DChannelAndChannelStateEventsWithTheNewModel) {
    KVRN_IN_CHILD({
        Tki t = load(new_model_list());
        unsigned char data[21] = {};
        const int id = CCGEN_ASO_ID;
        t.fire(1001, 0x82E, 21, data, 453);
        t.fire(1001, 0x82E, 21, data, 455);
        t.fire(1001, 0x82E, 21, data, 454);
        ASSERT_EQ(ccgen_alarm_count(), 2);
        EXPECT_EQ(alarm_words(0), (std::vector<int>{1001, 7, id, 1286, 1, 0, 4, 0x4, 10, 0, 0, 0}));
        EXPECT_EQ(alarm_words(1), (std::vector<int>{1001, 7, id, 1286, 0, 0, 4, 0x14, 10, 0, 0, 0}));

        // Channel state from byte 7 when the data holds it, else the line's
        // recorded state (0 for a line without a record).
        struct {
            unsigned evt;
            int len;
            // Signed so that the table can hold -1, which goes into the data as 0xFF.
            signed char byte7;
            std::vector<std::vector<int>> want;  // {on, group, number}
        } cases[] = {{0x809, 8, 1, {{0, 1, 0x11}, {1, 1, 0x2}}},  {0x809, 8, 0, {{0, 1, 0x11}, {0, 1, 0x12}}},
                     {0x809, 8, -1, {{1, 1, 0x1}, {0, 2, 0x12}}}, {0x809, 7, 1, {{0, 1, 0x11}, {0, 1, 0x12}}},
                     {0x809, 0, 0, {{0, 1, 0x11}, {0, 1, 0x12}}}, {0x864, 8, 1, {{0, 1, 0x11}, {1, 2, 0x2}}},
                     {0x864, 8, 0, {{0, 1, 0x11}, {0, 2, 0x12}}}, {0x864, 8, 5, {{1, 1, 0x1}, {0, 2, 0x12}}},
                     {0x864, 3, 5, {{0, 1, 0x11}, {0, 2, 0x12}}}};
        for (auto &c : cases) {
            // Each case counts only its own records. For 0x809 a byte of 1 turns alarm 2 on and -1
            // turns alarm 1 on; for 0x864 the bytes are 1 and 5. With length 7 the byte is still
            // set in the buffer but lies outside the event, so the result equals that of state 0.
            ccgen_alarms_clear();
            data[7] = static_cast<unsigned char>(c.byte7);
            t.fire(1001, c.evt, c.len, c.len ? data : nullptr);
            ASSERT_EQ(ccgen_alarm_count(), static_cast<int>(c.want.size()));
            for (std::size_t i = 0; i < c.want.size(); ++i) {
                auto w = alarm_words(static_cast<int>(i));
                EXPECT_EQ((std::vector<int>{w[4], w[6], w[7]}), c.want[i]) << std::hex << c.evt << " len " << c.len;
            }
        }
    });
}

// The request for state 1 is remembered with the opened line, so an event without data gives the
// same pair as byte 7 set to 1: 0x11 off and 0x2 on. The clear drops whatever the open and the
// request posted.
TEST(UcisAlarms, ChannelStateWithoutDataIsTheLastRequestedState) {
    KVRN_IN_CHILD({
        Tki t = load(new_model_list());
        int dev = 0;
        ASSERT_EQ(open_dev(":N_tkiB1T1", &dev), 0);
        ASSERT_EQ(word<int (*)(int, int, unsigned)>(isdnfunc(), 28)(dev, 1, 0x8000), 0);
        ccgen_alarms_clear();
        t.fire(dev, 0x809, 0, nullptr);
        ASSERT_EQ(ccgen_alarm_count(), 2);
        auto a = alarm_words(0), b = alarm_words(1);
        EXPECT_EQ((std::vector<int>{a[0], a[4], a[6], a[7]}), (std::vector<int>{dev, 0, 1, 0x11}));
        EXPECT_EQ((std::vector<int>{b[0], b[4], b[6], b[7]}), (std::vector<int>{dev, 1, 1, 0x2}));
    });
}

// The line is not opened here, because an open posts a record of its own and would spoil the count
// of zero.
TEST(UcisAlarms, NothingIsPostedWithTheNewModelOff) {
    KVRN_IN_CHILD({
        Tki t = load();
        unsigned char data[21] = {};
        t.fire(1001, 0x82E, 21, data, 453);
        t.fire(1001, 0x809, 21, data);
        t.fire(1001, 0x864, 21, data);
        EXPECT_EQ(ccgen_alarm_count(), 0);
    });
}

// 0x12 is the "off" number of alarm 2. An unlisted number such as 0x3 is refused with -1.
TEST(UcisAlarms, AlarmNumbersNameTheirAlarms) {
    KVRN_IN_CHILD({
        load();
        auto name_of = reinterpret_cast<int (*)(int, char **)>(ccgen_aso()->functbl[1]);
        char *name = nullptr;
        EXPECT_EQ(name_of(0x12, &name), 0);
        EXPECT_STREQ(name, "maintenance alarm OFF");
        EXPECT_EQ(name_of(0x3, &name), -1);
        EXPECT_NE(ccgen_aso()->functbl[7], nullptr);
    });
}

}  // namespace
