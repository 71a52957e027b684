// Process-wide fault injection for tests: the next N calls of a kind fail
// with a chosen errno. Lock-free: a count taken down by compare-and-swap.
#include "kvos.h"
#include "node.h"

#include <atomic>
#include <cerrno>

namespace {
struct Fault {
    std::atomic<int> left{0};
    std::atomic<int> err{0};

    void arm(int n, int e) {
        err.store(e, std::memory_order_relaxed);
        left.store(n > 0 ? n : 0, std::memory_order_release);
    }
    bool take() {
        int n = left.load(std::memory_order_acquire);
        while (n > 0) {
            if (left.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) {
                errno = err.load(std::memory_order_relaxed);
                return true;
            }
        }
        return false;
    }
};
Fault g_putmsg, g_ioctl, g_push;
}  // namespace

extern "C" void kv_fail_putmsg(int n, int err) { g_putmsg.arm(n, err); }
extern "C" void kv_fail_ioctl(int n, int err) { g_ioctl.arm(n, err); }
extern "C" void kv_fail_push(int n, int err) { g_push.arm(n, err); }

namespace kvos {
bool take_putmsg_fault() { return g_putmsg.take(); }
bool take_ioctl_fault() { return g_ioctl.take(); }
bool take_push_fault() { return g_push.take(); }
}  // namespace kvos
