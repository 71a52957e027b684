// The program as a whole: banner and help, option errors, -CO runs over small
// configuration files with their exit status, -Db displays of the board
// records, and a full run that finds no boards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "coffer_temp_store.h"
#include "isolated.h"
#include "temp_root.h"

namespace {

using kvrn::test::ChildResult;

// Runs the program as a child process on a temporary root of its own and returns its exit status
// and output. A test first places files with file() or config() and then calls the object with the
// arguments. The files stay in the root, so cases that must not see each other's files each make a
// new Program.
struct Program {
    // A full run publishes the boards into the store of the root's
    // configuration folder: a store root claims the store's keys for this
    // test and removes the store with the root.
    coffer_test::StoreRoot store;
    // Refers into store, so it has to stay declared after it.
    const kvrn::test::TempRoot &root = store.temp();

    // The arguments are taken by value because the program's path is put in front of them. The
    // environment points the child at the temporary tree, and env_extra goes behind the standard
    // entries.
    ChildResult operator()(std::vector<std::string> args, const std::vector<std::string> &env_extra = {}) const {
        args.insert(args.begin(), FIRMPUSH_BIN);
        std::vector<std::string> env = {"KVRN_ROOT=" + root.str(), "KVRN_DEVROOT=" + root.devroot(),
                                        "KVRNCFGPATH=" + root.cfgdir(), "KVRN_TIMESCALE=0.01"};
        env.insert(env.end(), env_extra.begin(), env_extra.end());
        return kvrn::test::run_with_env(args, env);
    }
    // The stream is a temporary, flushed and closed at the end of the statement, so a child
    // started next reads the whole text. It creates no directories: the folder named in rel has to
    // exist.
    void file(const std::string &rel, const std::string &text) const {
        std::ofstream(root.path(rel), std::ios::binary) << text;
    }
    // The file a run reads when the command line names none.
    void config(const std::string &text) const { file("usr/kelvarin/cfg/kelvarin.cfg", text); }
};

std::string first_nonempty_line(const std::string &out) {
    size_t p = out.find_first_not_of('\n');
    if (p == std::string::npos)
        return "";
    // Without a further newline find gives npos, and substr cuts the huge count down to the rest
    // of the text.
    return out.substr(p, out.find('\n', p) - p);
}

bool has(const ChildResult &r, const std::string &text) { return r.output.find(text) != std::string::npos; }

TEST(FirmpushCli, BannerAndHelp) {
    Program run;
    ChildResult r = run({"-?"});
    EXPECT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(first_nonempty_line(r.output), "Kelvarin Generic Downloader Version 5.10 (Build 12)");
    EXPECT_TRUE(has(r, "Usage: firmpush")) << r.output;

    // With -q in front even the help is silent, yet the status stays 0.
    r = run({"-q", "-?"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");
}

// Options act in the order they are read, so the -? at the end comes after the options under test
// have printed their lines. An -M in front changes what a bare -Ta shows from 10 to 45 secs. An
// unknown -T letter is just a warning with status 0, while a size of 65, one above the accepted
// 64, ends with status 1.
TEST(FirmpushCli, OptionRuns) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char *text;
    } cases[] = {
        {{"-Ta", "-?"}, 0, "Timeout for acknowledge from board = 10 secs\n"},
        {{"-M", "-Ta", "-?"}, 0, "Timeout for acknowledge from board = 45 secs\n"},
        {{"-Tb7", "-?"}, 0, "Wait Before Reset = 7 X 1 second (default = 3)\n"},
        {{"-Tq"}, 0, "WARNING: Incorrect command line option -Tq\n"},
        {{"-S65"}, 1, "ERROR: Invalid buffer size"},
        {{"-S64", "-?"}, 0, "Usage"},
        {{"-D?"}, 0, "trace execution"},
        {{"-Ok"}, 0, "Special options"},
        {{"-PX", "f.prm"}, 1, "Command line error: -PX"},
        {{"-Bwaytoolongbootfilenamewaytoolongbootfilenamewaytoolongbootfilename.bin"}, 1, "Boot file name longer"},
        {{"-CC" + std::string(120, 'c')}, 1, "output file name longer than 109 characters"},
        {{"-CO", "missing.cfg"}, 1, "Cannot find Configuration file: missing.cfg"},
    };
    for (const auto &c : cases) {
        Program run;
        ChildResult r = run(c.args);
        EXPECT_EQ(r.exit_code, c.status) << c.args[0] << "\n" << r.output;
        EXPECT_TRUE(has(r, c.text)) << c.args[0] << "\n" << r.output;
    }
}

// -F locates its file as a firmware file when it is read: a file that is
// not there ends the run at once with status 1, before a later help option
// and before the configuration file; one that is there is taken with the
// ".fwl" a bare name is given.
TEST(FirmpushCli, GlobalFirmwareFileIsLocatedWhenNamed) {
    // The absent text shows how far the run came: no "Usage" means it ended before the later -?,
    // and no "to configure" that it did not get to the configuration file. The name nosuch is
    // completed to nosuch.fwl, while nosuch.bin keeps its extension and an absolute path stays as
    // it is.
    const struct {
        std::vector<std::string> args;
        int status;
        const char *text;
        const char *absent;
    } cases[] = {
        {{"-F", "nosuch", "-?"}, 1, "Cannot find Firmware Load file: nosuch.fwl\n", "Usage"},
        {{"-F", "nosuch"}, 1, "Cannot find Firmware Load file: nosuch.fwl\n", "to configure"},
        {{"-Fnosuch.bin", "-CO"}, 1, "Cannot find Firmware Load file: nosuch.bin\n", "to configure"},
        {{"-F", "/nowhere/runtime.fwl"}, 1, "Cannot find Firmware Load file: /nowhere/runtime.fwl\n", "to configure"},
        {{"-F", "runtime", "-?"}, 0, "Usage", "Cannot find"},
        {{"-F", "runtime.fwl", "-CO"}, 0, "to configure", "Cannot find"},
    };
    for (const auto &c : cases) {
        Program run;
        // The configuration and runtime.fwl are there in each case, so only the name given to -F
        // decides the outcome.
        run.config("[Firmpush - All Boards]\nBusType = TDBUS\n");
        run.file("usr/kelvarin/data/runtime.fwl", "firmware");
        ChildResult r = run(c.args);
        EXPECT_EQ(r.exit_code, c.status) << c.args[1] << "\n" << r.output;
        EXPECT_TRUE(has(r, c.text)) << c.args[1] << "\n" << r.output;
        EXPECT_FALSE(has(r, c.absent)) << c.args[1] << "\n" << r.output;
    }
}

// A log file name that does not fit is refused with the reason, and the
// run goes on.
TEST(FirmpushCli, LogFileThatCannotBeCreatedGivesTheReason) {
    // 5000 characters exceed the usual Linux path limit of 4096, both for a relative and for an
    // absolute name. The reason printed is the system's own text for the error.
    const struct {
        std::string name;
        const char *reason;
    } cases[] = {
        {std::string(5000, 'l'), "Error opening log file: File name too long"},
        {"/" + std::string(5000, 'l'), "Error opening log file: File name too long"},
        {"/nowhere/firmpush.log", "Error opening log file: No such file or directory"},
    };
    for (const auto &c : cases) {
        Program run;
        ChildResult r = run({"-L" + c.name, "-?"});
        // Cut to 300 characters, because the output may repeat the very long name.
        EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 300);
        EXPECT_TRUE(has(r, c.reason)) << r.output.substr(0, 300);
        EXPECT_TRUE(has(r, "Usage")) << r.output.substr(0, 300);
    }
}

