// The board handlers run by the event runtime on events posted in the
// process, drawing into a curses window of their own: the alarm table and
// its strip, alarm, registration and acknowledgement data too short to
// read, the SPID kept within the data, and the catch-all line; and the
// play's transfer table, which a refused play leaves without a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <kql.h>

#include "lc_board.h"
#include "lc_calls.h"
#include "lc_console.h"
#include "lc_state.h"
#include "lc_wiring.h"

namespace {

class HandlerScreen : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = std::fopen("/dev/null", "w");
        in_ = std::fopen("/dev/null", "r");
        ASSERT_TRUE(out_ && in_);
        screen_ = newterm("vt100", out_, in_);
        if (!screen_)
            GTEST_SKIP() << "no terminal description for vt100";
        w = newwin(25, 80, 0, 0);
        int mode = 0;
        ASSERT_EQ(kq_setparm(0, KQ_PARM_MODE, &mode), 0);
        static int next_handle = 0x7100;
        dev_ = _kq_regdev(++next_handle);
        ASSERT_GT(dev_, 0);
        LineState &s = lc_state();
        s = LineState{};
        s.brd = 1;
        s.chan = 1;
        s.tkidev = dev_;
    }
    void TearDown() override {
        if (screen_) {
            delwin(w);
            endwin();
            delscreen(screen_);
        }
        if (dev_ > 0)
            _kq_deregdev(dev_);
        if (out_)
            std::fclose(out_);
        if (in_)
            std::fclose(in_);
    }

    void enable(long type, KQ_HANDLER fn) { ASSERT_EQ(kq_enbhdlr(dev_, type, fn), 0); }
    // Posts the event and lets the runtime run its handler.
    void deliver(long type, const std::vector<unsigned char> &data) {
        ASSERT_EQ(_kq_putevt(dev_, type, static_cast<long>(data.size()),
                             data.empty() ? nullptr : const_cast<unsigned char *>(data.data()), 0),
                  0);
        kq_waitevt(1000);
        ASSERT_EQ(kq_getevttype(), type);
    }
    // Row r of the window from column c, trailing blanks dropped.
    std::string row(int r, int c = 0) {
        char buf[81] = {};
        mvwinnstr(w, r, c, buf, 80 - c);
        std::string s(buf);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }

    FILE *out_ = nullptr, *in_ = nullptr;
    SCREEN *screen_ = nullptr;
    int dev_ = 0;
};

TEST_F(HandlerScreen, AlarmCodesSetAndClearTheirFlags) {
    enable(kTrunkAlarmEvent, kq_handler<tkiAlarmHdlr>);
    const struct {
        unsigned char code;
        const char *text;
        const char *strip;  // LOS OOF RAI AIS CRC R/E after the event
    } steps[] = {
        {11, "RED alarm condition", "0    0    0    0    0    1"},
        {0, "Out of Frame error", "0    1    0    0    0    1"},
        {6, "Unknown Alarm Condition", "0    1    0    0    0    1"},
        {27, "RED alarm condition OKAY", "0    1    0    0    0    0"},
        {16, "Out of Frame error OKAY", "0    0    0    0    0    0"},
        {9, "BLUE alarm condition", "0    0    0    1    0    0"},
        {28, "Unknown Alarm Condition", "0    0    0    1    0    0"},
        {255, "Unknown Alarm Condition", "0    0    0    1    0    0"},
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(int(st.code));
        deliver(kTrunkAlarmEvent, {st.code});
        EXPECT_EQ(row(2).substr(0, 41), std::string(st.text) + std::string(41 - std::strlen(st.text), ' '));
        EXPECT_EQ(row(3, 42).substr(0, 26), st.strip);
    }
}

TEST_F(HandlerScreen, AnAlarmWithoutItsCodeChangesNothing) {
    enable(kTrunkAlarmEvent, kq_handler<tkiAlarmHdlr>);
    deliver(kTrunkAlarmEvent, {5});
    ASSERT_EQ(row(2).rfind("YELLOW alarm condition", 0), 0u);
    mvwaddstr(w, 2, 0, "untouched");
    deliver(kTrunkAlarmEvent, {});
    EXPECT_EQ(row(2).rfind("untouched", 0), 0u);
    EXPECT_EQ(lc_state().raiflag, 1);
}

