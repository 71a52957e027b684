// Make call: the call control's own block or none passed as given, and the
// MAKECALL_BLK built from the core's generic block, with every refusal made
// before anything reaches the line.
#include <functional>

#include "adapter_fixture.h"
#include "cclib.h"

using namespace ucistest;

namespace {

using MakeCall = int (*)(int, int *, char *, void *, int, unsigned);
MakeCall make_call() { return word<MakeCall>(isdnfunc(), 20); }

// The stand-in's record of a call with a block of these 119 bytes.
std::string recorded(int dev, const std::vector<unsigned char> &blk, int timeout, unsigned mode) {
    return "cc_MakeCall(" + std::to_string(dev) + ", \"5551\", \"" + hex(blk) + "\", " + std::to_string(timeout) +
        ", " + std::to_string(mode) + ")";
}

TEST(UcisMakeCall, WithoutAGenericBlockTheCallGoesOutAsGiven) {
    KVRN_IN_CHILD({
        Tki t = load();
        char number[] = "5551";
        int crn = 0;
        // Null record, and a record with neither block: no block; timeout 0
        // means no limit.
        UCMakeCallBlk none{nullptr, nullptr};
        EXPECT_EQ(make_call()(5, &crn, number, nullptr, 0, 0x8000), 0);
        EXPECT_EQ(make_call()(5, &crn, number, &none, 30, 0), 0);
        EXPECT_EQ(crn, 0x41);
        EXPECT_EQ(t.of("cc_MakeCall"),
                  (std::vector<std::string>{"cc_MakeCall(5, \"5551\", \"NULL\", -1, 32768)",
                                            "cc_MakeCall(5, \"5551\", \"NULL\", 30, 0)"}));

        // The call control's own block goes out unchanged, even beside a
        // generic one.
        MAKECALL_BLK own;
        std::memset(&own, 0, sizeof own);
        own.BC_xfer_cap = 0x10;
        own.destination_number_type = 2;
        UCGenMakeCallBlk gen{};
        UCMakeCallBlk both{&gen, &own};
        t.clear();
        EXPECT_EQ(make_call()(5, &crn, number, &both, 0, 0), 0);
        std::vector<unsigned char> want(119, 0);
        want[0] = 0x10;
        want[5] = 2;
        EXPECT_EQ(t.of("cc_MakeCall"), (std::vector<std::string>{recorded(5, want, -1, 0)}));

        // The ISDN result comes back unchanged.
        t.set_result("cc_MakeCall", -3);
        EXPECT_EQ(make_call()(5, &crn, number, nullptr, 10, 0), -3);
        EXPECT_EQ(ccgen_event_count(), 0);
    });
}

// A generic block whose every field is given.
struct Generic {
    UCGenMakeCallBlk g{};
    Generic() {
        g.destination_number_type = 3;  // ISDN 1
        g.destination_number_plan = 2;  // ISDN 1
        std::strcpy(g.destination_sub_phone_number, "12");
        g.destination_sub_number_type = 3;  // ISDN 2
        g.destination_sub_number_plan = 5;  // unchanged
        std::strcpy(g.origination_phone_number, "5551234");
        g.origination_number_type = 9;  // no translation: 0xFF
        g.origination_number_plan = 4;  // ISDN 9
        std::strcpy(g.origination_sub_phone_number, "9");
        g.origination_sub_number_type = 4;  // ISDN 0x50
        g.origination_sub_number_plan = 0x22;
    }
};

std::vector<unsigned char> text_at(std::vector<unsigned char> b, std::size_t at, const char *s) {
    for (std::size_t i = 0; i <= std::strlen(s); ++i)
        b[at + i] = static_cast<unsigned char>(s[i]);
    return b;
}

TEST(UcisMakeCall, GenericBlockIsConvertedIntoTheCallControlsBlock) {
    KVRN_IN_CHILD({
        Tki t = load();
        Generic gb;
        gb.g.parms = block({{UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, le(7, 4)},
                            {UCSET_CHAN_CAPABILITY, UCPARM_CAPABILITY, 4, le(0x10, 4)},
                            {UCSET_CHAN_CAPABILITY, UCPARM_RATE, 4, le(0x0A, 4)},
                            {UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERMODE, 4, le(0x11, 4)},
                            {UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERRATE, 4, le(0x110, 4)},
                            {UCIS_SET_FACILITY, UCIS_PARM_FACILITY_CODINGVALUE, 4, le(3, 4)},
                            {UCIS_SET_FACILITY, UCIS_PARM_FACILITY_FEATURESERVICE, 4, le(1, 4)}});
        UCMakeCallBlk mc{&gb.g, nullptr};
        char number[] = "5551";
        int crn = 0;
        EXPECT_EQ(make_call()(1001, &crn, number, &mc, 20, 0x8000), 0);

        std::vector<unsigned char> want(119, 0xFF);
        want[0] = 0x08;  // transfer capability 7: the first matching row
        want[1] = 0x11;
        want[2] = 0x10;  // the value's first byte
        want[3] = 5;
        want[4] = 0x01;
        want[5] = 1;
        want[6] = 1;
        want[7] = 2;
        want[8] = 5;
        want = text_at(want, 9, "12");
        want[41] = 0xFF;
        want[42] = 9;
        want = text_at(want, 43, "5551234");
        want[75] = 0x50;
        want[76] = 0x22;
        want = text_at(want, 77, "9");
        want[109] = 1;
        want[110] = 3;
        EXPECT_EQ(t.of("cc_MakeCall"), (std::vector<std::string>{recorded(1001, want, 20, 0x8000)}));
        EXPECT_EQ(t.calls("cc_SetInfoElem"), 0);

        // The generic block switched the process to the new call model.
        unsigned char data[21] = {0, 0x41};
        t.fire(1001, 0x808, 21, data);
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x863);
        ccgen_parm_free(gb.g.parms);
    });
}

