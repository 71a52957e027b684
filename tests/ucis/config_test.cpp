// Run-time configuration through words 29 to 31 of the library table: the
// ISDN calls each parameter makes, the value conversions, the statuses of
// the result items, and requests that stop early.
#include <dlfcn.h>

#include "config_fixture.h"

using namespace ucistest;

namespace {

// Each test fills a CfgRequest, sends it through set or get and compares three results: the return
// value, the status left in the items, and the text of the ISDN calls recorded since the last
// clear. The requests take two routes. On the channel target a parameter makes its ISDN call as
// the walk reaches it, so earlier calls stand when a later one fails. On the network-interface
// target the walk only gathers values, and one call follows once the whole block has been
// accepted. list() refills the items with status -9 before a request, so an item the adapter never
// wrote would show up as -9.
constexpr int kDev = 5;
// The record left when the adapter itself turns a request down for device 5. The expected call
// texts in this file spell the device out as 5 too, so kDev cannot change alone.
const std::vector<std::string> kBadInput{"isdntk_set_lasterr(5, 906)"};

// Parameters may come in any order, but parameter 8 selects the timer layout for those after it.
// In the first request timer 12 comes before parameter 8, while the side is still 0, and lands at
// byte 42, the first slot of that layout. Timer 23 comes after side 1 is chosen and lands in its
// tenth slot, 42 + 4 * 9 = 78.
TEST(UcisConfig, DChannelSetFilesEachValueAtItsByte) {
    KVRN_IN_CHILD({
        Tki t = load();
        {
            CfgRequest q;
            q.add(UCIS_SET_DCHANCFG, 12, 4, 100).add(UCIS_SET_DCHANCFG, 8, 1, 1).add(UCIS_SET_DCHANCFG, 23, 4, 77);
            EXPECT_EQ(q.set(UCTGT_CCLIB_NETIF, kDev), 0);
            EXPECT_EQ(q.statuses(), (std::vector<int>{1, 1, 1}));
            EXPECT_EQ(
                t.of("cc_SetDChanCfg"),
                (std::vector<std::string>{"cc_SetDChanCfg(5, \"" + dchan_hex({{2, 1}, {42, 100}, {78, 77}}) + "\")"}));
        }
        struct {
            // The value is 0x10 plus the parameter number, so a byte filed at the wrong offset
            // tells which parameter put it there. Parameter 7 is left out because it is a string,
            // tested further down.
            int parm, value, offset;
        } byte_cases[] = {{1, 0x11, 10}, {2, 0x12, 4}, {3, 0x13, 5}, {4, 0x14, 9}, {5, 0x15, 0},
                          {6, 0x16, 3},  {8, 0x18, 2}, {9, 0x19, 1}, {10, 0x1A, 8}};
        for (auto &c : byte_cases) {
            // Drops the calls of the case before; the comparison below expects a list of exactly
            // one call.
            t.clear();
            CfgRequest q;
            q.add(UCIS_SET_DCHANCFG, c.parm, 1, c.value);
            EXPECT_EQ(q.set(UCTGT_CCLIB_NETIF, kDev), 0) << c.parm;
            // dchan_hex fills the other 81 bytes with zero, so a stray write elsewhere in the
            // record fails the case as well.
            EXPECT_EQ(t.of("cc_SetDChanCfg"),
                      (std::vector<std::string>{"cc_SetDChanCfg(5, \"" + dchan_hex({{c.offset, c.value}}) + "\")"}))
                << c.parm;
        }
        // The SPID's bytes from byte 11; the timers of side 1 in order, the
        // other side's nine words.
        t.clear();
        CfgRequest spid;
        spid.add_data(UCIS_SET_DCHANCFG, 7, "SPID1");
        EXPECT_EQ(spid.set(UCTGT_CCLIB_NETIF, kDev), 0);
        EXPECT_EQ(
            t.of("cc_SetDChanCfg"),
            (std::vector<std::string>{"cc_SetDChanCfg(5, \"" +
                                      dchan_hex({{11, 'S'}, {12, 'P'}, {13, 'I'}, {14, 'D'}, {15, '1'}}) + "\")"}));
        const int side1[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 23};
        const int other[] = {12, 13, 14, 16, 18, 19, 20, 21, 22};
        for (int side : {1, 0}) {
            // Both layouts start at byte 42 and use four bytes per timer. Side 1 has ten timers
            // and fills the record to its last byte, 81; the other side has nine and ends at byte
            // 77. The same timer can move between them: 12 is at 46 on side 1 and at 42 on the
            // other.
            t.clear();
            CfgRequest q;
            // The side has to be added before the timers, since it decides which timer numbers are
            // accepted and where they go.
            q.add(UCIS_SET_DCHANCFG, 8, 1, side);
            std::vector<std::pair<int, int>> want{{2, side}};
            const int *ids = side ? side1 : other;
            int n = side ? 10 : 9;
            for (int i = 0; i < n; ++i) {
                // The values differ from slot to slot, so two swapped timers would be noticed.
                q.add(UCIS_SET_DCHANCFG, ids[i], 4, 0x30 + i);
                // Only the low byte is listed: the values are below 256 and stored little-endian,
                // which leaves the slot's other three bytes zero. For i = 2 that is 0x32 at byte
                // 50.
                want.push_back({42 + 4 * i, 0x30 + i});
            }
            EXPECT_EQ(q.set(UCTGT_CCLIB_NETIF, kDev), 0) << side;
            EXPECT_EQ(t.of("cc_SetDChanCfg"),
                      (std::vector<std::string>{"cc_SetDChanCfg(5, \"" + dchan_hex(want) + "\")"}))
                << side;
        }
    });
}

// The record is sent only after the walk has accepted the whole block, so one bad parameter holds
// back the good ones before it. When the call itself is refused, the items already marked 1 keep
// that status and only the last one turns to 12, because the refusal comes after the walk.
TEST(UcisConfig, DChannelParameterThatFailsSendsNothing) {
    KVRN_IN_CHILD({
        Tki t = load();
        struct {
            const char *what;
            // The side goes into parameter 8 at the head of the request. It matters in the first
            // two rows, where a timer number valid on one side is unknown on the other.
            int side, set, parm, size;
            // 3 stands for a set this target does not take, 4 for a parameter it does not know or
            // not on this side, and 5 for a wrong size.
            int status;
        } cases[] = {
            {"timer 11 on the other side", 0, UCIS_SET_DCHANCFG, 11, 4, 4},
            {"timer 20 on side 1", 1, UCIS_SET_DCHANCFG, 20, 4, 4},
            {"timer of 2 bytes", 1, UCIS_SET_DCHANCFG, 12, 2, 5},
            {"byte of 4 bytes", 1, UCIS_SET_DCHANCFG, 9, 4, 5},
            {"parameter 24", 1, UCIS_SET_DCHANCFG, 24, 1, 4},
            {"another set", 1, UCIS_SET_DLINK, 1, 1, 3},
        };
        for (auto &c : cases) {
            t.clear();
            CfgRequest q;
            // The faulty parameter sits between two good ones, so the statuses show both that the
            // walk got as far as it and that it went no further.
            q.add(UCIS_SET_DCHANCFG, 8, 1, c.side).add(c.set, c.parm, c.size, 1).add(UCIS_SET_DCHANCFG, 9, 1, 1);
            EXPECT_EQ(q.set(UCTGT_CCLIB_NETIF, kDev), -1) << c.what;
            // The 0 of the third item is written by the adapter; an untouched item would still
            // read -9.
            EXPECT_EQ(q.statuses(), (std::vector<int>{1, c.status, 0})) << c.what;
            // The first parameter was accepted, yet nothing goes out: a partly filled record must
            // not reach the device.
            EXPECT_EQ(t.calls("cc_SetDChanCfg"), 0) << c.what;
            EXPECT_EQ(t.of("isdntk_set_lasterr"), kBadInput) << c.what;
        }
        // A SPID of 22 bytes is too long.
        t.clear();
        CfgRequest spid;
        spid.add_data(UCIS_SET_DCHANCFG, 7, std::string(22, '7'));
        EXPECT_EQ(spid.set(UCTGT_CCLIB_NETIF, kDev), -1);
        EXPECT_EQ(spid.statuses(), (std::vector<int>{5}));
        EXPECT_EQ(t.calls("cc_SetDChanCfg"), 0);
        // A refusal marks the last parameter 12.
        t.set_result("cc_SetDChanCfg", -1);
        CfgRequest q;
        q.add(UCIS_SET_DCHANCFG, 9, 1, 1).add(UCIS_SET_DCHANCFG, 5, 1, 1);
        EXPECT_EQ(q.set(UCTGT_CCLIB_NETIF, kDev), -1);
        EXPECT_EQ(q.statuses(), (std::vector<int>{1, 12}));
    });
}

// Both checks cover the request as a whole, so the two items get the same status and no parameter
// is sent. An unknown target gives 7 and files the error under the device. A nonzero fourth
// argument gives 12 and files it under device 0, although the target is a valid one.
TEST(UcisConfig, TargetsAndTheFourthArgumentMarkEveryItem) {
    // Word 31 returns 0 in both calls below, even for target 5 with null pointers, which words 29
    // and 30 refuse.
    KVRN_IN_CHILD({
        Tki t = load();
        CfgRequest q;
        q.add(UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, 7).add(UCSET_CHAN_CAPABILITY, UCPARM_RATE, 4, 1);
        EXPECT_EQ(q.set(5, kDev), -1);
        EXPECT_EQ(q.statuses(), (std::vector<int>{7, 7}));
        EXPECT_EQ(q.get(5, kDev), -1);
        EXPECT_EQ(q.statuses(), (std::vector<int>{7, 7}));
        EXPECT_EQ(t.of("isdntk_set_lasterr"), (std::vector<std::string>{kBadInput[0], kBadInput[0]}));
        t.clear();
        EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev, 1), -1);
        EXPECT_EQ(q.statuses(), (std::vector<int>{12, 12}));
        EXPECT_EQ(t.of("isdntk_set_lasterr"), (std::vector<std::string>{"isdntk_set_lasterr(0, 906)"}));
        EXPECT_EQ(t.calls("cc_SetParm"), 0);
        // The items' first four bytes are the core's.
        EXPECT_EQ(q.items[0].rsv[0], 0xA5);
        auto query = word<int (*)(int, int, void *, void *, void *)>(cclib(), 31);
        EXPECT_EQ(query(5, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(query(UCTGT_CCLIB_CHAN, kDev, q.blk, &q, nullptr), 0);
    });
}

// Parameters are sent one by one here, so a failure does not undo what went before: the first
// item's cc_SetParm stands although the request returns -1. The last part shows the two sources of
// failure. If the adapter rejects a parameter it files error 906 itself; if cc_SetParm returns -1
// the item gets 12 and isdntk_set_lasterr is not called, which would overwrite the call control's
// own error.
TEST(UcisConfig, ChannelSetStopsAtTheFirstFailingParameter) {
    KVRN_IN_CHILD({
        Tki t = load();
        struct {
            const char *what;
            // Set and parameter are valid in the two rows that expect 5, where just the size is
            // wrong.
            int set, parm, size, status;
        } cases[] = {
            {"unknown set", 0x4999, 1, 4, 3},
            {"a network-interface set", UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 1, 3},
            {"D-channel parameter other than the SPID", UCIS_SET_DCHANCFG, 9, 1, 4},
            {"unknown generic parameter", UCIS_SET_GENERIC, 3, 4, 4},
            {"get-only event mask", UCIS_SET_EVENTMSK, UCIS_PARM_GETMSK, 4, 4},
            {"integer of 2 bytes", UCSET_CHAN_CAPABILITY, UCPARM_RATE, 2, 5},
            {"call configuration of 1 byte", UCSET_CALL_CONFIG, UCPARM_CALLACK, 1, 5},
        };
        for (auto &c : cases) {
            t.clear();
            CfgRequest q;
            // Type 7 is a value the table converts, so the first parameter succeeds and leaves one
            // call to compare against.
            q.add(UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, 7).add(c.set, c.parm, c.size, 1);
            // Never reached; a second cc_SetParm record would mean the walk went on after the
            // failure.
            q.add(UCSET_CHAN_CAPABILITY, UCPARM_RATE, 4, 1);
            EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev), -1) << c.what;
            EXPECT_EQ(q.statuses(), (std::vector<int>{1, c.status, 0})) << c.what;
            // 1027 is 0x403 in decimal, and generic type 7 has become ISDN 8.
            EXPECT_EQ(t.of("cc_SetParm"), (std::vector<std::string>{"cc_SetParm(5, 1027, 8)"})) << c.what;
            EXPECT_EQ(t.of("isdntk_set_lasterr"), kBadInput) << c.what;
        }
        // A refusal of the call control keeps its own error.
        t.clear();
        t.set_result("cc_SetParm", -1);
        CfgRequest q;
        q.add(UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERMODE, 4, 3).add(UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERRATE, 4, 3);
        EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev), -1);
        EXPECT_EQ(q.statuses(), (std::vector<int>{12, 0}));
        EXPECT_EQ(t.calls("isdntk_set_lasterr"), 0);
    });
}

