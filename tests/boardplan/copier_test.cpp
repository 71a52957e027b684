// The copier of an old file: logical lines, the filters, headings and the
// merge around the new sections; and the vector-list entry.
#include <gtest/gtest.h>

#include "bp_writer.h"

namespace {

std::string merge(const std::string &old, bool compat = false, uint32_t selected = 0) {
    OldText t{old, 0};
    return MergeOldText(&t, "<new>\n", CopyFilter{compat, selected});
}

TEST(Copier, Headings) {
    EXPECT_TRUE(IsLineSectionHeading("  [ firmpush - x]", "FIRMPUSH"));
    EXPECT_TRUE(IsLineSectionHeading("[Firmpush - All Boards]", "FIRMPUSH"));
    EXPECT_FALSE(IsLineSectionHeading("\t[Firmpush]", nullptr));  // tabs are not spaces here
    EXPECT_FALSE(IsLineSectionHeading("[Firm]", "FIRMPUSH"));
    EXPECT_TRUE(IsLineSectionHeading("[Site]", nullptr));
}

TEST(Copier, LinesAndFilters) {
    struct Case {
        const char *old;
        const char *want;
    } cases[] = {
        // Driver lines go, module lines become comments with their continuations.
        {"TKIDRV 1\nvcxxdrv 2\nTTSDRV 3\nkeep\n", "keep\n<new>\n\n"},
        {"SRB: x \\\n y \\\n z\nnext\n", "#  SRB: x \\\n#   y \\\n#   z\nnext\n<new>\n\n"},
        // A backslash glued to a word does not continue a line.
        {"ccm: a\\\nTKIDRV\n", "#  ccm: a\\\n<new>\n\n"},
        // Four physical lines at most make one logical line.
        {"TKIDRV \\\n1 \\\n2 \\\n3 \\\n4\n", "4\n<new>\n\n"},
        // Downloader sections right after the head go; later ones stay.
        {"a\n[Firmpush - A]\nx\n[FIRMPUSH - B]\ny\n[Site]\nz\n[Firmpush - C]\nw\n",
         "a\n<new>\n\n[Site]\nz\n[Firmpush - C]\nw\n"},
        // A last line without its line end gets one.
        {"a\nend", "a\nend\n<new>\n\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(merge(c.old), c.want) << c.old;
    // A long line is copied whole, never cut into a comment.
    const std::string long_line = "ccm: " + std::string(400, 'x') + "\n";
    EXPECT_EQ(merge(long_line), "#  " + long_line + "<new>\n\n");
}

TEST(Copier, CompatibilityFilters) {
    const char old[] = "VOXB1\nRCGXB\nTKIDRV TD-1\nTKIDRV 2\n";
    EXPECT_EQ(merge(old, true, 0x10), "VOXB1\nRCGXB\nTKIDRV TD-1\n<new>\n\n");
    EXPECT_EQ(merge(old, true, 0x1), "RCGXB\nTKIDRV 2\n<new>\n\n");
    EXPECT_EQ(merge("TKIDRV 2\n", true, 0), "TKIDRV 2\n<new>\n\n");
}

TEST(Veclist, LocatorEntry) {
    EXPECT_EQ(VeclistAddition("sram 9 DEFAULT\n"), "sram 8 LOCATOR\n");
    EXPECT_EQ(VeclistAddition("sram 9 DEFAULT\nsram 8 LOCATOR\n"), "");
    EXPECT_EQ(VeclistAddition("# LOCATOR here\n"), "");
    EXPECT_EQ(VeclistAddition("sram 9 DEFAULT"), "\nsram 8 LOCATOR\n");
    EXPECT_EQ(VeclistAddition(""), "sram 8 LOCATOR\n");
}

}  // namespace
