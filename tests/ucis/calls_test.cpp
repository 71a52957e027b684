// The call operations that forward to the ISDN call control: the exact
// ISDN call each makes, the -1 of a failed call, and the operations that
// choose between calls by an argument.
#include <functional>

#include "adapter_fixture.h"

using namespace ucistest;

namespace {

// The adapter hands on only the second pointer, so the first may be null.
struct Wrapped {
    void *generic;
    void *isdn;
};

// Operations on a call drop the line device 5 and pass the call 9, while operations on the line
// pass 5. Word 33 chooses its target by the parameter id: 7 becomes cc_SetMinDigits without the
// id, and 0x6C03 becomes cc_SetParm with the id kept as 27651.
TEST(UcisCalls, ForwardersMakeTheirIsdnCallAndMapFailureToMinusOne) {
    KVRN_IN_CHILD({
        Tki t = load();
        UC_FUNC *f = isdnfunc();
        char buf[32] = {};
        struct {
            const char *isdn;
            std::string want;
            std::function<int()> call;
        } cases[] = {
            {"cc_AcceptCall", "cc_AcceptCall(9, 2, 32768)",
             [&] { return word<int (*)(int, int, int, unsigned)>(f, 1)(5, 9, 2, 0x8000); }},
            {"cc_AnswerCall", "cc_AnswerCall(9, 1, 0)",
             [&] { return word<int (*)(int, int, int, unsigned)>(f, 2)(5, 9, 1, 0); }},
            {"cc_DropCall", "cc_DropCall(9, 16, 0)",
             [&] { return word<int (*)(int, int, int, unsigned)>(f, 8)(5, 9, 16, 0); }},
            {"cc_Restart", "cc_Restart(5, 0)", [&] { return word<int (*)(int, unsigned)>(f, 25)(5, 0); }},
            {"cc_HoldRej", "cc_HoldRej(9, 3)", [&] { return word<int (*)(int, int, int)>(f, 44)(5, 9, 3); }},
            {"cc_ReleaseCallEx", "cc_ReleaseCallEx(9, 32768)",
             [&] { return word<int (*)(int, int, unsigned)>(f, 68)(5, 9, 0x8000); }},
            {"cc_SetMinDigits", "cc_SetMinDigits(5, 4)",
             [&] { return word<int (*)(int, unsigned, int)>(f, 33)(5, 7, 4); }},
            {"cc_SetParm", "cc_SetParm(5, 27651, 2)",
             [&] { return word<int (*)(int, unsigned, int)>(f, 33)(5, 0x6C03, 2); }},
            {"cc_GetDChanState", "cc_GetDChanState(5, ",
             [&] { return word<int (*)(int, int, unsigned *)>(f, 13)(5, 1, reinterpret_cast<unsigned *>(buf)); }},
            {"cc_SetCallingNum", "cc_SetCallingNum(5, \"123\")",
             [&] {
                 // The entry takes a writable char pointer, so a string literal cannot be passed
                 // directly.
                 char n[] = "123";
                 return word<int (*)(int, char *)>(f, 27)(5, n);
             }},
        };
        for (auto &c : cases) {
            t.clear();
            EXPECT_EQ(c.call(), 0) << c.isdn;
            auto got = t.of(c.isdn);
            ASSERT_EQ(got.size(), 1u) << c.isdn;
            // Only the start is compared, because the cc_GetDChanState entry goes on with an
            // argument that is not fixed.
            EXPECT_EQ(got[0].rfind(c.want, 0), 0u) << got[0];
            // A result other than -1 shows that a failure is mapped and not simply passed through.
            t.set_result(c.isdn, -7);
            EXPECT_EQ(c.call(), -1) << c.isdn;
            t.set_result(c.isdn, 0);
        }
    });
}

// The block starts with its length in two bytes, low byte first. With 3 there, the three bytes A1
// 70 71 follow, and the rest of the 8-byte array is not part of the message.
TEST(UcisCalls, WrappedBlocksPassTheirIsdnBlockAndNullOnesAreRefused) {
    KVRN_IN_CHILD({
        Tki t = load();
        UC_FUNC *f = isdnfunc();
        unsigned char ie[8] = {3, 0, 0xA1, 0x70, 0x71};
        Wrapped w{nullptr, ie};
        EXPECT_EQ(word<int (*)(int, int, int, void *)>(f, 35)(5, 9, 15, &w), 0);
        EXPECT_EQ(t.of("cc_SndMsg"), (std::vector<std::string>{"cc_SndMsg(9, 15, \"03 00 A1 70 71\")"}));
        EXPECT_EQ(word<int (*)(int, int, int, void *)>(f, 35)(5, 9, 15, nullptr), -1);
        EXPECT_EQ(word<int (*)(int, void *)>(f, 48)(5, nullptr), -1);
        EXPECT_EQ(word<int (*)(int, void *)>(f, 41)(5, nullptr), -1);
        EXPECT_EQ(t.calls("cc_SndMsg"), 1);
        EXPECT_EQ(t.calls("cc_SndFrame") + t.calls("cc_GetFrame"), 0);
        // Each null record is an argument error of the line device.
        EXPECT_EQ(t.of("isdntk_set_lasterr"), (std::vector<std::string>(3, "isdntk_set_lasterr(5, 906)")));
    });
}

TEST(UcisCalls, LineStateTypeAndChannelStateNeedsARecord) {
    KVRN_IN_CHILD({
        Tki t = load();
        UC_FUNC *f = isdnfunc();
        unsigned st = 0;
        EXPECT_EQ(word<int (*)(int, int, unsigned *)>(f, 13)(5, 2, &st), -1);
        EXPECT_EQ(t.of("isdntk_set_lasterr"), (std::vector<std::string>{"isdntk_set_lasterr(5, 906)"}));
        EXPECT_EQ(word<int (*)(int, int, unsigned)>(f, 28)(5, 1, 0), -1) << "no record";
        EXPECT_EQ(t.calls("cc_SetChanState"), 0);
        int dev = 0;
        ASSERT_EQ(open_dev(":N_tkiB1T1", &dev), 0);
        EXPECT_EQ(word<int (*)(int, int, unsigned)>(f, 28)(dev, 1, 0x8000), 0);
        EXPECT_EQ(t.calls("cc_SetChanState"), 1);
    });
}

// The id decides what the untyped pointer must refer to: 264 and 263 fill a character buffer with
// the called and calling number, while 257 stores an int. That int starts at 5 so that the stored
// 0 is visible. The single cc_GetCallInfo call shows that the queries are not all forwarded.
TEST(UcisCalls, CallInformationByItsId) {
    KVRN_IN_CHILD({
        Tki t = load();
        t.set_call(0x21, 1001, "5551234", "777");
        auto info = word<int (*)(int, int, void *)>(cclib(), 7);
        char buf[48] = {};
        EXPECT_EQ(info(0x21, 264, buf), 0);
        EXPECT_STREQ(buf, "5551234");
        EXPECT_EQ(info(0x21, 263, buf), 0);
        EXPECT_STREQ(buf, "777");
        int zero = 5;
        EXPECT_EQ(info(0x21, 257, &zero), 0);
        EXPECT_EQ(zero, 0);
        EXPECT_EQ(info(0x21, 6, buf), -1);
        EXPECT_EQ(t.calls("cc_GetCallInfo"), 1);
    });
}

}  // namespace

