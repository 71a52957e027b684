// Borrowed streams: an application thread that waits synchronously for
// events of a device takes, for the time of its wait, the stream that
// device's events come on (Idle -> Lent) and reads that stream itself: it
// polls the stream's descriptor for the time left and calls the retriever on
// its own thread, one message per call, as the runtime thread would. What
// the retriever posts is queued as usual, so the events of other devices
// reach their waiters and handlers as they do when the runtime thread reads
// them. A Lent stream is disarmed in the runtime thread's epoll set, so the
// answer wakes only its waiter; given back (armed again) with messages still
// queued, the set's level-triggered readiness hands them to the runtime
// thread.
//
// Which stream serves a device is learnt from the posts retrievers make
// (note_stream); a wait for the next event of any device borrows the
// process's stream when it has only one. The registration of an atomic match, which comes before
// the command is sent, already borrows the stream, so that the answer never
// wakes the runtime thread; the deletion of the match gives it back. A
// borrower that does not come to wait loses the stream to the runtime
// thread's tick after kStaleMs. The stream is not lent (the wait is the ordinary one) to
// the runtime thread, while kq_hold is in force, while the runtime thread is
// inside one of its retriever calls, while another thread has it, or when no
// stream is known for the awaited devices.
#include "runtime.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kql {

namespace {

constexpr long kStaleMs = 100;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void set_timer(Runtime &r, bool on) {
    if (r.timerfd < 0 || r.timer_on == on)
        return;
    itimerspec t{};
    if (on) {
        t.it_value.tv_nsec = kStaleMs * 1000000;
        t.it_interval = t.it_value;
    }
    if (timerfd_settime(r.timerfd, 0, &t, nullptr) == 0)
        r.timer_on = on;
}

// The thread's eventfd, made on its first borrow and closed with the thread.
int thread_fd() {
    ThreadState &t = ts();
    if (t.lent_fd < 0)
        t.lent_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return t.lent_fd;
}

void drain(int fd) {
    std::uint64_t v;
    while (read(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
    }
}

}  // namespace

bool lent_service(long timeout_ms) {
    ThreadState &t = ts();
    Stream *s = t.lent.get();
    if (!s || t.lent_fd < 0 || s->state.load() != Stream::Lent || s->lender.load() != &t || s->dead.load())
        return false;
    // Under kq_hold nobody reads streams: the wait sleeps on the thread's
    // eventfd until the release signals it.
    bool read_it = !streams_held();
    pollfd p[2] = {{t.lent_fd, POLLIN, 0}, {s->rfd, POLLIN, 0}};
    int timeout = timeout_ms < 0 ? -1 : static_cast<int>(std::min(timeout_ms, 0x7fffffffL));
    int n = poll(p, read_it ? 2 : 1, timeout);
    if (n <= 0)
        return true;
    if (p[0].revents)
        drain(t.lent_fd);
    if (read_it && p[1].revents)
        call_retriever(*s, p[1].revents, Stream::Lent);
    return true;
}

void wake_lent(const Scanner &s) {
    if (s.lent_fd >= 0 && s.owner != &ts())
        bump_eventfd(s.lent_fd);
}

void note_stream_locked(Runtime &r, long dev) {
    const Stream *s = ts().calling;
    if (!s)
        return;
    auto it = r.dev_stream.find(dev);
    if (it != r.dev_stream.end()) {
        it->second = s->id;
        return;
    }
    try {
        r.dev_stream.emplace(dev, s->id);
    } catch (...) {
        // Without room the device's waits are merely the ordinary ones.
    }
}

int stream_for_locked(Runtime &r, const Scanner &s) {
    if (s.kind == ScanKind::Next) {
        // A wait for any event: the process's one stream, when it has one.
        std::lock_guard<std::mutex> lk(r.streams_mu);
        return r.streams.size() == 1 ? r.streams.begin()->first : 0;
    }
    auto of = [&](long dev) {
        auto it = r.dev_stream.find(dev);
        return it == r.dev_stream.end() ? 0 : it->second;
    };
    if (s.kind == ScanKind::Pairs) {
        for (long i = 0; i < s.npairs; ++i)
            if (int id = of(s.pairs[1 + 2 * i]))
                return id;
    } else if (s.kind == ScanKind::List && s.list) {
        int n = 0;
        for (const KQ_MATCH *m = *s.list; m && n < kMaxListEntries; m = m->mt_next, ++n)
            if (int id = of(m->mt_dev))
                return id;
    }
    return 0;
}

bool lend_stream(int streamid) {
    ThreadState &t = ts();
    Runtime &r = rt();
    if (t.lent || t.is_runtime || r.hold_streams.load() > 0 || thread_fd() < 0)
        return false;
    std::lock_guard<std::mutex> lk(r.streams_mu);
    auto it = r.streams.find(streamid);
    if (it == r.streams.end() || it->second->dead.load())
        return false;
    Stream &s = *it->second;
    int expect = Stream::Idle;
    if (!s.state.compare_exchange_strong(expect, Stream::Lent))
        return false;
    s.lender.store(&t);
    s.lender_waiting.store(false);
    s.lent_at.store(now_ns());
    t.lent = it->second;
    t.lent_match = 0;
    sync_armed_locked(r, s.rfd);
    r.lend_epoch.fetch_add(1);
    set_timer(r, true);
    return true;
}

void return_stream() {
    ThreadState &t = ts();
    if (!t.lent)
        return;
    Runtime &r = rt();
    {
        std::lock_guard<std::mutex> lk(r.streams_mu);
        Stream &s = *t.lent;
        // Removed meanwhile, or taken back by the tick: nothing to give back.
        int expect = Stream::Lent;
        if (s.lender.load() == &t && s.state.compare_exchange_strong(expect, Stream::Idle)) {
            s.lender.store(nullptr);
            sync_armed_locked(r, s.rfd);
        }
    }
    t.lent.reset();
    t.lent_match = 0;
}

bool holds_lent() {
    ThreadState &t = ts();
    return t.lent && t.lent_fd >= 0 && t.lent->lender.load() == &t && t.lent->state.load() == Stream::Lent;
}

void lend_for_match(int match_id, int streamid) {
    if (match_id > 0 && streamid > 0 && lend_stream(streamid))
        ts().lent_match = match_id;
}

void return_for_match(int match_id) {
    ThreadState &t = ts();
    if (t.lent && match_id > 0 && t.lent_match == match_id)
        return_stream();
}

void reclaim_stale_locked(Runtime &r) {
    std::int64_t limit = now_ns() - kStaleMs * 1000000;
    bool any = false;
    for (auto &[id, s] : r.streams) {
        if (s->state.load() != Stream::Lent)
            continue;
        if (s->lender_waiting.load() || s->lent_at.load() > limit) {
            any = true;
            continue;
        }
        int expect = Stream::Lent;
        if (s->state.compare_exchange_strong(expect, Stream::Idle)) {
            s->lender.store(nullptr);
            sync_armed_locked(r, s->rfd);
        }
    }
    if (!any)
        set_timer(r, false);
}

}  // namespace kql
