// Opening, testing and closing device nodes: the /dev/NAME mapping, the two
// connections of an open, and what happens without a simulator.
#include "kvos.h"
#include "raw_peer.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using rawpeer::Open;
using rawpeer::Peer;

namespace {

TEST(Nodes, MissingNodeFailsWithEnoent) {
    // No simulator at all, an empty root, and a root without that node.
    kvrn::test::TempRoot empty_root("kvos-empty");
    std::string empty = empty_root.devroot();
    for (const char *root : {static_cast<const char *>(nullptr), "", empty.c_str()}) {
        kvrn::test::EnvGuard g;
        if (root)
            g.set("KVRN_DEVROOT", root);
        else
            g.unset("KVRN_DEVROOT");
        errno = 0;
        EXPECT_EQ(kv_open("/dev/kvln", O_RDWR), -1) << (root ? root : "(unset)");
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(kv_access("/dev/kvln", F_OK), -1);
        EXPECT_EQ(errno, ENOENT);
    }
}

TEST(Nodes, SocketNobodyServesIsAMissingNode) {
    Peer peer("other");
    // A stale socket file left by a driver that is gone.
    std::string stale = peer.dir() + "/kvln";
    int s = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strcpy(sa.sun_path, stale.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)), 0);
    ::close(s);
    errno = 0;
    EXPECT_EQ(kv_open("/dev/kvln", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Nodes, WithARootSetRealNodesAreNeverReached) {
    kvrn::test::EnvGuard g;
    // Nodes that exist on every host but not under the root: an empty root,
    // the root of a simulator that died and took its folder with it, and an
    // empty value. None of them may lead to the real device.
    kvrn::test::TempRoot temp("kvos-empty");
    std::string empty = temp.devroot();
    std::string gone = empty + "/gone";
    for (const std::string &root : {empty, gone, std::string()}) {
        g.set("KVRN_DEVROOT", root);
        for (const char *node : {"/dev/null", "/dev/zero", "/dev/kvln"}) {
            SCOPED_TRACE(std::string(node) + " under \"" + root + "\"");
            errno = 0;
            int fd = kv_open(node, O_RDWR);
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, ENOENT);
            if (fd >= 0)
                kv_close(fd);
            errno = 0;
            EXPECT_EQ(kv_access(node, F_OK), -1);
            EXPECT_EQ(errno, ENOENT);
            errno = 0;
            fd = kv_open(node, O_RDWR | O_CREAT, 0600);
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, ENOENT);
            if (fd >= 0)
                kv_close(fd);
        }
    }
    EXPECT_EQ(::rmdir(empty.c_str()), 0) << "nothing was created under the root";
    // Without the variable the real node is used.
    g.unset("KVRN_DEVROOT");
    EXPECT_EQ(kv_access("/dev/null", W_OK), 0);
    int fd = kv_open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    EXPECT_EQ(kv_close(fd), 0);
}

TEST(Nodes, OtherPathsGoToTheSystem) {
    Peer peer;
    // A regular file under the root stands for its node.
    std::string file = peer.dir() + "/gpioDRV";
    { std::ofstream(file) << "abc"; }
    int fd = kv_open("/dev/gpioDRV", O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[4] = {};
    EXPECT_EQ(::read(fd, buf, 3), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(kv_close(fd), 0);
    EXPECT_EQ(kv_access("/dev/gpioDRV", R_OK), 0);
    // A plain file path, with O_CREAT's mode.
    std::string plain = peer.dir() + "/plain.txt";
    fd = kv_open(plain.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(kv_close(fd), 0);
    // Closing something that is not open still reports EBADF.
    EXPECT_EQ(kv_close(-1), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(Nodes, DotDotNamesNeverLeaveTheRoot) {
    Peer peer;
    // The root is a sub-folder; beside it lies a file that "/dev/../x" would
    // reach if the name were mapped.
    std::string root = peer.dir() + "/sub";
    ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((root + "/a").c_str(), 0700), 0);
    { std::ofstream(peer.dir() + "/x") << "outside"; }
    ::setenv("KVRN_DEVROOT", root.c_str(), 1);
    for (const char *p : {"/dev/../x", "/dev/a/../../x"}) {
        errno = 0;
        EXPECT_EQ(kv_open(p, O_RDONLY), -1) << p;
        EXPECT_EQ(errno, ENOENT) << p;
        EXPECT_EQ(kv_access(p, F_OK), -1) << p;
    }
    // A name without such a component is mapped as usual.
    { std::ofstream(root + "/a/y") << "inside"; }
    int fd = kv_open("/dev/a/y", O_RDONLY);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        kv_close(fd);
}

TEST(Nodes, OpenMakesTwoConnectionsWithOneToken) {
    Peer peer;
    int fd = kv_open("/dev/kvln", O_RDWR);
    ASSERT_GE(fd, 0);
    Open o;
    ASSERT_TRUE(peer.accept_open(o));
    EXPECT_EQ(o.token.size(), kvwire::kTokenSize);
    EXPECT_EQ(kv_access("/dev/kvln", R_OK | W_OK), 0);
    // A second open gets its own pair and another token.
    int fd2 = kv_open("/dev/kvln", O_RDWR);
    ASSERT_GE(fd2, 0);
    Open o2;
    ASSERT_TRUE(peer.accept_open(o2));
    EXPECT_NE(o.token, o2.token);
    // Close ends both connections of the first open only.
    EXPECT_EQ(kv_close(fd), 0);
    EXPECT_FALSE(rawpeer::read_packet(o.msg, 1000));
    EXPECT_FALSE(rawpeer::read_packet(o.ioctl, 1000));
    pollfd p{o2.msg, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 50), 0);
    EXPECT_EQ(kv_close(fd2), 0);
    // A closed descriptor is no node any more.
    strbuf c{0, 1, const_cast<char *>("x")};
    EXPECT_EQ(putmsg(fd2, &c, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOSTR);
}

TEST(Nodes, DescriptorIsPollable) {
    Peer peer;
    int fd = kv_open("/dev/kvln", O_RDWR);
    ASSERT_GE(fd, 0);
    Open o;
    ASSERT_TRUE(peer.accept_open(o));
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    ASSERT_TRUE(rawpeer::write_bytes(o.msg, rawpeer::msg_packet(rawpeer::Bytes{1}, std::nullopt)));
    EXPECT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & POLLIN);
    kv_close(fd);
}

TEST(Nodes, ConcurrentOpensAndClosesKeepTheTableWhole) {
    Peer peer;
    // The peer accepts in the background; each thread opens, checks and closes.
    std::atomic<bool> done{false};
    std::thread acceptor([&] {
        std::vector<int> conns;
        while (!done.load()) {
            int c = peer.accept_one(50);
            if (c >= 0)
                conns.push_back(c);
        }
        for (int c : conns)
            ::close(c);
    });
    std::vector<std::thread> ts;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                int fd = kv_open("/dev/kvln", O_RDWR);
                if (fd < 0) {
                    ++failures;
                    continue;
                }
                strbuf c{0, 1, const_cast<char *>("x")};
                if (putmsg(fd, &c, nullptr, 0) != 0)
                    ++failures;
                if (kv_close(fd) != 0)
                    ++failures;
            }
        });
    for (auto &t : ts)
        t.join();
    done.store(true);
    acceptor.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
