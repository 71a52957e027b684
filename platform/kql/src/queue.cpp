// Posting: the set-error step, capture by atomic matches, the unmatched
// queue, and who is woken for a new event.
#include "runtime.h"

#include <cstdlib>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kql {

bool delivery_held(const Runtime &r) { return r.hold_evt > 0 || r.hold_all > 0; }

bool handler_bound(const Runtime &r, long dev, long type) {
    for (const Handler &h : r.handlers)
        if ((h.dev == dev || h.dev == -1) && (h.evt == type || h.evt == -1))
            return true;
    return false;
}

bool runtime_may_dispatch(const Runtime &r, const Event *e) {
    return r.mode == 1 && !delivery_held(r) && r.hold_streams == 0 && !e->owner && handler_bound(r, e->dev, e->type);
}

bool list_covers(KQ_MATCH *const *list, long d, long t) {
    if (!list)
        return false;
    int n = 0;
    for (const KQ_MATCH *m = *list; m && n < kMaxListEntries; m = m->mt_next, ++n)
        if (m->mt_dev == d && m->mt_evt == t)
            return true;
    return false;
}

bool Match::covers(long d, long t) const {
    if (list)
        return list_covers(list, d, t);
    return d == dev && (t == evt || t == errevt);
}

bool scanner_accepts(const Runtime &r, const Scanner &s, const Event *e) {
    switch (s.kind) {
    case ScanKind::Pairs:
        for (long i = 0; i < s.npairs; ++i)
            if (s.pairs[1 + 2 * i] == e->dev && s.pairs[2 + 2 * i] == e->type)
                return true;
        return false;
    case ScanKind::List: return list_covers(s.list, e->dev, e->type);
    case ScanKind::Next:
        // A plain wait never takes what a match caught. In mode 1 events with
        // handlers belong to the runtime thread; in mode 0 the wait runs them
        // itself, unless delivery to handlers is held.
        if (e->owner)
            return false;
        if (!handler_bound(r, e->dev, e->type))
            return true;
        return r.mode == 0 && !delivery_held(r);
    }
    return false;
}

void futex_wake(std::atomic<std::uint32_t> *word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void WakeList::wake() {
    for (int i = 0; i < n; ++i)
        futex_wake(words[i]);
    n = 0;
}

// Wakes s now, or puts its word on later to be woken after the unlock. A
// wake that comes after the waiter has gone only hits a stale address,
// which the futex call tolerates.
static void signal(Scanner *s, WakeList *later) {
    if (s->on_runtime) {
        wake_runtime();
        return;
    }
    s->word.fetch_add(1, std::memory_order_release);
    if (s->lent_fd >= 0) {
        // It sleeps in poll beside its stream, or finds the event itself
        // when the post is its own retriever's.
        wake_lent(*s);
        if (s->owner == &ts())
            return;
    }
    if (later && later->n < WakeList::kMax)
        later->words[later->n++] = &s->word;
    else
        futex_wake(&s->word);
}

void signal_scanners(Runtime &r, const Event *e, WakeList &later) {
    for (Scanner *s : r.scanners)
        if (scanner_accepts(r, *s, e))
            signal(s, &later);
}

void signal_deliverable(Runtime &r) {
    // Only the unmatched queue's events change hands with holds and the
    // mode: the runtime thread's (handlers in mode 1) and plain waits'.
    bool dispatch = false;
    for (Event *e = r.unmatched.head; e && !dispatch; e = e->next)
        dispatch = runtime_may_dispatch(r, e);
    for (Scanner *s : r.scanners) {
        if (s->kind != ScanKind::Next)
            continue;
        for (Event *e = r.unmatched.head; e; e = e->next)
            if (scanner_accepts(r, *s, e)) {
                signal(s, nullptr);
                break;
            }
    }
    if (dispatch) {
        r.dispatch_hint.store(true);
        wake_runtime();
    }
}

void signal_all(Runtime &r) {
    for (Scanner *s : r.scanners)
        signal(s, nullptr);
    r.dispatch_hint.store(true);
    wake_runtime();
}

void enqueue(Event *e) {
    Runtime &r = rt();
    bool wake = false;
    WakeList later;
    {
        std::lock_guard<std::mutex> lk(r.mu);
        restart_after_fork_locked(r);
        e->seq = ++r.seq;
        note_stream_locked(r, e->dev);
        for (Match *m : r.matches) {
            if (m->covers(e->dev, e->type)) {
                e->owner = m;
                m->caught.push_back(e);
                break;
            }
        }
        if (!e->owner)
            r.unmatched.push_back(e);
        signal_scanners(r, e, later);
        if (runtime_may_dispatch(r, e)) {
            r.dispatch_hint.store(true);
            wake = !ts().is_runtime;
        }
    }
    later.wake();
    if (wake)
        wake_runtime();
}

}  // namespace kql

using namespace kql;

extern "C" int _kq_putevt(int dev, long type, long len, void *data, long err) {
    if (len < 0 || (len > 0 && !data)) {
        set_err(E_BADARG);
        return -1;
    }
    Event *e = event_new(dev, type, len, data, err);
    if (!e) {
        set_err(E_NOMEM);
        return -1;
    }
    // The device's last error is stored before anyone can see the event.
    if (err != 0) {
        if (KQ_SETERR fn = seterr_of(dev))
            fn(dev, static_cast<int>(err));
    }
    enqueue(e);
    return 0;
}