namespace {

// The argument is the address of a char pointer, not the digits themselves. For "123" the element
// is 70, a length of 4, then 80 and the digits 31 32 33; the leading 06 00 counts these six bytes.
// Type 263 needs no digits, so null is accepted and only A1 is sent. The completion event comes
// without any event being fired, and carries the call in byte 1 and the low byte of the device in
// byte 5.
TEST(UcisCalls, SendMoreInfoSendsTheNumberElement) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto send = word<int (*)(int, int, int, void *, unsigned)>(isdnfunc(), 63);
        char digits[] = "123";
        char *info = digits;
        EXPECT_EQ(send(1001, 0x21, 264, &info, 0x8000), 0);
        EXPECT_EQ(t.of("cc_SndMsg"), (std::vector<std::string>{"cc_SndMsg(33, 15, \"06 00 70 04 80 31 32 33\")"}));
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x865);
        EXPECT_EQ(ev[0].data[1], 0x21);
        EXPECT_EQ(ev[0].data[5], 0xE9);  // 1001
        EXPECT_EQ(send(1001, 0x21, 263, nullptr, 0x8000), 0);
        EXPECT_EQ(t.of("cc_SndMsg")[1], "cc_SndMsg(33, 15, \"01 00 A1\")");

        // Refused before any ISDN call: synchronous mode, over 127 digits.
        std::string longer(128, '5');
        char *lp = longer.data();
        t.clear();
        EXPECT_EQ(send(1001, 0x21, 264, &info, 0), -1);
        EXPECT_EQ(send(1001, 0x21, 264, &lp, 0x8000), -1);
        EXPECT_EQ(t.calls("cc_SndMsg"), 0);
        EXPECT_EQ(t.of("isdntk_set_lasterr").size(), 2u);
    });
}

