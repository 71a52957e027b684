// The trunk library against kvsim: boards and time slots as the catalogue
// has them, the driver state a second process finds, board queries and
// tests answered by the simulated board, and bus routing of time slots.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "kvbus.h"
#include "sim_fixture.h"

// Opens simulated boards and time slots by name, works them through the trunk calls and reads the
// effect back by another way: a query call, a text command to the simulator or a spawned peer
// process. Within a test the steps build on each other, since a value set by one call is what a
// later check expects, so they cannot be reordered freely. The environment declared here is handed
// to the peer, which therefore runs with the same variables as the test.
extern char **environ;

namespace ttest {
namespace {

// One board with the values its queries should give. The slot count and the name count are kept
// apart because tkE1 has 30 slots but lists only 26 names.
struct SpanCase {
    const char *board;
    long slots;
    long names;  // names the 968-byte block holds
    long irq;
};

TEST_F(TrunkSim, BoardsAndTimeSlotsFollowTheCatalogue) {
    const SpanCase cases[] = {{"tkB1", 24, 24, 5}, {"tkE1", 30, 26, 7}};
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(c.board);
        int bd = open(c.board);
        ASSERT_GT(bd, 0);
        EXPECT_EQ(get_tag(bd), 0x800000);
        EXPECT_EQ(is_timeslot(bd), 0);
        EXPECT_EQ(ATDV_SUBDEVS(bd), c.slots);
        EXPECT_EQ(ATDV_IRQNUM(bd), c.irq);
        EXPECT_STREQ(ATDV_NAMEP(bd), c.board);
        char **names = nATTK_TSNAMES(bd);
        ASSERT_NE(names, nullptr);
        for (long i = 0; i < c.names; ++i)
            EXPECT_EQ(names[i] ? std::string(names[i]) : "(null)", std::string(c.board) + "T" + std::to_string(i + 1));
        // The rest of the 32 entries must be null: 24 to 31 for tkB1, 26 to 31 for tkE1.
        for (long i = c.names; i < 32; ++i)
            EXPECT_EQ(names[i], nullptr) << i;
        // The last slot opens by name even when the list leaves it out, as with tkE1T30.
        std::string slot = std::string(c.board) + "T" + std::to_string(c.slots);
        int ts = open(slot.c_str());
        ASSERT_GT(ts, 0);
        EXPECT_EQ(is_timeslot(ts), 1);
        EXPECT_EQ(ATDV_SUBDEVS(ts), 0);
        EXPECT_EQ(nATTK_TSNAMES(ts)[0], nullptr);
        EXPECT_STREQ(ATDV_NAMEP(ts), slot.c_str());
    }
    errno = 0;
    EXPECT_EQ(tk_open(const_cast<char *>("tkB1T25"), 0), -1) << "the catalogue has no such slot";
}

// Runs the peer program on name; its one line of output.
std::string run_peer(const char *name) {
    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the write end of the pipe; the read end is closed there
    // because only this process reads.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char *argv[] = {const_cast<char *>(SIM_PEER_BIN), const_cast<char *>(name), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, SIM_PEER_BIN, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // This process's copy of the write end has to go before the loop: while it stays open, read
    // never reports the end and the loop would hang.
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    // A failed spawn skips the reading, and the result is an empty string.
    while (rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Waiting reaps the peer and makes sure its tk_close has finished, which the open count
    // checked afterwards depends on.
    if (pid > 0)
        waitpid(pid, &status, 0);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

TEST_F(TrunkSim, ASecondProcessFindsTheStateTheFirstSet) {
    int ts = open("tkB1T3");
    ASSERT_GT(ts, 0);
    ASSERT_EQ(tk_setsigmod(ts, 1), 0);
    ASSERT_EQ(tk_setidle(ts, 1), 0);
    // Sent bits are reported in the high nibble: A and B are 1 and 2, so the peer prints 0x30.
    ASSERT_EQ(tk_settssig(ts, TKB_ABIT | TKB_BBIT, TKA_SETMSK), 0);
    unsigned short prev = 0;
    // The call hands back the word as it was before the change, so prev is 1 here and 7 on the
    // next call.
    ASSERT_EQ(_ntk_state(ts, 1, 7, &prev), 0);
    EXPECT_EQ(prev, 1) << "the driver set the slot idle at the first open";
    // The peer's open finds the driver's count at 2 and leaves the state.
    EXPECT_EQ(run_peer("tkB1T3"), "count=2 state=7 tsmode=1 idlest=1 tssgbit=0x30");
    ASSERT_EQ(_ntk_state(ts, 0xFFFF, 0, &prev), 0);
    EXPECT_EQ(prev, 7) << "the peer's close kept this process's state";
    unsigned int count = 0;
    // With the peer gone the count is down from 2 to this process's own open.
    ASSERT_EQ(_ntk_getopencnt(ts, &count), 0);
    EXPECT_EQ(count, 1u);
}

TEST_F(TrunkSim, BoardQueriesAndTestsAreAnswered) {
    int bd = open("tkE1");
    int ts = open("tkE1T2");
    ASSERT_GT(bd, 0);
    ASSERT_GT(ts, 0);
    EXPECT_EQ(tk_tstcom(bd, 5), 0);
    EXPECT_EQ(tk_tstdat(bd, 5), 0) << "the walking pattern came back whole";
    // Starts at 1, so the 0 below shows that the call wrote it.
    char diag = 1;
    EXPECT_EQ(tk_rundiag(bd, 5, &diag), 0);
    EXPECT_EQ(diag, 0);
    EXPECT_EQ(ATTK_DNLDVER(bd), 0x01000000);
    EXPECT_EQ(ATTK_BDMODE(bd), 0);
    ASSERT_EQ(tk_setsigmod(ts, 1), 0);
    EXPECT_EQ(ATTK_BDMODE(bd), 1 << 1) << "slot 2 transparent";
    EXPECT_EQ(ATTK_TSMODE(ts), 1);
    ASSERT_EQ(tk_settssig(ts, TKB_DBIT, TKA_ADDMSK), 0);
    // Entry 1 belongs to slot 2. D is 8 and sits in the high nibble, giving 0x80; without the cast
    // a signed char would read as -128.
    const char *bits = ATTK_BDSGBIT(bd);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(static_cast<unsigned char>(bits[1]), 0x80) << "slot 2 transmits D";
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(ATTK_STATUS(ts), 0x02);
    EXPECT_EQ(ATTK_IDLEST(ts), 0);
    unsigned int v = 0x1234;
    EXPECT_EQ(tk_setparm(bd, 5, &v), 0);
    // Cleared so that 0x1234 can only come from the read.
    v = 0;
    EXPECT_EQ(tk_getparm(bd, 5, &v), 0);
    EXPECT_EQ(v, 0x1234u);
    EXPECT_EQ(ATTK_BDMODE(ts), -1) << "a board query on a time slot";
    EXPECT_EQ(ATDV_LASTERR(ts), 168);
}

TEST_F(TrunkSim, CasTemplatesAreKeptPerDevice) {
    int ts = open("tkB1T4");
    ASSERT_GT(ts, 0);
    // The first two bytes are the command and the next two the template identifier, low byte
    // first. In this test command 0 creates, 7 reads back and 3 deletes, each time for identifier
    // 7.
    unsigned char create[14] = {0, 0, 7, 0, 1, 2, 10, 0, 20, 0, 30, 0, 40, 0};
    unsigned char reply[32] = {};
    ASSERT_EQ(tk_castmgmt(ts, create, reply), 0);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(kvrn::get_u16le(reply, 2), 7);
    EXPECT_EQ(tk_castmgmt(ts, create, reply), -1) << "the same identifier twice";
    EXPECT_STREQ(ATDV_ERRMSGP(ts), "Duplicate template error; template id already exists");
    unsigned char get[4] = {7, 0, 7, 0};
    ASSERT_EQ(tk_castmgmt(ts, get, reply), 0);
    // The stored template follows a 6-byte head, so the answer takes 6 + 14 = 20 of the 32 bytes
    // in reply.
    EXPECT_EQ(std::memcmp(reply + 6, create, sizeof create), 0);
    unsigned char del[4] = {3, 0, 7, 0};
    ASSERT_EQ(tk_castmgmt(ts, del, reply), 0);
    EXPECT_EQ(tk_castmgmt(ts, get, reply), -1);
    EXPECT_EQ(ATDV_LASTERR(ts), ETK_CASTMPLNOTFND);
}

TEST_F(TrunkSim, TwoRoutedTimeSlotsListenToEachOthersTransmitSlot) {
    int a = open("tkB1T1");
    int c = open("tkB1T2");
    int fa = open("tkB2T1");  // the looped slots: what their lines carry
    int fc = open("tkB2T2");
    int sa = 0, sc = 0;
    // Both structures point at sa and sc, so a later tk_getxmitslot also changes the slot number
    // that the next call given the same structure will use.
    SC_TSINFO ia{1, &sa}, ic{1, &sc};
    ASSERT_EQ(tk_getxmitslot(a, &ia), 0);
    ASSERT_EQ(tk_getxmitslot(c, &ic), 0);
    EXPECT_EQ(sa, 101);
    EXPECT_EQ(sc, 102);
    // The structures are crossed on purpose: a gets c's transmit slot, 102, and c gets a's, 101.
    ASSERT_EQ(tk_listen(a, &ic), 0);
    ASSERT_EQ(tk_listen(c, &ia), 0);
    EXPECT_EQ(kvsim::control("slot tkB1T1"), "ok tx=0 rx=0 xmit=101 listen=102 hears=silence");
    // A tone on the looped slot's line comes out of a's transmit slot, which c hears.
    ASSERT_EQ(tk_xmittone(fa, 1), 0);
    EXPECT_EQ(kvsim::control("slot tkB1T2"), "ok tx=0 rx=0 xmit=102 listen=101 hears=tone 1004");
    EXPECT_EQ(kvsim::control("slot tkB1T1"), "ok tx=0 rx=0 xmit=101 listen=102 hears=silence");
    ASSERT_EQ(tk_xmittone(fc, 1), 0);
    EXPECT_EQ(kvsim::control("slot tkB1T1"), "ok tx=0 rx=0 xmit=101 listen=102 hears=tone 1004");
    ASSERT_EQ(tk_xmittone(fa, 0), 0);
    EXPECT_EQ(kvsim::control("slot tkB1T2"), "ok tx=0 rx=0 xmit=102 listen=101 hears=silence");

    // ic still names slot 102, which c holds until the unassign below.
    EXPECT_EQ(tk_assignxmitslot(a, &ic, 0), -1) << "c transmits there";
    EXPECT_EQ(ATDV_LASTERR(a), 171);
    ASSERT_EQ(tk_unlisten(a), 0);
    EXPECT_EQ(tk_unlisten(a), -1) << "nothing to disconnect";
    EXPECT_EQ(ATDV_LASTERR(a), 99);
    ASSERT_EQ(tk_unassignxmitslot(c, 0), 0);
    EXPECT_EQ(tk_getxmitslot(c, &ic), -1);
    EXPECT_EQ(ATDV_LASTERR(c), 193);
    // Slot 700 is passed in through fs but read back through ic, so sc shows what the driver
    // assigned and not the number handed over.
    int free_slot = 700;
    SC_TSINFO fs{1, &free_slot};
    ASSERT_EQ(tk_assignxmitslot(c, &fs, 0x55AA), 0);
    ASSERT_EQ(tk_getxmitslot(c, &ic), 0);
    EXPECT_EQ(sc, 700);
    CT_DEVINFO info{};
    ASSERT_EQ(tk_getctinfo(a, &info), 0);
    EXPECT_EQ(info.ct_devfamily, 3);
    EXPECT_EQ(info.ct_nettype, 1) << "T1";
}

}  // namespace
}  // namespace ttest
