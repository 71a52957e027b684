// The files a confirmed run touches: the merge with an old file, the
// numbered backups, the vector list, the interrupt files of install mode
// (none written through a link planted at its name) and a failing write
// that must leave the old file as it was.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "bp_fixture.h"

namespace bp_test {
namespace {

using kvrn::test::PtyResult;
constexpr auto npos = std::string::npos;

// Two fixed-address voice boards' kinds skipped, one board at D0000.
const std::vector<Answer> kOneDBoard = {{"0"}, {"0"}, {"1"}, {""}, {"y", "(y/n)? "}};
const char kOld[] = "# site notes\n"
                    "TKIDRV x\n"
                    "ccm: a \\\n"
                    "  b\n"
                    "[Firmpush - All Boards]\n"
                    "BusType=ZKM\n"
                    "[Firmpush - Address D8000]\n"
                    "PCMEncoding=ALAW\n"
                    "[Site]\n"
                    "room=4\n";

TEST_F(Boardplan, MergesOldFileKeepingForeignSections) {
    write_text(cfg(), kOld);
    PtyResult r = run({"-cd"}, kOneDBoard);
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("  Creating backup " + cfg("kelvarin.01")), npos);
    EXPECT_EQ(read_text(cfg("kelvarin.01")), kOld);
    EXPECT_EQ(read_text(cfg()),
              "# site notes\n"
              "#  ccm: a \\\n"
              "#    b\n"
              "\n[Firmpush - All Boards]\nLogFile=firmpush.log\nKx8DAddress = D0000\nBusType=None\n"
              "PCMEncoding=ULAW\n"
              "\n[Firmpush - Address D0000] /* KV4/D */\nPCMEncoding=ULAW\n"
              "\n[Site]\nroom=4\n");
    EXPECT_EQ(firmpush_boards(), 1);
}

TEST_F(Boardplan, BackupNumbers) {
    write_text(cfg(), kOld);
    for (int n = 1; n <= 98; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "kelvarin.%02d", n);
        write_text(cfg(name), "older\n");
    }
    PtyResult r = run({"-cd"}, kOneDBoard);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.screen.find("Creating backup " + cfg("kelvarin.99")), npos) << r.screen;
    EXPECT_EQ(read_text(cfg("kelvarin.99")), kOld);
    EXPECT_EQ(read_text(cfg("kelvarin.98")), "older\n");
    EXPECT_EQ(firmpush_boards(), 1);
}

// Links planted at backup names are never written through: a dangling
// .01 is a taken number, a .99 link is replaced by the backup itself.
TEST_F(Boardplan, BackupsDoNotFollowPlantedLinks) {
    struct Case {
        const char *what;
        int older;  // kelvarin.01 .. this number exist as files
        const char *link;  // planted link name
        const char *backup;  // where the backup goes
    } cases[] = {
        {"dangling first number", 0, "kelvarin.01", "kelvarin.02"},
        {"link at the last number", 98, "kelvarin.99", "kelvarin.99"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root.path("usr/kelvarin/cfg"));
        std::filesystem::create_directories(root.path("usr/kelvarin/cfg"));
        write_text(cfg(), kOld);
        for (int n = 1; n <= c.older; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "kelvarin.%02d", n);
            write_text(cfg(name), "older\n");
        }
        const std::string victim = root.path("victim");
        std::filesystem::remove(victim);
        if (c.older)
            write_text(victim, "keep\n");
        std::filesystem::create_symlink(victim, cfg(c.link));
        PtyResult r = run({"-cd"}, kOneDBoard);
        ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
        EXPECT_EQ(r.status, 0) << r.screen;
        EXPECT_NE(r.screen.find("Creating backup " + cfg(c.backup)), npos) << r.screen;
        EXPECT_FALSE(std::filesystem::is_symlink(cfg(c.backup)));
        EXPECT_EQ(read_text(cfg(c.backup)), kOld);
        if (c.older) {
            EXPECT_EQ(read_text(victim), "keep\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(victim)) << "written through the link";
        }
    }
}

