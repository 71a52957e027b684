// Node sockets of the simulated driver (see server.h).
#include "kvsim_server.h"

#include <kvwire.h>

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvsim {

namespace {
// Bounds how long a send waits on a client that does not read. send() and answer() hold mu_ across
// sendmsg, so without a bound one such client could hold up each caller that needs the lock.
constexpr int kSendTimeoutMs = 2000;
// A seqpacket packet has to fit in the send buffer whole. This is the size asked for; the kernel
// may grant less.
constexpr int kSocketBuffer = 1 << 20;
// Limits one batch, not the connections: what does not fit is reported by the next epoll_wait.
constexpr int kMaxEvents = 64;
// What an epoll entry is: the high half of its tag; the low half is the
// listener's index or the connection's fd.
constexpr std::uint64_t kTagWake = 0, kTagListener = 1ull << 32, kTagConn = 2ull << 32;
}  // namespace

Server::Server(std::string dir, std::vector<std::string> nodes, Callbacks cb)
    : dir_(std::move(dir)), node_names_(std::move(nodes)), cb_(std::move(cb)) {}

Server::~Server() { stop(); }

// A false return leaves what was opened for earlier nodes in the members; stop(), which the
// destructor also runs, closes it.
bool Server::start(std::string *err) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ep_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (wake_fd_ < 0 || ep_fd_ < 0) {
        if (err)
            *err = std::string("eventfd or epoll: ") + std::strerror(errno);
        return false;
    }
    watch(wake_fd_, kTagWake);
    for (const auto &name : node_names_) {
        std::string path = dir_ + "/" + name;
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        // The NUL has to fit too: with Linux's 108-byte sun_path a path of 107 characters passes
        // and one of 108 is refused.
        if (path.size() >= sizeof(sa.sun_path)) {
            if (err)
                *err = "socket path too long: " + path;
            return false;
        }
        std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
        struct stat st {};
        // Only a socket is ever unlinked here. With another kind of file at the path, bind fails
        // and the file stays.
        if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            // A socket left by a driver that is gone is replaced; a live one is not taken over.
            int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            // The socket file outlives its process, so its presence proves nothing; connect
            // succeeds only while something still listens on it.
            bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0;
            if (probe >= 0)
                ::close(probe);
            if (live) {
                if (err)
                    *err = path + ": already served by another driver";
                return false;
            }
            ::unlink(path.c_str());
        }
        // Non-blocking, because accept_on calls accept4 until it fails; on a blocking listener the
        // last call would wait for another client.
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0 || ::listen(fd, 64) != 0) {
            if (err)
                *err = path + ": " + std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // The tag has to be made before emplace_back: size() is then the index the new entry is
        // about to get, 0 for the first node.
        watch(fd, kTagListener | listeners_.size());
        listeners_.emplace_back(fd, name);
    }
    return true;
}

// Level-triggered: an fd with unread packets is reported again, so read_conn can take one packet
// per event. epoll adds EPOLLHUP and EPOLLERR unasked, and read_conn then meets the end or the
// error in recv.
void Server::watch(int fd, std::uint64_t tag) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = tag;
    ::epoll_ctl(ep_fd_, EPOLL_CTL_ADD, fd, &ev);
}

// conns_ holds message and ioctl fds alike, so streams_ is cleared without closing anything.
// Streams still open get no on_close. A second call finds empty tables and fds of -1 and does
// nothing.
void Server::stop() {
    std::lock_guard lk(mu_);
    for (auto &[fd, c] : conns_)
        ::close(fd);
    conns_.clear();
    streams_.clear();
    tokens_.clear();
    for (auto &[fd, name] : listeners_) {
        ::close(fd);
        ::unlink((dir_ + "/" + name).c_str());
    }
    listeners_.clear();
    if (wake_fd_ >= 0) {
        ::close(wake_fd_);
        wake_fd_ = -1;
    }
    if (ep_fd_ >= 0) {
        ::close(ep_fd_);
        ep_fd_ = -1;
    }
}

