// Event records: a small free list keeps the steady-state post path to one
// data copy and no allocation; data longer than the inline part gets its own
// block. Also the queue helpers and the runtime singleton.
#include "runtime.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace kql {

namespace {

// Hands out reference-counted events and recycles them through a free list of at most 256 records,
// beyond which they are deleted. event_new gives the caller the first reference, and the
// event_unref that drops the last one returns the record. The free list reuses the next link of
// the queues, so an event must be unlinked before its last reference goes. Each thread's state
// owns references to its current and stacked events.
constexpr int kPoolMax = 256;

struct Pool {
    std::mutex mu;
    Event *free = nullptr;
    int count = 0;
};

Pool &pool() {
    // Never deleted, so threads still running during process exit can go on using it.
    static Pool *p = new Pool;
    return *p;
}

Event *pool_take() {
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> lk(p.mu);
        if (p.free) {
            Event *e = p.free;
            p.free = e->next;
            --p.count;
            return e;
        }
    }
    return new (std::nothrow) Event;
}

void pool_give(Event *e) {
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> lk(p.mu);
        if (p.count < kPoolMax) {
            e->next = p.free;
            p.free = e;
            ++p.count;
            return;
        }
    }
    delete e;
}

}  // namespace

// The fork handlers hold this lock across fork, so the child gets a free list that is not half
// changed.
void pool_lock() { pool().mu.lock(); }
void pool_unlock() { pool().mu.unlock(); }

Event *event_new(long dev, long type, long len, const void *data, long err) {
    Event *e = pool_take();
    if (!e)
        return nullptr;
    if (len > Event::kInline) {
        e->data = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(len)));
        if (!e->data) {
            pool_give(e);
            return nullptr;
        }
    } else {
        e->data = e->inl;
    }
    if (len > 0)
        std::memcpy(e->data, data, static_cast<size_t>(len));
    e->prev = e->next = nullptr;
    e->owner = nullptr;
    e->seq = 0;
    // Relaxed is enough, as no other thread can see the record yet.
    e->refs.store(1, std::memory_order_relaxed);
    e->dev = dev;
    e->type = type;
    e->err = err;
    e->len = len;
    return e;
}

void event_ref(Event *e) { e->refs.fetch_add(1, std::memory_order_relaxed); }

void event_unref(Event *e) {
    // fetch_sub gives the count before the subtraction, so 1 marks the last reference. The
    // acquire-release order makes other holders' writes visible before the data is freed.
    if (!e || e->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (e->data != e->inl)
        std::free(e->data);
    e->data = nullptr;
    pool_give(e);
}

void EvList::push_back(Event *e) {
    e->next = nullptr;
    e->prev = tail;
    if (tail)
        tail->next = e;
    else
        head = e;
    tail = e;
}

void EvList::unlink(Event *e) {
    if (e->prev)
        e->prev->next = e->next;
    else
        head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        tail = e->prev;
    e->prev = e->next = nullptr;
}

// Searches from the tail: putting 6 into 3, 5, 8 passes 8 and stops at 5, giving 3, 5, 6, 8. An
// equal seq goes behind the one already queued.
void EvList::insert_by_seq(Event *e) {
    Event *after = tail;
    while (after && after->seq > e->seq)
        after = after->prev;
    if (!after) {
        e->prev = nullptr;
        e->next = head;
        if (head)
            head->prev = e;
        else
            tail = e;
        head = e;
        return;
    }
    e->prev = after;
    e->next = after->next;
    if (after->next)
        after->next->prev = e;
    else
        tail = e;
    after->next = e;
}

Runtime &rt() {
    static Runtime *r = new Runtime;
    return *r;
}

ThreadState &ts() {
    thread_local ThreadState t;
    return t;
}

ThreadState::~ThreadState() {
    if (lent_fd >= 0)
        close(lent_fd);
    event_unref(current);
    for (Event *e : stack)
        event_unref(e);
}

void set_current(Event *e) {
    ThreadState &t = ts();
    Event *old = t.current;
    t.current = e;
    // The slot takes over the caller's reference to e without adding one; the old event loses its
    // own only after the swap.
    event_unref(old);
}

int new_id() {
    int id = rt().next_id.fetch_add(1, std::memory_order_relaxed);
    // Once the counter has left the positive range, callers get -1 instead of an unusable id.
    return id > 0 ? id : -1;
}

}  // namespace kql