// The tables are not one to one: generic type 7 is sent as 0x08, while 0x09 also reads back as 7.
// A missing value is treated differently by direction. On a set it fails the request with status
// 12 before any ISDN call; on a get it is stored as -1 and the request still succeeds.
TEST(UcisConfig, ChannelIntegersAreConvertedByTheirTable) {
    KVRN_IN_CHILD({
        Tki t = load();
        struct {
            // The generic value is what the caller stores in the block, always as four bytes here.
            int set, parm, generic;
            unsigned isdn_parm;
            // What cc_SetParm must receive. The transfer mode, transfer rate, presentation and
            // screening rows have the same number on both sides, as those values pass through
            // unchanged.
            int isdn;
        } cases[] = {
            {UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 7, 0x403, 0x08},
            {UCSET_CHAN_CAPABILITY, UCPARM_CAPABILITY, 0x10, 0x406, 5},
            {UCSET_CHAN_CAPABILITY, UCPARM_RATE, 0x22, 0x407, 0xFF},
            {UCIS_SET_ADDRESS, UCIS_PARM_CALLEDADDRESSPLAN, 4, 0x7004, 9},
            {UCIS_SET_ADDRESS, UCIS_PARM_CALLEDADDRESSTYPE, 3, 0x7003, 1},
            {UCIS_SET_ADDRESS, UCIS_PARM_CALLINGADDRESSPLAN, 1, 0x6C04, 0},
            {UCIS_SET_ADDRESS, UCIS_PARM_CALLINGADDRESSTYPE, 2, 0x6C03, 2},
            {UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERMODE, 0x33, 0x404, 0x33},
            {UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERRATE, 0x44, 0x405, 0x44},
            {UCIS_SET_GENERIC, UCIS_PARM_CALLINGPRESENTATION, 3, 0x6C05, 3},
            {UCIS_SET_GENERIC, UCIS_PARM_CALLINGSCREENING, 2, 0x6C06, 2},
        };
        for (auto &c : cases) {
            t.clear();
            CfgRequest q;
            q.add(c.set, c.parm, 4, c.generic);
            EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev), 0) << c.parm;
            EXPECT_EQ(q.statuses(), (std::vector<int>{1}));
            // The record prints numbers in decimal, so 0x7004 is compared as 28676.
            EXPECT_EQ(t.of("cc_SetParm"),
                      (std::vector<std::string>{"cc_SetParm(5, " + std::to_string(c.isdn_parm) + ", " +
                                                std::to_string(c.isdn) + ")"}));
        }
        // Reading back: ISDN 0x09 is generic 7, ISDN 2 of the protocol is
        // 0x67; a value the table lacks reads as -1 and the item stays 1.
        struct {
            int set, parm;
            unsigned isdn_parm;
            // The roles are reversed from the table above: isdn is the answer given to the adapter
            // and generic is what must end up in the block.
            int isdn, generic;
        } reads[] = {
            {UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 0x403, 0x09, 7},
            {UCSET_CHAN_CAPABILITY, UCPARM_CAPABILITY, 0x406, 2, 0x67},
            {UCSET_CHAN_CAPABILITY, UCPARM_RATE, 0x407, 0x1F, 0x14},
            {UCIS_SET_ADDRESS, UCIS_PARM_CALLINGADDRESSTYPE, 0x6C03, 4, 4},
            {UCIS_SET_ADDRESS, UCIS_PARM_CALLEDADDRESSPLAN, 0x7004, 5, -1},
            {UCIS_SET_GENERIC, UCIS_PARM_RECEIVEINFOBUF, 0x789A, 3, 3},
        };
        for (auto &c : reads) {
            // The answer is keyed by the decimal number of the ISDN parameter, for example
            // parm_1027 for 0x403.
            t.set_result(("parm_" + std::to_string(c.isdn_parm)).c_str(), c.isdn);
            CfgRequest q;
            // 0x5A5A is none of the expected results, so a get that wrote nothing could not pass.
            q.add(c.set, c.parm, 4, 0x5A5A);
            EXPECT_EQ(q.get(UCTGT_CCLIB_CHAN, kDev), 0) << c.parm;
            EXPECT_EQ(q.statuses(), (std::vector<int>{1}));
            // value() returns the four bytes as unsigned; the cast turns 0xFFFFFFFF back into the
            // -1 of the row without a table entry.
            EXPECT_EQ(static_cast<int>(q.value(0)), c.generic) << c.parm;
        }
        // A generic value the table lacks is refused before any ISDN call.
        t.clear();
        CfgRequest q;
        q.add(UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, 5);
        EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev), -1);
        EXPECT_EQ(q.statuses(), (std::vector<int>{12}));
        EXPECT_EQ(t.of("isdntk_set_lasterr"), kBadInput);
        EXPECT_EQ(t.calls("cc_SetParm"), 0);
        // A refused read leaves the value alone.
        t.set_result("cc_GetParm", -1);
        CfgRequest r;
        r.add(UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, 0x5A5A);
        EXPECT_EQ(r.get(UCTGT_CCLIB_CHAN, kDev), -1);
        EXPECT_EQ(r.statuses(), (std::vector<int>{12}));
        EXPECT_EQ(r.value(0), 0x5A5Au);
    });
}

