// A forked child has no runtime thread: it starts a new one when it next
// needs it. The locks are taken around fork so that the child does not
// inherit one held by a thread it no longer has.
#include "runtime.h"

#include <new>
#include <pthread.h>
#include <shared_mutex>
#include <unistd.h>

namespace kql {

namespace {

void before_fork() {
    Runtime &r = rt();
    r.mu.lock();
    r.streams_mu.lock();
    r.dev_mu.lock();
    pool_lock();
}

void after_fork_parent() {
    Runtime &r = rt();
    pool_unlock();
    r.dev_mu.unlock();
    r.streams_mu.unlock();
    r.mu.unlock();
}

void after_fork_child() {
    Runtime &r = rt();
    // Waiting threads and a retriever call in progress stayed in the parent.
    r.scanners.clear();
    for (auto &[id, s] : r.streams) {
        int st = s->state.load();
        if (st == Stream::Busy || st == Stream::Lent || st == Stream::LentBusy)
            s->state.store(Stream::Idle);
        else if (st == Stream::RemovedBusy)
            s->state.store(Stream::Removed);
    }
    // The epoll set is shared with the parent: the child's thread makes its own.
    if (r.epfd >= 0)
        close(r.epfd);
    r.epfd = -1;
    r.armed.clear();
    if (r.timerfd >= 0)
        close(r.timerfd);
    r.timerfd = -1;
    r.timer_on = false;
    for (auto &[id, s] : r.streams)
        s->lender.store(nullptr);
    ts().lent.reset();
    r.thread_started = false;
    if (r.wakefd >= 0)
        close(r.wakefd);
    r.wakefd = -1;
    r.wake_pending.store(false);
    r.streams_gen.fetch_add(1);
    ts().is_runtime = false;
    pool_unlock();
    // A reader-writer lock write-locked by a parent thread cannot be unlocked
    // by the child's thread (the lock records its writer's thread id, and the
    // child's differs): the child starts with a fresh, unlocked one instead.
    new (&r.dev_mu) std::shared_mutex();
    r.streams_mu.unlock();
    r.mu.unlock();
}

struct AtFork {
    AtFork() { pthread_atfork(before_fork, after_fork_parent, after_fork_child); }
};
const AtFork at_fork;

}  // namespace

// Called under rt().mu wherever the runtime thread may be needed.
void restart_after_fork_locked(Runtime &r) {
    if (r.thread_started)
        return;
    bool needed = !r.handlers.empty();
    if (!needed) {
        std::lock_guard<std::mutex> lk(r.streams_mu);
        needed = !r.streams.empty();
    }
    if (needed)
        ensure_thread_locked(r);
}

}  // namespace kql
