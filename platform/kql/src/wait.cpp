// Waiting for events: ored scans over (device, type) pairs, waits on a match
// list, and the plain wait for the next event. A waiting application thread
// sleeps on its futex word until a post it would accept, or reads the
// stream of the awaited device itself (lend.cpp); a wait on the runtime
// thread (from a handler or retriever) keeps polling the streams itself, so
// a handler can wait for a reply that the runtime thread must read.
#include "runtime.h"

#include "kvos.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kql {

Deadline Deadline::from(long timeout_ms) {
    Deadline d;
    d.start = Clock::now();
    if (timeout_ms < 0) {
        d.forever = true;
        d.end = Clock::time_point::max();
        return d;
    }
    d.asked = timeout_ms;
    d.end = d.start + std::chrono::milliseconds(kvrn_scale_ms(timeout_ms));
    return d;
}

long Deadline::left() const {
    if (forever)
        return 0;
    auto now = Clock::now();
    if (now >= end)
        return 0;
    double real_ms = std::chrono::duration<double, std::milli>(end - now).count();
    double scale = kvrn_timescale();
    long l = static_cast<long>(real_ms / scale);
    return std::clamp(l, 0L, asked);
}

long Deadline::left_after_event() const {
    if (forever || asked == 0)
        return 0;
    return std::max(1L, left());
}

namespace {

// Takes the oldest queued event the scanner accepts, from the queues of the
// matches and from the unmatched queue.
Event *find(Runtime &r, const Scanner &s) {
    Event *best = nullptr;
    EvList *from = nullptr;
    auto first_in = [&](EvList &l) {
        for (Event *e = l.head; e; e = e->next) {
            if (best && e->seq > best->seq)
                return;
            if (scanner_accepts(r, s, e)) {
                best = e;
                from = &l;
                return;
            }
        }
    };
    if (s.kind != ScanKind::Next)
        for (Match *m : r.matches)
            first_in(m->caught);
    first_in(r.unmatched);
    if (!best)
        return nullptr;
    from->unlink(best);
    best->owner = nullptr;
    return best;
}

long remaining_real_ms(const Deadline &d) {
    if (d.forever)
        return -1;
    auto now = Clock::now();
    if (now >= d.end)
        return 0;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(d.end - now).count();
    return static_cast<long>((us + 999) / 1000);
}

}  // namespace

namespace {

// Sleeps until word moves off seen or the deadline passes (absolute, on the
// monotonic clock that steady_clock reads).
void futex_wait(std::atomic<std::uint32_t> *word, std::uint32_t seen, const Deadline &d) {
    timespec ts{};
    timespec *tp = nullptr;
    if (!d.forever) {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d.end.time_since_epoch()).count();
        ts.tv_sec = static_cast<time_t>(ns / 1000000000);
        ts.tv_nsec = static_cast<long>(ns % 1000000000);
        tp = &ts;
    }
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(word), FUTEX_WAIT_BITSET_PRIVATE, seen, tp, nullptr,
            FUTEX_BITSET_MATCH_ANY);
}

}  // namespace

Event *wait_for(Scanner &s, const Deadline &d) {
    Runtime &r = rt();
    std::unique_lock<std::mutex> lk(r.mu);
    restart_after_fork_locked(r);
    Event *e = find(r, s);
    if (e || (!d.forever && d.asked == 0))
        return e;
    s.on_runtime = ts().is_runtime;
    bool had = !s.on_runtime && holds_lent();
    int sid = had || s.on_runtime ? 0 : stream_for_locked(r, s);
    r.scanners.push_back(&s);
    bool lent = false;
    if (sid > 0) {
        // The stream of the awaited device is read by this wait itself. A
        // post while the lock is down signals the scanner; the look below
        // finds its event.
        lk.unlock();
        lent = lend_stream(sid);
        lk.lock();
        e = find(r, s);
    }
    if (had || lent) {
        s.lent_fd = ts().lent_fd;
        s.owner = &ts();
        ts().lent->lender_waiting.store(true);
    }
    while (!e) {
        if (s.lent_fd >= 0) {
            long ms = remaining_real_ms(d);
            lk.unlock();
            bool read = ms != 0 && lent_service(ms);
            if (!read && ms != 0) {
                // The stream is no longer this thread's to read: the wait
                // goes on as an ordinary one.
                std::uint32_t seen = s.word.load(std::memory_order_acquire);
                lk.lock();
                s.lent_fd = -1;
                if ((e = find(r, s)))
                    break;
                lk.unlock();
                futex_wait(&s.word, seen, d);
            }
            lk.lock();
        } else if (s.on_runtime) {
            long ms = remaining_real_ms(d);
            if (ms == 0) {
                e = find(r, s);
                break;
            }
            lk.unlock();
            service_streams(ms);
            lk.lock();
        } else {
            std::uint32_t seen = s.word.load(std::memory_order_acquire);
            lk.unlock();
            futex_wait(&s.word, seen, d);
            lk.lock();
        }
        if ((e = find(r, s)) || d.passed())
            break;
    }
    r.scanners.erase(std::find(r.scanners.begin(), r.scanners.end(), &s));
    if (had || lent) {
        ts().lent->lender_waiting.store(false);
        ts().lent->lent_at.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     Clock::now().time_since_epoch()).count());
    }
    if (lent) {
        lk.unlock();
        return_stream();
    }
    return e;
}

}  // namespace kql