// The four call configuration parameters end up in global words instead of ISDN calls, and they
// can be set but not read: a get stops at the first with status 4. The receive buffer word follows
// the call control. It stays 0 while cc_SetParm refuses and becomes 1 only after the same request
// is accepted, so the two never disagree. 30874 is 0x789A, the parameter read back in the
// conversion test.
TEST(UcisConfig, CallConfigurationAndReceiveBufferWords) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto word_of = [](const char *name) { return static_cast<int *>(dlsym(RTLD_DEFAULT, name)); };
        const char *names[] = {"nCallAck", "nCallProc", "nMinInfo", "nMaxInfo"};
        CfgRequest q;
        for (int i = 0; i < 4; ++i)
            q.add(UCSET_CALL_CONFIG, i + 1, 4, 10 + i);
        EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev), 0);
        for (int i = 0; i < 4; ++i) {
            // The word is looked up by name among the loaded symbols; the check has to end the
            // test on null because the next line reads through the pointer.
            ASSERT_NE(word_of(names[i]), nullptr) << names[i];
            // Parameter ids run from 1 in the order of names, so id 3 with value 12 belongs to
            // nMinInfo.
            EXPECT_EQ(*word_of(names[i]), 10 + i) << names[i];
        }
        EXPECT_EQ(q.get(UCTGT_CCLIB_CHAN, kDev), -1) << "the call configuration cannot be read";
        EXPECT_EQ(q.statuses(), (std::vector<int>{4, 0, 0, 0}));
        int *rib = word_of("ucis_receive_info_buf");
        ASSERT_NE(rib, nullptr);
        t.set_result("cc_SetParm", -1);
        CfgRequest r;
        r.add(UCIS_SET_GENERIC, UCIS_PARM_RECEIVEINFOBUF, 4, 1);
        EXPECT_EQ(r.set(UCTGT_CCLIB_CHAN, kDev), -1);
        EXPECT_EQ(*rib, 0);
        t.set_result("cc_SetParm", 0);
        EXPECT_EQ(r.set(UCTGT_CCLIB_CHAN, kDev), 0);
        EXPECT_EQ(t.of("cc_SetParm").back(), "cc_SetParm(5, 30874, 1)");
        EXPECT_EQ(*rib, 1);
    });
}

