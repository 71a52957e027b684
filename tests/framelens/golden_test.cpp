// Whole listings of generated traces against the expected text in golden/.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "decode_util.h"
#include "traces.h"

namespace {

// A file that cannot be opened gives an empty string rather than an error, which the test below
// turns into its failure. Binary mode keeps line ends as stored.
std::string read_golden(const std::string &name) {
    std::ifstream in(std::string(FRAMELENS_GOLDEN_DIR) + "/" + name + ".ok", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, ListingMatchesByteForByte) {
    const GoldenCase &c = GetParam();
    const std::string expected = read_golden(c.ok);
    // ASSERT ends the case before decoding, so an absent listing cannot pass as equal to empty
    // output.
    ASSERT_FALSE(expected.empty()) << "missing golden/" << c.ok << ".ok";
    const Decoded d = decode(c.file, c.hex_text);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.listing, expected);
}

INSTANTIATE_TEST_SUITE_P(Traces, Golden, ::testing::ValuesIn(golden_cases()),
                         [](const ::testing::TestParamInfo<GoldenCase> &i) { return i.param.name; });

}  // namespace
