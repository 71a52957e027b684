// The client side of the control node (see kvsim_control.h).
#include "kvsim_control.h"

#include "kvsim_driver.h"
#include "kvos.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>

namespace kvsim {

namespace {
// Sends one text command to the control node and waits for one text answer. Each call of control
// opens its own stream and closes it again, and failures come back as text starting with "error:".
// emit_event builds on it, with hex_part writing an absent part as "-" and a present but empty one
// as "empty", since an empty word would vanish when the driver splits the command.
std::string hex_part(const std::optional<Bytes> &p) {
    if (!p)
        return "-";
    if (p->empty())
        return "empty";
    std::string s;
    char buf[3];
    for (uint8_t b : *p) {
        std::snprintf(buf, sizeof(buf), "%02x", b);
        s += buf;
    }
    return s;
}
}  // namespace

std::string control(const std::string &command, int timeout_ms) {
    std::string node = std::string("/dev/") + kControlNode;
    int fd = kv_open(node.c_str(), O_RDWR);
    if (fd < 0)
        return std::string("error: no driver: ") + std::strerror(errno);
    strbuf data{0, static_cast<int>(command.size()), const_cast<char *>(command.data())};
    if (putmsg(fd, nullptr, &data, 0) != 0) {
        // Kept before kv_close, which may change errno.
        int e = errno;
        kv_close(fd);
        return std::string("error: putmsg: ") + std::strerror(e);
    }
    std::string answer = "error: no answer";
    // A signal (a child ending, say) interrupts the wait; it goes on for the
    // time that is left.
    pollfd p{fd, POLLIN, 0};
    // The deadline is fixed once, so repeated signals cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int ready;
    while ((ready = ::poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        timeout_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    if (ready == 1) {
        char buf[512];
        // A maxlen of -1 leaves any control part unread; the answer is in the data part, of which
        // up to 512 bytes are taken.
        strbuf ctl{-1, 0, nullptr};
        strbuf ans{static_cast<int>(sizeof(buf)), 0, buf};
        int flags = 0;
        if (getmsg(fd, &ctl, &ans, &flags) >= 0 && ans.len > 0)
            answer.assign(buf, static_cast<size_t>(ans.len));
    }
    kv_close(fd);
    return answer;
}

// "ok 2" gives 2, the number of streams reached; any other answer gives -1.
int emit_event(uint32_t handle, const std::optional<Bytes> &ctl, const std::optional<Bytes> &data) {
    std::string a = control("event " + std::to_string(handle) + " " + hex_part(ctl) + " " + hex_part(data));
    if (a.compare(0, 3, "ok ") != 0)
        return -1;
    return std::atoi(a.c_str() + 3);
}

}  // namespace kvsim