// These parameters go out with a count byte in front: "4321" becomes 04 34 33 32 31. On a get, the
// size already in the block is the limit, and neither a terminator nor padding is written.
TEST(UcisConfig, VariableParametersPassTheirBytes) {
    KVRN_IN_CHILD({
        Tki t = load();
        struct {
            int set, parm;
            unsigned isdn;
        } cases[] = {{UCIS_SET_GENERIC, UCIS_PARM_DIRECTORYNUMBER, 0x7015},
                     {UCIS_SET_GENERIC, UCIS_PARM_SUBADDRESSNUMBER, 0x7115},
                     {UCIS_SET_DCHANCFG, UCIS_PARM_DCHANCFG_SPID, 0x8000}};
        for (auto &c : cases) {
            // The loop also records the calls of its gets, so the list is emptied before the next
            // set is compared.
            t.clear();
            CfgRequest q;
            q.add_data(c.set, c.parm, "4321");
            EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev), 0) << c.isdn;
            EXPECT_EQ(
                t.of("cc_SetParmEx"),
                (std::vector<std::string>{"cc_SetParmEx(5, " + std::to_string(c.isdn) + ", \"04 34 33 32 31\")"}));
            // A get copies at most the parameter's size.
            std::string answer = "98765";
            // The answer is passed by address, so it is held in a local that lives past the get
            // below. The key uses the decimal number, parmex_28693 for 0x7015.
            t.fn<void (*)(const char *, void *)>("qn5_set_result_ptr")(("parmex_" + std::to_string(c.isdn)).c_str(),
                                                                       answer.data());
            CfgRequest r;
            // The same parameter is asked for twice, once with less room than the five-byte answer
            // and once with more. The dots show which bytes the get left alone.
            r.add_data(c.set, c.parm, "....").add_data(c.set, c.parm, "........");
            EXPECT_EQ(r.get(UCTGT_CCLIB_CHAN, kDev), 0);
            // Four bytes of room take the first four characters, and the 5 is dropped without an
            // error.
            EXPECT_EQ(r.text(0), "9876");
            // Five bytes are copied and the last three keep their dots.
            EXPECT_EQ(r.text(1), "98765...");
        }
        t.set_result("cc_SetParmEx", -1);
        CfgRequest q;
        q.add_data(UCIS_SET_GENERIC, UCIS_PARM_DIRECTORYNUMBER, "1");
        EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev), -1);
        EXPECT_EQ(q.statuses(), (std::vector<int>{12}));
    });
}

