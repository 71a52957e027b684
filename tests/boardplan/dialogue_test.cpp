// The dialogue as an operator meets it: the command line, the prompts with
// their defaults and errors, help and quitting, end of input, and the file
// each confirmed run writes, read back by the downloader.
#include "bp_fixture.h"

namespace bp_test {
namespace {

using kvrn::test::PtyResult;
constexpr auto npos = std::string::npos;

const std::vector<std::string> kBanner = {
    "                ###################################", "                #                                 #",
    "                #   KELVARIN CONFIGURATION FILE   #", "                #                                 #",
    "                ###################################"};

TEST_F(Boardplan, UsageErrors) {
    // A word without a dash must start with one of the known capitals.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"i"}, {"-cx", "z"}}) {
        PtyResult r = run(args, {}, false);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.screen.find("USAGE:    boardplan -c[dhcx] [-d{path}] [-i -m -b[1-7] -f[1-7] -e -p{path} -n]"), npos)
            << r.screen;
        EXPECT_EQ(r.clears, 0);
    }
    // No kind letter and no firmware file in the data folder: nothing to ask.
    PtyResult r = run({"-d"}, {}, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find("USAGE:"), npos);
}

TEST_F(Boardplan, BusLinkAdapterRun) {
    PtyResult r = run({"-cx"}, {{"?", "(0): "}, {"2"}, {"1"}, {""}, {""}, {"m"}, {""}, {"y", "(y/n)? "}});
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(in_order(r.screen,
                         {"ECQ0006: Cannot find Configuration file: " + cfg(), "There is no help screen for this board",
                          "0x60008258", "     Error: Number of boards must be less than or equal to 1",
                          "(D8000): ", "(0): ", "     Valid responses are:  MASTER  FALLBACK_MASTER  SLAVE"}));
    std::vector<std::string> want = kBanner;
    for (const char *l :
         {"", "", "[Firmpush - All Boards]", "LogFile=firmpush.log", "QLXAddress = D8000", "Tessel/HD=NO",
          "XlinkClockMode = Master", "XlinkClockReference = XLinkBus_Clock", "BusType=TDBus",
          "TDBusClockMaster=AUTOMATIC", "TDBusClockMasterSource=AUTOMATIC", "PCMEncoding=ULAW"})
        want.push_back(l);
    EXPECT_EQ(lines_of(read_text(cfg())), want);
    EXPECT_EQ(firmpush_boards(), 0);
}

TEST_F(Boardplan, FixedAddressVoiceBoards) {
    PtyResult r = run({"-cd"}, {{"0"}, {"0"}, {"2"}, {"D1000"}, {"E0000"}, {""}, {"D0000"}, {""}, {"y", "(y/n)? "}});
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(
        in_order(r.screen,
                 {"     Address must be a multiple of 0x2000", "     Memory address out of range (A0000 - DE000).",
                  "(D2000): ", "     This memory address is being used by another board"}));
    const std::string text = read_text(cfg());
    EXPECT_NE(text.find("Kx8DAddress = D0000, D2000\nBusType=None\n"), npos) << text;
    EXPECT_NE(text.find("\n[Firmpush - Address D0000] /* KV4/D */\nPCMEncoding=ULAW\n\n"), npos) << text;
    const std::string last = "\n[Firmpush - Address D2000] /* KV4/D */\nPCMEncoding=ULAW\n";
    EXPECT_EQ(text.rfind(last), text.size() - last.size()) << text;
    EXPECT_EQ(firmpush_boards(), 2);
}

// Two station boards on the control module, then none of the other kinds.
std::vector<Answer> two_ccm_boards() { return {{"2"}, {""}, {""}, {"RESOURCE"}, {"r"}, {"0"}, {"0"}, {"0"}, {"0"}}; }

TEST_F(Boardplan, ControlModuleBoardsGoByPort) {
    std::vector<Answer> a = two_ccm_boards();
    a.push_back({"y", "(y/n)? "});
    PtyResult r = run({"-cn"}, a);
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(in_order(r.screen, {"(320): ", "(328): "}));
    const std::string text = read_text(cfg());
    EXPECT_NE(text.find("CCMPorts = 320, 328\n"), npos) << text;
    for (const char *port : {"320", "328"}) {
        const size_t at = text.find(std::string("[Firmpush - Port ") + port + "] /* ");
        ASSERT_NE(at, npos) << text;
        const size_t end = text.find("\n\n", at);
        EXPECT_NE(text.substr(at, end - at).find("ZKMModuleType=RESOURCE"), npos) << text;
    }
    EXPECT_EQ(text.find("PCI ID"), npos);
    EXPECT_EQ(firmpush_boards(), 2);
}

