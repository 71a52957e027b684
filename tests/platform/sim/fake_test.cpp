// The scriptable fake: what a test sees of each message and ioctl, rules by
// pattern and by callback, injected events, and the unexpected-message check.
#include "client.h"
#include "isolated.h"
#include "kvfake.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <temp_root.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using kvfake::Bytes;
using kvfake::FakeDriver;
using kvfake::Message;
using kvfake::Out;

TEST(Fake, BindAnswersFromTheMapWhileAnEventArrivesMeanwhile) {
    FakeDriver drv;
    drv.bind_names({{"vcxxB1C1", 5}});
    // The bind rule first puts an unrelated event on the message connection.
    Bytes ev = kvfake::Ctl(kvfake::command(9, kvsim::MT_EVENT, 0x1011)).reply_area(kvfake::hex("06 00 01 00"));
    drv.on_ioctl(
        kvsim::kIoctlBind,
        [&](const kvfake::Ioctl &io) {
            drv.send(io.conn, ev, Bytes{1, 2, 3});
            kvsim::IoctlAnswer a{0, 0, io.bytes};
            kvsim::put_u32le(a.bytes, kvsim::kOffBindHandle, 5);
            return a;
        },
        true);
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    auto b = simclient::bind(fd, "vcxxB1C1");
    EXPECT_EQ(b.ioctl_result, 0);
    EXPECT_EQ(b.handle, 5u);
    auto r = simclient::receive(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ctl, ev);
    EXPECT_EQ(r->data, (Bytes{1, 2, 3}));
    // Then the default rule of the map: known and unknown names.
    EXPECT_EQ(simclient::bind(fd, "vcxxB1C1").handle, 5u);
    auto u = simclient::bind(fd, "nosuch");
    EXPECT_EQ(u.ioctl_result, 0);
    EXPECT_EQ(u.errcode, kvsim::KVSIM_ERR_NODEV);
    auto hist = drv.ioctl_history();
    ASSERT_EQ(hist.size(), 4u);  // push, three binds
    EXPECT_EQ(hist[0].request, I_PUSH);
    EXPECT_EQ(hist[0].module(), "knqp");
    EXPECT_EQ(hist[1].cmd, 0x1001);
    EXPECT_EQ(hist[1].bytes.size(), 188u);
    kv_close(fd);
}

TEST(Fake, TestSeesExactPartsInOrder) {
    FakeDriver drv;
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    Bytes c1 = kvfake::command(3, kvsim::MT_FWCMD, 7, 1).entry(0, 0x20, 12).cmd(9);
    ASSERT_EQ(simclient::send(fd, c1), 0);
    ASSERT_EQ(simclient::send(fd, Bytes{1}, Bytes{}), 0);
    ASSERT_EQ(simclient::send(fd, Bytes{2}, Bytes{4, 5}), 0);
    auto m1 = drv.expect_message(), m2 = drv.expect_message(), m3 = drv.expect_message();
    ASSERT_TRUE(m1 && m2 && m3);
    EXPECT_EQ(m1->ctl, c1);
    EXPECT_FALSE(m1->data.has_value());
    EXPECT_EQ(m1->handle(), 3u);
    EXPECT_EQ(m1->ident(), 7);
    EXPECT_EQ(m1->kv_cmd(), 9);
    EXPECT_EQ(m1->reply_ident(0), 12);
    EXPECT_EQ(m2->data, Bytes{});
    EXPECT_EQ(m3->data, (Bytes{4, 5}));
    EXPECT_EQ(m1->conn, m3->conn);
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(20)));
    // The test answers with exact bytes; the reply rule marks the entry.
    drv.send(m1->conn, kvfake::reply(*m1, 0, kvfake::hex("0c 00")));
    auto r = simclient::receive(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->msg_type(), kvsim::MT_REPLY);
    EXPECT_EQ(kvsim::get_u16le(*r->ctl, kvsim::kOffReplyList), 0x21);
    EXPECT_EQ(kvsim::get_u8(*r->ctl, kvsim::kOffCmd), 9);
    EXPECT_EQ(kvsim::get_u8(*r->ctl, kvsim::kOffReply), 12);
    kv_close(fd);
}