// Masks are translated bit by bit: generic 0x80000 is ISDN 0x8000 and generic 0x100 is ISDN 0x20.
// The adapter also keeps ISDN bit 0x4000 switched on for itself, whatever the caller asks for, and
// hides it when the mask is read. A bit without a counterpart fails the whole mask, and its item
// stays at 0 instead of getting an error status.
TEST(UcisConfig, EventMasksAreTranslatedBothWays) {
    KVRN_IN_CHILD({
        Tki t = load();
        struct {
            int parm;
            unsigned generic;
            // The third argument is 1 to replace the mask, 2 to add and 3 to subtract. 49152 is
            // 0x8000 | 0x4000, the wanted bit plus the adapter's own. 16557 is 0x40AD, five
            // translated bits and again 0x4000. A subtraction cannot carry that bit along, so 4928
            // (0x1340) is removed first and 16384 is then added by a second call.
            std::vector<std::string> calls;
        } cases[] = {
            {UCIS_PARM_ADDMSK, 0x80000, {"cc_SetEvtMsk(5, 49152, 2)"}},
            {UCIS_PARM_SETMSK, 0x1 | 0x2 | 0x4 | 0x80 | 0x100, {"cc_SetEvtMsk(5, 16557, 1)"}},
            {UCIS_PARM_SUBMSK,
             0x4000 | 0x8000 | 0x10000 | 0x20000,
             {"cc_SetEvtMsk(5, 4928, 3)", "cc_SetEvtMsk(5, 16384, 2)"}},
        };
        for (auto &c : cases) {
            t.clear();
            CfgRequest q;
            q.add(UCIS_SET_EVENTMSK, c.parm, 4, static_cast<int>(c.generic));
            EXPECT_EQ(q.set(UCTGT_CCLIB_CHAN, kDev), 0) << c.parm;
            // The order of the two calls is compared as well: the adapter's bit is added after the
            // subtraction.
            EXPECT_EQ(t.of("cc_SetEvtMsk"), c.calls) << c.parm;
        }
        // A generic bit without an ISDN counterpart: nothing is set, the
        // item shows 0.
        t.clear();
        CfgRequest bad;
        bad.add(UCIS_SET_EVENTMSK, UCIS_PARM_ADDMSK, 4, 0x40).add(UCIS_SET_EVENTMSK, UCIS_PARM_ADDMSK, 4, 1);
        EXPECT_EQ(bad.set(UCTGT_CCLIB_CHAN, kDev), -1);
        EXPECT_EQ(bad.statuses(), (std::vector<int>{0, 0}));
        EXPECT_EQ(t.calls("cc_SetEvtMsk"), 0);
        // The ISDN mask read back; the adapter's own bit is not a generic one.
        t.set_result("evtmsk", 0x8000 | 0x4000 | 0x20 | 0x1);
        CfgRequest get;
        get.add(UCIS_SET_EVENTMSK, UCIS_PARM_GETMSK, 4, 0);
        EXPECT_EQ(get.get(UCTGT_CCLIB_CHAN, kDev), 0);
        EXPECT_EQ(get.value(0), 0x80000u | 0x100u | 0x1u);
        CfgRequest add;
        add.add(UCIS_SET_EVENTMSK, UCIS_PARM_ADDMSK, 4, 1);
        EXPECT_EQ(add.get(UCTGT_CCLIB_CHAN, kDev), -1);
        EXPECT_EQ(add.statuses(), (std::vector<int>{4}));
    });
}

