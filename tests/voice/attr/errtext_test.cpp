// The error texts: every code of the table answers its text; codes outside
// it go to the companion libraries' hooks, the fax library's first.
#include <gtest/gtest.h>

#include <string>

#include "attr_fixture.h"

namespace {

using vcqn5test::BareDevice;
using vcqn5test::HandDevice;

// A few rows of the library's table, by their exact words.
struct Text {
    int code;
    const char *text;
};

const Text kSomeTexts[] = {
    {0, "No error"},
    {11, "Wait-for-rings stopped by user"},
    {69, "Invalid Freq Component Values in Tone Template Description"},
    {96, "Command not supported"},
    {115, "Channel is already disconnected from TDbus"},
    {147, "Feature Disabled"},
};

TEST(ErrorTexts, EveryCodeOfTheTableAnswersItsText) {
    HandDevice d(1720);
    int pairs = 0;
    for (; vc_errtbl[pairs].errcode != -1; ++pairs) {
        d.attr.lasterr = static_cast<unsigned>(vc_errtbl[pairs].errcode);
        EXPECT_STREQ(vc_errmsgp(d.dev), vc_errtbl[pairs].errmsg) << "code " << vc_errtbl[pairs].errcode;
    }
    EXPECT_EQ(pairs, 61);
    EXPECT_STREQ(vc_errtbl[pairs].errmsg, "");
    for (const Text &t : kSomeTexts) {
        d.attr.lasterr = static_cast<unsigned>(t.code);
        EXPECT_STREQ(vc_errmsgp(d.dev), t.text) << "code " << t.code;
    }
}

TEST(ErrorTexts, UnknownCodeAndMissingRecord) {
    HandDevice d(1721);
    d.attr.lasterr = 101;
    EXPECT_STREQ(vc_errmsgp(d.dev), "Unknown error");
    d.attr.lasterr = 0xFFFFFFFFu;  // -1 ends the table; it is no code of it
    EXPECT_STREQ(vc_errmsgp(d.dev), "Unknown error");
    BareDevice b(1722);
    EXPECT_STREQ(vc_errmsgp(b.dev), "Unknown error");
    EXPECT_STREQ(vc_errmsgp(99999), "Unknown error");
}

// Companion hooks: each serves the codes of its own range and counts its calls.
int g_fax_calls, g_pbx_calls;
int fax_hook(int, char **text) {
    ++g_fax_calls;
    static char t[] = "fax text";
    *text = t;
    return 3;
}
int fax_declines(int, char **) {
    ++g_fax_calls;
    return 0;
}
int pbx_hook(int, char **text) {
    ++g_pbx_calls;
    static char t[] = "pbx text";
    *text = t;
    return 7;
}
int fax_serves_without_text(int, char **) {
    ++g_fax_calls;
    return 3;
}

struct HookCase {
    const char *name;
    VC_ERRHOOK fax;
    VC_ERRHOOK pbx;
    const char *text;
    int fax_calls;
    int pbx_calls;
};

const HookCase kHooks[] = {
    {"both installed, fax serves", fax_hook, pbx_hook, "fax text", 1, 0},
    {"fax declines, pbx serves", fax_declines, pbx_hook, "pbx text", 1, 1},
    {"only pbx", nullptr, pbx_hook, "pbx text", 0, 1},
    {"only fax, declining", fax_declines, nullptr, "Unknown error", 1, 0},
    {"fax serves but gives no text", fax_serves_without_text, pbx_hook, "pbx text", 1, 1},
    {"none", nullptr, nullptr, "Unknown error", 0, 0},
};

TEST(ErrorTexts, CompanionHooksAreAskedInOrder) {
    HandDevice d(1723);
    for (const HookCase &c : kHooks) {
        SCOPED_TRACE(c.name);
        g_fax_calls = g_pbx_calls = 0;
        _vc_chainerr(c.fax);
        _vc_chainzp7err(c.pbx);
        d.attr.lasterr = 200;
        EXPECT_STREQ(vc_errmsgp(d.dev), c.text);
        EXPECT_EQ(g_fax_calls, c.fax_calls);
        EXPECT_EQ(g_pbx_calls, c.pbx_calls);
        // A code of the table never reaches a hook.
        g_fax_calls = g_pbx_calls = 0;
        d.attr.lasterr = EVC_NOTIMP;
        EXPECT_STREQ(vc_errmsgp(d.dev), "Function not implemented");
        EXPECT_EQ(g_fax_calls + g_pbx_calls, 0);
    }
    _vc_dechainerr(nullptr);
    _vc_chainzp7err(nullptr);
}

}  // namespace
