// drvwake, drvhalt and drvknob against kvsim's generic driver: the requests
// each sends (read back from kvsim's journal), the scripts in row order (in
// reverse to stop), what the driver's state becomes, and each refusal with
// its message and result.
#include <gtest/gtest.h>

#include <cstdlib>

#include "child_process.h"
#include "drv_fixture.h"
#include "drvhalt.h"
#include "drvknob.h"
#include "drvwake.h"

namespace {

// The example installation: the shared-RAM module with one span board, the
// trunk module with one board, a start and a stop script per row.
class DrvPrograms : public DrvTest {
protected:
    void install() {
        write_cfg(".mastercfg", "# file module\n1 vox sram 1 7\n1 tki tkim 1 3\n");
        write_cfg(".voxcfg", "tkiB1 24 0 T d0000 1000 0 SPAN\n");
        write_cfg(".tkicfg", "tkiB2 24\n");
        write_cfg(".veclist", "sram 2 DEFAULT\nsram 5 LOCATOR\n");
        for (const char *s : {".voxstartcmd", ".tkistartcmd", ".voxstopcmd", ".tkistopcmd"})
            script(s);
    }
    int wake(std::string &out) { return run(drvwake_main, {"drvwake"}, out); }
    int halt(std::string &out) { return run(drvhalt_main, {"drvhalt"}, out); }
    int knob(const std::string &word, std::string &out) { return run(drvknob_main, {"drvknob", word}, out); }
    std::string mfile() const { return cfg(".mastercfg"); }
};

// Command 1 for two modules: the head (count 2), then "sram" with one
// board of 25 logical devices and parameter 7, "tkim" with one board of 25
// and parameter 3.
constexpr const char *kTable = "d_gn_cnfg 1 80 "
                               "02000000000000000000000000000000"
                               "7372616D00000000"
                               "01000000"
                               "19000000"
                               "07000000"
                               "000000000000000000000000"
                               "746B696D00000000"
                               "01000000"
                               "19000000"
                               "03000000"
                               "000000000000000000000000";

TEST_F(DrvPrograms, WakeAsksTheModuleCountStartsTheDriverThenRunsTheStartScripts) {
    install();
    start_sim(2);
    std::string out;
    EXPECT_EQ(wake(out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(journal(), (std::vector<std::string>{"d_gn_cnfg 7 0 -", kTable}));
    EXPECT_EQ(runs(), ".voxstartcmd\n.tkistartcmd\n");
    EXPECT_EQ(state(), "ok started modules=2 sram=stopped tkim=stopped");

    // A second start is refused by the driver: the program's code is 255.
    EXPECT_EQ(wake(out), -1);
    EXPECT_EQ(out, "drvwake: ERROR:4111: cannot start Generic Driver\n");
    EXPECT_EQ(runs(), ".voxstartcmd\n.tkistartcmd\n");
    const kvrn::test::ChildResult r = kvrn::test::run_with_env({DRVWAKE_PATH}, {});
    EXPECT_EQ(r.exit_code, 255) << r.describe();
}

TEST_F(DrvPrograms, WakeWithAnotherModuleCountStopsBeforeStartingTheDriver) {
    install();
    start_sim(3);
    std::string out;
    EXPECT_EQ(wake(out), -1);
    EXPECT_EQ(out, "cf_cntpms: inconsistent PM count: 3, 2\ndrvwake: ERROR:3 " + mfile() + ": bad PM count.\n");
    EXPECT_EQ(journal(), std::vector<std::string>{"d_gn_cnfg 7 0 -"});
    EXPECT_EQ(runs(), "");
    EXPECT_EQ(state(), "ok stopped modules=3");
}

TEST_F(DrvPrograms, ConfigurationErrorsEndBeforeAnyStartRequest) {
    start_sim(2);
    std::string out;
    EXPECT_EQ(wake(out), -1);
    EXPECT_EQ(out, "cf_scanmaster: cannot open " + mfile() + "\ndrvwake: invalid file: " + mfile() + "\n");
    write_cfg(".mastercfg", "1 vox sram 1 7\n1 tki tkim 1 3\n");
    write_cfg(".voxcfg", "tkiB1\n");
    EXPECT_EQ(wake(out), -1);
    // The modules are counted from the last to the first.
    EXPECT_EQ(out,
              "cf_cntpmdevs: NOTE: cannot open " + cfg(".tkicfg") + " (ignored)\n" + "cf_cntpmdevs: " + cfg(".voxcfg") +
                  ": bad line:\n\ttkiB1\n\n" +
                  "cf_cntalldevs: ERROR:2 bad count on sram\ndrvwake: ERROR:2 bad device count.\n");
    EXPECT_EQ(journal(), std::vector<std::string>{"d_gn_cnfg 7 0 -"});  // only the second run asks
    EXPECT_EQ(state(), "ok stopped modules=2");
}

TEST_F(DrvPrograms, ARootTooLongForThePathsIsAnInvalidFile) {
    start_sim(2);
    kvrn::test::EnvGuard env({"KVRN_ROOT=/" + std::string(240, 'r')});
    std::string out;
    EXPECT_EQ(wake(out), -1);
    EXPECT_EQ(out, "drvwake: invalid file: /usr/kelvarin/cfg/.mastercfg\n");
    EXPECT_EQ(knob("start", out), -1);
    EXPECT_EQ(out, "drvknob: invalid file: /usr/kelvarin/cfg/.mastercfg\n");
    EXPECT_TRUE(journal().empty());
}

TEST_F(DrvPrograms, ScriptFailuresAreReportedAndSkipped) {
    write_cfg(".mastercfg", "1 a sram 1 0\n1 b tkim 1 0\n1 c tkim 0 0\n0 d tkim 0 0\n");
    for (const char *f : {".acfg", ".bcfg", ".ccfg"})
        write_cfg(f, "");
    write_cfg(".astartcmd", "echo not executable\n");
    script(".bstartcmd", 3);
    script(".dstartcmd");  // its row's files are not in use
    start_sim(2);
    std::string out;
    EXPECT_EQ(wake(out), 0);
    EXPECT_EQ(out,
              "drvwake: ERROR: cannot access " + cfg(".astartcmd") + ". errno = 13\n" +
                  "drvwake: ERROR: " + cfg(".bstartcmd") + " returned failure\n" + "drvwake: ERROR: cannot access " +
                  cfg(".cstartcmd") + ". errno = 2\n");
    EXPECT_EQ(runs(), ".bstartcmd\n");
}

TEST_F(DrvPrograms, ANameWithShellCharactersRunsTheOneFileItNames) {
    write_cfg(".mastercfg", "1 x;y sram 1 7\n");
    write_cfg(".x;ycfg", "vcxxB1 4\n");
    script(".x;ystartcmd");
    script(".x");  // what a shell would run for the first half of the name
    script(".x;ystopcmd");
    start_sim(1);
    std::string out;
    EXPECT_EQ(wake(out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(halt(out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(runs(), ".x;ystartcmd\n.x;ystopcmd\n");
}

TEST_F(DrvPrograms, HaltRunsTheStopScriptsInReverseThenStopsTheDriver) {
    install();
    start_sim(2);
    std::string out;
    ASSERT_EQ(wake(out), 0);
    EXPECT_EQ(halt(out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(runs(), ".voxstartcmd\n.tkistartcmd\n.tkistopcmd\n.voxstopcmd\n");
    const auto lines = journal();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "d_gn_cnfg 7 0 -");
    EXPECT_EQ(lines[3], "d_gn_cnfg 2 0 -");
    EXPECT_EQ(state(), "ok stopped modules=2");
}

TEST_F(DrvPrograms, HaltRunsTheScriptsEvenWhenTheDriverRefusesToStop) {
    install();
    start_sim(2);
    std::string out;
    ASSERT_EQ(wake(out), 0);
    EXPECT_EQ(control("gn refuse 2 0x1010"), "ok");
    EXPECT_EQ(halt(out), -1);
    EXPECT_EQ(out, "drvhalt: ERROR:4112: cannot stop Generic Driver\n");
    EXPECT_EQ(runs(), ".voxstartcmd\n.tkistartcmd\n.tkistopcmd\n.voxstopcmd\n");
    EXPECT_EQ(state(), "ok started modules=2 sram=stopped tkim=stopped");
}

TEST_F(DrvPrograms, KnobStartsTheModuleWithItsBlockThenEachBoard) {
    install();
    start_sim(2);
    std::string out;
    ASSERT_EQ(wake(out), 0);
    EXPECT_EQ(knob("start", out), 0);
    EXPECT_EQ(out, "");
    auto lines = journal();
    ASSERT_EQ(lines.size(), 4u);
    // Command 3: the head ("sram", one board, 25 logical devices, 20 bytes
    // of board information), the board entry ("tkiB1", subdevice "T", 25
    // logical devices, vector 5), the board information (code 0x801000,
    // address 0xD0000, length 0x1000, port 0, line 0).
    EXPECT_EQ(lines[2],
              "d_gn_cnfg 3 84 "
              "7372616D00000000"
              "01000000"
              "19000000"
              "14000000"
              "000000000000000000000000"
              "746B694231000000"
              "0000000000000000"
              "54000000"
              "1900"
              "0500"
              "0000000000000000"
              "00108000"
              "00000D00"
              "0010"
              "0000"
              "00000000"
              "00000000");
    EXPECT_EQ(lines[3], "d_gn_cnfg 5 32 746B694231" + std::string(54, '0'));
    EXPECT_EQ(state(), "ok started modules=2 sram=started[tkiB1=started] tkim=stopped");

    EXPECT_EQ(knob("stop", out), 0);
    EXPECT_EQ(out, "");
    lines = journal();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "d_gn_cnfg 6 32 746B694231" + std::string(54, '0'));
    EXPECT_EQ(lines[5].substr(0, 16), "d_gn_cnfg 4 32 7");
    EXPECT_EQ(state(), "ok started modules=2 sram=stopped tkim=stopped");
}

TEST_F(DrvPrograms, KnobWordsAndRefusals) {
    install();
    start_sim(2);
    std::string out;
    // Before the driver runs: the module start is refused.
    EXPECT_EQ(knob("start", out), -1);
    EXPECT_EQ(out, "drvknob: ERROR:4112: cannot start PM:sram\n");
    ASSERT_EQ(wake(out), 0);
    // Any other word reads the files and sends nothing.
    const size_t before = journal().size();
    EXPECT_EQ(knob("check", out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(journal().size(), before);

    EXPECT_EQ(knob("cq_start", out), 0);
    EXPECT_EQ(out, "Use <startbd> to start boards.\n");
    EXPECT_EQ(state(), "ok started modules=2 sram=started[tkiB1=stopped] tkim=stopped");
    EXPECT_EQ(knob("cq_start", out), -1);
    EXPECT_EQ(out, "drvknob: ERROR:4122: cannot start PM:sram\n");

    // A refused board start is reported and leaves the status at 0.
    EXPECT_EQ(knob("cq_stop", out), 0);
    EXPECT_EQ(control("gn refuse 5 0x100D"), "ok");
    EXPECT_EQ(knob("start", out), 0);
    EXPECT_EQ(out, "drvknob: ERROR:4109 cannot start board:tkiB1\n");
    EXPECT_EQ(state(), "ok started modules=2 sram=started[tkiB1=stopped] tkim=stopped");
    EXPECT_EQ(knob("start", out), -1);
    EXPECT_EQ(out, "drvknob: ERROR:4122: cannot start PM:sram\n");

    // A module with an active board cannot be stopped alone.
    ASSERT_EQ(gn_startbd("tkiB1"), 0);
    EXPECT_EQ(knob("cq_stop", out), -1);
    EXPECT_EQ(out, "drvknob: ERROR:4108: cannot stop PM:sram\nMake sure board is stopped through <stopbd>.\n");

    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"drvknob"}, std::vector<std::string>{"drvknob", "start", "now"}}) {
        EXPECT_EQ(run(drvknob_main, words, out), -1);
        EXPECT_EQ(out, "drvknob: ERROR: bad arg count\nusage: drvknob <start|stop>\n");
    }
}

TEST_F(DrvPrograms, KnobWithAMissingDeviceFileCannotGetItsData) {
    install();
    write_cfg(".mastercfg", "1 vox sram 1 7\n1 gone sram 0 0\n");
    std::string out;
    EXPECT_EQ(knob("start", out), -1);
    EXPECT_EQ(out,
              "cf_cntpmdevs: NOTE: cannot open " + cfg(".gonecfg") + " (ignored)\n" +
                  "drvknob: cannot open: " + cfg(".gonecfg") + "\n" + "drvknob: PM:sram: ERROR:1 cannot get data\n");
}

}  // namespace