TEST(Fake, RulesAnswerByPatternAndCallback) {
    FakeDriver drv;
    // Open count on handle 5 answers 1; the rule builds the answer from the request.
    drv.on_message({.handle = 5, .ident = 0x2005},
                   [](const Message &m) { return std::vector<Out>{kvfake::reply(m, 0x2005, {}, kvfake::u32le(1))}; });
    // A silent rule: the message is expected, nothing is answered.
    drv.on_message({.ident = 0x1006}, [](const Message &) { return std::vector<Out>{}; });
    // Fixed bytes for a line-status query.
    Bytes fixed = kvfake::command(5, kvsim::MT_REPLY, 0x2004);
    drv.on_message({.ident = 0x2004}, Out{fixed, Bytes(8, 1)});
    // A once rule on top of a general one.
    drv.answer({.ident = 0x1003});
    drv.on_message(
        {.ident = 0x1003}, [](const Message &m) { return std::vector<Out>{kvfake::error_reply(m, 2)}; }, true);
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(simclient::open_count(fd, 5), 1);
    ASSERT_EQ(simclient::send(fd, simclient::driver_command(5, 0x2004)), 0);
    auto ls = simclient::receive(fd);
    ASSERT_TRUE(ls);
    EXPECT_EQ(ls->ctl, fixed);
    EXPECT_EQ(ls->data, Bytes(8, 1));
    ASSERT_EQ(simclient::send(fd, simclient::driver_command(5, 0x1006, false), Bytes(8, 0)), 0);
    for (uint16_t want : {2, 0}) {
        ASSERT_EQ(simclient::send(fd, simclient::driver_command(5, 0x1003)), 0);
        auto r = simclient::receive(fd);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->errcode(), want);
    }
    // Another handle does not match the first rule: it stays for the test.
    ASSERT_EQ(simclient::send(fd, simclient::driver_command(6, 0x2005), Bytes(4, 0)), 0);
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->handle(), 6u);
    EXPECT_FALSE(simclient::receive(fd, 50));
    auto hist = drv.history();
    ASSERT_EQ(hist.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(hist[i].by_rule) << i;
    EXPECT_FALSE(hist[5].by_rule);
    kv_close(fd);
}

TEST(Fake, IoctlWithoutRuleWaitsForTheTest) {
    FakeDriver drv;
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    strioctl io{0x77, 0, 8, buf};
    auto call = std::async(std::launch::async, [&] { return kv_ioctl(fd, I_STR, &io); });
    auto seen = drv.next_ioctl();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->cmd, 0x77);
    EXPECT_EQ(seen->bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    drv.answer_ioctl(*seen, {0, 0, Bytes{9, 9}});
    EXPECT_EQ(call.get(), 0);
    EXPECT_EQ(io.ic_len, 2);
    EXPECT_EQ(buf[0], 9);
    kv_close(fd);
}

TEST(Fake, SeveralConnectionsAndNodes) {
    FakeDriver drv({"kvln", "d_gn_cnfg"});
    int a = simclient::open_stream(), b = simclient::open_stream();
    int g = kv_open("/dev/d_gn_cnfg", O_RDWR);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(g, 0);
    ASSERT_TRUE(drv.wait_connections(3));
    ASSERT_EQ(simclient::send(g, Bytes{1}), 0);
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->node, "d_gn_cnfg");
    // Injected messages go to the chosen connection only.
    ASSERT_EQ(simclient::send(a, Bytes{2}), 0);
    auto ma = drv.expect_message();
    ASSERT_TRUE(ma);
    EXPECT_TRUE(drv.send(ma->conn, Bytes{7}, std::nullopt));
    auto r = simclient::receive(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ctl, Bytes{7});
    EXPECT_FALSE(r->data);
    EXPECT_FALSE(simclient::receive(b, 50));
    kv_close(a);
    EXPECT_TRUE(drv.wait_connections(2));
    kv_close(b);
    kv_close(g);
    EXPECT_TRUE(drv.wait_connections(0));
    EXPECT_EQ(drv.closed(), 3);
}

void leave_a_message_unread() {
    FakeDriver drv;
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(simclient::send(fd, simclient::driver_command(4, 0x2004)), 0);
    // Wait until the fake has it, then end without reading it.
    for (int i = 0; i < 200 && drv.history().empty(); ++i)
        ::usleep(5000);
    kv_close(fd);
}

void leave_an_ioctl_unanswered() {
    FakeDriver drv;
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    char buf[4] = {};
    strioctl io{0x55, 5, 4, buf};
    auto call = std::async(std::launch::async, [&] { return kv_ioctl(fd, I_STR, &io); });
    for (int i = 0; i < 200 && drv.ioctl_history().size() < 2; ++i)
        ::usleep(5000);
    drv.expect_idle();  // fails, and lets the caller go with EIO
    EXPECT_EQ(call.get(), -1);
    kv_close(fd);
}

