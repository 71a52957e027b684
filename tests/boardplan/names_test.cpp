// boardplan writes the downloader's own words: the D-type address keyword
// is the one the configuration grammar reads.
#include <gtest/gtest.h>

#include <cstring>

#include "bp_tables.h"
#include "fp_config.h"

TEST(SharedNames, DVoiceAddressKeyword) { EXPECT_STREQ(kDVoiceAddressKeyword, kSegmentAddressKeyword); }
