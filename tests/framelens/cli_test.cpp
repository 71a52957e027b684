// The program itself: command line, usage and option errors, file names
// (a destination that is the source refused), console texts and exit
// statuses. Runs the real binary in a temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_root.h"
#include "tracegen.h"

namespace fs = std::filesystem;
using namespace tracegen;

namespace {

// Runs the real framelens binary as a child process and compares its exit status, console text and
// listing file with exact expected values. SetUp writes one single-frame trace in both binary and
// hexadecimal form, and run() starts the program inside the temporary folder, waits for it and
// returns the outcome. Because both forms hold the same frame, one expected listing serves the
// tests of either. The texts here are matched byte for byte, trailing blanks included.
const char kUsage[] = "FRAMELENS Version 1.00-Alpha\n\n"
                      "Usage: FRAMELENS SOURCE [DESTINATION] [options]\n"
                      "SOURCE          Specifies the input filename to be read.\n"
                      "[DESTINATION]   Specifies the output filename to be written.\n"
                      "                      If NOT specified then output filename will\n"
                      "                      default to SOURCE name with extension \"res\" \n"
                      "options:\n"
                      "[-d]            To run the Hex trace file\n"
                      "[-p|b]          ISDN Protocol [PRI|BRI]  (DEFAULT=PRI)\n";

const char kBanner[] = "\nKelvarin ISDN Trace Utility\nKelvarin Telephony Systems\nVersion 1.00-Alpha-0.10\n";

// The status is the child's exit code, or -1 if it did not exit normally, for example when a
// signal ended it. The value 127 means that the program could not be started.
struct Outcome {
    int status;
    std::string console;
};

// A file that cannot be opened reads as an empty string, so a missing listing shows up as a
// mismatch with the expected text and not as an error of its own.
std::string slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        Trace t(2, 2);
        t.received({0x02, 0x01, 0x01, 0x03});
        Bytes b = t.binary();
        // The stream is a temporary, closed at the end of the statement, so the trace is complete
        // on disk before any test starts the program.
        std::ofstream(dir_ / "t.log", std::ios::binary)
            .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
        std::ofstream(dir_ / "h.log", std::ios::binary) << t.hex_text();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);  // so that the folder can be removed
    }

    // Runs the program in the temporary folder; stdin from `input` when given.
    Outcome run(const std::vector<std::string> &args, const std::string *input = nullptr) {
        const fs::path out = dir_ / ".console";
        int pipefd[2] = {-1, -1};
        if (input) {
            EXPECT_EQ(pipe(pipefd), 0);
        }
        pid_t pid = fork();
        if (pid == 0) {
            // Relative names in the arguments, and default destinations built from them, resolve
            // inside the temporary folder. Failures in the child leave through _exit, so that it
            // does not run the test process's exit handlers or flush its copied output buffers.
            if (chdir(dir_.c_str()) != 0)
                _exit(127);
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Only standard output goes to the file; standard error stays that of the test
            // process.
            dup2(fd, 1);
            if (input) {
                dup2(pipefd[0], 0);
                // The child must give up its copy of the write end, otherwise it would never see
                // the end of its own input.
                close(pipefd[1]);
            }
            std::vector<char *> argv;
            std::string bin = FRAMELENS_BIN;
            argv.push_back(bin.data());
            // execv wants writable character pointers, so the arguments are copied. The copy must
            // not be resized or changed once its pointers are in argv.
            std::vector<std::string> copy = args;
            for (auto &a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        if (input) {
            close(pipefd[0]);
            // The input is written in full before waiting for the child, so it has to fit in the
            // pipe or be read by the program; the tests pass a trace of one frame.
            EXPECT_EQ(write(pipefd[1], input->data(), input->size()), static_cast<ssize_t>(input->size()));
            close(pipefd[1]);
        }
        int wstatus = 0;
        // The console file is read only after the child has ended, when its output is complete.
        waitpid(pid, &wstatus, 0);
        Outcome r{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, slurp(out)};
        fs::remove(out);
        return r;
    }

    // Declared before dir_, because members are initialised in this order and dir_ takes its value
    // from it.
    kvrn::test::TempRoot room_{"framelens-cli", kvrn::test::TempRoot::Plain};
    fs::path dir_ = room_.dir();
};

// The listing of the frame 02 01 01 03. The first two bytes are the address: 0x02 holds SAPI 0
// with the command bit set and 0x01 holds TEI 0. The last two are printed as they are and named
// Receive Ready.
const char kRrListing[] = "PROTOCOL TYPE                 : PRI 4ESS/5ESS\n"
                          "RECEIVE\nCommand=1   SAPI=0x00\nTEI=0x00\n0x01 0x03  Receive Ready\n\n";

TEST_F(Program, UsageAndOptionErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string console;
    };
    const std::string invalid = std::string("Error - Invalid option\n") + kUsage;
    // No arguments at all prints the usage without the error line, yet still ends with status 1
    // like the refused options.
    const Case cases[] = {
        {{}, kUsage},
        {{"t.log", "-x"}, invalid},
        {{"t.log", "-p"}, invalid},
        {{"t.log", "-b"}, invalid},
        {{"-x", "out"}, invalid},
        {{"t.log", "out", "-d", "-q"}, invalid},
    };
    for (const auto &c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.console, c.console);
    }
    // Nothing is created for a refused command line.
    EXPECT_FALSE(fs::exists(dir_ / "t.log.res"));
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(Program, DefaultDestinationAndConsole) {
    const Outcome r = run({"t.log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, std::string(kBanner) + "BINARY TRACE \nISDN Protocol: PRI 4ESS/5ESS\n");
    // The extension is added to the whole source name, giving "t.log.res", and does not replace
    // ".log".
    EXPECT_EQ(slurp(dir_ / "t.log.res"), kRrListing);
    // The binary form is decoded without a work file in the current folder.
    EXPECT_FALSE(fs::exists(dir_ / "pritemp.log"));
}

TEST_F(Program, ArgumentsChooseDestinationAndForm) {
    struct Case {
        std::vector<std::string> args;
        const char *destination;
        bool hex;
    };
    // The number of arguments decides how they are read. With three, "-d" in the middle selects
    // hexadecimal and is also taken as the destination name, unless the third is an option too.
    // With five, everything after the source is ignored and the default destination is used.
    const Case cases[] = {
        {{"t.log", "out"}, "out", false},
        {{"h.log", "out", "-d"}, "out", true},
        {{"h.log", "-d", "out"}, "-d", true},  // three arguments, not both options
        {{"h.log", "-D"}, "h.log.res", true},
        {{"t.log", "-pri"}, "t.log.res", false},  // not two characters: not checked, no effect
        {{"h.log", "out", "-d", "-d"}, "out", true},  // four arguments
        {{"h.log", "-d", "-d"}, "h.log.res", true},  // three arguments, both options
        {{"t.log", "a", "b", "c", "d"}, "t.log.res", false},
    };
    for (const auto &c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.destination;
        EXPECT_EQ(r.console,
                  std::string(kBanner) + (c.hex ? "KVFCHK TRACE\n" : "BINARY TRACE \n") +
                      "ISDN Protocol: PRI 4ESS/5ESS\n");
        EXPECT_EQ(slurp(dir_ / c.destination), kRrListing) << c.destination;
        // Several rows share a destination, so a listing left behind could make a later row pass
        // without writing anything.
        fs::remove(dir_ / c.destination);
    }
}

TEST_F(Program, MissingSourceLeavesEmptyDefaultListing) {
    const Outcome r = run({"none.log"});
    EXPECT_EQ(r.status, 1);
    // The first message comes before the banner and the second after it, so the order of the
    // console text is checked as well.
    EXPECT_EQ(r.console, std::string("Failed opening File none.log \n") + kBanner + "Failed opening file none.log\n");
    ASSERT_TRUE(fs::exists(dir_ / "none.log.res"));
    EXPECT_EQ(fs::file_size(dir_ / "none.log.res"), 0u);
}

TEST_F(Program, UnwritableDestinations) {
    // A destination in a folder that does not exist cannot be created.
    Outcome r = run({"t.log", "ro/out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console,
              std::string(kBanner) +
                  "ERROR:Fail to open ro/out file.\n"
                  "Info:The destination file may exist on your system and ready only\n"
                  "Suggestion:\nChange the permission. OR Delete the file to re-use same name. OR "
                  "Use different destination file name.\n");

    fs::copy_file(dir_ / "t.log", dir_ / "ro2.log");
    fs::create_directory(dir_ / "ro2.log.res");  // the default name cannot be created
    r = run({"ro2.log"});
    EXPECT_EQ(r.status, 1);
    // A default name that cannot be created gives this short message with no banner, unlike the
    // longer advice for a destination named on the command line.
    EXPECT_EQ(r.console, "Failed opening file ro2.log.res\n");
}

TEST_F(Program, DestinationThatIsTheSourceIsRefused) {
    // Taken before any run, since opening the source for writing would already have emptied it.
    const std::string trace = slurp(dir_ / "t.log");
    fs::create_symlink("t.log", dir_ / "soft");
    fs::create_hard_link(dir_ / "t.log", dir_ / "hard");
    fs::create_symlink("t.log", dir_ / "t.log.res");  // the default destination
    struct Case {
        std::vector<std::string> args;
        const char *destination;
    } cases[] = {
        {{"t.log", "t.log"}, "t.log"}, {{"t.log", "./t.log", "-d"}, "./t.log"}, {{"t.log", "soft"}, "soft"},
        {{"t.log", "hard"}, "hard"},   {{"t.log"}, "t.log.res"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.destination);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.console, std::string("ERROR:Destination ") + c.destination + " is the source file t.log.\n");
        EXPECT_EQ(slurp(dir_ / "t.log"), trace) << "the trace is left whole";
    }
}

TEST_F(Program, SourceThatCannotSeek) {
    Trace t(2, 2);
    t.received({0x02, 0x01, 0x01, 0x03});
    Bytes b = t.binary();
    const std::string input(b.begin(), b.end());
    // Standard input is a pipe here, which can be read but not repositioned. Each form stops with
    // its own message, and each run makes a fresh pipe, so the same input serves twice.
    Outcome r = run({"/dev/stdin", "out"}, &input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, std::string(kBanner) + "Seek Failed 999\n");
    r = run({"/dev/stdin", "out", "-d"}, &input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, std::string(kBanner) + "Seek Failed for Source File 1030\n");
}

TEST_F(Program, ErrorStopsKeepTheListingWritten) {
    Trace t(20, 2);
    // The second byte gives the timeslot without its lowest bit: 0x0A is 10, listed as 05. The
    // stamp added next is not accepted after this frame and ends the decoding at its 0x50.
    t.received({0x02, 0x0A, 0x03});
    t.stamp(1, "");
    Bytes b = t.binary();
    std::ofstream(dir_ / "d.log", std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    const Outcome r = run({"d.log"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, std::string(kBanner) + "BINARY TRACE \nISDN Protocol: PRI DASS2\n");
    // The frame decoded before the stop is still in the listing, and the reason is written there
    // and not on the console.
    EXPECT_EQ(slurp(dir_ / "d.log.res"),
              "PROTOCOL TYPE                 : PRI DASS2\n"
              "RECEIVE\nTimeslot 05\nUI(COMMAND) Sequence 0(0x03)\n\n"
              "Invalid Tx/Rx value: 0x50\n");
}

TEST_F(Program, FullDiskIsAnError) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP();
    // This device opens normally but fails writes for lack of space, so the usual console lines
    // appear first and the failure is reported after them.
    const Outcome r = run({"t.log", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console,
              std::string(kBanner) + "BINARY TRACE \nISDN Protocol: PRI 4ESS/5ESS\n" +
                  "Failed writing file /dev/full\n");
}

}  // namespace