// The vector list and the interrupt files are fixed names of the shared
// folder: a link planted there is refused, its target left alone.
TEST_F(Boardplan, FixedFilesAreNotWrittenThroughLinks) {
    const std::string victim = root.path("victim");
    write_text(victim, "sram 9 DEFAULT\n");
    std::filesystem::create_symlink(victim, cfg(".veclist"));
    const std::vector<Answer> pci = {{"0"}, {"1"}, {""}, {"0"}, {"y", "(y/n)? "}};
    PtyResult r = run({"-cd", "N"}, pci);
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_NE(r.screen.find("Error! unable to execute echo command! aborting."), npos) << r.screen;
    EXPECT_EQ(read_text(victim), "sram 9 DEFAULT\n");

    std::filesystem::remove(cfg(".veclist"));
    std::filesystem::create_directories(root.path("usr/kelvarin/config"));
    std::filesystem::create_symlink(victim, root.path("usr/kelvarin/config/.tkiirq"));
    r = run({"I", "-cn"}, {{"1"}, {""}, {""}, {"r"}, {"0"}, {"0"}, {"0"}, {"0"}, {"y", "(y/n)? "}}, false);
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(read_text(victim), "sram 9 DEFAULT\n");
    EXPECT_TRUE(std::filesystem::is_symlink(root.path("usr/kelvarin/config/.tkiirq")));
}

TEST_F(Boardplan, NoBackupWithN) {
    write_text(cfg(), kOld);
    PtyResult r = run({"-cd", "N"}, kOneDBoard);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen.find("Creating backup"), npos);
    EXPECT_FALSE(std::filesystem::exists(cfg("kelvarin.01")));
    EXPECT_NE(read_text(cfg()).find("# site notes\n#  ccm: a \\\n"), npos);
    EXPECT_EQ(firmpush_boards(), 1);
}

TEST_F(Boardplan, PciOnlyRunAddsLocatorVectorOnce) {
    write_text(cfg(".veclist"), "sram 9 DEFAULT\n");
    // The PCI E-type voice board alone, at board ID 0.
    const std::vector<Answer> pci = {{"0"}, {"1"}, {""}, {"0"}, {"y", "(y/n)? "}};
    for (int pass = 0; pass < 2; ++pass) {
        PtyResult r = run({"-cd", "N"}, pci);
        ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
        EXPECT_EQ(r.status, 0) << r.screen;
        EXPECT_EQ(read_text(cfg(".veclist")), "sram 9 DEFAULT\nsram 8 LOCATOR\n");
    }
    EXPECT_EQ(firmpush_boards(), 0);
    // A missing list is left missing.
    std::filesystem::remove(cfg(".veclist"));
    EXPECT_EQ(run({"-cd", "N"}, pci).status, 0);
    EXPECT_FALSE(std::filesystem::exists(cfg(".veclist")));
}

TEST_F(Boardplan, InstallModeWritesInterruptFile) {
    std::filesystem::create_directories(root.path("usr/kelvarin/config"));
    // One station board: interrupt 7 for the network boards, port 320.
    PtyResult r = run({"I", "-cn"}, {{"1"}, {""}, {""}, {"r"}, {"0"}, {"0"}, {"0"}, {"0"}, {"y", "(y/n)? "}}, false);
    ASSERT_FALSE(r.timed_out) << r.missing << "\n" << r.screen;
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("Enter the IRQ level for all KSI-24/CCM boards (7): "), npos) << r.screen;
    EXPECT_NE(r.screen.find("  Press <return> to continue installation...\n"), npos);
    EXPECT_EQ(read_text(root.path("usr/kelvarin/config/.tkiirq")), "7\n");
    EXPECT_FALSE(std::filesystem::exists(cfg(".qlxirq")));
    EXPECT_EQ(firmpush_boards(), 1);
}

// Files beyond 64 bytes cannot be written: the directory's mode does not
// stop root, a file-size limit does.
kvrn::test::PtyRun small_files() {
    kvrn::test::PtyRun limits;
    limits.in_child = [] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{64, 64};
        setrlimit(RLIMIT_FSIZE, &lim);
    };
    return limits;
}

TEST_F(Boardplan, FailedBackupAbortsBeforeWriting) {
    write_text(cfg(), kOld);
    PtyResult r = run({"-cd"}, kOneDBoard, true, small_files());
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_NE(r.screen.find("ERROR 27 - Backup error.  Aborting.\n"), npos) << r.screen;
    EXPECT_EQ(read_text(cfg()), kOld);
}

TEST_F(Boardplan, FailedWriteKeepsOldFile) {
    write_text(cfg(), kOld);
    chmod(root.path("usr/kelvarin/cfg").c_str(), 0555);
    PtyResult r = run({"-cd", "N"}, kOneDBoard, true, small_files());
    chmod(root.path("usr/kelvarin/cfg").c_str(), 0755);
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_NE(r.screen.find(cfg()), npos);
    EXPECT_EQ(read_text(cfg()), kOld);
    int files = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(root.path("usr/kelvarin/cfg")))
        ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace bp_test
