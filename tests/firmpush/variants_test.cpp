// The utilities as the smaller programs build them: boardplan's file search
// (numbered message, no default extension) and version line, imgstamp's
// version lines. Built once per variant (FP_VARIANT_BOARDPLAN or _IMGSTAMP).
#include <gtest/gtest.h>

#include <string>

#include "fp_util.h"
#include "temp_root.h"

namespace {

std::string version_line(int mode, uint16_t build, uint32_t version) {
    testing::internal::CaptureStdout();
    KelvarinVersion(mode, build, version);
    return testing::internal::GetCapturedStdout();
}

#if defined(FP_VARIANT_BOARDPLAN)
TEST(BoardplanUtilities, FileSearchAndVersion) {
    kvrn::test::TempRoot root;
    kvrn::test::RootEnv env(root);
    ASSERT_EQ(DetermineConfigFilePath(), 0);
    char name[32] = "abc";
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindFile(3, nullptr, nullptr, name, 0, sizeof name), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nECQ0306: Cannot find Firmware Load file: abc\n");
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(version_line(1, 0, 0x05000006), "Version 5.00 \n");
}
#else
TEST(ImgstampUtilities, VersionLines) {
    EXPECT_EQ(version_line(1, 0, 0x02100000), "Version 2.10 Production\n");
    EXPECT_EQ(version_line(2, 7, 0x02100304), "2.10 Build 0304.0007\n");
    EXPECT_EQ(version_line(1, 0, 0x12100300), "Version 2.10 Beta Release 3\n");
    EXPECT_EQ(version_line(2, 0, 0x52100304), "2.10 Diagnostic 3.04\n");
}
#endif

}  // namespace