// The 5 of the first data link entry lands in byte 1 of the response and the 0x22 of the service
// entry in byte 3; F3 matches no value in the block. A known parameter with a size of 2 instead of
// 1 and an unknown set are both refused before the ISDN call. The blocks stay the caller's, so the
// test frees all three.
TEST(UcisCalls, RespServiceBuildsTheTerminalResponse) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto resp = word<int (*)(int, int, UCParmBlk *, unsigned)>(isdnfunc(), 70);
        UCParmBlk *blk = nullptr;
        ccgen_parm_add(&blk, UCSET_SERVREQ, 3, 1, 0);
        ccgen_parm_add(&blk, UCIS_SET_DLINK, 1, 1, 5);
        ccgen_parm_add(&blk, UCIS_SET_DLINK, 2, 1, 0);
        ccgen_parm_add(&blk, UCIS_SET_SERVREQ, 1, 1, 0x22);
        EXPECT_EQ(resp(1001, 0, blk, 0), 0);
        EXPECT_EQ(t.of("cc_TermRegisterResponse"),
                  (std::vector<std::string>{"cc_TermRegisterResponse(1001, \"00 05 F3 22 00 00\")"}));
        EXPECT_EQ(resp(1001, 0, blk, 0x8000), -1) << "asynchronous mode";
        UCParmBlk *wide = nullptr;
        ccgen_parm_add(&wide, UCIS_SET_DLINK, 1, 2, 5);
        UCParmBlk *unknown = nullptr;
        ccgen_parm_add(&unknown, 0x4999, 1, 1, 5);
        EXPECT_EQ(resp(1001, 0, wide, 0), -1);
        EXPECT_EQ(resp(1001, 0, unknown, 0), -1);
        EXPECT_EQ(t.calls("cc_TermRegisterResponse"), 1);
        for (UCParmBlk *b : {blk, wide, unknown})
            ccgen_parm_free(b);
    });
}

TEST(UcisCalls, GetUserInfoAnswersANewBlockWhateverTheOutPointerHeld) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto get = word<int (*)(int, int, UCParmBlk **)>(isdnfunc(), 66);
        // The caller's pointer still holds an older block: the answer is a
        // block of its own, and the older block is left as it was.
        UCParmBlk *old = block({{UCIS_SET_DLINK, 1, 1, {5}}});
        UCParmBlk *got = old;
        EXPECT_EQ(get(5, 0, &got), 0);
        EXPECT_EQ(t.calls("cc_GetInfoElem"), 1);
        ASSERT_NE(got, nullptr);
        EXPECT_NE(got, old);
        EXPECT_EQ(entries(got), (std::vector<Entry>{{UCIS_SET_IE, 2, 0, {}}}));
        EXPECT_EQ(entries(old), (std::vector<Entry>{{UCIS_SET_DLINK, 1, 1, {5}}}));
        ccgen_parm_free(old);
        if (got && got != old)
            ccgen_parm_free(got);
    });
}

