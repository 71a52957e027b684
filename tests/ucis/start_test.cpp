// The adapter's bootstrap: the start list, the tables handed back, the
// alarm source registration and its failure, stop, and the trace lines.
#include "adapter_fixture.h"
#include "trace_capture.h"

using namespace ucistest;

namespace {

// Fills the caller's array with two entries of the same library name around a foreign one, so a
// test can tell which of the two blocks the start uses. The returned list points into e, so e has
// to outlive it. The names are static because the entries hold pointers to them after this
// function has returned.
UCStartList two_isdn_entries(UCParmBlk *first, UCParmBlk *second, UCStartEntry (&e)[3]) {
    static char other[] = "UC_OTHER_LIB", isdn[] = "UC_ISDN_LIB";
    e[0] = {isdn, first};
    e[1] = {other, nullptr};
    e[2] = {isdn, second};
    return UCStartList{3, e};
}

// Returns the indexes of the non-null words in ascending order. Counting starts at 1 because word
// 0 holds a number and not a function, and it runs up to and including slots, so the table must
// have slots + 1 words.
std::vector<int> filled_words(UC_FUNC *t, int slots) {
    std::vector<int> out;
    for (int w = 1; w <= slots; ++w)
        if (t[w])
            out.push_back(w);
    return out;
}

// Comparing whole index lists catches a word that went missing as well as one filled by mistake,
// so offering a further function means extending the list here. Word 0 of both tables is read as
// an integer and has to be 1. The journal must show a single registration even though the start
// list names the ISDN library twice.
TEST(UcisStart, TablesHoldExactlyTheOfferedWordsAndAlarmSourceIsRegisteredOnce) {
    KVRN_IN_CHILD({
        UCStartEntry e[3];
        UCStartList list = two_isdn_entries(nullptr, nullptr, e);
        load(&list);
        UC_FUNC *lib = cclib();
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(reinterpret_cast<intptr_t>(lib[0]), 1);
        EXPECT_EQ(filled_words(lib, UCIS_CCLIB_SLOTS),
                  (std::vector<int>{1, 2, 3, 5, 7, 9, 13, 15, 16, 17, 18, 19, 22, 23, 27, 28, 29, 30, 31}));
        UC_FUNC *isdn = isdnfunc();
        EXPECT_EQ(reinterpret_cast<intptr_t>(isdn[0]), 1);
        EXPECT_EQ(filled_words(isdn, UCIS_ISDN_SLOTS),
                  (std::vector<int>{1,  2,  4,  5,  6,  8,  9,  10, 12, 13, 14, 15, 16, 20, 21, 23,
                                    24, 25, 26, 27, 28, 31, 32, 33, 34, 35, 37, 38, 39, 41, 42, 43,
                                    44, 45, 46, 47, 48, 49, 50, 51, 62, 63, 64, 65, 66, 68, 70}));
        auto reg = core_of("register_aso");
        ASSERT_EQ(reg.size(), 1u);
        EXPECT_EQ(reg[0], "register_aso(\"ISDNLogicalASO\")");
        ASSERT_NE(ccgen_aso(), nullptr);
        EXPECT_EQ(ccgen_aso()->id, CCGEN_ASO_ID);
        EXPECT_EQ(ccgen_aso()->thirty_four, 34);
        EXPECT_EQ(ccgen_aso()->five, 5);
    });
}

// Runs the start twice with the enabling block in a different place. Here it sits in the first
// ISDN entry and the disabled block in the last one, so event 0x828 must come out unchanged.
TEST(UcisStart, SecondIsdnEntryConfigures) {
    KVRN_IN_CHILD({
        // Only the second block turns extension events on: 0x828 then becomes
        // an extension event with id 36.
        UCParmBlk *off = nullptr, *on = nullptr;
        ccgen_parm_add(&off, UCIS_SET_GENERIC, 1, 1, 0);
        ccgen_parm_add(&on, UCIS_SET_GENERIC, UCIS_PARM_EXTENSION_EVENTS, 1, 1);
        UCStartEntry e[3];
        UCStartList list = two_isdn_entries(on, off, e);
        Tki t = load(&list);
        unsigned char data[21] = {};
        t.fire(5, 0x828, 21, data);
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x828) << "the first entry's block must not configure";
        ccgen_parm_free(off);
        ccgen_parm_free(on);
    });
    // The same event with the enabling block in the last ISDN entry and no block in the first. It
    // now arrives as 0x868, and its data carries a pointer to the extension block, which is copied
    // out with memcpy because the offset in a byte buffer promises no alignment. The block goes to
    // word 28 together with its event type before the parameter list is freed.
    KVRN_IN_CHILD({
        UCParmBlk *on = nullptr;
        ccgen_parm_add(&on, UCIS_SET_GENERIC, UCIS_PARM_EXTENSION_EVENTS, 1, 1);
        UCStartEntry e[3];
        UCStartList list = two_isdn_entries(nullptr, on, e);
        Tki t = load(&list);
        unsigned char data[21] = {};
        t.fire(5, 0x828, 21, data);
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x868);
        void *ext = nullptr;
        std::memcpy(&ext, ev[0].data + UC_EVTDATA_EXTP, sizeof ext);
        ASSERT_NE(ext, nullptr);
        EXPECT_EQ(static_cast<unsigned char *>(ext)[0], 36);
        word<int (*)(void *, int)>(cclib(), 28)(ext, 0x868);
        ccgen_parm_free(on);
    });
}

