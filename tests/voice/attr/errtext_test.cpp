// The error texts: every code of the table answers its text; codes outside
// it go to the companion libraries' hooks, the fax library's first.
#include <gtest/gtest.h>

#include <string>

#include "attr_fixture.h"

namespace {

using vcqn5test::BareDevice;
using vcqn5test::HandDevice;

struct Text {
    int code;
    const char *text;
};

const Text kTexts[] = {
    {0, "No error"},
    {1, "System error"},
    {2, "Firmware error"},
    {3, "I/O function timeout"},
    {4, "IOTT structure error"},
    {5, "TPT structure error"},
    {6, "Parameter error"},
    {7, "Device descriptor error"},
    {8, "Function not supported"},
    {9, "Device busy"},
    {10, "Device idle"},
    {11, "Wait-for-rings stopped by user"},
    {12, "Bad/Unsupported WAV File"},
    {13, "Bad XPB structure"},
    {14, "Data format not supported"},
    {15, "Function not implemented"},
    {16, "Invalid Resource Sub Command"},
    {17, "Invalid channel number"},
    {18, "Invalid Resource ID"},
    {19, "No resource available to assign"},
    {20, "Resource DSP error"},
    {21, "Channel in use"},
    {22, "Resource Ack Timeout"},
    {23, "Unsupported Resource Command ID"},
    {65, "Bad Tone Template ID"},
    {66, "Max number of Templates Exists"},
    {67, "Invalid Sub Command Number"},
    {68, "Invalid Channel Number Specified"},
    {69, "Invalid Freq Component Values in Tone Template Description"},
    {70, "Invalid Cadence Component Values in Tone Template Description"},
    {71, "Invalid Ascii Value in Tone Template Description"},
    {72, "Invalid Dig_Type Value in Tone Template Description"},
    {73, "Invalid Message Status Setting"},
    {74, "Invalid Number of Speed/Volume Adjustment Blocks"},
    {75, "Must Specify either SV_SPEEDTBL or SV_VOLUMETBL"},
    {76, "Invalid Table Size Specified"},
    {77, "An Entry in SV_SVMT was out of Range"},
    {78, "Reset to Default was Requested but size was non-zero"},
    {79, "Invalid tg_dflag field in Tone Generation Template"},
    {80, "Invalid Freq Component in Tone Generation Template"},
    {81, "Invalid Amplitude Value in Tone Generation Template"},
    {89, "Blocking Command is in progress"},
    {96, "Command not supported"},
    {97, "Switching Handler Library is busy"},
    {98, "Invalid Switching Handler index number"},
    {99, "Switching Handler Library has not been initialized"},
    {100, "Switching Handler Clock fallback failed"},
    {102, "Switching Handler is not Present"},
    {106, "Invalid Switching Handler Bus Mode"},
    {111, "Invalid local timeslot (Channel)"},
    {112, "Invalid local timeslot type"},
    {113, "External timeslot not supported at current clock rate"},
    {114, "Channel is already connected to TDbus"},
    {115, "Channel is already disconnected from TDbus"},
    {128, "Caller ID info/sub-msg not available"},
    {129, "Caller ID private or blocked"},
    {130, "Caller ID Out of Area"},
    {144, "Unable to locate value in registry"},
    {145, "Filename doesn't exist or not valid TSF"},
    {146, "TSF Data not consolidated"},
    {147, "Feature Disabled"},
};

TEST(ErrorTexts, EveryCodeOfTheTableAnswersItsText) {
    HandDevice d(1720);
    for (const Text &t : kTexts) {
        d.attr.lasterr = static_cast<unsigned>(t.code);
        EXPECT_STREQ(vc_errmsgp(d.dev), t.text) << "code " << t.code;
    }
    int pairs = 0;
    while (vc_errtbl[pairs].errcode != -1)
        ++pairs;
    EXPECT_EQ(pairs, 61);
    EXPECT_STREQ(vc_errtbl[pairs].errmsg, "");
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
