// kvsim as its own process: the bind, the open count over processes, unbind,
// unknown messages, events from the control node, and putmsg faults.
#include "client.h"
#include "kvsim_control.h"
#include "kvsim_process.h"

#include <gtest/gtest.h>
#include <temp_root.h>

#include <sys/wait.h>

namespace {

using kvsim::Bytes;

// Drives the simulator as a real second program through the stream calls, so the checks cover what
// crosses between processes. The fixture starts one simulator for each of its tests on the
// catalogue below. A test opens a stream, binds a name to learn its handle, then sends commands or
// waits for events with that handle. Events are injected from outside the stream, through the
// program's --control option or emit_event. The tests of start, stop and absence manage their own
// device root instead of using the fixture, and the demo tests are built only when KVRN_DEMO_PATH
// is defined.
const char *kCatalogue = "# test boards\n"
                         "device vcxxB1   1  vcbd infosize=968\n"
                         "device vcxxB1C1 2  vcch infosize=968\n"
                         "device tkiB1T1  17 tkts\n";

// Each test gets a new fixture object and so a new simulator process: binds and open counts left
// by one test cannot show up in the next. A fatal failure in SetUp makes gtest skip the test body,
// so the tests need not check sim again.
class Kvsim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.ok()) << "kvsim did not start"; }
    KvsimProcess sim{KVSIM_PATH, kCatalogue};
};

TEST_F(Kvsim, BindFillsTheHandleWhileAnEventWaitsIntact) {
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    auto b = simclient::bind(fd, "vcxxB1C1");
    ASSERT_EQ(b.ioctl_result, 0);
    EXPECT_EQ(b.handle, 2u);
    EXPECT_EQ(b.errcode, 0);
    EXPECT_EQ(b.ident, kvsim::kIdBind);
    // simclient::bind hands over 188 bytes of its 292-byte block; the length written back by the
    // ioctl must be the same 188.
    EXPECT_EQ(b.ic_len, 188);
    // An event for the handle, then a second bind: the event stays queued on
    // the message connection and comes back whole from the next getmsg.
    Bytes ev = kvsim::make_ctl(2, kvsim::MT_EVENT, 0x1011);
    // Each byte holds its own offset, 172 (0xac) up to 203 (0xcb), so a shifted, cut or
    // overwritten control part shows in the comparison below.
    for (size_t i = 172; i < 204; ++i)
        ev[i] = static_cast<uint8_t>(i);
    std::string cmd = "event 2 ";
    for (uint8_t x : ev) {
        // Two hex digits and the terminator. The zero padding in the format matters: without it a
        // byte below 16 would give one digit and shift all that follow.
        char h[3];
        std::snprintf(h, sizeof(h), "%02x", x);
        cmd += h;
    }
    // The leading space ends the control part and starts the data part, three bytes here.
    cmd += " 0a0b0c";
    std::string run = std::string(KVSIM_PATH) + " --devroot " + sim.dir() + " --control \"" + cmd + "\" >/dev/null";
    // std::system waits for the control program to end, so the event is handed over before the
    // second bind starts. That order is the point of the test.
    ASSERT_EQ(std::system(run.c_str()), 0);
    auto b2 = simclient::bind(fd, "vcxxB1");
    EXPECT_EQ(b2.ioctl_result, 0);
    EXPECT_EQ(b2.handle, 1u);
    auto r = simclient::receive(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ctl, ev);
    EXPECT_EQ(r->data, (Bytes{0x0a, 0x0b, 0x0c}));
    kv_close(fd);
}