TEST(FirmpushCli, ConfigurationOnlyRuns) {
    // Keywords are read without a section heading too, and the misspelt one under [Elsewhere] does
    // no harm because that section is passed over. Option values may be in lower case. D1000 is no
    // multiple of 2000 hex, or 8K, and is shown as the segment D100. Of the PASS values G8 has its
    // letter too high, A7 its digit, and G has no digit; F6 is the upper end and is shown as pass
    // 7.
    const struct {
        const char *file;
        int status;
        std::vector<std::string> texts;
    } cases[] = {
        {"[Firmpush - All Boards]\nXlinkClockMode = INTERNAL\n",
         1,
         {"ERROR line 2: Unknown XlinkClockMode option - INTERNAL\n", "\tValid options for XlinkClockMode are:\n",
          "\t\tFALLBACK_MASTER\n"}},
        {"[Firmpush - All Boards]\nXlinkClockMode = slave\n", 0, {"to configure Kelvarin Boards"}},
        {"SkipBoards = 3 - 1\n", 1, {"Right hand value less than left hand value - 1"}},
        {"QLXAddress = D1000\n", 1, {"ERROR line 1: Address not on an 8K boundry - D100"}},
        {"QLXAdress = D0000\n", 1, {"Invalid Keyword - QLXAdress", "Closest valid keyword: QLXAddress"}},
        {"[Firmpush - All\nBoards]\n", 1, {"Unmatched bracket"}},
        {"[Elsewhere]\nQLXAdress = 1\n[Firmpush - All Boards]\nQLXAddress = D0000\n", 0, {"Using "}},
        {"SRB: TYPE=V4A ADDR=D0000 PASS=G8\n", 1, {"PASS value must be between A1 and F6"}},
        {"SRB: TYPE=V4A ADDR=D0000 PASS=A7\n", 1, {"PASS value must be between A1 and F6"}},
        {"SRB: TYPE=V4A ADDR=D0000 PASS=G\n", 1, {"PASS value must be between A1 and F6"}},
        {"SRB: TYPE=V4A ADDR=D0000 PASS=F6\n", 0, {"pass 7;"}},
    };
    for (const auto &c : cases) {
        Program run;
        run.config(c.file);
        ChildResult r = run({"-CO", "-Db"});
        EXPECT_EQ(r.exit_code, c.status) << c.file << "\n" << r.output;
        for (const std::string &t : c.texts)
            EXPECT_TRUE(has(r, t)) << c.file << "\n" << r.output;
    }
}

