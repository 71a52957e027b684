// The server side of the node protocol: listening sockets for each node in a
// folder, the connections of the clients, their pairing into streams by the
// HELLO token, and the decoding of their packets.
//
// poll_once() runs on one thread (the loop) and calls the callbacks there.
// send() and answer() may be called from any thread. Server sockets send with
// a time-out so that a client that stops reading cannot stall the loop.
#ifndef KVRN_SIM_SERVER_H
#define KVRN_SIM_SERVER_H

#include "kvsim_board.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kvsim {

class Server {
public:
    struct Callbacks {
        std::function<void(StreamId, const std::string &node)> on_open;
        std::function<void(StreamId)> on_close;
        std::function<void(Msg &&)> on_message;
        std::function<void(Ioctl &&, uint32_t seq)> on_ioctl;
        std::function<void(const std::string &)> on_bad;  // malformed input
    };

    Server(std::string dir, std::vector<std::string> nodes, Callbacks cb);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Creates the sockets (an existing socket file of the same name is replaced).
    bool start(std::string *err);
    // Waits up to timeout_ms (-1: no limit) for activity, handles it, returns.
    void poll_once(int timeout_ms);
    // Makes a poll_once in progress return (any thread).
    void wake();
    // Closes every connection and removes the socket files.
    void stop();

    bool send(StreamId s, const std::optional<Bytes> &ctl, const std::optional<Bytes> &data, int flags = 0);
    bool answer(StreamId s, uint32_t seq, const IoctlAnswer &a);
    bool alive(StreamId s);
    std::vector<StreamId> streams();

private:
    struct Conn {
        int fd = -1;
        std::string node;
        bool hello = false;
        uint16_t role = 0;
        StreamId stream = 0;
    };
    struct Stream {
        StreamId id = 0;
        std::string node;
        int msg_fd = -1;
        int ioctl_fd = -1;
        bool opened = false;
    };

    void accept_on(int lfd, const std::string &node);
    void read_conn(int fd);
    void drop_conn(int fd);
    void handle_hello(Conn &c, const uint8_t *token);
    bool send_packet(int fd, const uint8_t *hdr, const Bytes *a, const Bytes *b);

    std::string dir_;
    std::vector<std::string> node_names_;
    Callbacks cb_;
    std::vector<std::pair<int, std::string>> listeners_;
    int wake_fd_ = -1;
    std::mutex mu_;  // conns_, streams_, tokens_ and every send
    std::map<int, Conn> conns_;
    // The driver loop's epoll set: the wake fd, the listeners and every
    // connection, each added once (a closed connection leaves by itself),
    // so that a wait costs what is ready, not what is open.
    int ep_fd_ = -1;
    void watch(int fd, std::uint64_t tag);
    std::map<StreamId, Stream> streams_;
    std::map<std::string, StreamId> tokens_;
    StreamId next_stream_ = 1;
    std::vector<uint8_t> rx_;
};

}  // namespace kvsim

#endif