// A request with link address parameters sets the link's state; one made up of configuration
// parameters sets the configuration of link {0, 0}. In the first request the SAPI comes out before
// the CES whatever their order in the block, a state that was not given is sent as 255, and the
// protocol is marked 1 but not sent. The configuration is nine bytes: the TEI, then state and
// protocol as little-endian integers of four bytes.
TEST(UcisConfig, DataLinkRequestsMakeOneIsdnCall) {
    // On the reads one ISDN call fills several parameters. Values are matched by parameter id, not
    // by position: the protocol is asked for first and the TEI second, and each gets its own
    // answer. A CES that was not given counts as 0, hence the address 10 00.
    KVRN_IN_CHILD({
        Tki t = load();
        {
            CfgRequest q;
            q.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 1, 1).add(UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI, 1, 16);
            q.add(UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_PROTOCOL, 4, 2);
            EXPECT_EQ(q.set(UCTGT_CCLIB_NETIF, kDev), 0);
            EXPECT_EQ(q.statuses(), (std::vector<int>{1, 1, 1}));
            EXPECT_EQ(t.of("cc_SetDLinkState"), (std::vector<std::string>{"cc_SetDLinkState(5, \"10 01\", 255)"}));
            EXPECT_EQ(t.calls("cc_SetDLinkCfg"), 0);
        }
        t.clear();
        {
            CfgRequest q;
            q.add(UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_TEI, 1, 0x41)
                .add(UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_STATE, 4, 3);
            q.add(UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_PROTOCOL, 4, 2);
            EXPECT_EQ(q.set(UCTGT_CCLIB_NETIF, kDev), 0);
            EXPECT_EQ(t.of("cc_SetDLinkCfg"),
                      (std::vector<std::string>{"cc_SetDLinkCfg(5, \"00 00\", \"41 03 00 00 00 02 00 00 00\")"}));
            EXPECT_EQ(t.calls("cc_SetDLinkState"), 0);
        }
        // Reads: the state of the address given, or the configuration of
        // link {0, 0}.
        t.clear();
        t.set_result("dlink_state", 4);
        t.set_result("dlink_tei", 0x42);
        t.set_result("dlink_cfgstate", 6);
        t.set_result("dlink_protocol", 1);
        {
            CfgRequest q;
            q.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI, 1, 16).add(UCIS_SET_DLINK, UCIS_PARM_DLINK_STATE, 4, 0);
            EXPECT_EQ(q.get(UCTGT_CCLIB_NETIF, kDev), 0);
            EXPECT_EQ(t.of("cc_GetDLinkState"), (std::vector<std::string>{"cc_GetDLinkState(5, \"10 00\")"}));
            EXPECT_EQ(q.value(1), 4u);
        }
        {
            CfgRequest q;
            q.add(UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_PROTOCOL, 4, 0)
                .add(UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_TEI, 1, 0);
            q.add(UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_STATE, 4, 0);
            EXPECT_EQ(q.get(UCTGT_CCLIB_NETIF, kDev), 0);
            EXPECT_EQ(t.of("cc_GetDLinkCfg"), (std::vector<std::string>{"cc_GetDLinkCfg(5, \"00 00\")"}));
            EXPECT_EQ(q.value(0), 1u);
            EXPECT_EQ(q.value(1), 0x42u);
            EXPECT_EQ(q.value(2), 6u);
        }
    });
}

