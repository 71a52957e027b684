// Names the library forms: backup and report names beside a file, and the
// names of the tone ids.
#include <gtest/gtest.h>

#include <string>

#include "tonebank.h"
#include "workfiles.h"

namespace {

// A source path, the wanted extension without its dot, and the full name expected.
struct SiblingCase {
    const char *path;
    const char *ext;
    const char *want;
};

// A known ending such as ".tsf" or ".rpt" is replaced, anything else is kept and the extension
// appended. When replacing would give back the source, as for "dir/x.old" with "old", the
// extension is appended too. A dot in a directory name is not an ending, so "a.b/tones" keeps its
// path whole.
TEST(ToneSetNames, BackupAndReportNamesNeverTakeTheSourceName) {
    const SiblingCase cases[] = {
        {"tones.tsf", "old", "tones.old"},
        {"tones.tsf", "rpt", "tones.rpt"},
        {"/a/b/tones.tsf", "old", "/a/b/tones.old"},
        {"tones", "old", "tones.old"},
        {"ab", "old", "ab.old"},
        {"a.b/tones", "rpt", "a.b/tones.rpt"},
        {"tones.tsfx", "old", "tones.tsfx.old"},
        {"dir/x.old", "old", "dir/x.old.old"},
        {"x.rpt", "rpt", "x.rpt.rpt"},
        {"x.rpt", "old", "x.old"},
        {"t.ts", "old", "t.ts.old"},
    };
    for (const SiblingCase &c : cases) {
        SCOPED_TRACE(c.path);
        char out[64];
        ASSERT_TRUE(tonebank::sibling_name(c.path, c.ext, out, sizeof out));
        EXPECT_STREQ(out, c.want);
    }
    char small[9];
    EXPECT_FALSE(tonebank::sibling_name("tones", "old", small, sizeof small)) << "9 characters need 10 bytes";
    // "tone.old" has 8 characters and with its terminator fills the nine bytes exactly, so this is
    // the largest name that fits.
    EXPECT_TRUE(tonebank::sibling_name("tone", "old", small, sizeof small));
}

// Ids 249 and 260 lie just outside the named range and must give an empty string.
TEST(ToneSetNames, ToneIdsHaveTheirNames) {
    const std::pair<unsigned short, const char *> cases[] = {
        {250, "Dial Tone"},
        {251, "Int'l Dial Tone"},
        {252, "Extra Dial Tone"},
        {253, "Busy"},
        {254, "Ringback"},
        {255, "Reorder"},
        {256, "Ringback 2"},
        {257, "Disconnect"},
        {258, "Fax 1"},
        {259, "Fax 2"},
        {249, ""},
        {260, ""},
    };
    for (const auto &[id, name] : cases) {
        // The starting text shows that an unknown id really writes an empty name. Sixteen bytes
        // are just enough for the longest names, "Int'l Dial Tone" and "Extra Dial Tone", with 15
        // characters each plus the terminator.
        char out[16] = "garbage";
        resolveToneID(id, out);
        EXPECT_STREQ(out, name) << id;
    }
}

}  // namespace