TEST(UcisMakeCall, SendingCompleteIsSetOnTheLineBeforeTheCall) {
    KVRN_IN_CHILD({
        Tki t = load();
        Generic gb;
        gb.g.sending_complete = 1;
        UCMakeCallBlk mc{&gb.g, nullptr};
        char number[] = "5551";
        int crn = 0;
        t.clear();
        EXPECT_EQ(make_call()(1001, &crn, number, &mc, 20, 0), 0);
        auto j = t.journal();
        ASSERT_EQ(j.size(), 2u);
        EXPECT_EQ(j[0], "cc_SetInfoElem(1001, \"01 00 A1\")");
        EXPECT_EQ(j[1].rfind("cc_MakeCall(1001, ", 0), 0u);

        // A refused element gives -1 and no call.
        t.clear();
        t.set_result("cc_SetInfoElem", -1);
        EXPECT_EQ(make_call()(1001, &crn, number, &mc, 20, 0), -1);
        EXPECT_EQ(t.calls("cc_MakeCall"), 0);
    });
}

// Every refusal of a generic block: -1 and 906 on the line, and nothing sent
// to it, not even the sending-complete element the block asks for.
TEST(UcisMakeCall, BadGenericBlocksAreRefusedBeforeAnyIsdnCall) {
    KVRN_IN_CHILD({
        Tki t = load();
        std::string s31(31, '7'), s32(32, '7');
        struct Case {
            const char *what;
            std::function<void(UCGenMakeCallBlk &)> spoil;
            std::vector<Entry> parms;
        } cases[] = {
            {"rate of 2 bytes", nullptr, {{UCSET_CHAN_CAPABILITY, UCPARM_RATE, 2, le(1, 2)}}},
            {"transfer mode of 1 byte", nullptr, {{UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERMODE, 1, le(1, 1)}}},
            {"unknown parameter", nullptr, {{UCIS_SET_FACILITY, 3, 4, le(1, 4)}}},
            {"unknown set after a good entry",
             nullptr,
             {{UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, le(7, 4)}, {UCIS_SET_TONE, 1, 4, le(1, 4)}}},
            {"destination sub-address of 32",
             [&](UCGenMakeCallBlk &g) { std::strcpy(g.destination_sub_phone_number, s32.c_str()); },
             {}},
            {"origination number of 32",
             [&](UCGenMakeCallBlk &g) { std::strcpy(g.origination_phone_number, s32.c_str()); },
             {}},
            {"origination sub-address without terminator",
             [&](UCGenMakeCallBlk &g) { std::memset(g.origination_sub_phone_number, '8', UC_MAKECALL_TEXT); },
             {}},
        };
        char number[] = "5551";
        for (auto &c : cases) {
            t.clear();
            Generic gb;
            gb.g.sending_complete = 1;
            if (c.spoil)
                c.spoil(gb.g);
            gb.g.parms = c.parms.empty() ? nullptr : block(c.parms);
            UCMakeCallBlk mc{&gb.g, nullptr};
            int crn = 0;
            EXPECT_EQ(make_call()(1001, &crn, number, &mc, 20, 0), -1) << c.what;
            EXPECT_EQ(t.journal(), (std::vector<std::string>{"isdntk_set_lasterr(1001, 906)"})) << c.what;
            ccgen_parm_free(gb.g.parms);
        }

        // 31 characters fill a field with its terminator.
        t.clear();
        Generic gb;
        std::strcpy(gb.g.origination_phone_number, s31.c_str());
        UCMakeCallBlk mc{&gb.g, nullptr};
        int crn = 0;
        EXPECT_EQ(make_call()(1001, &crn, number, &mc, 20, 0), 0);
        auto j = t.of("cc_MakeCall");
        ASSERT_EQ(j.size(), 1u);
        EXPECT_NE(j[0].find(hex(std::vector<unsigned char>(31, '7')) + " 00 50"), std::string::npos) << j[0];
    });
}

}  // namespace
