// The side table of opened device nodes: for each node descriptor (the
// message connection), its ioctl connection, the remainder of a message that
// getmsg truncated, and the locks that keep reads and ioctls whole.
#ifndef KVRN_OS_NODE_H
#define KVRN_OS_NODE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kvos {

struct Node {
    int fd = -1;  // message connection (the descriptor the caller holds)
    int ioctl_fd = -1;  // second connection of the same open, for ioctls
    std::mutex read_mu;  // one getmsg at a time
    std::mutex ioctl_mu;  // one ioctl exchange at a time
    uint32_t ioctl_seq = 0;
    // The message being read, kept in rxbuf: what getmsg has not yet delivered
    // of it (STREAMS keeps the rest of a truncated message for the next call).
    struct Part {
        bool present = false;
        size_t off = 0;
        size_t len = 0;
    };
    bool pending = false;
    int pending_flags = 0;
    Part pending_ctl;
    Part pending_data;
    std::vector<uint8_t> rxbuf;  // receive buffer of getmsg, sized on first use
    std::vector<uint8_t> ioctl_rx;  // receive buffer of the ioctl answers (under ioctl_mu)
    bool hungup = false;
};

// The node of fd, or null when fd is not an opened node.
std::shared_ptr<Node> find_node(int fd);
void add_node(const std::shared_ptr<Node> &n);
std::shared_ptr<Node> remove_node(int fd);

// Fault injection: true (and errno set) when the call must fail.
bool take_putmsg_fault();
bool take_ioctl_fault();
bool take_push_fault();

}  // namespace kvos

#endif
