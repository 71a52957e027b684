// boardplan writes the downloader's own words: the D-type address keyword
// is the one the configuration grammar reads.
#include <gtest/gtest.h>

#include <cstring>

#include "bp_tables.h"
#include "fp_config.h"

TEST(SharedNames, DVoiceAddressKeyword) { EXPECT_STREQ(kDVoiceAddressKeyword, kSegmentAddressKeyword); }

// Every firmware pattern names a file the downloader loads for a product.
TEST(SharedNames, FirmwarePatternsAreProductFirmware) {
    int rows = 0;
    for (const FirmwarePattern *p = FwlPatterns; p->pass; ++p, ++rows) {
        const std::vector<std::string> texts = FirmwarePatternTexts(*p);
        EXPECT_FALSE(texts.empty()) << p->product;
        for (const std::string &t : texts)
            EXPECT_NE(t.find(".FWL"), std::string::npos) << t;
    }
    EXPECT_GT(rows, 20);
}