// The walk must accept the whole block before the data-link call is made, on sets and gets alike.
// A refusal by cc_SetDLinkState therefore leaves the first item at 1 and marks just the last one
// 12.
TEST(UcisConfig, DataLinkParameterThatFailsSendsNothing) {
    KVRN_IN_CHILD({
        Tki t = load();
        struct {
            const char *what;
            int set, parm, size;
            // The faulty parameter comes first in these rows, so the two behind it stay at 0. The
            // D-channel set gives 3 because this target takes it on a set but not on a get.
            std::vector<int> statuses;
        } cases[] = {
            {"first parameter unknown", UCIS_SET_DLINK, 4, 1, {4, 0, 0}},
            {"D-channel set on a get", UCIS_SET_DCHANCFG, 9, 1, {3, 0, 0}},
            {"channel set", UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, {3, 0, 0}},
            {"CES of 4 bytes", UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 4, {5, 0, 0}},
            {"TEI of 4 bytes", UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_TEI, 4, {5, 0, 0}},
        };
        for (auto &c : cases) {
            t.clear();
            CfgRequest q;
            q.add(c.set, c.parm, c.size, 1).add(UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI, 1, 0);
            // Both parameters added after the faulty one are valid, so the failure can only come
            // from the first.
            q.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_STATE, 4, 1);
            EXPECT_EQ(q.get(UCTGT_CCLIB_NETIF, kDev), -1) << c.what;
            EXPECT_EQ(q.statuses(), c.statuses) << c.what;
            EXPECT_EQ(t.of("isdntk_set_lasterr"), kBadInput) << c.what;
            // Neither of the two read calls may be made, whichever kind of request the first
            // parameter would have started.
            EXPECT_EQ(t.calls("cc_GetDLinkState") + t.calls("cc_GetDLinkCfg"), 0) << c.what;
        }
        // A later parameter of an unknown set or id fails with its own status.
        t.clear();
        CfgRequest q;
        q.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 1, 1).add(UCIS_SET_DLINKCFG, 9, 4, 1);
        q.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_STATE, 4, 1);
        EXPECT_EQ(q.set(UCTGT_CCLIB_NETIF, kDev), -1);
        EXPECT_EQ(q.statuses(), (std::vector<int>{1, 4, 0}));
        EXPECT_EQ(t.calls("cc_SetDLinkState"), 0);
        // A refusal marks the last parameter 12.
        t.set_result("cc_SetDLinkState", -1);
        CfgRequest r;
        r.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 1, 1).add(UCIS_SET_DLINK, UCIS_PARM_DLINK_STATE, 4, 1);
        EXPECT_EQ(r.set(UCTGT_CCLIB_NETIF, kDev), -1);
        EXPECT_EQ(r.statuses(), (std::vector<int>{1, 12}));
    });
}