TEST(Fake, UnreadMessageFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(leave_a_message_unread(), "unexpected message");
    EXPECT_NONFATAL_FAILURE(leave_an_ioctl_unanswered(), "unexpected ioctl");
}

TEST(Fake, ExpectMessageFailsWhenNothingComes) {
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDriver drv;
            EXPECT_FALSE(drv.expect_message(std::chrono::milliseconds(10)));
        },
        "no message arrived");
}

TEST(Fake, SetsAndRestoresTheDeviceRoot) {
    kvrn::test::EnvGuard env({"KVRN_DEVROOT=/nowhere"});
    std::string root;
    {
        FakeDriver drv;
        root = drv.devroot();
        EXPECT_STREQ(std::getenv("KVRN_DEVROOT"), root.c_str());
        EXPECT_TRUE(std::filesystem::exists(root + "/kvln"));
    }
    EXPECT_STREQ(std::getenv("KVRN_DEVROOT"), "/nowhere");
    EXPECT_FALSE(std::filesystem::exists(root));
}

// A child process makes a fake it never destroys and ends by exit() or by
// abort(); the child's root must not outlive it, and the parent's own root
// (alive across the fork) must survive the child's exit.
// The child's side of the next test: a fake that its process never destroys,
// ended by exit or abort as KVFAKE_CHILD_END says. Run only from that test.
TEST(FakeChild, DISABLED_LeavesItsRoot) {
    static FakeDriver *kept = new FakeDriver;  // reachable, so no leak report
    std::printf("ROOT=%s\n", kept->devroot().c_str());
    std::fflush(stdout);
    const char *end = std::getenv("KVFAKE_CHILD_END");
    if (end && std::string(end) == "abort") {
        ::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    std::exit(0);
}

// The child runs as a fresh program (fork and exec): a fork alone, taken while
// this process's fake thread runs, can leave the child's allocator locked.
TEST(Fake, RootsOfEndedProcessesAreRemoved) {
    struct Case {
        const char *name;
        bool aborts;
    };
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string exe(self, static_cast<size_t>(n));
    for (const Case &c : {Case{"exit", false}, Case{"abort", true}}) {
        SCOPED_TRACE(c.name);
        FakeDriver mine;
        kvrn::test::ChildResult r = kvrn::test::run_with_env(
            {exe, "--gtest_filter=FakeChild.DISABLED_LeavesItsRoot", "--gtest_also_run_disabled_tests",
             "--gtest_color=no"},
            {std::string("KVFAKE_CHILD_END=") + (c.aborts ? "abort" : "exit"), "GTEST_OUTPUT"});
        std::size_t at = r.output.find("ROOT=");
        ASSERT_NE(at, std::string::npos) << r.describe();
        std::string child_root = r.output.substr(at + 5, r.output.find('\n', at) - at - 5);
        ASSERT_FALSE(child_root.empty());
        EXPECT_NE(child_root, mine.devroot());
        EXPECT_TRUE(std::filesystem::exists(mine.devroot() + "/kvln")) << "the child removed its parent's root";
        if (c.aborts) {
            FakeDriver next;  // a new fake clears what the dead process left
            EXPECT_FALSE(std::filesystem::exists(child_root));
        } else {
            EXPECT_FALSE(std::filesystem::exists(child_root)) << "not removed at exit";
        }
    }
}

#ifndef __SANITIZE_ADDRESS__
// A forked child that exits runs the exit clean-up with its parent's roots
// in its copy of the table: it must leave them. (Not under the address
// sanitizer, whose exit check can deadlock in a child forked beside a thread.)
TEST(Fake, AForkedChildLeavesItsParentsRoot) {
    FakeDriver mine;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        std::exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(std::filesystem::exists(mine.devroot() + "/kvln"));
}
#endif

TEST(Fake, HexHelpers) {
    EXPECT_EQ(kvfake::hex("01 0a FF"), (Bytes{1, 10, 255}));
    EXPECT_EQ(kvfake::hex("010aff"), (Bytes{1, 10, 255}));
    EXPECT_THROW(kvfake::hex("0"), std::invalid_argument);
    EXPECT_THROW(kvfake::hex("zz"), std::invalid_argument);
    EXPECT_EQ(kvfake::to_hex(Bytes{1, 0xab}), "01 ab");
}

}  // namespace