TEST_F(Boardplan, LongSummaryPages) {
    // Eleven station boards take two summary lines each: the pager stops
    // after twenty lines until a key is typed.
    std::vector<Answer> a = {{"11"}};
    for (int i = 0; i < 11; ++i)
        a.push_back({""});
    for (int i = 0; i < 11; ++i)
        a.push_back({"r"});
    for (int i = 0; i < 4; ++i)
        a.push_back({"0"});
    a.push_back({"", " -more- \n"});
    a.push_back({"y", "(y/n)? "});
    PtyResult r = run({"-cn"}, a);
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 0);
    const size_t more = r.screen.find(" -more- ");
    const size_t last = r.screen.find("KSI-24/CCM        #11:");
    EXPECT_TRUE(more != npos && last != npos && more < last) << r.screen;
    EXPECT_EQ(firmpush_boards(), 11);
}

TEST_F(Boardplan, BasicRateBoardInMixedBus) {
    // One basic-rate board on the TD bus, then one fixed-address voice
    // board; in install mode, which writes the interrupt files the
    // downloader reads.
    PtyResult r =
        run({"I", "-cyd"},
            {{"1"}, {""}, {""}, {""}, {""}, {""}, {"0"}, {"0"}, {"0"}, {"1"}, {""}, {""}, {"y", "(y/n)? "}}, false);
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("Adding board type: KBR-8 for ISDN configuration."), npos);
    const std::string text = read_text(cfg());
    const size_t at = text.find("[Firmpush - ID 0] /* KBR-8 */\n");
    ASSERT_NE(at, npos) << text;
    EXPECT_EQ(text.compare(at + 30, 30, "# BusType=Unknown for KBR-8\n\n["), 0) << text;
    EXPECT_NE(text.find("[Firmpush - Address D0000] /* KV4/D */\nBusType=None\n"), npos) << text;
    EXPECT_EQ(read_text(cfg(".qlxirq")), "5\n");
    EXPECT_EQ(read_text(cfg(".cqairq")), "3\n");
    EXPECT_EQ(firmpush_boards(), 2);
}

TEST_F(Boardplan, KindWithoutModuleTypeLeavesNextKindAlone) {
    // The voice-recognition kind asks no module type; the pulse-digit kind
    // after it is still asked its base time slot.
    PtyResult r = run({"-cvp"}, {{"1"}, {""}, {""}, {""}, {"1"}, {""}, {""}, {""}, {"y", "(y/n)? "}});
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(in_order(
        r.screen,
        {"Enter the base time slot for KVR-4 board #1 (1): ", "Enter the base time slot for KPD-4 board #1 (1): "}));
    EXPECT_NE(read_text(cfg()).find("CorvelCardPorts = 340, 344\nCorvelCardAddress = D0000\n"), npos);
    EXPECT_EQ(firmpush_boards(), 2);
}

TEST_F(Boardplan, ModuleTypeMatching) {
    // A letter answer names the first entry it begins; "x" names none.
    PtyResult r = run({"-cd"}, {{"1"}, {""}, {""}, {"x"}, {"s"}, {"0"}, {"0"}, {"y", "(y/n)? "}});
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_TRUE(in_order(
        r.screen, {"Valid responses are:  TDBUS  STANDALONE", "     Invalid module type", "Modtype: STANDALONE"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firmpush_boards(), 1);
}

TEST_F(Boardplan, QuitAndEndOfInputWriteNothing) {
    PtyResult q = run({"-cd"}, {{"q"}});
    EXPECT_EQ(q.status, 1);
    kvrn::test::PtyRun quit;
    quit.steps = {{"begin...", "Q"}};
    PtyResult intro = run({"-cd"}, {}, false, quit);
    EXPECT_EQ(intro.status, 1);
    kvrn::test::PtyRun eof;
    eof.end_input = true;
    eof.timeout_ms = 10000;
    PtyResult e = run({"-cd"}, {{"1"}}, true, eof);
    EXPECT_FALSE(e.timed_out) << e.screen;
    EXPECT_NE(e.status, 0);
    EXPECT_FALSE(std::filesystem::exists(cfg()));
}

TEST_F(Boardplan, NumbersAreCheckedBeforeNarrowing) {
    // 0x100000000 + 0xD0000 would wrap to a valid address; 100000000 boards to 0.
    PtyResult r = run({"-cd"}, {{"100000000"}, {"0"}, {"0"}, {"1"}, {"1000D0000"}, {""}, {"y", "(y/n)? "}});
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_TRUE(in_order(r.screen,
                         {"Error: Number of boards must be less than or equal to 20",
                          "     Memory address out of range (A0000 - DE000)."}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firmpush_boards(), 1);
}

TEST_F(Boardplan, RejectedSummaryAsksAgainFromDefaults) {
    PtyResult r =
        run({"-cd"}, {{"0"}, {"0"}, {"1"}, {"D4000"}, {"n", "(y/n)? "}, {"0"}, {"0"}, {"1"}, {""}, {"y", "(y/n)? "}});
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_TRUE(in_order(r.screen, {"Address D4000", "(D0000): ", "Address D0000"}));
    EXPECT_NE(read_text(cfg()).find("Kx8DAddress = D0000\n"), npos);
    EXPECT_EQ(firmpush_boards(), 1);
}

}  // namespace
}  // namespace bp_test
