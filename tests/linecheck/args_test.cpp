// linecheck's command-line checks: which argument lists are accepted and
// what they choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lc_args.h"

namespace {

// Each case is a list of arguments without the program name; parse() turns it into an argc/argv
// pair, runs lc_parse_args on a fresh LineState and returns the verdict with the state. One test
// checks refusals by the verdict alone, the other also checks the fields an accepted list sets.
struct Parsed {
    bool ok;
    LineState s;
};

Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "linecheck");
    std::vector<char *> argv;
    // The pointers are taken after the program name is inserted, since the insertion moves the
    // strings. args must then stay unchanged until the parser returns.
    for (auto &a : args)
        argv.push_back(a.data());
    Parsed p{false, {}};
    p.ok = lc_parse_args(static_cast<int>(argv.size()), argv.data(), p.s);
    return p;
}

TEST(LinecheckArgs, RefusedListsGiveTheUsage) {
    // Apart from the short list, each row spoils one argument and keeps the others acceptable, so
    // a refusal points to that argument.
    const std::vector<std::vector<std::string>> bad = {
        {"1", "24", "t", "p"},  // past the 23 lines of T1
        {"1", "31", "e", "p"},  // past the 30 lines of E1
        {"1", "3", "b", "p"},  // past the 2 lines of basic rate
        {"0", "1", "t", "p"},  // board below 1
        {"1", "0", "t", "p"},  {"1", "1", "t"},  // three arguments
        {"1", "1", "tt", "p"}, {"1", "1", "t", "pp"}, {"1", "1", "x", "p"},  {"1", "1", "t", "q"},
        {"1", "1", "t2", "p"}, {"/1", "1", "t", "p"}, {"1", "-1", "t", "p"}, {"1", "1", "t", "p", "v-"},
        {"x", "1", "t", "p"},  // no digits reads as board 0
    };
    for (const auto &args : bad)
        EXPECT_FALSE(parse(args).ok) << ::testing::PrintToString(args);
}

TEST(LinecheckArgs, AcceptedListsChooseBoardLinesAndVoice) {
    struct Case {
        std::vector<std::string> args;
        int maxtki;
        const char *bdtype;
        // skip_dchan is 1 for the basic-rate types with a "2" after the letter; tki_flag drops to
        // 0 when the fifth argument starts with "v" or "V", so "x" leaves it at 1.
        int bri, skip_dchan, tki_flag;
        // The bus letter is kept in the case it was typed: "P" gives 'P', not 'p'.
        char bus;
    };
    const Case cases[] = {
        {{"1", "1", "t", "p"}, 23, "tkiB", 0, 0, 1, 'p'},
        {{"2", "30", "E", "s", "voice"}, 30, "tkiB", 0, 0, 0, 's'},
        {{"1", "2", "b", "p"}, 2, "briS", 1, 0, 1, 'p'},
        {{"1", "1", "B2", "P", "x"}, 2, "briS", 1, 1, 1, 'P'},
        {{"1", "1", "b2", "p", "Vx"}, 2, "briS", 1, 1, 0, 'p'},
        {{"3", "5abc", "t", "p"}, 23, "tkiB", 0, 0, 1, 'p'},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.s.maxtki, c.maxtki);
        // maxvox follows the line count even when no voice argument is given.
        EXPECT_EQ(p.s.maxvox, c.maxtki);
        EXPECT_STREQ(p.s.bdtype, c.bdtype);
        EXPECT_EQ(p.s.bri_flag, c.bri);
        EXPECT_EQ(p.s.bdtype_id, c.bri ? 0 : 1);
        EXPECT_EQ(p.s.skip_dchan_cfg_flag, c.skip_dchan);
        EXPECT_EQ(p.s.tki_flag, c.tki_flag);
        EXPECT_EQ(p.s.bustype, c.bus);
    }
    // Only the leading digits count: "5abc" reads as 5. Board and channel differ here, so swapping
    // them would show.
    EXPECT_EQ(parse({"3", "5abc", "t", "p"}).s.chan, 5);
    EXPECT_EQ(parse({"3", "5abc", "t", "p"}).s.brd, 3);
}

}  // namespace
