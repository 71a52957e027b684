// A raw peer for the node tests: a listening SEQPACKET socket at DIR/NAME in
// a temporary KVRN_DEVROOT, and helpers to accept the two connections of an
// open and to read and write packets byte by byte; a fixture with the node
// opened on it.
#ifndef KVRN_TESTS_OS_RAW_PEER_H
#define KVRN_TESTS_OS_RAW_PEER_H

#include <kvos.h>
#include <kvwire.h>

#include <gtest/gtest.h>
#include <temp_root.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace rawpeer {

using Bytes = std::vector<uint8_t>;

struct Packet {
    kvwire::Header h;
    std::optional<Bytes> ctl, data;
};

inline Bytes encode(const kvwire::Header &h, const std::optional<Bytes> &ctl, const std::optional<Bytes> &data) {
    Bytes out(kvwire::kHeaderSize);
    kvwire::encode_header(h, out.data());
    if (ctl)
        out.insert(out.end(), ctl->begin(), ctl->end());
    if (data)
        out.insert(out.end(), data->begin(), data->end());
    return out;
}

inline Bytes msg_packet(const std::optional<Bytes> &ctl, const std::optional<Bytes> &data, uint16_t flags = 0) {
    kvwire::Header h;
    h.kind = kvwire::MSG;
    h.flags = flags;
    h.ctl_len = ctl ? static_cast<int32_t>(ctl->size()) : -1;
    h.data_len = data ? static_cast<int32_t>(data->size()) : -1;
    return encode(h, ctl, data);
}

inline Bytes answer_packet(uint32_t seq, int result, int err, const Bytes &bytes) {
    kvwire::Header h;
    h.kind = kvwire::IOCTL_ANSWER;
    h.ctl_len = -1;
    h.data_len = static_cast<int32_t>(bytes.size());
    h.seq = seq;
    h.a = result;
    h.b = err;
    return encode(h, std::nullopt, bytes);
}

// Reads one packet (waiting up to timeout_ms); nullopt on time-out or EOF.
inline std::optional<Packet> read_packet(int fd, int timeout_ms = 2000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0)
        return std::nullopt;
    Bytes buf(kvwire::kMaxPacket);
    ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0)
        return std::nullopt;
    Packet pk;
    if (!kvwire::decode_packet(buf.data(), static_cast<size_t>(n), pk.h)) {
        ADD_FAILURE() << "peer got a malformed packet of " << n << " bytes";
        return std::nullopt;
    }
    const uint8_t *q = buf.data() + kvwire::kHeaderSize;
    if (pk.h.ctl_len >= 0)
        pk.ctl.emplace(q, q + pk.h.ctl_len);
    q += kvwire::part_size(pk.h.ctl_len);
    if (pk.h.data_len >= 0)
        pk.data.emplace(q, q + pk.h.data_len);
    return pk;
}

inline bool write_bytes(int fd, const Bytes &b) {
    return ::send(fd, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
}

// The peer side of one open: the message and ioctl connections and the token.
struct Open {
    int msg = -1;
    int ioctl = -1;
    Bytes token;
    ~Open() {
        if (msg >= 0)
            ::close(msg);
        if (ioctl >= 0)
            ::close(ioctl);
    }
};

class Peer {
public:
    explicit Peer(const std::string &node = "kvln") : root_("kvos-test"), dir_(root_.devroot()) {
        env_.set("KVRN_DEVROOT", dir_);
        path_ = dir_ + "/" + node;
        lfd_ = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::strcpy(sa.sun_path, path_.c_str());
        if (::bind(lfd_, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0 || ::listen(lfd_, 16) != 0)
            ADD_FAILURE() << "peer cannot listen at " << path_;
    }
    ~Peer() { ::close(lfd_); }
    const std::string &dir() const { return dir_; }

    // Accepts the two connections of one open and checks their HELLOs.
    bool accept_open(Open &o) {
        int a = accept_one(), b = accept_one();
        if (a < 0 || b < 0)
            return false;
        auto ha = read_packet(a);
        auto hb = read_packet(b);
        if (!ha || !hb || ha->h.kind != kvwire::HELLO || hb->h.kind != kvwire::HELLO || !ha->data ||
            ha->data != hb->data)
            return false;
        bool a_is_msg = ha->h.flags == kvwire::ROLE_MSG;
        uint16_t other = a_is_msg ? hb->h.flags : ha->h.flags;
        if (other != kvwire::ROLE_IOCTL || (!a_is_msg && hb->h.flags != kvwire::ROLE_MSG))
            return false;
        o.msg = a_is_msg ? a : b;
        o.ioctl = a_is_msg ? b : a;
        o.token = *ha->data;
        return true;
    }

    // One raw connection, or -1 after the time-out.
    int accept_one(int timeout_ms = 2000) {
        pollfd p{lfd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0)
            return -1;
        return ::accept(lfd_, nullptr, nullptr);
    }

private:
    kvrn::test::TempRoot root_;
    kvrn::test::EnvGuard env_;
    std::string dir_, path_;
    int lfd_ = -1;
};

// A test with the node kvln opened on a raw peer, its two connections
// accepted; the descriptor is closed after the test.
class Opened : public ::testing::Test {
protected:
    void SetUp() override {
        fd = kv_open("/dev/kvln", O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer.accept_open(o));
    }
    void TearDown() override {
        if (fd >= 0)
            kv_close(fd);
    }
    Peer peer;
    Open o;
    int fd = -1;
};

}  // namespace rawpeer

#endif
