// Streams and the runtime thread. The thread waits in epoll on a wake
// eventfd and on the read fds of the Idle streams; for a readable stream it
// calls the retriever once (one message), then waits again, so a stream
// holding n messages gets n calls. A stream an application thread borrowed
// (lend.cpp) is disarmed in the epoll set, so its traffic never wakes the
// runtime thread. While kq_hold is in force the thread waits on the wake fd alone.
// A block the retriever returns is queued as an event with error 0 and freed
// here. In mode 1 the thread also runs the handlers of queued events.
// The per-message path takes no lock of the runtime's own besides the post
// the retriever makes: the stream's state word decides, lock-free, whether a
// call may start, and deregistration waits on it. A stream deregistered while
// its retriever runs stays resolvable (_kq_getstreamfd answers) until that
// call has returned: the retriever asks for its descriptor to read the
// message it was called for.
#include "runtime.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace kql {

namespace {

constexpr int kDispatchBatch = 64;

// Streams deregistered during a retriever call that has not yet returned, by
// id; guarded by streams_mu. It outlives static destruction, as the runtime
// thread may still end a call while the process exits.
std::unordered_map<int, std::shared_ptr<Stream>> &g_leaving = *new std::unordered_map<int, std::shared_ptr<Stream>>;

struct PollSet {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Stream>> streams;  // streams[i] polls at fds[i + 1]
    std::vector<std::pair<std::shared_ptr<Stream>, short>> fired;
};

// The wake fd and the Idle, live streams (none while kq_hold is in force).
void build_pollset(PollSet &p) {
    Runtime &r = rt();
    p.fds.push_back({r.wakefd, POLLIN, 0});
    if (streams_held())
        return;
    std::lock_guard<std::mutex> lk(r.streams_mu);
    for (auto &[id, s] : r.streams) {
        if (s->dead.load() || s->state.load() != Stream::Idle)
            continue;
        p.fds.push_back({s->rfd, POLLIN, 0});
        p.streams.push_back(s);
    }
}

// Read the counter first, then clear the flag: a waker that finds the flag
// still set has changed its state before the clear, and the caller looks at
// the state after this returns. (Clearing first would let a waker set the
// flag and write just before the read, leaving the flag set with nothing to
// read: every later wake would be skipped.)
void drain_wake() {
    Runtime &r = rt();
    std::uint64_t v;
    while (read(r.wakefd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
    }
    r.wake_pending.store(false, std::memory_order_seq_cst);
}

bool bytes_waiting(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 && n > 0;
}

void post_block(EV_EBLK *b) {
    long len = b->ev_len;
    const void *data = b->ev_data;
    if (len > static_cast<long>(sizeof b->ev_data)) {
        data = b->ev_datap;
        if (!data)
            len = 0;
    }
    if (Event *e = event_new(b->ev_dev, b->ev_event, len, data, 0))
        enqueue(e);
    else
        set_err(E_NOMEM);
    std::free(b->ev_datap);
    std::free(b);
}

void mark_dead(Stream &s) {
    s.dead.store(true);
    rt().streams_gen.fetch_add(1);
}

// Puts s back from busy to the state its call began in.
void end_call(Stream &s, int busy, int from) {
    Runtime &r = rt();
    int expect = busy;
    if (s.state.compare_exchange_strong(expect, from))
        return;
    // Deregistered during the call: let the deregistering thread go on.
    {
        std::lock_guard<std::mutex> lk(r.streams_mu);
        s.state.store(Stream::Removed);
        g_leaving.erase(s.id);
    }
    r.stream_idle.notify_all();
}

}  // namespace

bool call_retriever(Stream &s, short revents, int from, std::uint64_t seen_epoch) {
    Runtime &r = rt();
    if (r.hold_streams.load() > 0 || s.dead.load())
        return false;
    if (revents & POLLNVAL) {
        mark_dead(s);
        return false;
    }
    int busy = from == Stream::Idle ? Stream::Busy : Stream::LentBusy;
    int expect = from;
    if (!s.state.compare_exchange_strong(expect, busy))
        return false;  // deregistered, lent, or a call of it is in progress further up
    if (from == Stream::Idle && r.lend_epoch.load() != seen_epoch) {
        // Lent since the wait saw it readable: look again, now that no one
        // else can read it.
        pollfd p{s.rfd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !p.revents) {
            end_call(s, busy, from);
            return true;
        }
        revents = p.revents;
    }
    // A hung-up stream with nothing left to read gets one last call (so the
    // retriever sees the failure) and is no longer polled: polling it again
    // would report it readable for ever.
    bool last = (revents & (POLLHUP | POLLERR)) && !bytes_waiting(s.rfd);
    ThreadState &t = ts();
    const Stream *outer = t.calling;
    t.calling = &s;
    EV_EBLK *b = s.fn(s.id);
    t.calling = outer;
    if (last) {
        mark_dead(s);
        std::lock_guard<std::mutex> lk(r.streams_mu);
        sync_armed_locked(r, s.rfd);
    }
    end_call(s, busy, from);
    if (b)
        post_block(b);
    return true;
}

namespace {

// Takes the next event whose handlers the runtime thread is to run.
Event *take_dispatch() {
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    for (Event *e = r.unmatched.head; e; e = e->next) {
        if (runtime_may_dispatch(r, e)) {
            r.unmatched.unlink(e);
            return e;
        }
    }
    return nullptr;
}

void dispatch_some() {
    Runtime &r = rt();
    if (!r.dispatch_hint.exchange(false))
        return;
    for (int i = 0; i < kDispatchBatch; ++i) {
        Event *e = take_dispatch();
        if (!e)
            return;
        run_handlers(e);
        set_current(nullptr);
        event_unref(e);
    }
    r.dispatch_hint.store(true);  // more may be waiting; poll the streams first
}

// The runtime thread's view of the streams by read fd, refreshed when the
// stream set changes.
struct EpollView {
    std::uint64_t gen = ~std::uint64_t{0};
    std::vector<std::pair<int, std::shared_ptr<Stream>>> by_fd;
};

void refresh(EpollView &v) {
    Runtime &r = rt();
    if (v.gen == r.streams_gen.load())
        return;
    std::lock_guard<std::mutex> lk(r.streams_mu);
    v.gen = r.streams_gen.load();
    v.by_fd.clear();
    for (auto &[id, s] : r.streams)
        v.by_fd.emplace_back(s->rfd, s);
}

short poll_bits(std::uint32_t ev) {
    short b = 0;
    if (ev & EPOLLIN)
        b |= POLLIN;
    if (ev & EPOLLHUP)
        b |= POLLHUP;
    if (ev & EPOLLERR)
        b |= POLLERR;
    return b;
}

// One wait of the runtime thread's loop: the wake fd alone while kq_hold is
// in force, else the epoll set; then a retriever call per readable stream.
void service_main(long timeout_ms) {
    // Never destroyed: the runtime thread runs on while the process exits.
    static EpollView &view = *new EpollView;
    Runtime &r = rt();
    int timeout = timeout_ms < 0 ? -1 : static_cast<int>(std::min(timeout_ms, 0x7fffffffL));
    if (streams_held()) {
        pollfd p{r.wakefd, POLLIN, 0};
        if (poll(&p, 1, timeout) > 0 && p.revents)
            drain_wake();
        return;
    }
    constexpr int kMaxEvents = 32;
    epoll_event evs[kMaxEvents];
    std::uint64_t epoch = r.lend_epoch.load();
    int n = epoll_wait(r.epfd, evs, kMaxEvents, timeout);
    if (n <= 0)
        return;
    refresh(view);
    static auto &fired = *new std::vector<std::pair<std::shared_ptr<Stream>, short>>;
    fired.clear();
    for (int i = 0; i < n; ++i) {
        int fd = evs[i].data.fd;
        if (fd == r.wakefd) {
            drain_wake();
            continue;
        }
        if (fd == r.timerfd) {
            std::uint64_t ticks;
            ssize_t got = read(r.timerfd, &ticks, sizeof ticks);
            (void)got;
            std::lock_guard<std::mutex> lk(r.streams_mu);
            reclaim_stale_locked(r);
            continue;
        }
        bool any = false;
        for (auto &[f, s] : view.by_fd)
            if (f == fd) {
                fired.emplace_back(s, poll_bits(evs[i].events));
                any = true;
            }
        if (!any) {
            // A stream the view does not know yet, or one gone: the set follows
            // the registry again.
            std::lock_guard<std::mutex> lk(r.streams_mu);
            sync_armed_locked(r, fd);
        }
    }
    for (auto &[s, ev] : fired) {
        if (call_retriever(*s, ev, Stream::Idle, epoch))
            continue;
        int st = s->state.load();
        // Lent since the wait: its borrower disarms it under the lock, so the
        // runtime thread does not queue up behind that borrower for the lock.
        if (st == Stream::Idle || st == Stream::Lent || st == Stream::LentBusy)
            continue;
        // Leaving: disarmed.
        std::lock_guard<std::mutex> lk(r.streams_mu);
        sync_armed_locked(r, s->rfd);
    }
    fired.clear();
}

void runtime_main() {
    ts().is_runtime = true;
    Runtime &r = rt();
    for (;;) {
        service_main(r.dispatch_hint.load() ? 0 : -1);
        dispatch_some();
    }
}


}  // namespace

void service_streams(long timeout_ms) {
    // A wait on the runtime thread (inside a handler or retriever) polls the
    // Idle streams itself: a set of its own, without the stream whose call is
    // in progress and without lent ones.
    std::uint64_t epoch = rt().lend_epoch.load();
    PollSet p;
    build_pollset(p);
    int timeout = timeout_ms < 0 ? -1 : static_cast<int>(std::min(timeout_ms, 0x7fffffffL));
    int n = poll(p.fds.data(), p.fds.size(), timeout);
    if (n > 0) {
        if (p.fds[0].revents)
            drain_wake();
        // Copy what fired: the retrievers may change the stream set.
        p.fired.clear();
        for (size_t i = 1; i < p.fds.size(); ++i)
            if (p.fds[i].revents)
                p.fired.emplace_back(p.streams[i - 1], p.fds[i].revents);
        for (auto &[s, ev] : p.fired)
            call_retriever(*s, ev, Stream::Idle, epoch);
        p.fired.clear();
    }
}

void wake_runtime() {
    // The runtime thread looks at the state again before it next sleeps, so
    // it never needs to wake itself (retrievers hold and release often).
    Runtime &r = rt();
    if (ts().is_runtime || r.wakefd < 0 || r.wake_pending.exchange(true, std::memory_order_seq_cst))
        return;
    bump_eventfd(r.wakefd);
}

void bump_eventfd(int fd) {
    std::uint64_t one = 1;
    ssize_t n;
    do {
        n = write(fd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}

void sync_armed_locked(Runtime &r, int fd) {
    if (r.epfd < 0 || fd < 0 || fd == r.wakefd || fd == r.timerfd)
        return;
    bool want = false, used = false;
    // A Busy stream is in a call of the runtime thread, which ends Idle: it
    // stays armed (disarmed now, nothing would arm it again).
    auto [from, to] = r.by_rfd.equal_range(fd);
    for (auto i = from; i != to; ++i) {
        used = true;
        int st = i->second->state.load();
        if ((st == Stream::Idle || st == Stream::Busy) && !i->second->dead.load())
            want = true;
    }
    auto it = r.armed.find(fd);
    bool in = it != r.armed.end();
    if (!used) {
        // No stream reads it any more: out of the set.
        if (in) {
            epoll_ctl(r.epfd, EPOLL_CTL_DEL, fd, nullptr);
            r.armed.erase(it);
        }
        return;
    }
    if (in && it->second == want)
        return;
    // Disarmed is one-shot without events: a hang-up is still reported, but
    // once, not on every wait.
    epoll_event ev{};
    ev.events = want ? EPOLLIN : EPOLLONESHOT;
    ev.data.fd = fd;
    int rc = epoll_ctl(r.epfd, in ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev);
    if (rc != 0 && errno == ENOENT)  // closed and opened again under the same number
        rc = epoll_ctl(r.epfd, EPOLL_CTL_ADD, fd, &ev);
    else if (rc != 0 && errno == EEXIST)
        rc = epoll_ctl(r.epfd, EPOLL_CTL_MOD, fd, &ev);
    if (rc == 0) {
        try {
            r.armed[fd] = want;
        } catch (...) {
        }
        return;
    }
    if (in)
        r.armed.erase(it);
    if (errno == EBADF) {
        // Closed under its stream: nothing will ever be read from it.
        for (auto i = from; i != to; ++i)
            i->second->dead.store(true);
    }
}

void sync_all_armed_locked(Runtime &r) {
    for (auto &[id, s] : r.streams)
        sync_armed_locked(r, s->rfd);
}

void ensure_thread_locked(Runtime &r) {
    if (r.thread_started)
        return;
    if (r.wakefd < 0) {
        r.wakefd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (r.wakefd < 0)
            return;
    }
    if (r.timerfd < 0) {
        r.timerfd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (r.timerfd < 0)
            return;
    }
    if (r.epfd < 0) {
        int ep = epoll_create1(EPOLL_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = r.wakefd;
        epoll_event tev{};
        tev.events = EPOLLIN;
        tev.data.fd = r.timerfd;
        if (ep < 0 || epoll_ctl(ep, EPOLL_CTL_ADD, r.wakefd, &ev) != 0 ||
            epoll_ctl(ep, EPOLL_CTL_ADD, r.timerfd, &tev) != 0) {
            if (ep >= 0)
                close(ep);
            return;
        }
        std::lock_guard<std::mutex> lk(r.streams_mu);
        r.timer_on = false;
        r.epfd = ep;
        r.armed.clear();
        sync_all_armed_locked(r);
    }
    try {
        std::thread(runtime_main).detach();
        r.thread_started = true;
    } catch (...) {
    }
}

}  // namespace kql

using namespace kql;

extern "C" int _kq_streamreg(int rfd, int wfd, KQ_RETRIEVER retriever) {
    if (rfd < 0 || !retriever) {
        set_err(E_BADARG);
        return -1;
    }
    int id = new_id();
    if (id < 0) {
        set_err(E_SYSTEM);
        return -1;
    }
    Runtime &r = rt();
    {
        std::lock_guard<std::mutex> lk(r.mu);
        ensure_thread_locked(r);
        if (!r.thread_started) {
            set_err(E_SYSTEM);
            return -1;
        }
    }
    try {
        auto s = std::make_shared<Stream>();
        s->id = id;
        s->rfd = rfd;
        s->wfd = wfd;
        s->fn = retriever;
        std::lock_guard<std::mutex> lk(r.streams_mu);
        Stream *raw = s.get();
        r.streams.emplace(id, std::move(s));
        try {
            r.by_rfd.emplace(rfd, raw);
        } catch (...) {
            r.streams.erase(id);
            throw;
        }
        r.streams_gen.fetch_add(1);
        sync_armed_locked(r, rfd);
    } catch (...) {
        set_err(E_NOMEM);
        return -1;
    }
    wake_runtime();
    return id;
}

extern "C" int _kq_streamdereg(int streamid) {
    Runtime &r = rt();
    std::unique_lock<std::mutex> lk(r.streams_mu);
    auto it = r.streams.find(streamid);
    if (it == r.streams.end()) {
        set_err(E_NOTFOUND);
        return -1;
    }
    std::shared_ptr<Stream> s = it->second;
    r.streams.erase(it);
    for (auto [i, end] = r.by_rfd.equal_range(s->rfd); i != end; ++i)
        if (i->second == s.get()) {
            r.by_rfd.erase(i);
            break;
        }
    r.streams_gen.fetch_add(1);
    // Idle or Lent -> Removed, Busy or LentBusy -> RemovedBusy; the caller of
    // the stream may end a call or give the stream back meanwhile, hence the loop.
    bool busy = false;
    int st = s->state.load();
    for (;;) {
        if ((st == Stream::Idle || st == Stream::Lent) && s->state.compare_exchange_weak(st, Stream::Removed))
            break;
        if ((st == Stream::Busy || st == Stream::LentBusy) && s->state.compare_exchange_weak(st, Stream::RemovedBusy)) {
            busy = true;
            break;
        }
        if (st != Stream::Idle && st != Stream::Busy && st != Stream::Lent && st != Stream::LentBusy)
            break;
    }
    sync_armed_locked(r, s->rfd);
    if (busy) {
        try {
            g_leaving.emplace(streamid, s);
        } catch (...) {
            // Without room the stream is merely unresolvable a little early.
        }
    }
    lk.unlock();
    wake_runtime();
    // From inside a retriever call of this very stream (on the runtime
    // thread, any call further up is its own) the call in progress is the
    // caller's; anywhere else wait until it ends.
    if (busy && !ts().is_runtime && ts().calling != s.get()) {
        lk.lock();
        r.stream_idle.wait(lk, [&] { return s->state.load() == Stream::Removed; });
    }
    return 0;
}

extern "C" int _kq_getstreamfd(int streamid) {
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.streams_mu);
    auto it = r.streams.find(streamid);
    if (it != r.streams.end())
        return it->second->rfd;
    auto left = g_leaving.find(streamid);
    if (left != g_leaving.end())
        return left->second->rfd;
    set_err(E_NOTFOUND);
    return -1;
}

extern "C" EV_EBLK *ev_getblk(int flags) {
    (void)flags;
    auto *b = static_cast<EV_EBLK *>(std::calloc(1, sizeof(EV_EBLK)));
    if (!b)
        set_err(E_NOMEM);
    return b;
}