// One bit can stand for several ISDN bits: 0x2 becomes 16388, which is 0x4004. Bit 0x200 is
// accepted without an ISDN call, while bit 20 is an argument error. For 0x80101 with action 3 the
// first mask is 49185, or 0xC021, and a second call follows for 0x4000 alone with action 2.
TEST(UcisCalls, EventMaskBitsMapToIsdnBits) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto set = word<int (*)(int, unsigned, int)>(isdnfunc(), 31);
        EXPECT_EQ(set(5, 0x2, 0), 0);
        EXPECT_EQ(t.of("cc_SetEvtMsk"), (std::vector<std::string>{"cc_SetEvtMsk(5, 16388, 0)"}));
        t.clear();
        EXPECT_EQ(set(5, 0x200, 0), 0);
        EXPECT_EQ(t.calls("cc_SetEvtMsk"), 0);
        EXPECT_EQ(set(5, 1u << 20, 0), -1);
        EXPECT_EQ(t.of("isdntk_set_lasterr"), (std::vector<std::string>{"isdntk_set_lasterr(5, 906)"}));
        t.clear();
        EXPECT_EQ(set(5, 0x80101, 3), 0);
        EXPECT_EQ(t.of("cc_SetEvtMsk"),
                  (std::vector<std::string>{"cc_SetEvtMsk(5, 49185, 3)", "cc_SetEvtMsk(5, 16384, 2)"}));
    });
}

// A synchronous more-digits request marks its line only while it runs: its
// completion afterwards reaches the core, not the runtime.
TEST(UcisCalls, SynchronousRequestGivesTheLineBackToAsynchronousCompletions) {
    // The last argument 0 selects synchronous mode. Call 0x31 is recorded on the opened line
    // beforehand, and byte 1 of the fired data names the same call. Events from the open and the
    // request are cleared first, so the one left must come from the later completion. A number
    // type of 999 is refused.
    KVRN_IN_CHILD({
        Tki t = load();
        int dev = 0;
        ASSERT_EQ(open_ex(":N_tkiB1T1", &dev, 0), 0);
        t.set_call(0x31, dev, "12", "");
        auto req = word<int (*)(int, int, int, int, int, unsigned)>(isdnfunc(), 62);
        EXPECT_EQ(req(dev, 0x31, 264, 4, 10, 0), 0);
        EXPECT_EQ(t.of("cc_GetMoreDigits"), (std::vector<std::string>{"cc_GetMoreDigits(49, 4, 10, 0)"}));
        ccgen_events_clear();
        unsigned char data[21] = {0, 0x31};
        t.fire(dev, 0x80C, 21, data);
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x863) << "more digits under the new model";
        EXPECT_EQ(req(dev, 0x31, 999, 4, 10, 0), -1);
    });
}

// The event is delivered by the release itself; the test fires nothing. When cc_ReleaseCall fails
// no event is added, so the count stays at 1.
TEST(UcisCalls, ReleaseDeliversReleaseCall) {
    KVRN_IN_CHILD({
        Tki t = load();
        auto rel = word<int (*)(int, int)>(isdnfunc(), 23);
        EXPECT_EQ(rel(5, 0x44), 0);
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x859);
        EXPECT_EQ(ev[0].info.datasize, 0);
        t.set_result("cc_ReleaseCall", -1);
        EXPECT_EQ(rel(5, 0x44), -1);
        EXPECT_EQ(ccgen_event_count(), 1);
    });
}

}  // namespace