// The refusal has to be chosen before load, since the registration happens during the start. With
// no hook installed, the recording library has nowhere to post and answers -1 itself, and the
// core's event count stays at 0.
TEST(UcisStart, FailedAlarmRegistrationReturnsMinusOneAndLeavesEventsToRuntime) {
    KVRN_IN_CHILD({
        ccgen_set_result("register_aso", -1);
        Tki t = load(nullptr, -1);
        EXPECT_EQ(t.calls("cc_WorkingUnderUC"), 0) << "no hook after a failed start";
        EXPECT_EQ(t.fire(5, 0x822, 0, nullptr), -1) << "without the hook events go to the runtime";
        EXPECT_EQ(ccgen_event_count(), 0);
    });
}

// Capture is switched on before load so that the line written by stop can be found afterwards. The
// journal is compared before the second stop, which would add another deregister_aso entry. That
// second call shows that a refused deregistration turns the answer from 1 into -1.
TEST(UcisStart, StopDeregistersAndAnswersOne) {
    KVRN_IN_CHILD({
        TlgTestCapture(1);
        load();
        auto stop = word<int (*)()>(cclib(), 17);
        EXPECT_EQ(stop(), 1);
        EXPECT_EQ(core_of("deregister_aso"), (std::vector<std::string>{"deregister_aso(81)"}));
        bool seen = false;
        for (int i = 0; i < TlgTestLineCount(); ++i)
            if (std::string(TlgTestLine(i)).find("0,0x0,ucis_Stop(),return 1") != std::string::npos)
                seen = true;
        EXPECT_TRUE(seen);
        ccgen_set_result("deregister_aso", -1);
        EXPECT_EQ(stop(), -1);
    });
}