void Server::wake() {
    uint64_t one = 1;
    if (wake_fd_ >= 0) {
        // The result is dropped because a counter too full to add to is already readable, so the
        // wake-up is pending anyway.
        ssize_t r = ::write(wake_fd_, &one, sizeof(one));
        (void)r;
    }
}

// A connection on fd 7 has the tag 0x200000007: the mask leaves 2 << 32, which goes to default,
// and low is 7. A wait that fails, for instance on a signal, gives n = -1 and handles nothing.
void Server::poll_once(int timeout_ms) {
    epoll_event evs[kMaxEvents];
    int n = ::epoll_wait(ep_fd_, evs, kMaxEvents, timeout_ms);
    for (int i = 0; i < n; ++i) {
        std::uint64_t tag = evs[i].data.u64;
        int low = static_cast<int>(tag & 0xffffffffu);
        switch (tag & ~std::uint64_t{0xffffffffu}) {
        case kTagWake: {
            uint64_t v;
            // The read resets the counter, so three wake() calls before it make one event with v =
            // 3. Without it the fd would stay readable and later waits would return at once.
            ssize_t got = ::read(wake_fd_, &v, sizeof(v));
            (void)got;
            break;
        }
        case kTagListener:
            if ((evs[i].events & EPOLLIN) && static_cast<size_t>(low) < listeners_.size())
                accept_on(listeners_[low].first, listeners_[low].second);
            break;
        default:
            // Reads without waiting, and only a connection still open: one
            // closed earlier in this batch may have had its fd reused.
            read_conn(low);
            break;
        }
    }
}

void Server::accept_on(int lfd, const std::string &node) {
    for (;;) {
        // The accepted socket does not inherit the listener's non-blocking mode on Linux: sends
        // may wait, up to the timeout set below, while read_conn asks for MSG_DONTWAIT itself.
        int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        timeval tv{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        int sz = kSocketBuffer;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sz, sizeof(sz));
        std::lock_guard lk(mu_);
        Conn c;
        c.fd = fd;
        c.node = node;
        // Entered before watch(), so the fd is in the table by the time epoll can report it.
        conns_[fd] = c;
        watch(fd, kTagConn | static_cast<std::uint32_t>(fd));
    }
}

// An fd that is not in conns_ is left alone, so one already closed, perhaps together with its
// message connection, is not closed twice.
void Server::drop_conn(int fd) {
    StreamId closed = 0;
    {
        std::lock_guard lk(mu_);
        auto it = conns_.find(fd);
        if (it == conns_.end())
            return;
        StreamId sid = it->second.stream;
        ::close(fd);
        conns_.erase(it);
        auto st = streams_.find(sid);
        if (st != streams_.end()) {
            Stream &s = st->second;
            if (s.ioctl_fd == fd)
                s.ioctl_fd = -1;
            if (s.msg_fd == fd) {
                // The message connection is the stream: its end closes the stream.
                s.msg_fd = -1;
                if (s.ioctl_fd >= 0) {
                    ::close(s.ioctl_fd);
                    conns_.erase(s.ioctl_fd);
                }
                // Only a stream that on_open announced is reported as closed; 0 means no report.
                closed = s.opened ? sid : 0;
                // With the token forgotten, a later HELLO that carries it starts a new stream.
                for (auto t = tokens_.begin(); t != tokens_.end();)
                    t = (t->second == sid) ? tokens_.erase(t) : std::next(t);
                streams_.erase(st);
            } else if (s.msg_fd < 0 && s.ioctl_fd < 0) {
                // Reached when the ioctl connection ends before a message connection has joined.
                // If one has, the stream stays and a new ioctl connection can join it with the
                // same token.
                for (auto t = tokens_.begin(); t != tokens_.end();)
                    t = (t->second == sid) ? tokens_.erase(t) : std::next(t);
                streams_.erase(st);
            }
        }
    }
    // Called after mu_ is released, so the callback can use methods that lock it, such as send()
    // and streams().
    if (closed && cb_.on_close)
        cb_.on_close(closed);
}