namespace {

// The last two fields are named after their byte offsets because their use depends on the service
// type: type 2 passes word12 and then word8 to cc_CallAck, and type 4 takes the requested number
// type from word12.
struct Ack {
    int type, rsv, word8, word12;
};

// The three service types differ in the modes they accept and in what they deliver. Type 2 works
// only synchronously, so the refused first attempt leaves no cc_CallAck entry and exactly one is
// expected after the second. Type 3 succeeds in both modes, but the count is still 0 after the
// synchronous call. Type 4 with 263 turns into cc_ReqANI, whose buffer address varies, so only the
// start of that entry is compared.
TEST(UcisCalls, CallAcknowledgeByServiceType) {
    KVRN_IN_CHILD({
        Tki t = load();
        int dev = 0;
        ASSERT_EQ(open_ex(":N_tkiB1T1", &dev, 0), 0);
        auto ack = word<int (*)(int, int, void *, unsigned)>(isdnfunc(), 4);
        Ack isdn{2, 0, 18, 1};
        EXPECT_EQ(ack(dev, 0x21, &isdn, 0x8000), -1) << "service type 2 needs synchronous mode";
        EXPECT_EQ(ack(dev, 0x21, &isdn, 0), 0);
        EXPECT_EQ(t.of("cc_CallAck"), (std::vector<std::string>{"cc_CallAck(33, 1, 18)"}));
        EXPECT_EQ(ack(dev, 0x21, nullptr, 0), -1);

        // Proceeding: an event only in asynchronous mode.
        Ack proc{3, 0, 0, 0};
        EXPECT_EQ(ack(dev, 0x21, &proc, 0), 0);
        EXPECT_EQ(ccgen_event_count(), 0);
        EXPECT_EQ(ack(dev, 0x21, &proc, 0x8000), 0);
        auto ev = events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].info.uc_evt, 0x866);

        // Setup acknowledge asking for the calling number: the receive
        // buffer stays the call's until the call is dropped.
        t.clear();
        Ack setup{4, 0, 3, 263};
        EXPECT_EQ(ack(dev, 0x21, &setup, 0x8000), 0);
        auto req = t.of("cc_ReqANI");
        ASSERT_EQ(req.size(), 1u);
        EXPECT_EQ(req[0].rfind("cc_ReqANI(33, 0x", 0), 0u) << req[0];
        EXPECT_EQ(word<int (*)(int, int, int, unsigned)>(isdnfunc(), 8)(dev, 0x21, 16, 0), 0);
    });
}

}  // namespace

namespace {

// The reverse of the mapping that word 31 applies: four ISDN bits come back as three, because
// 0x4000 and 0x4 together are what 0x2 sets. The mask is installed under the name "evtmsk", not
// under that of an ISDN call. A failing cc_CauseValue is returned as -1.
TEST(UcisCalls, ExportedEventMaskMapsIsdnBitsBack) {
    KVRN_IN_CHILD({
        Tki t = load();
        // Exported by name: found in the process once the core has loaded it.
        auto ucis_GetEvtMsk = reinterpret_cast<int (*)(int, int *)>(dlsym(RTLD_DEFAULT, "ucis_GetEvtMsk"));
        auto ucis_CauseValue = reinterpret_cast<int (*)(int)>(dlsym(RTLD_DEFAULT, "ucis_CauseValue"));
        ASSERT_NE(ucis_GetEvtMsk, nullptr);
        ASSERT_NE(ucis_CauseValue, nullptr);
        t.set_result("evtmsk", 0x4000 | 0x8000 | 0x20 | 0x4);
        int mask = 0;
        EXPECT_EQ(ucis_GetEvtMsk(5, &mask), 0);
        EXPECT_EQ(mask, 0x80000 | 0x100 | 0x2);
        EXPECT_EQ(ucis_CauseValue(5), 0);
        t.set_result("cc_CauseValue", -1);
        EXPECT_EQ(ucis_CauseValue(5), -1);
    });
}

}  // namespace