// More items than the block holds parameters: the walk stops where the
// block ends, the items left show 0 and the request fails; the network
// handlers then send nothing.
TEST(UcisConfig, WalksStopAtTheEndOfTheBlock) {
    // The number of items, not the block, decides how many parameters a request should have. Too
    // many items make it fail at the end of the block, too few simply shorten it and it succeeds.
    // The last two calls bypass set(), which always passes a list sized from the block and so
    // could not pass a null one.
    KVRN_IN_CHILD({
        Tki t = load();
        struct {
            const char *what;
            int target, set, parm, size;
            // The call this target would make for the parameter; its count tells the two routes
            // apart.
            const char *isdn;
        } cases[] = {
            {"channel", UCTGT_CCLIB_CHAN, UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, "cc_SetParm"},
            {"D channel", UCTGT_CCLIB_NETIF, UCIS_SET_DCHANCFG, 9, 1, "cc_SetDChanCfg"},
            {"data link", UCTGT_CCLIB_NETIF, UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 1, "cc_SetDLinkState"},
        };
        for (auto &c : cases) {
            t.clear();
            CfgRequest q;
            q.add(c.set, c.parm, c.size, 1);
            // One parameter and two extra items give a list of three.
            q.extra_items = 2;
            EXPECT_EQ(q.set(c.target, kDev), -1) << c.what;
            // The surplus items read 0, not the -9 they were filled with, so the adapter wrote to
            // them too.
            EXPECT_EQ(q.statuses(), (std::vector<int>{1, 0, 0})) << c.what;
            EXPECT_EQ(t.of("isdntk_set_lasterr"), kBadInput) << c.what;
            // The channel route has already sent its one parameter when the block runs out, while
            // the network routes were still gathering and send nothing.
            EXPECT_EQ(t.calls(c.isdn), c.target == UCTGT_CCLIB_CHAN ? 1 : 0) << c.what;
        }
        // No block at all.
        for (int target : {UCTGT_CCLIB_CHAN, UCTGT_CCLIB_NETIF}) {
            CfgRequest q;
            // blk stays null here, and without the extra items the list would be empty and there
            // would be no status to look at.
            q.extra_items = 2;
            EXPECT_EQ(q.get(target, kDev), -1) << target;
            EXPECT_EQ(q.statuses(), (std::vector<int>{0, 0})) << target;
        }
        // Fewer items than parameters: the count bounds the walk.
        t.clear();
        CfgRequest q;
        q.add(UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, 7).add(UCSET_CHAN_CAPABILITY, UCPARM_RATE, 4, 1);
        UCCfgResult one{{0, 0, 0, 0}, -9};
        UCCfgResultList l{0, 1, &one};
        EXPECT_EQ(word<int (*)(int, int, UCParmBlk *, int, UCCfgResultList *, void *, void *)>(cclib(), 30)(
                      UCTGT_CCLIB_CHAN, kDev, q.blk, 0, &l, nullptr, nullptr),
                  0);
        EXPECT_EQ(one.status, 1);
        EXPECT_EQ(t.calls("cc_SetParm"), 1);
        // No result list: nothing happens.
        t.clear();
        EXPECT_EQ(word<int (*)(int, int, UCParmBlk *, int, UCCfgResultList *, void *, void *)>(cclib(), 30)(
                      UCTGT_CCLIB_CHAN, kDev, q.blk, 0, nullptr, nullptr, nullptr),
                  -1);
        EXPECT_EQ(t.calls("cc_SetParm"), 0);
        EXPECT_EQ(t.of("isdntk_set_lasterr"), kBadInput);
    });
}

}  // namespace