// Runs with mu_ held by read_conn. Connections that send the same token share a stream, in either
// order: the first creates it, the next finds it through tokens_.
void Server::handle_hello(Conn &c, const uint8_t *token) {
    std::string key(reinterpret_cast<const char *>(token), kvwire::kTokenSize);
    StreamId sid;
    auto t = tokens_.find(key);
    if (t == tokens_.end()) {
        sid = next_stream_++;
        tokens_[key] = sid;
        Stream s;
        s.id = sid;
        s.node = c.node;
        streams_[sid] = s;
    } else {
        sid = t->second;
    }
    Stream &s = streams_[sid];
    c.hello = true;
    c.stream = sid;
    if (c.role == kvwire::ROLE_MSG)
        s.msg_fd = c.fd;
    else
        s.ioctl_fd = c.fd;
}

void Server::read_conn(int fd) {
    if (rx_.empty())
        rx_.resize(kvwire::kMaxPacket);
    // MSG_TRUNC makes recv return the packet's real length even when the buffer cut it, so an
    // oversized packet shows up as got > rx_.size().
    ssize_t got = ::recv(fd, rx_.data(), rx_.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        drop_conn(fd);
        return;
    }
    kvwire::Header h;
    // The length test comes first, so decode_packet is not given a length beyond the buffer. A bad
    // packet is reported and discarded, and the connection stays open.
    if (static_cast<size_t>(got) > rx_.size() || !kvwire::decode_packet(rx_.data(), static_cast<size_t>(got), h)) {
        if (cb_.on_bad)
            cb_.on_bad("malformed packet of " + std::to_string(got) + " bytes");
        return;
    }
    const uint8_t *p = rx_.data() + kvwire::kHeaderSize;
    StreamId sid = 0;
    std::string node;
    bool opened_now = false;
    uint16_t role = 0;
    {
        // The stream, node and role are copied out under the lock, since the Conn may be erased
        // once it is released.
        std::lock_guard lk(mu_);
        auto it = conns_.find(fd);
        if (it == conns_.end())
            return;
        Conn &c = it->second;
        if (!c.hello) {
            if (h.kind != kvwire::HELLO || h.flags > kvwire::ROLE_IOCTL) {
                if (cb_.on_bad)
                    cb_.on_bad("connection did not start with HELLO");
                return;
            }
            c.role = h.flags;
            handle_hello(c, p);
            Stream &s = streams_[c.stream];
            // The message connection opens the stream. An ioctl connection that comes first only
            // creates it, and streams() leaves it out until then.
            if (c.role == kvwire::ROLE_MSG && !s.opened) {
                s.opened = true;
                opened_now = true;
            }
            sid = c.stream;
            node = c.node;
        } else {
            sid = c.stream;
            node = c.node;
            role = c.role;
        }
    }
    if (opened_now) {
        if (cb_.on_open)
            cb_.on_open(sid, node);
        return;
    }
    if (h.kind == kvwire::HELLO)
        return;  // the connection's HELLO was already handled above
    if (h.kind == kvwire::MSG && role == kvwire::ROLE_MSG) {
        Msg m;
        m.stream = sid;
        m.node = node;
        m.flags = h.flags;
        // A length of -1 leaves the optional unset; 0 gives a part that is present but empty.
        if (h.ctl_len >= 0)
            m.ctl.emplace(p, p + h.ctl_len);
        p += kvwire::part_size(h.ctl_len);
        if (h.data_len >= 0)
            m.data.emplace(p, p + h.data_len);
        if (cb_.on_message)
            cb_.on_message(std::move(m));
        return;
    }
    if (h.kind == kvwire::IOCTL && role == kvwire::ROLE_IOCTL) {
        Ioctl io;
        io.stream = sid;
        io.node = node;
        io.request = h.a;
        io.cmd = h.b;
        io.timeout = h.c;
        p += kvwire::part_size(h.ctl_len);
        if (h.data_len > 0)
            io.bytes.assign(p, p + h.data_len);
        // The sequence number goes along because answer() needs it for the header of its reply.
        if (cb_.on_ioctl)
            cb_.on_ioctl(std::move(io), h.seq);
        return;
    }
    if (cb_.on_bad)
        cb_.on_bad("packet of kind " + std::to_string(h.kind) + " on the wrong connection");
}

