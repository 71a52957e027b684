// Opening and closing line devices: the device names accepted and refused,
// the board opened and inserted once for its time slots, the roll-back of
// a failed time-slot open, and closing in either order.
#include "adapter_fixture.h"

using namespace ucistest;

namespace {

// Every field starts with a colon. The protocol field may be left out, may stand before or after
// the network name, and is taken as P_isdn or P_ISDN but not in mixed case. The network name is
// counted without its N_ prefix: tkiB1T and 13 digits make 19 characters and pass, one digit more
// is refused.
TEST(UcisOpen, DeviceNamesAcceptedAndRefused) {
    KVRN_IN_CHILD({
        Tki t = load();
        struct {
            const char *name;
            // What open_dev must return; any value but 0 also turns on the checks of the error
            // record below.
            int result;
        } cases[] = {
            {":N_tkiB1T1:P_isdn", 0},
            {":P_ISDN:N_tkiB1T2", 0},
            {":N_tkiB1T3", 0},
            {"N_tkiB1T1", -1},  // no colon
            {":P_ISDN", -1},  // no network name
            {":P_Isdn:N_tkiB1T1", -1},  // protocol spelled otherwise
            {":X_1", -1},  // unknown field
            {":N_tkiB1T12345678901234", -1},  // 20-character network name
            {":N_tkiB1T1234567890123", 0},  // 19 characters fit
        };
        for (auto &c : cases) {
            // The accepted rows before this one have recorded cc_Open calls, which would spoil the
            // count of 0 expected for a refused name.
            t.clear();
            int dev = 0;
            EXPECT_EQ(open_dev(c.name, &dev), c.result) << c.name;
            if (c.result != 0) {
                auto set = t.of("isdntk_set_lasterr");
                ASSERT_EQ(set.size(), 1u) << c.name;
                // Only the end of the record is compared, so the test does not fix which device
                // number the error is set on when none was opened.
                EXPECT_NE(set[0].find(", 906)"), std::string::npos) << set[0];
                EXPECT_EQ(t.calls("cc_Open"), 0) << c.name << ": nothing is opened";
            }
        }
    });
}

// The first slot's open brings the board with it, in the order board, slot; the second slot finds
// the board open and adds one cc_Open. The caller never gets the board's number, so the test looks
// for it by name among devices 1000 to 1009. The implied board is inserted with flags 0x122, while
// one opened by name has 0x120.
TEST(UcisOpen, TwoTimeSlotsOpenTheBoardOnceAndCloseItWithTheLast) {
    // Order 0 closes the first slot first and order 1 the second, so the board cannot depend on
    // the slot that opened it.
    for (int order = 0; order < 2; ++order) {
        KVRN_IN_CHILD({
            Tki t = load();
            int ts1 = 0, ts2 = 0;
            ASSERT_EQ(open_dev(":N_tkiB1T1", &ts1), 0);
            ASSERT_EQ(open_dev(":N_tkiB1T2:P_ISDN", &ts2), 0);
            auto opens = t.of("cc_Open");
            EXPECT_EQ(opens,
                      (std::vector<std::string>{"cc_Open(\"tkiB1\", 0)", "cc_Open(\"tkiB1T1\", 0)",
                                                "cc_Open(\"tkiB1T2\", 0)"}));
            auto boards = core_of("insert_board");
            ASSERT_EQ(boards.size(), 1u);
            EXPECT_NE(boards[0].find(",7,0x122,\"tkiB1\")"), std::string::npos) << boards[0];
            auto slots = core_of("insert_timeslot");
            ASSERT_EQ(slots.size(), 2u);
            for (auto &s : slots)
                EXPECT_NE(s.find(",7,0x7802,\"tkiB1T"), std::string::npos) << s;
            EXPECT_EQ(core_of("ucdb_InsertLinedev").size(), 2u);
            int board = 0;
            for (int d = 1000; d < 1010; ++d)
                if (t.open_name(d) && std::string(t.open_name(d)) == "tkiB1")
                    board = d;
            ASSERT_NE(board, 0);

            // Closing the board by name while its slots are open only
            // changes the flags.
            ccgen_journal_clear();
            EXPECT_EQ(close_dev(board), 0);
            EXPECT_EQ(core_of("change_flags"),
                      (std::vector<std::string>{"change_flags(7," + std::to_string(board) + ",2,2)"}));
            EXPECT_NE(t.open_name(board), nullptr);

            int first = order == 0 ? ts1 : ts2, last = order == 0 ? ts2 : ts1;
            EXPECT_EQ(close_dev(first), 0);
            EXPECT_NE(t.open_name(board), nullptr) << "board stays while a slot is open";
            EXPECT_EQ(close_dev(last), 0);
            EXPECT_EQ(t.open_name(board), nullptr) << "board closed with the last slot";
            EXPECT_EQ(t.open_count(), 0);
        });
    }
}

// With no slot open, closing the board deletes it from the core and closes its device, whereas
// with open slots the same close only changes flags.
TEST(UcisOpen, BoardByNameIsInsertedWithItsFlagsAndGetsTheT1Mask) {
    KVRN_IN_CHILD({
        Tki t = load();
        int board = 0;
        ASSERT_EQ(open_dev(":N_tkiB1", &board), 0);
        auto boards = core_of("insert_board");
        ASSERT_EQ(boards.size(), 1u);
        EXPECT_NE(boards[0].find(",7,0x120,\"tkiB1\")"), std::string::npos) << boards[0];
        EXPECT_EQ(t.of("tk_setevtmsk"),
                  (std::vector<std::string>{"tk_setevtmsk(" + std::to_string(board) + ", 1, 255, 0)"}));
        EXPECT_EQ(close_dev(board), 0);
        EXPECT_EQ(core_of("delete_board").size(), 1u);
        EXPECT_EQ(t.open_count(), 0);
    });
}

// A failed time-slot open undoes only what it opened: the board it opened
// for the slot is closed again, so no board stays recorded but never inserted.
TEST(UcisOpen, FailedTimeSlotOpenClosesTheBoardItOpened) {
    struct {
        const char *what;
        // The key under which the failure is scripted. cc_Open_timeslot fails the slot's open
        // alone, since the board's own cc_Open has to succeed for there to be something to undo.
        const char *name;
        // Not always an error code: ct_nettype reports 9 as a network type, and the open must turn
        // that into -1 as well.
        long value;
    } cases[] = {{"slot open", "cc_Open_timeslot", -1},
                 {"network type", "ct_nettype", 9},
                 {"slot insert", "insert_timeslot", -1}};
    // The adapter is loaded anew inside the loop, so each row sets its one failure on a new start.
    for (auto &c : cases) {
        KVRN_IN_CHILD({
            Tki t = load();
            bool core_side = std::string(c.name) == "insert_timeslot";
            if (core_side)
                ccgen_set_result(c.name, c.value);
            else
                t.set_result(c.name, c.value);
            int dev = 0;
            EXPECT_EQ(open_dev(":N_tkiB1T1", &dev), -1) << c.what;
            if (core_side) {
                // The board is in the core's database by then and stays open.
                EXPECT_EQ(t.open_count(), 1) << c.what;
                // The one device still open is this board; the slot that could not be inserted has
                // been closed again.
                EXPECT_EQ(core_of("insert_board").size(), 1u) << c.what;
            } else {
                EXPECT_EQ(t.open_count(), 0) << c.what;
                // The board is inserted only after the slot's open and the network type have both
                // succeeded, so these failures leave nothing to delete in the core.
                EXPECT_EQ(core_of("insert_board").size(), 0u) << c.what;
            }
            EXPECT_EQ(ccgen_alarm_count(), 0) << c.what;
        });
    }
}

// Word 16 of the table reads the attribute and word 34 replaces it: 0x55 comes from the open, 0x66
// from the later set. Reading it for a number that was never opened, 4242, must give -1.
TEST(UcisOpen, OpenExStoresTheUserAttribute) {
    KVRN_IN_CHILD({
        load();
        int dev = 0;
        ASSERT_EQ(open_ex(":N_tkiB1T1", &dev, 0x55), 0);
        int v = 0;
        EXPECT_EQ(word<int (*)(int, int *)>(isdnfunc(), 16)(dev, &v), 0);
        EXPECT_EQ(v, 0x55);
        EXPECT_EQ(word<int (*)(int, int)>(isdnfunc(), 34)(dev, 0x66), 0);
        word<int (*)(int, int *)>(isdnfunc(), 16)(dev, &v);
        EXPECT_EQ(v, 0x66);
        EXPECT_EQ(word<int (*)(int, int *)>(isdnfunc(), 16)(4242, &v), -1) << "a device the adapter did not open";
    });
}

}  // namespace
