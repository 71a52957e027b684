// The calling thread's current event: getters, dropping it, detaching it
// into a token and back, and a per-thread stack around nested posting.
#include "runtime.h"

using namespace kql;

extern "C" long kq_getevtdev(void) {
    Event *e = ts().current;
    return e ? e->dev : 0;
}

extern "C" long kq_getevttype(void) {
    Event *e = ts().current;
    return e ? e->type : 0;
}

extern "C" long kq_getevtlen(void) {
    Event *e = ts().current;
    return e ? e->len : -1;
}

extern "C" void *kq_getevtdatap(void) {
    Event *e = ts().current;
    return e && e->len > 0 ? e->data : nullptr;
}

// The error of the last event a wait returned (or a handler was called for);
// it outlives the event itself.
extern "C" long kq_getevterr(void) { return ts().evterr; }

extern "C" int _kq_remevt(void) {
    ThreadState &t = ts();
    if (!t.current) {
        set_err(E_NOTFOUND);
        return -1;
    }
    set_current(nullptr);
    return 0;
}

extern "C" void *_kq_current(void) {
    ThreadState &t = ts();
    Event *e = t.current;
    t.current = nullptr;
    return e;
}

extern "C" int _kq_setcurrent(void *token) {
    set_current(static_cast<Event *>(token));
    return 0;
}

extern "C" int _kq_pushcurr(void) {
    ThreadState &t = ts();
    try {
        t.stack.push_back(t.current);
    } catch (...) {
        set_err(E_NOMEM);
        return -1;
    }
    if (t.current)
        event_ref(t.current);
    return 0;
}

extern "C" int _kq_popcurr(void) {
    ThreadState &t = ts();
    if (t.stack.empty()) {
        set_err(E_NOTFOUND);
        return -1;
    }
    Event *e = t.stack.back();
    t.stack.pop_back();
    set_current(e);
    return 0;
}