// Gathers the header and up to two parts into one packet. Empty parts are skipped; the lengths in
// the header still tell an empty part from an absent one.
bool Server::send_packet(int fd, const uint8_t *hdr, const Bytes *a, const Bytes *b) {
    iovec iov[3];
    int n = 0;
    iov[n++] = {const_cast<uint8_t *>(hdr), kvwire::kHeaderSize};
    if (a && !a->empty())
        iov[n++] = {const_cast<uint8_t *>(a->data()), a->size()};
    if (b && !b->empty())
        iov[n++] = {const_cast<uint8_t *>(b->data()), b->size()};
    msghdr mh{};
    mh.msg_iov = iov;
    mh.msg_iovlen = static_cast<size_t>(n);
    for (;;) {
        // A seqpacket send takes the whole packet or none, so no partial count is handled. A send
        // timeout ends in false.
        if (::sendmsg(fd, &mh, MSG_NOSIGNAL) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool Server::send(StreamId s, const std::optional<Bytes> &ctl, const std::optional<Bytes> &data, int flags) {
    if ((ctl && ctl->size() > static_cast<size_t>(kvwire::kMaxPart)) ||
        (data && data->size() > static_cast<size_t>(kvwire::kMaxPart)))
        return false;
    uint8_t hdr[kvwire::kHeaderSize];
    kvwire::Header h;
    h.kind = kvwire::MSG;
    h.flags = static_cast<uint16_t>(flags);
    h.ctl_len = ctl ? static_cast<int32_t>(ctl->size()) : -1;
    h.data_len = data ? static_cast<int32_t>(data->size()) : -1;
    kvwire::encode_header(h, hdr);
    // Held through the send, so drop_conn cannot close the fd, nor its number be reused, midway.
    std::lock_guard lk(mu_);
    auto it = streams_.find(s);
    if (it == streams_.end() || it->second.msg_fd < 0)
        return false;
    return send_packet(it->second.msg_fd, hdr, ctl ? &*ctl : nullptr, data ? &*data : nullptr);
}

bool Server::answer(StreamId s, uint32_t seq, const IoctlAnswer &a) {
    if (a.bytes.size() > static_cast<size_t>(kvwire::kMaxPart))
        return false;
    uint8_t hdr[kvwire::kHeaderSize];
    kvwire::Header h;
    h.kind = kvwire::IOCTL_ANSWER;
    // The answer has no control part; its bytes travel as the data part, even when there are none.
    h.ctl_len = -1;
    h.data_len = static_cast<int32_t>(a.bytes.size());
    h.seq = seq;
    h.a = a.result;
    h.b = a.err;
    kvwire::encode_header(h, hdr);
    std::lock_guard lk(mu_);
    auto it = streams_.find(s);
    if (it == streams_.end() || it->second.ioctl_fd < 0)
        return false;
    return send_packet(it->second.ioctl_fd, hdr, &a.bytes, nullptr);
}

bool Server::alive(StreamId s) {
    std::lock_guard lk(mu_);
    auto it = streams_.find(s);
    return it != streams_.end() && it->second.msg_fd >= 0;
}

std::vector<StreamId> Server::streams() {
    std::lock_guard lk(mu_);
    std::vector<StreamId> out;
    // Lists the streams that on_open was called for, or is about to be, and whose message
    // connection is still there.
    for (auto &[id, s] : streams_)
        if (s.opened && s.msg_fd >= 0)
            out.push_back(id);
    return out;
}

}  // namespace kvsim