using namespace kql;

namespace {

constexpr long kMaxPairs = 1024;

// Makes e the thread's current event (or none) after a wait.
void make_current(Event *e) {
    set_current(e);
    if (e)
        ts().evterr = e->err;
}

}  // namespace

extern "C" long _kq_oredscanevt(long *pairs, long timeout) {
    if (!pairs || pairs[0] < 1 || pairs[0] > kMaxPairs) {
        set_err(E_BADARG);
        return -2;
    }
    Scanner s;
    s.kind = ScanKind::Pairs;
    s.pairs = pairs;
    s.npairs = pairs[0];
    Deadline d = Deadline::from(timeout);
    Event *e = wait_for(s, d);
    make_current(e);
    if (!e) {
        set_err(E_TIMEOUT);
        return -1;
    }
    return d.left_after_event();
}

extern "C" int kq_waitsync(KQ_MATCH **list, EV_EBLK *eblk, int flags, long timeout) {
    (void)flags;
    if (!list || !*list || !eblk) {
        set_err(E_BADARG);
        return -1;
    }
    std::memset(eblk, 0, sizeof *eblk);
    Scanner s;
    s.kind = ScanKind::List;
    s.list = list;
    Deadline d = Deadline::from(timeout);
    Event *e = wait_for(s, d);
    if (!e) {
        set_err(E_TIMEOUT);
        return -1;
    }
    eblk->ev_dev = static_cast<unsigned int>(e->dev);
    eblk->ev_event = static_cast<unsigned int>(e->type);
    eblk->ev_len = static_cast<unsigned int>(e->len);
    if (e->len > static_cast<long>(sizeof eblk->ev_data)) {
        eblk->ev_datap = std::malloc(static_cast<size_t>(e->len));
        if (!eblk->ev_datap) {
            event_unref(e);
            std::memset(eblk, 0, sizeof *eblk);
            set_err(E_NOMEM);
            return -1;
        }
        std::memcpy(eblk->ev_datap, e->data, static_cast<size_t>(e->len));
    } else if (e->len > 0) {
        std::memcpy(eblk->ev_data, e->data, static_cast<size_t>(e->len));
    }
    ts().evterr = e->err;
    event_unref(e);
    return static_cast<int>(std::min(d.left_after_event(), 0x7fffffffL));
}

extern "C" long kq_waitevt(long timeout) {
    Scanner s;
    s.kind = ScanKind::Next;
    Deadline d = Deadline::from(timeout);
    Event *e = wait_for(s, d);
    make_current(e);
    if (!e) {
        set_err(E_TIMEOUT);
        return -1;
    }
    Runtime &r = rt();
    bool run;
    {
        std::lock_guard<std::mutex> lk(r.mu);
        run = r.mode == 0 && !delivery_held(r) && handler_bound(r, e->dev, e->type);
    }
    if (run) {
        event_ref(e);
        run_handlers(e);
        // The wait's event stays current for its caller, whatever the
        // handlers waited for in between.
        if (ts().current != e) {
            set_current(e);
            ts().evterr = e->err;
        } else {
            event_unref(e);
        }
    }
    return d.left_after_event();
}
