// linecheck driven through a terminal emulator (a private tmux server)
// against kvsim's looped ISDN boards: the usage banner, the main menu, the
// help viewer and the ways the program ends. The journal shows what the
// boards received.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kvsim_process.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

using Screen = std::vector<std::string>;

// The sample catalogue with a journal in the device root.
std::string catalogue() {
    std::ifstream in(SAMPLE_CATALOGUE);
    std::ostringstream out;
    std::string line;
    bool journal = false;
    while (std::getline(in, line)) {
        if (!journal && line.rfind("device ", 0) == 0) {
            line += " journal=journal";
            journal = true;
        }
        out << line << '\n';
    }
    return out.str();
}

std::string hex_of(const std::string &text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : text) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

void write_fake(const fs::path &path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\necho \"$0 $*\" >> \"$(dirname \"$0\")/calls.log\"\n";
    fs::permissions(path, fs::perms::owner_all);
}

class LinecheckConsole : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/linecheck-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        root_ = dir_ + "/root";
        fs::create_directories(root_ + "/usr/kelvarin/bin");
        fs::copy_file(FRAMELENS_BIN, root_ + "/usr/kelvarin/bin/framelens");
        write_fake(root_ + "/usr/bin/vi");
        write_fake(root_ + "/bin/sh");
        sim_ = std::make_unique<KvsimProcess>(KVSIM_BIN, catalogue());
        ASSERT_TRUE(sim_->ok());
    }
    void TearDown() override {
        tmux_.reset();
        sim_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs linecheck with the given arguments in a fresh tmux server.
    TmuxSession &run(const std::vector<std::string> &args) {
        tmux_.reset();
        const std::string tdir = dir_ + "/tmux" + std::to_string(++runs_);
        fs::create_directories(tdir);
        tmux_ = std::make_unique<TmuxSession>(tdir);
        std::vector<std::string> argv = {LINECHECK_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_TRUE(tmux_->start({"KVRN_DEVROOT=" + sim_->dir(), "KVRN_ROOT=" + root_, "KVRN_TIMESCALE=0.2"}, argv));
        return *tmux_;
    }

    std::string journal() const {
        std::ifstream in(sim_->dir() + "/journal");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Journal lines that bind a device, and those that unbind handle h.
    int binds() const {
        return count_lines([](const std::string &l) { return l.find(" 4097 ") != std::string::npos; });
    }
    bool bound(const std::string &name) const {
        const std::string h = hex_of(name) + "00";
        return count_lines([&](const std::string &l) {
                   return l.find(" 4097 ") != std::string::npos && l.find(h) != std::string::npos;
               }) > 0;
    }
    int unbinds() const {
        return count_lines([](const std::string &l) { return l.find(" 1 0x1002 ") != std::string::npos; });
    }
    template <class P> int count_lines(P pred) const {
        std::istringstream in(journal());
        int n = 0;
        for (std::string l; std::getline(in, l);)
            n += pred(l) ? 1 : 0;
        return n;
    }

    // Waits for the main menu with its prompt.
    bool main_menu(Screen *scr) {
        Screen last;
        const bool ok = tmux_->wait_for(
            [](const Screen &s) { return s.size() > 19 && s[19].rfind("  Please enter choice:", 0) == 0; },
            &last);  // capture-pane drops trailing blanks
        if (!ok)
            ADD_FAILURE() << "no main menu; the screen:\n" << ::testing::PrintToString(last);
        if (scr)
            *scr = last;
        return ok;
    }

    std::string dir_, root_;
    std::unique_ptr<KvsimProcess> sim_;
    std::unique_ptr<TmuxSession> tmux_;
    int runs_ = 0;
};

bool has_row(const Screen &s, const std::string &text) {
    for (const auto &row : s)
        if (row.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(LinecheckConsole, RefusedCommandLinesPrintTheUsageAndBindNothing) {
    const std::vector<std::vector<std::string>> lists = {
        {"1", "24", "t", "p"}, {"1", "31", "e", "p"}, {"0", "1", "t", "p"}, {"1", "1", "t"}, {"1", "1", "tt", "p"}};
    for (const auto &args : lists) {
        SCOPED_TRACE(::testing::PrintToString(args));
        TmuxSession &t = run(args);
        EXPECT_EQ(t.wait_exit(), 0);
        const Screen s = t.screen();
        EXPECT_TRUE(has_row(s, "Kelvarin ISDN Diagnostic Utility"));
        EXPECT_TRUE(has_row(s, "USAGE:  linecheck <board> <channel> <boardtype> <type>"));
    }
    EXPECT_EQ(binds(), 0) << journal();
}

TEST_F(LinecheckConsole, MainMenuShowsTitleAlarmStripAndPrompt) {
    run({"1", "1", "t", "p"});
    Screen s;
    ASSERT_TRUE(main_menu(&s));
    EXPECT_EQ(s[1], "MAIN MEMU                                Version 5.06");
    EXPECT_EQ(TmuxSession::at(s, 2, 41).rfind("LOS  OOF  RAI  AIS  CRC  R/E  DCH", 0), 0u);
    EXPECT_EQ(TmuxSession::at(s, 3, 42).rfind("0    0    0    0    0    0", 0), 0u);
    EXPECT_EQ(s[4], "1.  set call parameter");
    EXPECT_EQ(s[18], "15. dpnss supp service");
    EXPECT_TRUE(bound("tkiB1"));
    for (int n = 1; n <= 23; ++n)
        EXPECT_TRUE(bound("tkiB1T" + std::to_string(n))) << n;
    EXPECT_FALSE(bound("tkiB1T24"));
}

TEST_F(LinecheckConsole, EscapeAndTyped27EndTheProgramAndCloseTheLines) {
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "27 Enter" : "ESC");
        const int before = unbinds();
        TmuxSession &t = run({"1", "1", "t", "p"});
        ASSERT_TRUE(main_menu(nullptr));
        if (typed) {
            t.type("27");
            t.keys("Enter");
        } else {
            t.keys("Escape");
        }
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_TRUE(has_row(t.screen(), "Closing all devices, quitting."));
        EXPECT_EQ(unbinds() - before, 23);
    }
}

TEST_F(LinecheckConsole, SigtermDuringAPromptRestoresTheTerminalAndUnbinds) {
    TmuxSession &t = run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    t.type("12");
    ASSERT_TRUE(
        t.wait_for([](const Screen &s) { return s.size() > 19 && s[19].find("choice: 12") != std::string::npos; }));
    ASSERT_EQ(::kill(static_cast<pid_t>(t.pane_pid()), SIGTERM), 0);
    EXPECT_EQ(t.wait_exit(), 0);
    const Screen s = t.screen();
    EXPECT_TRUE(has_row(s, "Closing all devices, quitting."));
    EXPECT_FALSE(has_row(s, "MAIN MEMU")) << "curses left the screen as it was";
    EXPECT_EQ(unbinds(), 23);
}

TEST_F(LinecheckConsole, F1OpensTheHelpAndEscapeLeavesIt) {
    TmuxSession &t = run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    t.keys("F1");
    Screen s;
    ASSERT_TRUE(
        t.wait_for([](const Screen &x) { return TmuxSession::at(x, 24, 32).rfind("ESC to exit help", 0) == 0; }, &s));
    EXPECT_NE(TmuxSession::at(s, 1, 1).find("LINECHECK ver 5.05 Help Menu"), std::string::npos);
    EXPECT_EQ(TmuxSession::at(s, 1, 1).rfind("                       LINECHECK", 0), 0u);
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for([](const Screen &x) { return x.size() > 1 && x[1].rfind("MAIN MEMU", 0) == 0; }, &s));
    EXPECT_TRUE(main_menu(&s));
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(LinecheckConsole, AnUnknownChoiceIsReported) {
    TmuxSession &t = run({"1", "1", "t", "p"});
    ASSERT_TRUE(main_menu(nullptr));
    t.type("99");
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for([](const Screen &s) {
        return TmuxSession::at(s, 23, 20).rfind("Invalid Menu Number!!  Please pick a valid number...", 0) == 0;
    }));
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
