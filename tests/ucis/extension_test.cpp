// The extension entry: the exact ISDN call each extension makes from its
// parameters, the answer blocks of the reads, the refusals made before any
// ISDN call, and the line's mode around a synchronous extension.
#include "adapter_fixture.h"
#include "ccbri.h"
#include "cclib.h"
#include "kql.h"

using namespace ucistest;

namespace {

using Ext = int (*)(int, int, int, UCParmBlk *, UCParmBlk **, int);
// Reads word 64 of the adapter's function table at each use, so it needs a loaded adapter. The
// tests use the arguments as line device, call reference, extension id, parameter block, where to
// put an answer block, and mode, which is 0x8000 for asynchronous and 0 for synchronous.
Ext extension() { return word<Ext>(isdnfunc(), 64); }

// Takes ints so that values such as 0xA1 can stand in a braced list without a cast; each one is
// cut to its low byte.
std::vector<unsigned char> bytes(std::initializer_list<int> l) {
    std::vector<unsigned char> b;
    for (int v : l)
        b.push_back(static_cast<unsigned char>(v));
    return b;
}

// The count must not be negative, since the cast to size_t would turn it into a huge length.
std::string zeros(int n) { return hex(std::vector<unsigned char>(static_cast<std::size_t>(n), 0)); }

// Fields are written low byte first: 100 is 0x64 and gives 64 00, 350 is 0x15E and gives 5E 01.
// The 14 zero bytes after them are the parameters not given, so a tone block is 18 bytes long. The
// second block of 16 bytes is all zero here. The mode is passed on as it came, 0x8000 appearing as
// 32768.
TEST(UcisExtension, PlayToneSendsTheToneFromItsParameters) {
    KVRN_IN_CHILD({
        Tki t = load();
        UCParmBlk *b = block({{UCIS_SET_TONE, UCIS_PARM_TONE_DURATION, 2, le(100, 2)},
                              {UCIS_SET_TONE, UCIS_PARM_TONE_FREQ1, 2, le(350, 2)}});
        EXPECT_EQ(extension()(1001, 0, UCIS_EXID_PLAYTONE, b, nullptr, 0x8000), 0);
        // Only the id's low byte counts: 0x109 is a play too.
        EXPECT_EQ(extension()(1001, 0, 0x109, b, nullptr, 0), 0);
        std::string tone = "64 00 5E 01 " + zeros(14);
        EXPECT_EQ(t.of("cc_PlayTone"),
                  (std::vector<std::string>{"cc_PlayTone(1001, \"" + tone + "\", \"" + zeros(16) + "\", 32768)",
                                            "cc_PlayTone(1001, \"" + tone + "\", \"" + zeros(16) + "\", 0)"}));
        ccgen_parm_free(b);
    });
}

// Each sending extension's ISDN call with the block it builds.
TEST(UcisExtension, SendingExtensionsBuildTheirIsdnBlocks) {
    // The order of the entries does not decide the layout. In the cc_SndFrame row SAPI 1 and CES 2
    // come out as 01 02, then the length 3 as 03 00, then the data. The cc_SndNonCallMsg row has
    // SAPI and CES as four bytes each before the two-byte length. In the tone row the amplitude
    // 0xFFF6 becomes F6 FF and stands before the second frequency, 34 12, although it was given
    // after it.
    KVRN_IN_CHILD({
        Tki t = load();
        struct Case {
            // Several rows may share an id: cc_SndMsg has one row with a message type and one
            // without, where the type falls back to 0.
            int id;
            // An entry is the set, the parameter, the size in bytes and the value's bytes. The
            // size has to agree with the bytes supplied by le() or bytes().
            std::vector<Entry> parms;
            const char *isdn;
            // The whole recorded call, arguments included, with numbers in decimal and blocks in
            // hexadecimal.
            std::string want;
        } cases[] = {
            {UCIS_EXID_CALLPROGRESS,
             {{UCIS_SET_CALLPROGRESS, 1, 4, le(2, 4)}, {0x4999, 9, 1, le(0, 1)}},  // only the first is read
             "cc_CallProgress",
             "cc_CallProgress(33, 2)"},
            {UCIS_EXID_SETDLINKSTATE,
             {{UCIS_SET_DLINK, 1, 1, le(3, 1)}, {UCIS_SET_DLINK, 3, 4, le(1, 4)}, {UCIS_SET_DLINK, 3, 4, le(2, 4)}},
             "cc_SetDLinkState",
             "cc_SetDLinkState(1001, \"00 03\", 2)"},  // SAPI not given: 0; the state given twice: the last
            {UCIS_EXID_SNDFRAME,
             {{UCIS_SET_DLINK, 2, 1, le(1, 1)},
              {UCIS_SET_DLINK, 1, 1, le(2, 1)},
              {UCIS_SET_IE, 1, 3, bytes({1, 2, 3})}},
             "cc_SndFrame",
             "cc_SndFrame(1001, \"01 02 03 00 01 02 03\")"},
            {UCIS_EXID_SNDMSG,
             {{UCIS_SET_IE, 1, 2, bytes({0x70, 0x01})}, {UCIS_SET_SNDMSG, 1, 4, le(15, 4)}},
             "cc_SndMsg",
             "cc_SndMsg(33, 15, \"02 00 70 01\")"},
            {UCIS_EXID_SNDMSG, {{UCIS_SET_IE, 1, 1, bytes({0xA1})}}, "cc_SndMsg", "cc_SndMsg(33, 0, \"01 00 A1\")"},
            {UCIS_EXID_SNDNONCALLMSG,
             {{UCIS_SET_DLINK, 1, 1, le(1, 1)},
              {UCIS_SET_DLINK, 2, 1, le(0, 1)},
              {UCIS_SET_GENERIC, 3, 4, le(2, 4)},
              {UCIS_SET_IE, 1, 2, bytes({0xAA, 0xBB})},
              {UCIS_SET_SNDMSG, 1, 4, le(0x75, 4)}},
             "cc_SndNonCallMsg",
             "cc_SndNonCallMsg(1001, 2, 117, \"00 00 00 00 01 00 00 00 02 00 AA BB\")"},
            {UCIS_EXID_STOPTONE, {}, "cc_StopTone", "cc_StopTone(1001, 32768)"},
            {UCIS_EXID_TONEREDEFINE,
             {{UCIS_SET_CALLPROGRESS, 2, 1, le(3, 1)},
              {UCIS_SET_TONE, UCIS_PARM_TONE_FREQ2, 2, le(0x1234, 2)},
              {UCIS_SET_TONE, UCIS_PARM_TONE_ON1, 2, le(10, 2)},
              {UCIS_SET_TONE, UCIS_PARM_TONE_OFF1, 2, le(20, 2)},
              {UCIS_SET_TONE, UCIS_PARM_TONE_AMP1, 2, le(0xFFF6, 2)},
              {UCIS_SET_TONE, UCIS_PARM_TONE_AMP2, 2, le(7, 2)}},
             "cc_ToneRedefine",
             "cc_ToneRedefine(1001, 3, \"00 00 00 00 F6 FF 34 12 07 00 0A 00 14 00 00 00 00 00\", 32768)"},
            // A data-link-state read without entries asks for SAPI 0, CES 0.
            {UCIS_EXID_GETDLINKSTATE, {}, "cc_GetDLinkState", "cc_GetDLinkState(1001, \"00 00\")"},
        };
        for (auto &c : cases) {
            // The check below compares the full list of calls of one name. Without the clear, the
            // second cc_SndMsg row would also see the calls of the first.
            t.clear();
            // A row without entries passes a null block, so the cc_StopTone and cc_GetDLinkState
            // rows also cover an extension called with no parameters.
            UCParmBlk *b = c.parms.empty() ? nullptr : block(c.parms);
            // 0x21 is 33, the first argument cc_CallProgress and cc_SndMsg are expected to get;
            // the other calls work on the line and get 1001. No place for an answer is given, and
            // the data-link-state read must still return 0.
            EXPECT_EQ(extension()(1001, 0x21, c.id, b, nullptr, 0x8000), 0) << c.isdn;
            EXPECT_EQ(t.of(c.isdn), (std::vector<std::string>{c.want})) << c.isdn;
            // The ISDN result is the extension's result.
            t.set_result(c.isdn, -5);
            // The value -5 tells a result passed through from a plain -1 made by the adapter
            // itself.
            EXPECT_EQ(extension()(1001, 0x21, c.id, b, nullptr, 0x8000), -5) << c.isdn;
            // Back to success, because a later row may use the same ISDN function and expects 0
            // from its first call.
            t.set_result(c.isdn, 0);
            ccgen_parm_free(b);
        }
    });
}

// Bad parameters and ids: -1 and 906 on the line, with no ISDN call.
TEST(UcisExtension, BadRequestsAreRefusedBeforeAnyIsdnCall) {
    // Most rows spoil one thing only: a size, a parameter number or a set. The row with a good
    // data-link entry before the bad one shows that the whole list is checked before anything is
    // sent.
    KVRN_IN_CHILD({
        Tki t = load();
        std::vector<unsigned char> big(255, 0x11);
        struct Case {
            // Printed when a check fails; several rows share an id, so the id alone would not tell
            // which one it was.
            const char *what;
            int id;
            // Left empty for the ids that are refused as such and for the end point called without
            // its entry.
            std::vector<Entry> parms;
        } cases[] = {
            {"frequency of 4 bytes", UCIS_EXID_PLAYTONE, {{UCIS_SET_TONE, UCIS_PARM_TONE_FREQ1, 4, le(350, 4)}}},
            {"tone parameter 8", UCIS_EXID_PLAYTONE, {{UCIS_SET_TONE, 8, 2, le(1, 2)}}},
            {"data-link set for a tone", UCIS_EXID_PLAYTONE, {{UCIS_SET_DLINK, 1, 1, le(1, 1)}}},
            {"unknown set", UCIS_EXID_SETDLINKSTATE, {{0x4999, 1, 1, le(1, 1)}}},
            {"CES of 4 bytes", UCIS_EXID_GETDLINKSTATE, {{UCIS_SET_DLINK, 1, 4, le(1, 4)}}},
            {"unknown data-link parameter", UCIS_EXID_SNDFRAME, {{UCIS_SET_DLINK, 3, 4, le(1, 4)}}},
            {"element data of 255", UCIS_EXID_SNDFRAME, {{UCIS_SET_IE, 1, 255, big}}},
            {"element data of 255 in a message", UCIS_EXID_SNDMSG, {{UCIS_SET_IE, 1, 255, big}}},
            {"message type of 1 byte", UCIS_EXID_SNDNONCALLMSG, {{UCIS_SET_SNDMSG, 1, 1, le(5, 1)}}},
            {"indicator of 1 byte", UCIS_EXID_CALLPROGRESS, {{UCIS_SET_CALLPROGRESS, 1, 1, le(5, 1)}}},
            {"signal type of 4 bytes", UCIS_EXID_TONEREDEFINE, {{UCIS_SET_CALLPROGRESS, 2, 4, le(5, 4)}}},
            {"bad entry after good ones",
             UCIS_EXID_SNDNONCALLMSG,
             {{UCIS_SET_DLINK, 1, 1, le(1, 1)}, {UCIS_SET_GENERIC, 4, 4, le(1, 4)}}},
            {"id 0", 0, {}},
            {"id 16", 16, {}},
            {"end point without its entry", UCIS_EXID_GETENDPOINT, {}},
            {"end point with another entry", UCIS_EXID_GETENDPOINT, {{UCIS_SET_GENERIC, 6, 4, le(0, 4)}}},
        };
        for (auto &c : cases) {
            // Needed because the whole journal is compared below, and the previous row left its
            // own error record there.
            t.clear();
            UCParmBlk *b = c.parms.empty() ? nullptr : block(c.parms);
            // Starts as null, so any block handed back by a refused request shows up.
            UCParmBlk *ret = nullptr;
            EXPECT_EQ(extension()(1001, 0x21, c.id, b, &ret, 0x8000), -1) << c.what;
            // Compares the complete journal, not the calls of one name. This single record
            // therefore also proves that no ISDN function was reached.
            EXPECT_EQ(t.journal(), (std::vector<std::string>{"isdntk_set_lasterr(1001, 906)"})) << c.what;
            EXPECT_EQ(ret, nullptr) << c.what;
            ccgen_parm_free(b);
        }

        // The end point with its right entry is not supported: 900.
        t.clear();
        UCParmBlk *b = block({{UCIS_SET_GENERIC, UCIS_PARM_EVENTDATAP, 4, le(0, 4)}});
        EXPECT_EQ(extension()(1001, 0, UCIS_EXID_GETENDPOINT, b, nullptr, 0x8000), -1);
        EXPECT_EQ(t.journal(), (std::vector<std::string>{"isdntk_set_lasterr(1001, 900)"}));
        ccgen_parm_free(b);
    });
}

// The scripted values show how answers are narrowed. Length 258 is 0x102, whose low byte 2 leaves
// just C1 C2 as data, and CES 0x101 is reported in one byte as 1. The state values and the
// network's call reference come back as four-byte entries.
TEST(UcisExtension, ReadsAnswerWithANewBlockOnlyWhenTheyWork) {
    KVRN_IN_CHILD({
        Tki t = load();
        t.set_result("bchan_state", 2);
        t.set_result("dchan_state", 3);
        t.set_result("dlink_state", 5);
        t.set_result("net_crv", 0x1234);
        // A frame whose length field is 258 is reported with its low byte.
        L2_BLK frame;
        std::memset(&frame, 0, sizeof frame);
        frame.sapi = 1;
        frame.ces = 4;
        frame.length = 258;
        frame.data[0] = 0xC1;
        frame.data[1] = 0xC2;
        t.set_ptr("frame", &frame);
        NONCRN_BLK msg;
        std::memset(&msg, 0, sizeof msg);
        msg.nSapi = 0;
        msg.nCes = 0x101;
        msg.length = 3;
        msg.data[0] = 8;
        msg.data[1] = 0x75;
        msg.data[2] = 0x7F;
        t.set_ptr("noncall_msg", &msg);

        struct Case {
            int id;
            const char *isdn;
            // The order counts: parameter 1, the CES, comes before parameter 2, the SAPI, and the
            // data comes last. For the frame that is 4, then 1, then C1 C2.
            std::vector<Entry> want;
        } cases[] = {
            {UCIS_EXID_GETBCHANSTATE, "cc_GetBChanState", {{UCIS_SET_CHANSTATE, 1, 4, le(2, 4)}}},
            {UCIS_EXID_GETDCHANSTATE, "cc_GetDChanState", {{UCIS_SET_CHANSTATE, 2, 4, le(3, 4)}}},
            {UCIS_EXID_GETDLINKSTATE, "cc_GetDLinkState", {{UCIS_SET_DLINK, 3, 4, le(5, 4)}}},
            {UCIS_EXID_GETNETCRV, "cc_GetNetCRV", {{UCIS_SET_GENERIC, 6, 4, le(0x1234, 4)}}},
            {UCIS_EXID_GETFRAME,
             "cc_GetFrame",
             {{UCIS_SET_DLINK, 1, 1, le(4, 1)},
              {UCIS_SET_DLINK, 2, 1, le(1, 1)},
              {UCIS_SET_IE, 1, 2, bytes({0xC1, 0xC2})}}},
            {UCIS_EXID_GETNONCALLMSG,
             "cc_GetNonCallMsg",
             {{UCIS_SET_DLINK, 1, 1, le(1, 1)},
              {UCIS_SET_DLINK, 2, 1, le(0, 1)},
              {UCIS_SET_IE, 1, 3, bytes({8, 0x75, 0x7F})}}},
        };
        for (auto &c : cases) {
            // A fresh null for each row, so a block found afterwards was made by this read.
            UCParmBlk *ret = nullptr;
            EXPECT_EQ(extension()(1001, 0x21, c.id, nullptr, &ret, 0x8000), 0) << c.isdn;
            ASSERT_NE(ret, nullptr) << c.isdn;
            EXPECT_EQ(entries(ret), c.want) << c.isdn;
            // The block belongs to the caller once the read has succeeded.
            ccgen_parm_free(ret);

            // A failed read gives its result and no block.
            t.set_result(c.isdn, -2);
            // The variable still holds the address of the block just freed. Unless it is reset, a
            // failed read that leaves it alone would look as if it had returned a block.
            ret = nullptr;
            // The counters run on across the rows, so the failed read is judged by the difference,
            // not by the totals.
            int before = ccgen_journal_calls("add_parm") + ccgen_journal_calls("add_parm_data");
            EXPECT_EQ(extension()(1001, 0x21, c.id, nullptr, &ret, 0x8000), -2) << c.isdn;
            EXPECT_EQ(ret, nullptr) << c.isdn;
            // The ISDN result is looked at before the answer is begun: a failed read adds no entry
            // at all, rather than building a block and dropping it.
            EXPECT_EQ(ccgen_journal_calls("add_parm") + ccgen_journal_calls("add_parm_data"), before) << c.isdn;
        }
    });
}

// An answer the core cannot build whole is released, and the read fails.
TEST(UcisExtension, AnAnswerBlockTheCoreCannotBuildIsNotHandedBack) {
    // The ISDN read itself works here; it is the core's add_parm_data, used for the frame's data,
    // that fails. The extension then has to return -1 although cc_GetFrame succeeded. One release
    // is expected for both entries, as they hang together in one block.
    KVRN_IN_CHILD({
        load();
        ccgen_set_result("add_parm_data", -1);
        UCParmBlk *ret = nullptr;
        EXPECT_EQ(extension()(1001, 0, UCIS_EXID_GETFRAME, nullptr, &ret, 0x8000), -1);
        EXPECT_EQ(ret, nullptr);
        // The two data-link entries already made are given back to the core.
        EXPECT_EQ(core_of("free_extdata"), (std::vector<std::string>{"free_extdata(block)"}));
    });
}

// A synchronous extension marks the line only while it runs: its completion
// then goes to the runtime where the request waits, and afterwards the
// line's asynchronous completions reach the core again.
TEST(UcisExtension, SynchronousExtensionGivesTheLineBackToAsynchronousCompletions) {
    // Three extensions run with mode 0, each followed by a completion fired from outside, which
    // must reach the core. For the play, 0x851 arrives during the call: the core gets no event and
    // the runtime's queue holds it. The same 0x851 fired afterwards reaches the core as 0x868. The
    // last extension is refused with -1 for its missing entry, so the line's mode must be restored
    // on that early way out too.
    KVRN_IN_CHILD({
        Tki t = load();
        int dev = 0;
        ASSERT_EQ(open_ex(":N_tkiB1T1", &dev, 0), 0);
        UCParmBlk *ret = nullptr;
        EXPECT_EQ(extension()(dev, 0, UCIS_EXID_GETBCHANSTATE, nullptr, &ret, 0), 0);
        ccgen_parm_free(ret);
        ccgen_events_clear();
        unsigned char data[21] = {0, 0x31};
        t.fire(dev, 0x80C, 21, data);
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x80C);

        // A synchronous play whose completion arrives while it waits.
        t.set_result("during_cc_PlayTone", 0x851);
        ccgen_events_clear();
        EXPECT_EQ(extension()(dev, 0, UCIS_EXID_PLAYTONE, nullptr, nullptr, 0), 0);
        EXPECT_EQ(ccgen_event_count(), 0);
        kq_waitevt(0);
        EXPECT_EQ(kq_getevttype(), 0x851);
        EXPECT_EQ(kq_getevtdev(), dev);
        t.set_result("during_cc_PlayTone", 0);
        t.fire(dev, 0x851, 21, data);
        ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x868) << "a tone completion is an extension event";

        // Also for an extension that makes no ISDN request.
        EXPECT_EQ(extension()(dev, 0, UCIS_EXID_GETENDPOINT, nullptr, nullptr, 0), -1);
        ccgen_events_clear();
        t.fire(dev, 0x80C, 21, data);
        EXPECT_EQ(ccgen_event_count(), 1);
    });
}

}  // namespace