TEST_F(HandlerScreen, TheSpidIsShownWithinTheRegistrationData) {
    enable(CCEV_TERM_REGISTER, kq_handler<termRegisterHdlr>);
    std::vector<unsigned char> req = {0, 1, 0};
    req.resize(24, '7');  // no zero byte: the SPID ends with the data
    deliver(CCEV_TERM_REGISTER, req);
    EXPECT_EQ(row(20, 10).rfind("SPID: " + std::string(21, '7'), 0), 0u) << row(20, 10);
    // No board answers here: the refused response is reported after the row.
    EXPECT_EQ(row(21), "RX(B1C1): CCEV_TERM_REGISTERTerm Reg Ack Error");

    wclear(w);
    deliver(CCEV_TERM_REGISTER, {0});  // too short to name a data link
    EXPECT_EQ(row(20), "");
    EXPECT_EQ(row(21), "");
}

TEST_F(HandlerScreen, ShortAcknowledgementsAreIgnored) {
    enable(CCEV_RCVTERMREG_ACK, kq_handler<rcvTermRegAckHdlr>);
    enable(CCEV_RCVTERMREG_NACK, kq_handler<rcvTermRegNackHdlr>);
    deliver(CCEV_RCVTERMREG_ACK, {0, 1, 10, 6});
    deliver(CCEV_RCVTERMREG_NACK, {0, 1});
    EXPECT_EQ(row(21), "");
    wmove(w, 10, 0);
    deliver(CCEV_RCVTERMREG_ACK, {0, 1, 10, 6, 1, 0});
    EXPECT_EQ(row(10), "Usid/tid/i => a/6/1");
    EXPECT_EQ(row(21), "RX(B1C1): CCEV_RCVTERMREG_ACK");
    wmove(w, 11, 0);
    deliver(CCEV_RCVTERMREG_NACK, {0, 1, 0x22, 0});
    EXPECT_EQ(row(11), "cause => 0x22");
    EXPECT_EQ(row(21), "RX(B1C1): CCEV_RCVTERMREG_NACK");
}

TEST_F(HandlerScreen, TheCatchAllLineNamesTheTypeOfAnEventWithoutALine) {
    enable(0x1234, kq_handler<defaultHandler>);
    deliver(0x1234, {1, 2});
    EXPECT_EQ(row(23), "defaultHandler CH=0  TP=1234 CRN=0");
}

// Descriptors of this process that name path.
int open_copies(const std::filesystem::path &path) {
    int n = 0;
    std::error_code ec;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code e2;
        n += std::filesystem::read_symlink(fd.path(), e2) == path ? 1 : 0;
    }
    return n;
}

TEST_F(HandlerScreen, ARefusedPlayClosesItsFileAndARunningOneIsNotTouched) {
    // The channel is no voice channel, so the voice library refuses the play.
    LineState &s = lc_state();
    s.maxvox = 1;
    s.voxdev[0] = dev_;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("lc-play-" + std::to_string(getpid()));
    std::ofstream(file) << "data";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(StartPlay(dev_, file.c_str()), -1);
        EXPECT_EQ(row(23, 20).rfind("vc_play() Error: (", 0), 0u) << row(23, 20);
        EXPECT_EQ(open_copies(file), 0) << "the refused play's file is closed";
        EXPECT_EQ(s.voxiott[0][0].io_fhandle, -1) << "and the entry names none";
    }
    // An entry that holds an open file belongs to a running play.
    const int running = ::open(file.c_str(), O_RDONLY);
    ASSERT_GT(running, 0);
    s.voxiott[0][0].io_fhandle = running;
    wclear(w);
    EXPECT_EQ(StartPlay(dev_, file.c_str()), -1);
    EXPECT_EQ(row(23, 20), "Play already in progress");
    EXPECT_EQ(open_copies(file), 1);
    EXPECT_EQ(s.voxiott[0][0].io_fhandle, running);
    CloseIOTTfds(0);
    EXPECT_EQ(open_copies(file), 0);
    EXPECT_EQ(s.voxiott[0][0].io_fhandle, -1);
    std::filesystem::remove(file);
}

}  // namespace
