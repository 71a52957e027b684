// The voice library against kvsim, the behavioural driver, run as its own
// process: whole open sequences, commands answered by the board, the shared
// stream's life, and a second process sharing a channel.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kql.h"
#include "sim_fixture.h"
#include "vcxx_internal.h"

// Drives the library from open to close against a simulator process and checks results, last
// errors and the state shared by all devices: the open count and stream descriptor in vc_gblctl,
// and the vc_handle table. That state outlives a single call, so a test closes what it opened, and
// several then check that the count is back at 0. The two-process test spawns the holder program
// and steps it through a pair of pipes, so that its claim on the channel is in force exactly while
// this process tries its own. The catalogue tests repeat the open sequence over a larger set of
// boards.
extern char **environ;

namespace {

using vtest::Sim;

TEST_F(Sim, BoardOpensWithItsInformationAndCloses) {
    int bd = vc_open("vcxxB1", 0);
    ASSERT_GT(bd, 0) << std::strerror(errno);
    EXPECT_EQ(ATVC_DEVTYPE(bd), DT_VCBD);
    EXPECT_EQ(ATVC_NUMCHAN(bd), 2);
    EXPECT_STREQ(ATVC_CHNAMES(bd)[0], "vcxxB1C1");
    EXPECT_STREQ(ATVC_CHNAMES(bd)[1], "vcxxB1C2");
    EXPECT_EQ(ATVC_DBMASK(bd), 0x21);
    EXPECT_EQ(ATVC_PRODUCT(bd), 144);
    unsigned char sig[16];
    EXPECT_EQ(vc_gtromsig(bd, sig), 0);
    EXPECT_EQ(sig[15], 0x0F);
    char serial[9];
    EXPECT_EQ(vc_gtsernum(bd, 0, serial), 0);
    // The nine characters fill the buffer with no room for a terminator, so the string is built
    // with an explicit length; strlen or EXPECT_STREQ would run past the end.
    EXPECT_EQ(std::string(serial, 9), "SN1234567");
    char ident[6];
    EXPECT_EQ(vc_gtsernum(bd, 1, ident), 0);
    EXPECT_EQ(std::string(ident, 6), "ABCDEF");
    EXPECT_EQ(vc_gtsernum(bd, 2, ident), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    EXPECT_EQ(vc_close(bd), 0);
}

TEST_F(Sim, ChannelOpensAndItsCommandsAreAnswered) {
    int ch = vc_open("vcxxB1C1", 0);
    ASSERT_GT(ch, 0) << std::strerror(errno);
    EXPECT_EQ(ATVC_DEVTYPE(ch), DT_VCCH);
    EXPECT_STREQ(ATVC_BDNAMEP(ch), "vcxxB1");
    EXPECT_EQ(ATVC_CHNUM(ch), 1);
    EXPECT_EQ(ATVC_DBMASK(ch), 0x21) << "from the board the channel's set-up opened";
    EXPECT_EQ(vc_gblctl.vc_opencnt, 1) << "the board was closed again";
    EXPECT_EQ(ATVC_STATE(ch), CS_IDLE);
    EXPECT_EQ(vc_comtest(ch), 0);
    unsigned int lstat = 0;
    EXPECT_EQ(vc_getlstat(ch, &lstat), 0);
    EXPECT_EQ(lstat, 0x08u);
    EXPECT_EQ(vc_wink(ch, 0), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    EXPECT_EQ(ATVC_STATE(ch), CS_IDLE) << "the wink's completion gave the channel back";
    EXPECT_EQ(vc_set_ringcnt(ch, 3), 0);
    EXPECT_EQ(ATVC_RINGCNT(ch), 3);
    // 70000 does not fit in 16 bits. Cut down it would be 4464, so the 3 read back afterwards
    // shows that neither the refused value nor a truncated one was stored.
    EXPECT_EQ(vc_set_ringcnt(ch, 70000), -1) << "a count the driver refuses";
    EXPECT_EQ(ATVC_RINGCNT(ch), 3);
    unsigned int cnt = 0;
    EXPECT_EQ(_vc_getopencnt(ch, &cnt), 0);
    EXPECT_EQ(cnt, 1u);
    EXPECT_EQ(vc_setchxfercnt(ch, 5), 0);
    // The setting is made through one channel but lands in a library-wide variable.
    EXPECT_EQ(_vc_playbuf_sz, 1024u);
    EXPECT_EQ(vc_close(ch), 0);
}

TEST_F(Sim, LastCloseClosesTheStreamAndTheNextOpenRecreatesIt) {
    int ch = vc_open("vcxxB1C1", 0);
    int ch2 = vc_open("vcxxB1C2", 0);
    ASSERT_GT(ch, 0);
    ASSERT_GT(ch2, 0);
    // Taken while both channels are open, so that the comparison after the first close can tell a
    // stream kept open from one closed and reopened.
    int fd = vc_gblctl.vc_strfd;
    EXPECT_EQ(vc_close(ch), 0);
    EXPECT_EQ(vc_gblctl.vc_strfd, fd) << "still open for the second channel";
    EXPECT_EQ(vc_close(ch2), 0);
    EXPECT_EQ(vc_gblctl.vc_opencnt, 0);
    EXPECT_EQ(vc_gblctl.vc_strfd, -1);
    // After the last close the whole handle table must be free, not just the two entries used
    // here; ASSERT stops at the first entry still in use.
    for (const VC_HANDLE &e : vc_handle)
        ASSERT_EQ(e.vc_flags, 0u);
    int again = vc_open("vcxxB1C2", 0);
    ASSERT_GT(again, 0);
    EXPECT_EQ(vc_handle[6].vc_ddd, again);
    EXPECT_EQ(vc_comtest(again), 0);
    EXPECT_EQ(vc_close(again), 0);
}

TEST_F(Sim, SecondOpenOfANameIsBusyAndTheFirstKeepsWorking) {
    int ch = vc_open("vcxxB1C1", 0);
    ASSERT_GT(ch, 0);
    // Cleared first, so that EBUSY can only come from the refused open and not from an earlier
    // call.
    errno = 0;
    EXPECT_EQ(vc_open("vcxxB1C1", 0), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(vc_comtest(ch), 0);
    EXPECT_EQ(vc_close(ch), 0);
}

TEST_F(Sim, HandleOf2048IsUnboundWithEmlink) {
    errno = 0;
    EXPECT_EQ(vc_open("vcxxB9C1", 0), -1);
    EXPECT_EQ(errno, EMLINK);
    // The failed open must undo its own count, or the stream would never see a last close.
    EXPECT_EQ(vc_gblctl.vc_opencnt, 0);
    int ch = vc_open("vcxxB1C1", 0);
    ASSERT_GT(ch, 0) << "the stream comes back for the next open";
    EXPECT_EQ(vc_close(ch), 0);
}

TEST_F(Sim, UnknownNameIsRefusedByTheDriver) {
    EXPECT_EQ(vc_open("vcxxB5C5", 0), -1);
    EXPECT_EQ(vc_gblctl.vc_opencnt, 0);
}

// A second process holds the channel: this one's open finds the driver's
// open count at 2 and skips the channel set-up, and the other process's claim
// of the channel makes this one's wink busy.
TEST_F(Sim, ASecondProcessSharesTheChannel) {
    // Two one-way pipes: the holder reads its go-ahead from to_child and answers on from_child.
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // File actions run in the child in the order they were added, so the pipe ends become its
    // stdin and stdout before the parent's ends are closed there.
    posix_spawn_file_actions_adddup2(&fa, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&fa, from_child[1], 1);
    posix_spawn_file_actions_addclose(&fa, to_child[1]);
    posix_spawn_file_actions_addclose(&fa, from_child[0]);
    // posix_spawn takes an array of non-const char pointers, hence the writable arrays instead of
    // string literals.
    char arg0[] = SIM_HOLDER_BIN;
    char arg1[] = "vcxxB1C1";
    char *argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, SIM_HOLDER_BIN, &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's copy of the write end closed, a holder that dies before answering gives
    // the read below an end of file instead of blocking it for good.
    close(to_child[0]);
    close(from_child[1]);
    char c = 0;
    // This blocking read is the synchronisation point: the holder prints only after trying its
    // claim, so a 'y' means the channel is already in CS_PLAY when it is opened here.
    ASSERT_EQ(read(from_child[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    int ch = vc_open("vcxxB1C1", 0);
    ASSERT_GT(ch, 0);
    unsigned int cnt = 0;
    EXPECT_EQ(_vc_getopencnt(ch, &cnt), 0);
    EXPECT_EQ(cnt, 2u);
    EXPECT_EQ(vc_wink(ch, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    EXPECT_EQ(ATVC_STATE(ch), CS_PLAY) << "a busy channel is left alone";
    // The newline completes the holder's fgets; it then sets the channel idle, closes it and
    // exits. Waiting for that exit makes the idle state and the lower open count below certain
    // rather than a race.
    ASSERT_EQ(write(to_child[1], "x\n", 2), 2);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ATVC_STATE(ch), CS_IDLE);
    EXPECT_EQ(_vc_getopencnt(ch, &cnt), 0);
    EXPECT_EQ(cnt, 1u) << "the other process's close gave its bind back";
    EXPECT_EQ(vc_wink(ch, 0), 0);
    EXPECT_EQ(vc_close(ch), 0);
    close(to_child[1]);
    close(from_child[0]);
}

// The voice catalogue of the simulated driver: every device opens, and the
// boards' channel lists match their channels.
class SimVoiceCatalogue : public Sim {
protected:
    // gtest constructs the fixture before it calls SetUp, so the catalogue is already chosen by
    // then.
    SimVoiceCatalogue() { catalogue = VOICE_SIM_CATALOGUE; }
};

TEST_F(SimVoiceCatalogue, EveryDeviceOpens) {
    for (const char *b : {"vcxxB1", "vcxxB2"}) {
        int bd = vc_open(b, 0);
        ASSERT_GT(bd, 0) << b;
        ASSERT_EQ(ATVC_NUMCHAN(bd), 4);
        // The name list is obtained through the board's descriptor and is used only while the
        // board is still open.
        char **names = ATVC_CHNAMES(bd);
        std::vector<int> chans;
        for (int i = 0; i < 4; ++i) {
            int ch = vc_open(names[i], 0);
            ASSERT_GT(ch, 0) << names[i];
            // Channel numbers start at 1 while the name list is indexed from 0: names[0] is
            // channel 1.
            EXPECT_EQ(ATVC_CHNUM(ch), i + 1);
            EXPECT_STREQ(ATVC_BDNAMEP(ch), b);
            EXPECT_EQ(vc_comtest(ch), 0);
            chans.push_back(ch);
        }
        // The channels stay open together until the whole board has been walked, so all four and
        // their board are in use at once; the channels are closed before the board.
        for (int ch : chans)
            EXPECT_EQ(vc_close(ch), 0);
        EXPECT_EQ(vc_close(bd), 0);
    }
    EXPECT_EQ(vc_gblctl.vc_opencnt, 0);
}

}  // namespace
