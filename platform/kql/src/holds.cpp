// Holds and the runtime's parameters. Holds are process-wide counters that
// nest; the release of a hold not taken fails. ev_holdevt and _kq_holdall
// keep events from handlers (they stay queued, in order, for later); kq_hold
// also stops the runtime thread from reading streams. Releasing the last
// hold, or a change of mode, lets the runtime thread and plain waits look at
// the unmatched queue again: they are woken only for what it holds that is
// theirs now (holds and the mode decide only who takes its events), and
// all of them when the released kq_hold kept a reader from its streams.
#include "runtime.h"

using namespace kql;

namespace {

int hold(std::atomic<int> Runtime::*counter) {
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    if (r.*counter == 0x7fffffff) {
        set_err(E_BADARG);
        return -1;
    }
    ++(r.*counter);
    return 0;
}

int release(std::atomic<int> Runtime::*counter) {
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    if (r.*counter <= 0) {
        set_err(E_NOHOLD);
        return -1;
    }
    if (--(r.*counter) == 0) {
        if (counter == &Runtime::hold_streams && r.hold_blocked.exchange(false))
            signal_all(r);
        else
            signal_deliverable(r);
    }
    return 0;
}

}  // namespace

// The reader looks at the counter again after setting the flag, and the
// releaser looks at the flag after the counter reached zero (both
// sequentially consistent): either the reader sees the release or the
// releaser sees the flag.
bool kql::streams_held() {
    Runtime &r = rt();
    if (r.hold_streams.load() == 0)
        return false;
    r.hold_blocked.store(true);
    return r.hold_streams.load() > 0;
}

extern "C" int ev_holdevt(void) { return hold(&Runtime::hold_evt); }
extern "C" int ev_relevt(void) { return release(&Runtime::hold_evt); }
extern "C" int kq_hold(void) { return hold(&Runtime::hold_streams); }
extern "C" int kq_release(void) { return release(&Runtime::hold_streams); }
extern "C" int _kq_holdall(void) { return hold(&Runtime::hold_all); }
extern "C" int _kq_relseall(void) { return release(&Runtime::hold_all); }

extern "C" int kq_getparm(int dev, int parm, void *valuep) {
    if (dev != 0 || parm != KQ_PARM_MODE || !valuep) {
        set_err(E_BADARG);
        return -1;
    }
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    *static_cast<int *>(valuep) = r.mode;
    return 0;
}

extern "C" int kq_setparm(int dev, int parm, void *valuep) {
    if (dev != 0 || parm != KQ_PARM_MODE || !valuep) {
        set_err(E_BADARG);
        return -1;
    }
    int v = *static_cast<const int *>(valuep);
    if (v != 0 && v != 1) {
        set_err(E_BADARG);
        return -1;
    }
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    if (r.mode != v) {
        r.mode = v;
        if (v == 1)
            ensure_thread_locked(r);
        signal_deliverable(r);
    }
    return 0;
}
