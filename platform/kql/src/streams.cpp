// Streams and the runtime thread. The thread polls every registered stream
// and a wake eventfd; for a readable stream it calls the retriever once (one
// message), then polls again, so a stream holding n messages gets n calls.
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
#include <sys/eventfd.h>
#include <sys/ioctl.h>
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
    std::uint64_t gen = ~std::uint64_t{0};
    bool held = false;
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Stream>> streams;  // streams[i] polls at fds[i + 1]
    std::vector<std::pair<std::shared_ptr<Stream>, short>> fired;
};

// nested: a poll inside a retriever call, which must leave out the stream
// whose call is in progress.
void build_pollset(PollSet &p, bool nested) {
    Runtime &r = rt();
    bool held = r.hold_streams.load() > 0;
    std::uint64_t gen = r.streams_gen.load();
    if (!nested && p.gen == gen && p.held == held)
        return;
    p.fds.clear();
    p.streams.clear();
    p.fds.push_back({r.wakefd, POLLIN, 0});
    if (!held) {
        std::lock_guard<std::mutex> lk(r.streams_mu);
        gen = r.streams_gen.load();
        for (auto &[id, s] : r.streams) {
            if (s->dead.load() || (nested && s->state.load() != Stream::Idle))
                continue;
            p.fds.push_back({s->rfd, POLLIN, 0});
            p.streams.push_back(s);
        }
    }
    p.gen = gen;
    p.held = held;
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

void call_retriever(Stream &s, short revents) {
    Runtime &r = rt();
    if (r.hold_streams.load() > 0 || s.dead.load())
        return;
    if (revents & POLLNVAL) {
        mark_dead(s);
        return;
    }
    int expect = Stream::Idle;
    if (!s.state.compare_exchange_strong(expect, Stream::Busy))
        return;  // deregistered, or a call of it is in progress further up
    // A hung-up stream with nothing left to read gets one last call (so the
    // retriever sees the failure) and is no longer polled: polling it again
    // would report it readable for ever.
    bool last = (revents & (POLLHUP | POLLERR)) && !bytes_waiting(s.rfd);
    EV_EBLK *b = s.fn(s.id);
    if (last)
        mark_dead(s);
    expect = Stream::Busy;
    if (!s.state.compare_exchange_strong(expect, Stream::Idle)) {
        // Deregistered during the call: let the deregistering thread go on.
        {
            std::lock_guard<std::mutex> lk(r.streams_mu);
            s.state.store(Stream::Removed);
            g_leaving.erase(s.id);
        }
        r.stream_idle.notify_all();
    }
    if (b)
        post_block(b);
}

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

void runtime_main() {
    ts().is_runtime = true;
    Runtime &r = rt();
    for (;;) {
        service_streams(r.dispatch_hint.load() ? 0 : -1);
        dispatch_some();
    }
}

thread_local int t_depth = 0;

}  // namespace

void service_streams(long timeout_ms) {
    // The runtime thread's loop reuses one set; a nested call (a wait inside
    // a handler or retriever) gets its own.
    static thread_local PollSet main_set;
    PollSet local;
    bool nested = t_depth > 0;
    PollSet &p = nested ? local : main_set;
    ++t_depth;
    build_pollset(p, nested);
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
            call_retriever(*s, ev);
        p.fired.clear();
    }
    --t_depth;
}

void wake_runtime() {
    // The runtime thread looks at the state again before it next sleeps, so
    // it never needs to wake itself (retrievers hold and release often).
    Runtime &r = rt();
    if (ts().is_runtime || r.wakefd < 0 || r.wake_pending.exchange(true, std::memory_order_seq_cst))
        return;
    std::uint64_t one = 1;
    ssize_t n;
    do {
        n = write(r.wakefd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}

void ensure_thread_locked(Runtime &r) {
    if (r.thread_started)
        return;
    if (r.wakefd < 0) {
        r.wakefd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (r.wakefd < 0)
            return;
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
        r.streams.emplace(id, std::move(s));
        r.streams_gen.fetch_add(1);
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
    r.streams_gen.fetch_add(1);
    // Idle -> Removed, or Busy -> RemovedBusy; the runtime thread may end a
    // call (Busy -> Idle) meanwhile, hence the loop.
    bool busy = false;
    int st = s->state.load();
    for (;;) {
        if (st == Stream::Idle && s->state.compare_exchange_weak(st, Stream::Removed))
            break;
        if (st == Stream::Busy && s->state.compare_exchange_weak(st, Stream::RemovedBusy)) {
            busy = true;
            break;
        }
        if (st != Stream::Idle && st != Stream::Busy)
            break;
    }
    if (busy) {
        try {
            g_leaving.emplace(streamid, s);
        } catch (...) {
            // Without room the stream is merely unresolvable a little early.
        }
    }
    lk.unlock();
    wake_runtime();
    // From inside a retriever on the runtime thread the call in progress is
    // the caller's own (or one further up); anywhere else wait until it ends.
    if (busy && !ts().is_runtime) {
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