// The low 10 bits stay in place, and bits 10 to 15 of the short form become bits 26 to 31 of the
// long one. For example 0x0401 has bits 10 and 0 set, which gives 0x04000000 + 1 = 0x04000001.
TEST(UcisStart, CrnThunksMoveTheHighBits) {
    KVRN_IN_CHILD({
        load();
        auto to32 = word<int (*)(unsigned short, int *)>(cclib(), 18);
        auto to16 = word<int (*)(int, unsigned short *)>(cclib(), 19);
        struct {
            unsigned short c16;
            // Unsigned, because 0xFC0003FF does not fit an int and would be a narrowing error in
            // the braces below.
            unsigned c32;
        } cases[] = {{0xFFFF, 0xFC0003FF}, {0x0401, 0x04000001}, {0x0000, 0}};
        for (auto &c : cases) {
            // Both outputs start from zero in each round, so a value left over from the row before
            // cannot satisfy the check.
            int v = 0;
            EXPECT_EQ(to32(c.c16, &v), 0);
            EXPECT_EQ(static_cast<unsigned>(v), c.c32) << c.c16;
            unsigned short back = 0;
            EXPECT_EQ(to16(static_cast<int>(c.c32), &back), 0);
            EXPECT_EQ(back, c.c16);
        }
        unsigned short h = 0;
        to16(0x07FFFC01, &h);
        EXPECT_EQ(h, 0x0401) << "bits 10 to 25 are lost";
    });
}

// The adapter's start, stop and refused-stop lines, held to a fixed listing.
TEST(UcisStart, TraceLinesOfStartAndStop) {
    // load runs inside the captured function, otherwise the two is_Start lines would be missing.
    // The whole vector is compared, so an extra line or a changed order fails too. A refused stop
    // writes an Error line in place of its Internal_Exit line.
    KVRN_IN_CHILD({
        std::vector<std::string> got = kvrn::test::trace_lines([] {
            load();
            auto stop = word<int (*)()>(cclib(), 17);
            stop();
            ccgen_set_result("deregister_aso", -1);
            stop();
        });
        const std::vector<std::string> want = {
            "libucis.so|-1|Internal_Entry|0,0x0,is_Start(),pStruct=0x0,pCCLIB=0x<addr>",
            "libucis.so|-1|Internal_Exit|0,0x0,is_Start(),return 0",
            "libucis.so|-1|Internal_Entry|0,0x0,ucis_Stop(),",
            "libucis.so|-1|Internal_Exit|0,0x0,ucis_Stop(),return 1",
            "libucis.so|-1|Internal_Entry|0,0x0,ucis_Stop(),",
            "libucis.so|-1|Error|0,0x0,ucis_Stop(),uc_alarmdb_DeregisterAlarmSourceObject failed",
        };
        EXPECT_EQ(got, want) << kvrn::test::as_listing(got);
    });
}

// The lines of calls forwarded to the ISDN call control, made and failed,
// held to a fixed listing.
TEST(UcisStart, TraceLinesOfForwardedCalls) {
    // Here load stays outside the capture, which keeps the start lines out of the listing. The
    // line device and the call reference appear in each prefix, as in 5,0x9 for the accept.
    // Restart takes no reference and shows 0x0.
    KVRN_IN_CHILD({
        Tki t = load();
        UC_FUNC *f = isdnfunc();
        auto accept = word<int (*)(int, int, int, unsigned)>(f, 1);
        auto restart = word<int (*)(int, unsigned)>(f, 25);
        std::vector<std::string> got = kvrn::test::trace_lines([&] {
            accept(5, 9, 2, 0x8000);
            restart(5, 0);
            t.set_result("cc_AcceptCall", -7);
            accept(5, 9, 2, 0x8000);
        });
        const std::vector<std::string> want = {
        "libucis.so|5|Internal_Entry|5,0x9,ucis_AcceptCall(),",
        "libucis.so|5|Internal_Exit|5,0x9,ucis_AcceptCall(),return 0",
        "libucis.so|5|Internal_Entry|5,0x0,ucis_Restart(),",
        "libucis.so|5|Internal_Exit|5,0x0,ucis_Restart(),return 0",
        "libucis.so|5|Internal_Entry|5,0x9,ucis_AcceptCall(),",
        "libucis.so|5|Error|5,0x9,ucis_AcceptCall(),cc_AcceptCall failed",
        };
        EXPECT_EQ(got, want) << kvrn::test::as_listing(got);
    });
}

}  // namespace
