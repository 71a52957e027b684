// Opening, testing and closing device nodes.
//
// With KVRN_DEVROOT set (even to an empty value), /dev/NAME is looked up as
// $KVRN_DEVROOT/NAME only: when that entry is missing the node is missing
// (ENOENT), so a run whose simulator has gone never reaches a real device.
// Without the variable the real path is used. A Unix socket there is a node
// of the simulated driver: the open makes two SOCK_SEQPACKET connections,
// the message connection (the descriptor returned, pollable) and the ioctl
// connection, and introduces both with a HELLO packet carrying one random
// token so the driver knows they belong to the same open. A socket nobody
// listens on counts as a missing node (ENOENT). Every other path goes straight
// to the system calls.
#include "kvos.h"
#include "node.h"
#include <kvwire.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <shared_mutex>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace kvos {
namespace {

// The table outlives static destruction: a runtime thread may still be in
// getmsg on a node while the process exits, and destroying the table under
// it would free the node twice.
std::shared_mutex &g_table_mu = *new std::shared_mutex;
std::vector<std::shared_ptr<Node>> &g_table = *new std::vector<std::shared_ptr<Node>>;  // indexed by descriptor

// Maps a node path under $KVRN_DEVROOT into out. Returns the path the system
// call is to use: the path itself when it is no node path or the variable is
// unset, else the entry under the root; nullptr (errno ENOENT) when the root
// does not hold that entry. Names with a ".." component are never mapped, so
// a name cannot leave the root: they are missing nodes.
const char *map_path(const char *path, std::string &out) {
    if (std::strncmp(path, "/dev/", 5) != 0 || path[5] == '\0')
        return path;
    const char *root = std::getenv("KVRN_DEVROOT");
    if (!root)
        return path;
    std::string rest(path + 5);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (rest.compare(start, end - start, "..") == 0) {
            errno = ENOENT;
            return nullptr;
        }
        start = end + 1;
    }
    out = root;
    out += '/';
    out += rest;
    struct stat st {};
    if (!*root || ::stat(out.c_str(), &st) != 0) {
        errno = ENOENT;
        return nullptr;
    }
    return out.c_str();
}

bool is_socket(const std::string &p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

int connect_one(const std::string &p, bool cloexec) {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    if (p.size() >= sizeof(sa.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(sa.sun_path, p.c_str(), p.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | (cloexec ? SOCK_CLOEXEC : 0), 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) {
        int e = errno;
        ::close(fd);
        // Nobody serves the socket: the node is not there.
        errno = (e == ECONNREFUSED) ? ENOENT : e;
        return -1;
    }
    return fd;
}

bool send_hello(int fd, uint16_t role, const uint8_t token[kvwire::kTokenSize]) {
    uint8_t pkt[kvwire::kHeaderSize + kvwire::kTokenSize];
    kvwire::Header h;
    h.kind = kvwire::HELLO;
    h.flags = role;
    h.ctl_len = -1;
    h.data_len = kvwire::kTokenSize;
    kvwire::encode_header(h, pkt);
    std::memcpy(pkt + kvwire::kHeaderSize, token, kvwire::kTokenSize);
    ssize_t n = ::send(fd, pkt, sizeof(pkt), MSG_NOSIGNAL);
    return n == static_cast<ssize_t>(sizeof(pkt));
}

void make_token(uint8_t token[kvwire::kTokenSize]) {
    static std::atomic<uint32_t> counter{0};
    if (::getrandom(token, kvwire::kTokenSize, GRND_NONBLOCK) == static_cast<ssize_t>(kvwire::kTokenSize))
        return;
    uint64_t v = (static_cast<uint64_t>(::getpid()) << 32) | counter.fetch_add(1);
    for (size_t i = 0; i < kvwire::kTokenSize; ++i)
        token[i] = static_cast<uint8_t>(v >> (8 * i));
}

int open_node(const std::string &p, int flags) {
    bool cloexec = (flags & O_CLOEXEC) != 0;
    int fd = connect_one(p, cloexec);
    if (fd < 0)
        return -1;
    int ifd = connect_one(p, true);
    if (ifd < 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    uint8_t token[kvwire::kTokenSize];
    make_token(token);
    if (!send_hello(fd, kvwire::ROLE_MSG, token) || !send_hello(ifd, kvwire::ROLE_IOCTL, token)) {
        ::close(fd);
        ::close(ifd);
        errno = ENXIO;
        return -1;
    }
    if (flags & O_NONBLOCK) {
        int fl = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    }
    auto n = std::make_shared<Node>();
    n->fd = fd;
    n->ioctl_fd = ifd;
    add_node(n);
    return fd;
}

}  // namespace

std::shared_ptr<Node> find_node(int fd) {
    if (fd < 0)
        return nullptr;
    std::shared_lock lk(g_table_mu);
    if (static_cast<size_t>(fd) >= g_table.size())
        return nullptr;
    return g_table[static_cast<size_t>(fd)];
}

void add_node(const std::shared_ptr<Node> &n) {
    std::unique_lock lk(g_table_mu);
    if (static_cast<size_t>(n->fd) >= g_table.size())
        g_table.resize(static_cast<size_t>(n->fd) + 64);
    g_table[static_cast<size_t>(n->fd)] = n;
}

std::shared_ptr<Node> remove_node(int fd) {
    if (fd < 0)
        return nullptr;
    std::unique_lock lk(g_table_mu);
    if (static_cast<size_t>(fd) >= g_table.size())
        return nullptr;
    return std::move(g_table[static_cast<size_t>(fd)]);
}

}  // namespace kvos

extern "C" int kv_open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    std::string mapped;
    const char *p = kvos::map_path(path, mapped);
    if (!p)
        return -1;
    if (p != path && kvos::is_socket(mapped))
        return kvos::open_node(mapped, flags);
    return ::open(p, flags, mode);
}

extern "C" int kv_access(const char *path, int mode) {
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    std::string mapped;
    const char *p = kvos::map_path(path, mapped);
    return p ? ::access(p, mode) : -1;
}

extern "C" int kv_close(int fd) {
    std::shared_ptr<kvos::Node> n = kvos::remove_node(fd);
    if (!n)
        return ::close(fd);
    // No shutdown(): a forked process may still share the connections.
    ::close(n->ioctl_fd);
    return ::close(fd);
}