TEST(FirmpushCli, ALongBlankLineCountsAsTwo) {
    Program run;
    run.config(std::string(250, ' ') + "\nQLXAdress = D0000\n");
    ChildResult r = run({"-CO"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r, "ERROR line 3: Invalid Keyword - QLXAdress")) << r.output;
}

TEST(FirmpushCli, AnAbsolutePathAsLastArgumentIsTheConfigurationFile) {
    Program run;
    // The bad address serves as a mark: its error can only come from this file, so the "Using"
    // line is not the sole proof that the file was read.
    run.file("elsewhere.cfg", "QLXAddress = D1000\n");
    const std::string path = run.root.path("elsewhere.cfg");
    ChildResult r = run({"-CO", path});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(has(r, "Using " + path + " to configure")) << r.output;
    EXPECT_TRUE(has(r, "Address not on an 8K boundry - D100")) << r.output;
    // A relative name as last argument is looked for in the cfg directory.
    run.file("usr/kelvarin/cfg/other.cfg", "QLXAddress = D0000\n");
    r = run({"-CO", "other.cfg"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(has(r, "Using " + run.root.path("usr/kelvarin/cfg/other.cfg"))) << r.output;
}

TEST(FirmpushCli, BoardRecordsShownByDb) {
    // A port range gives a board at each fourth port: 300 to 318 hex is 18 / 4 + 1, or 7 boards,
    // and 100 to 2FC is 1FC / 4 + 1, or 128. That is the limit, since one more port, 400, is
    // refused. The second QV12 board takes over the address of the first, and the second CV1 board
    // its IRQ, both with a warning; -Oe lets the CV1 boards keep different IRQs.
    const struct {
        const char *file;
        const char *qlxirq;  // null: no .qlxirq file
        std::vector<std::string> args;
        int status;
        std::vector<std::string> texts;
        int boards;  // "Board N:" lines of the final completion, 0 to skip the count
    } cases[] = {
        {"[Firmpush - All Boards]\nCorvelCardAddress = D0000\nCorvelCardPorts = 300 - 318\n",
         nullptr,
         {},
         0,
         {"Board 1: type = CorvelCard; dnldmode = 1; port 300; address D0000;",
          "Board 7: type = CorvelCard; dnldmode = 1; port 318; address D0000;"},
         7},
        {"[Firmpush - All Boards]\nCorvelCardAddress = D0000\nCorvelCardPorts = 100 - 2FC\n",
         nullptr,
         {},
         0,
         {"Board 128: type = CorvelCard; dnldmode = 1; port 2fc; address D0000;"},
         128},
        {"[Firmpush - All Boards]\nCorvelCardAddress = D0000\nCorvelCardPorts = 100 - 2FC, 400\n",
         nullptr,
         {},
         1,
         {"Too many boards configured"},
         0},
        {"# locator boards\nSRB: TYPE=QV12 ID=1 ADDR=D0000\nSRB: TYPE=QV12 ID=2 ADDR=D2000\n",
         "9\n",
         {},
         0,
         {"WARNING line 3: Address changed to match previous entry - D2000->D0000",
          "Board 2: type = QLX; dnldmode = 1; ID 2; address D0000; pass 4; irq 9"},
         0},
        {"# locator boards\nSRB: TYPE=QV12 ID=1 ADDR=D0000\nSRB: TYPE=QV12 ID=2 ADDR=D2000\n",
         nullptr,
         {},
         1,
         {"ERROR: Unable to open driver config file "},
         0},
        {"SRB: TYPE=CV1 PORT=300 ADDR=D0000 IRQ=5\nSRB: TYPE=CV1 PORT=304 ADDR=D0000 IRQ=7\n",
         nullptr,
         {},
         0,
         {"WARNING line 2: IRQ number changed to match previous entry - 7 -> 5",
          "Board 2: type = CorvelCard; dnldmode = 1; port 304; address D0000; pass 4; irq 5"},
         0},
        {"SRB: TYPE=CV1 PORT=300 ADDR=D0000 IRQ=5\nSRB: TYPE=CV1 PORT=304 ADDR=D0000 IRQ=7\n",
         nullptr,
         {"-Oe"},
         0,
         {"Board 1: type = CorvelCard; dnldmode = 1; port 300; address D0000; pass 4; irq 5",
          "Board 2: type = CorvelCard; dnldmode = 1; port 304; address D0000; pass 4; irq 7"},
         0},
    };
    for (const auto &c : cases) {
        Program run;
        run.config(c.file);
        // The QV12 boards get their IRQ from this file and fail without it. The Corvelcard cases
        // run without it.
        if (c.qlxirq)
            run.file("usr/kelvarin/cfg/.qlxirq", c.qlxirq);
        std::vector<std::string> args = {"-CO", "-Db"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildResult r = run(args);
        EXPECT_EQ(r.exit_code, c.status) << c.file << "\n" << r.output;
        for (const std::string &t : c.texts)
            EXPECT_TRUE(has(r, t)) << c.file << "\n" << r.output;
        // The path in this error lies in the temporary root and is known only at run time, so it
        // cannot stand in the table.
        if (!c.qlxirq && c.status == 1 && std::string(c.file).find("QV12") != std::string::npos) {
            EXPECT_TRUE(has(r, run.root.path("usr/kelvarin/cfg/.qlxirq"))) << r.output;
        }
        // Board N present and board N + 1 absent pins the count.
        if (c.boards) {
            EXPECT_TRUE(has(r, "Board " + std::to_string(c.boards) + ":")) << c.file;
            EXPECT_FALSE(has(r, "Board " + std::to_string(c.boards + 1) + ":")) << c.file;
            EXPECT_FALSE(has(r, "-IRQ")) << c.file;
        }
    }
}

TEST(FirmpushCli, TheCommandLineWinsOverTheFile) {
    Program run;
    run.config("[Firmpush - All Boards]\nCommandLine = -Ta7\nCorvelCardAddress = D0000\nCorvelCardPorts = 300\n");
    // The first pass has already set 9 from the real command line when the file's 7 is applied.
    // The "default" in each line is the value before the change, so the pair reads 7 after 9, then
    // 9 after 7, and 9 is what stays.
    ChildResult r = run({"-Ta9"});
    // The second pass applies the file's words first, then the real command line.
    const size_t file_words = r.output.find("Timeout for acknowledge from board = 7 secs (default = 9)");
    const size_t real_again = r.output.find("Timeout for acknowledge from board = 9 secs (default = 7)");
    EXPECT_NE(file_words, std::string::npos) << r.output;
    EXPECT_NE(real_again, std::string::npos) << r.output;
    EXPECT_LT(file_words, real_again);
}

TEST(FirmpushCli, AFullRunWithoutBoardsEndsWithTheWarning) {
    Program run;
    run.config("[Firmpush - All Boards]\nCorvelCardAddress = D0000\nCorvelCardPorts = 300\n");
    // A bare -L logs to firmpush.log in the log folder. Without -CO the run goes on to look for
    // the configured board at port 300, and finding none gives status 1 although the text says
    // warning.
    ChildResult r = run({"-L"});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(has(r, "WCQ0010:Warning No Corvel Board(s) found - check system configuration")) << r.output;
    // Read only after the child has ended. The banner and the warning have to be in the log as
    // well as on the screen.
    std::ifstream log(run.root.path("usr/kelvarin/log/firmpush.log"));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Kelvarin Generic Downloader Version 5.10 (Build 12)"), std::string::npos) << text;
    EXPECT_NE(text.find("WCQ0010"), std::string::npos) << text;
}

}  // namespace
