// Event handlers: enabling, disabling and calling them in their order.
// For an event every handler of (its device, its type) runs, in the order
// enabled, then those of (its device, any type), then (any device, its type);
// a handler of (any, any) runs only for events that no other handler takes.
#include "runtime.h"

#include <algorithm>

namespace kql {

void run_handlers(Event *e) {
    Runtime &r = rt();
    std::vector<KQ_HANDLER> fns;
    {
        std::lock_guard<std::mutex> lk(r.mu);
        auto add = [&](long dev, long evt) {
            for (const Handler &h : r.handlers)
                if (h.dev == dev && h.evt == evt)
                    fns.push_back(h.fn);
        };
        try {
            fns.reserve(4);
            add(e->dev, e->type);
            if (e->type != -1)
                add(e->dev, -1);
            if (e->dev != -1)
                add(-1, e->type);
            if (fns.empty())
                add(-1, -1);
        } catch (...) {
            set_err(E_NOMEM);
            return;
        }
    }
    ThreadState &t = ts();
    ++t.inhdlr;
    t.evterr = e->err;
    for (KQ_HANDLER fn : fns) {
        if (t.current != e) {
            event_ref(e);
            set_current(e);
        }
        fn();
    }
    --t.inhdlr;
}

}  // namespace kql

using namespace kql;

extern "C" int kq_enbhdlr(long dev, long evt, KQ_HANDLER handler) {
    if (!handler) {
        set_err(E_BADARG);
        return -1;
    }
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    for (const Handler &h : r.handlers)
        if (h.dev == dev && h.evt == evt && h.fn == handler) {
            set_err(E_EXISTS);
            return -1;
        }
    try {
        r.handlers.push_back({dev, evt, handler});
    } catch (...) {
        set_err(E_NOMEM);
        return -1;
    }
    ensure_thread_locked(r);
    // Queued events may have become the handlers' (or left plain waits).
    signal_all(r);
    return 0;
}

extern "C" int kq_dishdlr(long dev, long evt, KQ_HANDLER handler) {
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    auto it = std::find_if(r.handlers.begin(), r.handlers.end(),
                           [&](const Handler &h) { return h.dev == dev && h.evt == evt && h.fn == handler; });
    if (it == r.handlers.end()) {
        set_err(E_NOTFOUND);
        return -1;
    }
    r.handlers.erase(it);
    signal_all(r);
    return 0;
}

extern "C" int _kq_inhdlr(void) { return ts().inhdlr; }
