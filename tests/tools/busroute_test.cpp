// busroute run as a program on a fresh root against kvsim: its command
// line, a trunk span and voice boards with their slots read back under
// TRACE, the echo-cancel reference slots and .sctsbase (never written
// through a link planted at its name), refused assignments in the error
// log, the range checks and .voxcfg lines.
#include "tool_fixture.h"

namespace {

using tooltest::run_tool;
using tooltest::slurp;
using tooltest::spit;
using tooltest::ToolRun;

const char kUsageStart[] = "\nUsage: " BUSROUTE_BIN " <mode> <base> <count>\n\tMode is 1 or more of:-\n";
const char kTrunk[] = "tkiB1 24 0 T d0000 1000 0 T1SPAN\n";
const char kEchoVoice[] = "vcxxB1 4 0 C d0000 2000 0 SPAN\n";
const char kPlainVoice[] = "vcxxB2 4 0 C d0000 2000 0 SPAN\n";

class Busroute : public tooltest::ToolSim {
protected:
    Busroute() : ToolSim(BUSROUTE_CATALOGUE) {}
    kvrn::test::EnvGuard trace{{"TRACE"}};

    ToolRun busroute(const std::vector<std::string> &args) { return run_tool(BUSROUTE_BIN, args); }
    void voxcfg(const std::string &text) { spit(cfg(".voxcfg"), text); }
};

TEST_F(Busroute, CommandLineErrorsGiveTheirMessageAndStatusOne) {
    struct Case {
        std::vector<std::string> args;
        const char *err;  // the start of standard error
    } cases[] = {
        {{}, kUsageStart},
        {{"-r"}, kUsageStart},
        {{"-?"}, kUsageStart},
        {{"-b", "5", "-c", "1"}, "\nERROR: Invalid mode\n"},
        {{"-d", "-b", "2048", "-c", "1"}, "\nERROR: Invalid base value\n"},
        {{"-d", "-b", "-1", "-c", "1"}, "\nERROR: Invalid base value\n"},
        // 65536 would wrap to 0 as a 16-bit value.
        {{"-d", "-b", "65536", "-c", "1"}, "\nERROR: Invalid base value\n"},
        {{"-v", "-b", "2040", "-c", "9"}, "\nERROR: Invalid count\n"},
        {{"-v", "-b", "0", "-c", "0"}, "\nERROR: Invalid count\n"},
        {{"-v", "-b", "0"}, "\nERROR: Invalid count\n"},
        // In 16-bit arithmetic 65535 + 1 - 1 wraps below 2048.
        {{"-v", "-b", "1", "-c", "65535"}, "\nERROR: Invalid count\n"},
        {{"-v", "-b", "0", "-c", "2049"}, "\nERROR: Invalid count\n"},
        {{"-v", "-b", "0", "-c", "12x"}, "\nERROR: Invalid count\n"},
    };
    voxcfg("");
    for (const Case &c : cases) {
        std::string line;
        for (const auto &a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        ToolRun r = busroute(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Busroute, TheLastSlotsOfTheBusPass) {
    voxcfg("");
    for (const char *count : {"8", "1"}) {
        ToolRun r = busroute({"-v", "-b", "2040", "-c", count});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(busroute({"-v", "-b", "0", "-c", "2048"}).status, 0);
}

TEST_F(Busroute, TrunkSpanGetsConsecutiveSlotsReadBackUnderTrace) {
    voxcfg(kTrunk);
    kvrn::test::EnvGuard on{{"TRACE=1"}};
    ToolRun r = busroute({"-d", "-b", "100", "-c", "24"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = std::string("\n") + kTrunk;
    for (int c = 0; c < 24; ++c)
        want += "chan = " + std::to_string(c) + " tkiB1T" + std::to_string(c + 1) +
            "\tbase = " + std::to_string(100 + c) + "\tactual = " + std::to_string(100 + c) + "\n";
    want += "Assigned 24 TDBus time slots successfully for TKI device tkiB1\n";
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(control("bus show tkiB1T24"), "ok trunk=123/-");
}

TEST_F(Busroute, TrunkSpanPastTheCountStopsAtOnce) {
    voxcfg(kTrunk);
    ToolRun r = busroute({"-d", "-b", "100", "-c", "23"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tkiB1T24: ERROR assigning TDBus timeslots.  Too many needed.\n");
    EXPECT_EQ(r.out, "");
    // The slots given before stay assigned.
    EXPECT_EQ(control("bus show tkiB1T23"), "ok trunk=122/-");
}

TEST_F(Busroute, VoiceChannelsTakeReferenceSlotsCountedInSctsbase) {
    voxcfg(kEchoVoice);
    kvrn::test::EnvGuard on{{"TRACE=yes"}};
    ToolRun r = busroute({"-v", "-b", "10", "-c", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = std::string("\n") + kEchoVoice;
    for (int c = 0; c < 4; ++c) {
        const std::string name = "vcxxB1C" + std::to_string(c + 1), v = std::to_string(10 + 2 * c),
                          e = std::to_string(11 + 2 * c);
        want += "chan = " + std::to_string(c) + " " + name + "\tbase = " + v + "\tactual = " + v +
            "\te2p_cfg = 80\tmisc = 0\n";
        want += "chEC = " + std::to_string(c) + " " + name + "\tbase = " + e + "\tactual = " + e + "\n";
    }
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "Assigned 8 TDBus time slots successfully for VOICE device vcxxB1\n");
    EXPECT_EQ(slurp(cfg(".sctsbase")), "4");
    EXPECT_EQ(control("bus show vcxxB1C4"), "ok voice=16/- echoref=17/-");

    // A second run adds its reference slots to the count.
    r = busroute({"-v", "-b", "10", "-c", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(cfg(".sctsbase")), "8");
}

TEST_F(Busroute, ReferenceSlotPastTheBusIsTooMany) {
    // The last channel's reference slot may lie past top, never past 2047.
    voxcfg(kEchoVoice);
    ToolRun r = busroute({"-v", "-b", "2047", "-c", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vcxxB1C1: ERROR assigning TDBus timeslots.  Too many needed.\n");
    EXPECT_FALSE(std::filesystem::exists(cfg(".sctsbase"))) << "the board's count is not written";
    r = busroute({"-v", "-b", "2040", "-c", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Busroute, SctsbaseErrorsStopTheRun) {
    voxcfg(kEchoVoice);
    struct Case {
        const char *file, *err;
    } cases[] = {
        {"", "Unable to read base time slot from file "},
        {"abc", "Unable to read base time slot from file "},
        {"2049", "Incorrect base TDBUS timeslot 2049\n"},
        {"-1", "Incorrect base TDBUS timeslot -1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        spit(cfg(".sctsbase"), c.file);
        ToolRun r = busroute({"-v", "-b", "10", "-c", "4"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(slurp(cfg(".sctsbase")), c.file) << "the file is left as it was";
    }
}

TEST_F(Busroute, SctsbaseLinkIsNotWrittenThrough) {
    voxcfg(kEchoVoice);
    const std::string victim = cfg("victim");
    spit(victim, "4");
    std::filesystem::create_symlink(victim, cfg(".sctsbase"));
    ToolRun r = busroute({"-v", "-b", "10", "-c", "4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unable to open file " + cfg(".sctsbase") + " for update\n"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(victim), "4");
}

TEST_F(Busroute, RefusedAssignmentIsLoggedAndDoesNotUseUpItsSlot) {
    voxcfg(kPlainVoice);
    control("bus refuse vcxxB2C2");
    ToolRun r = busroute({"-v", "-b", "10", "-c", "4"});
    EXPECT_EQ(r.status, 1);
    const std::string errlog = log("voxcfg.err");
    // The total counts the slots taken.
    EXPECT_EQ(r.err,
              "Assigned 3 TDBus time slots successfully for VOICE device vcxxB2\nERROR: Look in " + errlog + "\n");
    EXPECT_EQ(slurp(errlog),
              "vcxxB2C2: vc_assignxmitslot ERROR: 114: Channel is already connected to TDbus: SCTS = 11\n");
    EXPECT_EQ(control("bus show vcxxB2C3"), "ok voice=11/-");
    EXPECT_EQ(control("bus show vcxxB2C4"), "ok voice=12/-");
    // The next run starts with a fresh log.
    r = busroute({"-v", "-b", "20", "-c", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(errlog));
}

TEST_F(Busroute, AnalogFrontEndsAndTheirConnection) {
    voxcfg(kPlainVoice);
    ToolRun r = busroute({"-l", "-b", "300", "-c", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Assigned 4 TDBus time slots successfully for Analog VOICE device vcxxB2\n");
    EXPECT_EQ(control("bus show vcxxB2C1"), "ok analog=300/-") << "-l alone connects nothing";

    r = busroute({"-l", "-v", "-b", "400", "-c", "8"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Voice sides 400..403, then front ends 404..407, each listening to the other.
    EXPECT_EQ(control("bus show vcxxB2C1"), "ok voice=400/404 analog=404/400");
    EXPECT_EQ(control("bus show vcxxB2C4"), "ok voice=403/407 analog=407/403");
}

TEST_F(Busroute, VoxcfgLines) {
    // Comments, a line that keeps the earlier kind (fewer fields), a line
    // of another kind, and an over-long name refused with a logged error.
    const std::string longname(40, 'n');
    voxcfg("# comment\n tkiB1 24 0 T d0000 1000 0 T1SPAN\n\nvcxxB2 4 0 C d0000 2000 0 SPAN\nvcxxB2 2\n"
           "vcxxB9 4 0 C d0000 2000 0 OTHER\n" +
           longname + " 4 0 C d0000 2000 0 SPAN\n");
    ToolRun r = busroute({"-v", "-b", "10", "-c", "6"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Assigned 4 TDBus time slots successfully for VOICE device vcxxB2\n"
              "Assigned 2 TDBus time slots successfully for VOICE device vcxxB2\n"
              "ERROR: Look in " +
                  log("voxcfg.err") + "\n");
    EXPECT_EQ(slurp(log("voxcfg.err")),
              cfg(".voxcfg") + ": line 7: a field is longer than 31 characters -- Line Ignored\n");
    EXPECT_EQ(control("bus show vcxxB2C2"), "ok voice=15/-");
}

TEST_F(Busroute, MissingFilesAndDevices) {
    ToolRun r = busroute({"-d", "-b", "0", "-c", "24"});
    EXPECT_EQ(r.status, 1);
    const std::string text = cfg(".voxcfg") + " : Failed open in busroute";
    EXPECT_EQ(r.err, text + ": No such file or directory\n" + text);

    // A board that is not there is skipped without a log entry.
    voxcfg("tkiB7 24 0 T d0000 1000 0 T1SPAN\n");
    r = busroute({"-d", "-b", "0", "-c", "24"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("tkiB7 : Failed open in busroute"), std::string::npos) << r.err;

    // Analog front ends: a voice board that is not there is announced with
    // "Open failed #" before its open failure; a missing channel only gets
    // the open failure, and the board's other channels their slots.
    voxcfg("vcxxB7 4 0 C d0000 2000 0 SPAN\nvcxxB2 5 0 C d0000 2000 0 SPAN\n");
    r = busroute({"-a", "-b", "0", "-c", "8"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Open failed #: vcxxB7\nvcxxB7 : Failed open in busroute"), 0u) << r.err;
    EXPECT_NE(r.err.find("vcxxB2C5 : Failed open in busroute"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Open failed #: vcxxB2C5"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Assigned 5 TDBus time slots successfully for Analog VOICE device vcxxB2\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(control("bus show vcxxB2C4"), "ok analog=3/-");
}

TEST_F(Busroute, StationAndConferencingBoardsGetBlocks) {
    // A station board on a T1 span: 24 routing slots, then 8 conferencing
    // slots; on an E1 span conferencing slots only. Conferencing boards
    // asking for 64, 33 and 32 slots get 32, 16 and 32.
    voxcfg("lqiB1 24 0 C 0 0 0 T1SPAN\nlqiB2 24 0 C 0 0 0 E1SPAN\nmxrB1 24 0 C 0 0 0 MXR-DSP1\n"
           "mxrB2 24 0 C 0 0 0 MXR-DSP2\nmxrB3 24 0 C 0 0 0 MXR-DSP3\n");
    ToolRun r = busroute({"-d", "-b", "100", "-c", "120"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Allocated 32 TDBus time slots successfully for PST device lqiB1\n"
              "Allocated 8 TDBus time slots successfully for PST device lqiB2\n"
              "Allocated 32 TDBus time slots successfully for PCN device mxrB1\n"
              "Allocated 16 TDBus time slots successfully for PCN device mxrB2\n"
              "Allocated 32 TDBus time slots successfully for PCN device mxrB3\n");
    // Slots 100..219 are held now: the next run's first block is refused
    // and logged, and the run goes on.
    voxcfg("mxrB1 24 0 C 0 0 0 MXR-DSP1\n");
    r = busroute({"-d", "-b", "200", "-c", "40"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(log("voxcfg.err")).rfind("mxrB1: nlq_alloctslot for TS_CONF error: 171: ", 0), 0u)
        << slurp(log("voxcfg.err"));
}

TEST_F(Busroute, BlocksPastTheCountStopTheRun) {
    struct Case {
        const char *line, *count, *err;
    } cases[] = {
        {"lqiB1 24 0 C 0 0 0 T1SPAN\n", "23", "lqiB1: ERROR Too many TDBus timeslots needed for routing.\n"},
        {"lqiB1 24 0 C 0 0 0 T1SPAN\n", "31", "lqiB1: ERROR.Too many TDBus timeslots needed for conferencing.\n"},
        {"mxrB1 24 0 C 0 0 0 MXR-DSP1\n", "31", "mxrB1: ERROR Too many TDBus timeslots needed for Conferencing.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err);
        voxcfg(c.line);
        ToolRun r = busroute({"-d", "-b", "1000", "-c", c.count});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Busroute, ChannelNamesLongerThanFifteenAreRefused) {
    voxcfg("vcxxB123456789 4 0 C 0 0 0 SPAN\n");
    ToolRun r = busroute({"-v", "-b", "0", "-c", "4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(log("voxcfg.err")),
              "vcxxB123456789: ERROR: channel device name over 15 characters -- Board Ignored\n");
}

}  // namespace
