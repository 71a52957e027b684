// The call operations that forward to the ISDN call control: the exact
// ISDN call each makes, the -1 of a failed call, and the operations that
// choose between calls by an argument.
#include <cstdio>
#include <functional>

#include "adapter_fixture.h"

using namespace ucistest;

namespace {

struct Wrapped {
    void *generic;
    void *isdn;
};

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
                 char n[] = "123";
                 return word<int (*)(int, char *)>(f, 27)(5, n);
             }},
        };
        for (auto &c : cases) {
            t.clear();
            EXPECT_EQ(c.call(), 0) << c.isdn;
            auto got = t.of(c.isdn);
            ASSERT_EQ(got.size(), 1u) << c.isdn;
            EXPECT_EQ(got[0].rfind(c.want, 0), 0u) << got[0];
            t.set_result(c.isdn, -7);
            EXPECT_EQ(c.call(), -1) << c.isdn;
            t.set_result(c.isdn, 0);
        }
    });
}

TEST(UcisCalls, WrappedBlocksPassTheirIsdnBlockAndNullOnesAreRefused) {
    KVRN_IN_CHILD({
        Tki t = load();
        UC_FUNC *f = isdnfunc();
        unsigned char ie[8] = {};
        Wrapped w{nullptr, ie};
        EXPECT_EQ(word<int (*)(int, int, int, void *)>(f, 35)(5, 9, 15, &w), 0);
        char p[32];
        std::snprintf(p, sizeof p, "%p", static_cast<void *>(ie));
        EXPECT_EQ(t.of("cc_SndMsg"), (std::vector<std::string>{std::string("cc_SndMsg(9, 15, ") + p + ")"}));
        EXPECT_EQ(word<int (*)(int, int, int, void *)>(f, 35)(5, 9, 15, nullptr), -1);
        EXPECT_EQ(word<int (*)(int, void *)>(f, 48)(5, nullptr), -1);
        EXPECT_EQ(word<int (*)(int, void *)>(f, 41)(5, nullptr), -1);
        EXPECT_EQ(t.calls("cc_SndMsg"), 1);
        EXPECT_EQ(t.calls("cc_SndFrame") + t.calls("cc_GetFrame"), 0);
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