TEST_F(Kvsim, BindAnswersByName) {
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    // The handle is compared only in rows with errcode 0. The repeated vcxxB1 checks that binding
    // a name again on the same stream gives the same handle; the empty name goes out with length
    // 1, its terminator alone.
    struct Case {
        std::string name;
        uint16_t errcode;
        uint32_t handle;
    } cases[] = {
        {"vcxxB1", 0, 1},
        {"tkiB1T1", 0, 17},
        {"vcxxB1", 0, 1},
        {"vcxxB9", kvsim::KVSIM_ERR_NODEV, 0},
        {"", kvsim::KVSIM_ERR_NODEV, 0},
    };
    for (const auto &c : cases) {
        auto b = simclient::bind(fd, c.name);
        EXPECT_EQ(b.ioctl_result, 0) << c.name;
        EXPECT_EQ(b.errcode, c.errcode) << c.name;
        if (!c.errcode) {
            EXPECT_EQ(b.handle, c.handle) << c.name;
        }
    }
    // A block whose name length does not fit is refused in fw_errcode.
    Bytes msg = kvsim::make_ctl(kvsim::kNoHandle, 1, kvsim::kIdBind);
    msg.resize(292, 0);
    kvsim::put_u32le(msg, kvsim::kOffBindNameLen, 40);
    strioctl io{kvsim::kIoctlBind, 0, 188, reinterpret_cast<char *>(msg.data())};
    // The ioctl itself succeeds and the refusal is in the block, so a caller that looks only at
    // the return value would miss it. The two calls after this one fail in the other way, with -1
    // and errno.
    EXPECT_EQ(kv_ioctl(fd, I_STR, &io), 0);
    EXPECT_EQ(kvsim::get_u16le(msg, kvsim::kOffErrcode), kvsim::KVSIM_ERR_BADPARM);
    // Unknown ioctl commands and modules fail with EINVAL.
    strioctl other{0x4444, 0, 188, reinterpret_cast<char *>(msg.data())};
    EXPECT_EQ(kv_ioctl(fd, I_STR, &other), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(kv_ioctl(fd, I_PUSH, "ldterm"), -1);
    EXPECT_EQ(errno, EINVAL);
    kv_close(fd);
}

TEST_F(Kvsim, OpenCountCountsBindsOfEveryProcess) {
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(simclient::bind(fd, "vcxxB1C1").handle, 2u);
    // The child reports on go and waits on done. Both pipes must exist before the fork so that the
    // two processes share them.
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t child = ::fork();
    // This branch has to end in _exit: returning would run the rest of the test and the fixture's
    // teardown a second time, in the child's copy.
    if (child == 0) {
        // A second process with its own stream binds the same name.
        int cfd = simclient::open_stream();
        auto b = cfd >= 0 ? simclient::bind(cfd, "vcxxB1C1") : simclient::BindResult{};
        // A gtest failure recorded in the child would never reach the parent's results, so the
        // outcome travels as one byte and the parent does the checking.
        char c = (b.ioctl_result == 0 && b.handle == 2 && b.errcode == 0) ? 'y' : 'n';
        ssize_t w = ::write(go[1], &c, 1);
        char wait;
        ssize_t r = ::read(done[0], &wait, 1);  // keep the stream until told
        (void)w;
        (void)r;
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its bind, so the count of 2 below (one bind here, one
    // there) does not depend on timing.
    ASSERT_EQ(::read(go[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(simclient::open_count(fd, 2), 2);
    EXPECT_EQ(simclient::open_count(fd, 1), 0);
    // The child ends: its stream closes and gives back its bind.
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    int st = 0;
    ASSERT_EQ(::waitpid(child, &st, 0), child);
    long n = -1;
    // The end of the child does not guarantee that the simulator has already dealt with the closed
    // stream, so the count is polled: up to 100 tries, 10 ms apart, about a second of sleep in
    // all.
    for (int i = 0; i < 100 && n != 1; ++i) {
        n = simclient::open_count(fd, 2);
        if (n != 1)
            ::usleep(10000);
    }
    EXPECT_EQ(n, 1);
    // Unbind: answered by the reply rule, the count drops to 0; a second
    // unbind of a handle this stream no longer holds is an error answer.
    ASSERT_EQ(simclient::send(fd, simclient::driver_command(2, kvsim::kIdUnbind)), 0);
    auto r = simclient::receive(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg_type(), kvsim::MT_REPLY);
    EXPECT_EQ(r->ident(), kvsim::kIdUnbind);
    EXPECT_EQ(r->errcode(), 0);
    // driver_command put 0x20 in this reply entry; the answer returns it as 0x21.
    EXPECT_EQ(kvsim::get_u16le(*r->ctl, kvsim::kOffReplyList), 0x21);
    EXPECT_EQ(simclient::open_count(fd, 2), 0);
    ASSERT_EQ(simclient::send(fd, simclient::driver_command(2, kvsim::kIdUnbind)), 0);
    r = simclient::receive(fd);
    ASSERT_TRUE(r);
    EXPECT_NE(r->errcode(), 0);
    for (int p : {go[0], go[1], done[0], done[1]})
        ::close(p);
    kv_close(fd);
}

TEST_F(Kvsim, UnknownMessagesGetAnErrorAnswer) {
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    // No name is bound in this test, so these errors do not depend on holding a handle: 2 is in
    // the catalogue, 999 is not.
    struct Case {
        const char *what;
        Bytes ctl;
        uint16_t errcode;
    } cases[] = {
        {"unknown driver command", simclient::driver_command(2, 0x7777), kvsim::KVSIM_ERR_BADCMD},
        {"open count of an unknown handle", simclient::driver_command(999, kvsim::kIdOpenCount),
         kvsim::KVSIM_ERR_NODEV},
        {"short control part", Bytes(100, 0), kvsim::KVSIM_ERR_BADPARM},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(simclient::send(fd, c.ctl), 0) << c.what;
        auto r = simclient::receive(fd);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->errcode(), c.errcode) << c.what;
        // The answer carries the command's header.
        EXPECT_EQ(r->handle(), kvsim::get_u32le(c.ctl, 0)) << c.what;
    }
    kv_close(fd);
}

TEST_F(Kvsim, EventsReachEveryHolderOnly) {
    int a = simclient::open_stream(), b = simclient::open_stream(), c = simclient::open_stream();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    ASSERT_EQ(simclient::bind(a, "tkiB1T1").handle, 17u);
    ASSERT_EQ(simclient::bind(b, "tkiB1T1").handle, 17u);
    ASSERT_EQ(simclient::bind(c, "vcxxB1").handle, 1u);
    // The result is the number of streams reached: a and b hold handle 17, c does not.
    EXPECT_EQ(kvsim::emit_event(17, Bytes{1, 2}, Bytes{}), 2);
    for (int fd : {a, b}) {
        auto r = simclient::receive(fd);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ctl, (Bytes{1, 2}));
        EXPECT_EQ(r->data, Bytes{});  // an empty data part, not an absent one
    }
    EXPECT_FALSE(simclient::receive(c, 100));
    // The command line does the same; a handle nobody holds reaches no one.
    std::string run = std::string(KVSIM_PATH) + " --devroot " + sim.dir() + " --control \"event 1 0102 -\"";
    FILE *p = ::popen(run.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), p), nullptr);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_STREQ(line, "ok 1\n");
    auto rc = simclient::receive(c);
    ASSERT_TRUE(rc);
    EXPECT_FALSE(rc->data.has_value());
    EXPECT_EQ(kvsim::emit_event(2, Bytes{1}), 0);
    // Bad control commands are refused.
    for (const char *bad : {"event x 01", "event 1 0g", "frobnicate"}) {
        std::string cmd = std::string(KVSIM_PATH) + " --devroot " + sim.dir() + " --control \"" + bad + "\" >/dev/null";
        EXPECT_NE(std::system(cmd.c_str()), 0) << bad;
    }
    for (int fd : {a, b, c})
        kv_close(fd);
}

TEST_F(Kvsim, InjectedPutmsgFaultsThenTheCommandGoesThrough) {
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(simclient::bind(fd, "vcxxB1").handle, 1u);
    // The first two putmsg calls fail with EAGAIN and the third goes through, hence two tries. The
    // same command bytes are sent each time.
    kv_fail_putmsg(2, EAGAIN);
    Bytes cmd = simclient::driver_command(1, kvsim::kIdOpenCount);
    int tries = 0;
    while (simclient::send(fd, cmd, Bytes(4, 0)) != 0) {
        EXPECT_EQ(errno, EAGAIN);
        ++tries;
    }
    EXPECT_EQ(tries, 2);
    auto r = simclient::receive(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ident(), kvsim::kIdOpenCount);
    ASSERT_TRUE(r->data);
    EXPECT_EQ(kvsim::get_u32le(*r->data, 0), 1u);
    // Nothing else came: the failed calls never reached the driver.
    EXPECT_FALSE(simclient::receive(fd, 100));
    kv_close(fd);
}

TEST(KvsimAbsent, NoSimulatorGivesTheErrnoOfAMissingNode) {
    kvrn::test::TempRoot root("kvsim-none");
    kvrn::test::EnvGuard env({"KVRN_DEVROOT=" + root.devroot()});
    // Cleared so that a value left by an earlier call cannot satisfy the ENOENT check; the same is
    // done before the second open.
    errno = 0;
    EXPECT_EQ(simclient::open_stream(), -1);
    EXPECT_EQ(errno, ENOENT);
    env.unset("KVRN_DEVROOT");
    errno = 0;
    EXPECT_EQ(simclient::open_stream(), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(KvsimStart, BadCatalogueStopsItWithTheLine) {
    kvrn::test::TempRoot root("kvsim-bad");
    // The ofstream below is a temporary, destroyed at the end of its statement; that flushes and
    // closes the catalogue before the simulator reads it.
    std::string dir = root.devroot();
    { std::ofstream(dir + "/bad.cat") << "device a 1 vcch\ndevice b 1 vcch\n"; }
    std::string cmd =
        std::string(KVSIM_PATH) + " --devroot " + dir + " --catalogue " + dir + "/bad.cat --foreground 2>&1";
    FILE *p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), p), nullptr);
    EXPECT_NE(::pclose(p), 0);
    EXPECT_NE(std::string(line).find("bad.cat:2:"), std::string::npos) << line;
}

TEST(KvsimStart, DetachesAndStopsOnRequest) {
    kvrn::test::TempRoot root("kvsim-bg");
    kvrn::test::EnvGuard env;
    std::string dir = root.devroot();
    { std::ofstream(dir + "/c.cat") << "device vcxxB1 1 vcbd\n"; }
    std::string start = std::string(KVSIM_PATH) + " --devroot " + dir + " --catalogue " + dir + "/c.cat";
    // Without --foreground the command returns once the simulator runs in the background;
    // otherwise std::system would block here. The pid file must be there by then.
    ASSERT_EQ(std::system(start.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/kvsim.pid"));
    env.set("KVRN_DEVROOT", dir);
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(simclient::bind(fd, "vcxxB1").handle, 1u);
    kv_close(fd);
    std::string stop = std::string(KVSIM_PATH) + " --devroot " + dir + " --control stop >/dev/null";
    EXPECT_EQ(std::system(stop.c_str()), 0);
    bool gone = false;
    // The stop command may return before the clean-up is done, so wait up to about two seconds for
    // both the node and the pid file to go.
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = !std::filesystem::exists(dir + "/kvln") && !std::filesystem::exists(dir + "/kvsim.pid");
        if (!gone)
            ::usleep(10000);
    }
    EXPECT_TRUE(gone);
}

}  // namespace

#ifdef KVRN_DEMO_PATH
namespace {

// Returns the demo's stdout and stderr together. The status is the wait status from pclose, 0 only
// for a normal exit with code 0; if popen fails it is left untouched, so callers set it to -1
// first.
std::string run_demo(const std::string &args, int &status) {
    std::string cmd = std::string(KVRN_DEMO_PATH) + " " + args + " 2>&1";
    FILE *p = ::popen(cmd.c_str(), "r");
    std::string out;
    if (!p)
        return out;
    char buf[256];
    while (std::fgets(buf, sizeof(buf), p))
        out += buf;
    status = ::pclose(p);
    return out;
}

TEST_F(Kvsim, DemoBindsCommandsAndUnbinds) {
    int status = -1;
    std::string out = run_demo("vcxxB1C1 tkiB1T1", status);
    EXPECT_EQ(status, 0) << out;
    for (const char *line :
         {"opened /dev/kvln, module knqp pushed", "vcxxB1C1 is driver handle 2",
          "open count of vcxxB1C1 is 1 (round trip", "vcxxB1C1 unbound", "tkiB1T1 is driver handle 17"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Unknown and over-long names are reported and make the run fail.
    out = run_demo("nosuch aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("knows no device nosuch (driver error 10)"), std::string::npos) << out;
    EXPECT_NE(out.find("a device name has 1 to 31 characters"), std::string::npos) << out;
}

TEST(KvsimDemo, WithoutDriverSaysSo) {
    kvrn::test::EnvGuard env({"KVRN_DEVROOT"});
    int status = -1;
    std::string out = run_demo("", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("cannot open /dev/kvln: No such file or directory"), std::string::npos) << out;
}

}  // namespace
#endif

namespace {

// Runs in the foreground so that the refusal and the exit status come back through the pipe. The
// bind at the end shows that the refused start did not remove or take over the node of the running
// simulator.
TEST_F(Kvsim, SecondDriverOnTheSameRootIsRefused) {
    std::string cmd = std::string(KVSIM_PATH) + " --devroot " + sim.dir() + " --catalogue " + sim.dir() +
        "/boards.cat --foreground 2>&1";
    FILE *p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), p), nullptr);
    EXPECT_NE(::pclose(p), 0);
    EXPECT_NE(std::string(line).find("already served"), std::string::npos) << line;
    // The first driver still answers.
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(simclient::bind(fd, "vcxxB1").handle, 1u);
    kv_close(fd);
}

}  // namespace
