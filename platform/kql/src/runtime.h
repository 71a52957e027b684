// Internal state of the event runtime, shared by its source files.
//
// Events live in one of three places: the queue of a registered atomic match
// that caught them at post time, the queue of unmatched events, or a thread
// (its current event, its saved stack, a detached token or a handler call in
// progress). A thread that waits registers a Scanner; a post wakes every
// scanner that would accept the new event. The runtime thread polls the
// registered streams, calls their retrievers and, in mode 1, runs handlers.
// An application thread waiting synchronously may borrow the stream of the
// awaited device (lend.cpp) and read it itself while it waits.
// One mutex (Runtime::mu) guards queues, matches, scanners, streams,
// handlers, holds and the mode; the device registry has its own lock.
// No lock is held while a retriever, set-error function or handler runs.
#pragma once

#include "kql.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace kql {

using Clock = std::chrono::steady_clock;

struct Match;

// One queued or current event with its own copy of the data.
struct Event {
    static constexpr long kInline = 64;
    Event *prev = nullptr;
    Event *next = nullptr;
    Match *owner = nullptr;  // the match that caught it, while queued there
    std::uint64_t seq = 0;  // post order
    std::atomic<int> refs{1};
    long dev = 0;
    long type = 0;
    long err = 0;
    long len = 0;
    unsigned char *data = nullptr;  // inl or a heap block when len > kInline
    unsigned char inl[kInline];
};

Event *event_new(long dev, long type, long len, const void *data, long err);
void event_ref(Event *e);
void event_unref(Event *e);
void pool_lock();  // around fork
void pool_unlock();

// Intrusive FIFO of events.
struct EvList {
    Event *head = nullptr;
    Event *tail = nullptr;
    void push_back(Event *e);
    void unlink(Event *e);
    void insert_by_seq(Event *e);
    bool empty() const { return head == nullptr; }
};

// A registered atomic match: a (dev, evt, errevt) pair or a caller's list.
struct Match {
    int id = 0;
    KQ_MATCH **list = nullptr;
    long dev = 0, evt = 0, errevt = 0;
    EvList caught;
    bool covers(long d, long t) const;
};

// Entries of a caller's match list are walked at most this far (a guard
// against a list that loops back on itself).
constexpr int kMaxListEntries = 256;
bool list_covers(KQ_MATCH *const *list, long d, long t);

enum class ScanKind { Pairs, List, Next };

// A thread waiting for an event. It sleeps on its futex word; a poster bumps
// the word under the lock and wakes the futex after releasing the lock, so
// the woken thread does not run straight into the poster's lock.
struct Scanner {
    ScanKind kind = ScanKind::Next;
    const long *pairs = nullptr;  // {count, dev, evt, ...}
    long npairs = 0;
    KQ_MATCH *const *list = nullptr;
    bool on_runtime = false;  // woken through the wake fd, not the futex
    // A waiter reading a borrowed stream: woken through its eventfd as well
    // (it sleeps in poll); its own posts need no wake at all.
    int lent_fd = -1;
    const void *owner = nullptr;  // the ThreadState of the waiting thread
    std::atomic<std::uint32_t> word{0};
};

// Futex words to wake once the lock is released.
struct WakeList {
    static constexpr int kMax = 8;
    std::atomic<std::uint32_t> *words[kMax];
    int n = 0;
    void wake();
};
void futex_wake(std::atomic<std::uint32_t> *word);

// A registered stream. Its state moves Idle <-> Busy around each retriever
// call on the runtime thread; a waiting application thread may take it
// Idle -> Lent and moves it Lent <-> LentBusy around its own calls, then
// gives it back (Lent -> Idle). Deregistration moves it to Removed (from Idle
// or Lent) or RemovedBusy (from Busy or LentBusy, then waits until the call
// ends and its caller sets Removed). A stream in either removed state is
// never called. Only an Idle (or Busy), live stream is armed in the runtime
// thread's epoll set (sync_armed_locked).
struct Stream {
    enum State : int { Idle, Busy, Removed, RemovedBusy, Lent, LentBusy };
    int id = 0;
    int rfd = -1;
    int wfd = -1;
    KQ_RETRIEVER fn = nullptr;
    std::atomic<int> state{Idle};
    std::atomic<bool> dead{false};  // hung up: no longer polled
    // While Lent: the borrowing thread's ThreadState, whether it is inside
    // a wait, and when it took the stream (steady clock, ns).
    std::atomic<const void *> lender{nullptr};
    std::atomic<bool> lender_waiting{false};
    std::atomic<std::int64_t> lent_at{0};
};

struct Handler {
    long dev;
    long evt;
    KQ_HANDLER fn;
};

struct Device {
    int handle = 0;
    KQ_SETERR seterr = nullptr;
    KQ_ATTRFN attr[KQ_MAX_ATTR] = {};
    std::map<long, void *> deposits;
};

struct Runtime {
    std::mutex mu;
    EvList unmatched;
    std::vector<Match *> matches;
    std::vector<Scanner *> scanners;
    std::vector<Handler> handlers;
    // Hold counters: changed under mu, read anywhere.
    std::atomic<int> hold_evt{0};
    std::atomic<int> hold_all{0};
    std::atomic<int> hold_streams{0};
    // Set by a reader that kq_hold kept from its streams, so that the last
    // release wakes it (streams_held()).
    std::atomic<bool> hold_blocked{false};
    // Set whenever queued events may have become the runtime thread's to
    // hand to handlers; the runtime thread clears it before it looks.
    std::atomic<bool> dispatch_hint{false};

    // Streams have their own lock: retrievers ask for their fd on every
    // message, and that must not contend with the event queues.
    std::mutex streams_mu;
    std::map<int, std::shared_ptr<Stream>> streams;
    std::atomic<std::uint64_t> streams_gen{0};
    std::condition_variable stream_idle;
    // The runtime thread's epoll set: the wake fd and the read fds of the
    // registered streams, fd -> armed (reading) or not (a lent or hung-up
    // stream: kept in the set, disarmed, as switching costs less than
    // leaving and joining again). Guarded by streams_mu, as is by_rfd, the
    // registered streams by read fd.
    int epfd = -1;
    std::unordered_map<int, bool> armed;
    std::unordered_multimap<int, Stream *> by_rfd;
    // Counts the streams lent so far, each counted once it is disarmed in
    // the epoll set: a wait of the runtime thread that began before the count
    // last moved may report a stream that a borrower has read since.
    std::atomic<std::uint64_t> lend_epoch{0};
    // Ticks while a stream is lent, so that the runtime thread takes back a
    // stream whose borrower has not come to wait for it (guarded by streams_mu).
    int timerfd = -1;
    bool timer_on = false;
    // The stream whose retriever last posted for a device (guarded by mu).
    std::unordered_map<long, int> dev_stream;
    int mode = 1;
    std::uint64_t seq = 0;
    int next_match = 1;

    bool thread_started = false;
    int wakefd = -1;
    std::atomic<bool> wake_pending{false};

    std::atomic<int> next_id{1};

    std::shared_mutex dev_mu;
    std::unordered_map<int, Device> devices;
};

// The process's runtime; never destroyed, so the runtime thread and thread
// exits never touch a destroyed object.
Runtime &rt();

// Per-thread state.
struct ThreadState {
    Event *current = nullptr;
    long evterr = 0;
    std::vector<Event *> stack;
    int inhdlr = 0;
    bool is_runtime = false;
    // The stream this thread borrowed for its wait (lend.cpp) and the
    // eventfd the wait sleeps on beside the stream.
    std::shared_ptr<Stream> lent;
    int lent_fd = -1;
    int lent_match = 0;  // the match whose registration borrowed it, 0: a wait did
    const Stream *calling = nullptr;  // a retriever call of this thread in progress
    ~ThreadState();
};
ThreadState &ts();

// Replaces the calling thread's current event (takes over one reference).
void set_current(Event *e);

// Ids shared by devices and streams, so an event posted on a stream id never
// lands on a device. -1 when exhausted.
int new_id();

// The runtime's own last error (per thread), read through ATDV_*(0).
enum Err : long {
    E_NONE = 0,
    E_BADARG,
    E_BADDEV,
    E_NOMEM,
    E_TIMEOUT,
    E_NOTFOUND,
    E_EXISTS,
    E_NOHOLD,
    E_SYSTEM,
};
void set_err(long code);
long get_err();
const char *err_text(long code);

// The set-error function of a device, nullptr when none (takes the device lock).
KQ_SETERR seterr_of(int dev);

// Locked helpers (caller holds rt().mu).
bool delivery_held(const Runtime &r);
bool handler_bound(const Runtime &r, long dev, long type);
bool runtime_may_dispatch(const Runtime &r, const Event *e);
bool scanner_accepts(const Runtime &r, const Scanner &s, const Event *e);
void signal_scanners(Runtime &r, const Event *e, WakeList &later);
void signal_all(Runtime &r);
// Wakes the runtime thread and the plain waits only for what the unmatched
// queue holds for them now (after a hold's release or a change of mode).
void signal_deliverable(Runtime &r);

// Whether kq_hold keeps the caller from reading streams now; when it does,
// the last release will wake the readers.
bool streams_held();

// Wakes the runtime thread (safe from any thread, with or without the lock).
void wake_runtime();
// Adds one to an eventfd's counter.
void bump_eventfd(int fd);
// Starts the runtime thread when not running (caller holds rt().mu).
void ensure_thread_locked(Runtime &r);
// Starts the runtime thread again when streams or handlers need it and none
// runs (after a fork; caller holds rt().mu).
void restart_after_fork_locked(Runtime &r);
// Polls the streams once (runtime thread only) and calls retrievers of the
// readable ones. timeout_ms -1: no limit.
void service_streams(long timeout_ms);

// Calls the retriever of s for one message, from state `from` (Idle on the
// runtime thread, Lent on a borrowing thread) and back, and queues the block
// it returns. False when the call could not start. seen_epoch is the
// runtime's lend_epoch read before the wait that reported s readable: when a
// stream has been lent since, that report may be stale (the borrower may
// have read what it saw) and readiness is looked at again once the call owns
// the stream, so that the retriever never blocks on an empty stream.
bool call_retriever(Stream &s, short revents, int from, std::uint64_t seen_epoch = 0);
// Arms or disarms fd in the runtime thread's epoll set as the states of the
// streams reading it ask, and takes it out when no stream reads it (caller
// holds streams_mu).
void sync_armed_locked(Runtime &r, int fd);
// The same for every registered stream (a new epoll set; caller holds streams_mu).
void sync_all_armed_locked(Runtime &r);

// A wait of a thread holding a borrowed stream: polls it (and the thread's
// eventfd) up to timeout_ms and reads one message. False when the stream is
// not the thread's to read now (the caller waits as usual).
bool lent_service(long timeout_ms);
// Records that the retriever call in progress on this thread, if any,
// posted for dev (caller holds rt().mu).
void note_stream_locked(Runtime &r, long dev);
// The id of the stream known to serve a device the scanner waits for (for
// a wait for any event, the only stream), 0 when none (caller holds rt().mu).
int stream_for_locked(Runtime &r, const Scanner &s);
// Takes the stream for the calling thread; false when it cannot be lent.
bool lend_stream(int streamid);
// Gives back the stream the calling thread borrowed, if any.
void return_stream();
// Whether the calling thread holds a lent stream it may read now.
bool holds_lent();
// After a match registration of an application thread: borrows the stream
// of the match's device before the command goes out. After a deletion:
// gives back what that registration borrowed.
void lend_for_match(int match_id, int streamid);
void return_for_match(int match_id);
// The runtime thread's tick: takes back streams lent longer than a while to
// a thread that is not waiting (caller holds streams_mu).
void reclaim_stale_locked(Runtime &r);
// Wakes a scanner that sleeps beside a borrowed stream (caller holds rt().mu).
void wake_lent(const Scanner &s);

// Posts an event that has its set-error step done; takes the reference.
void enqueue(Event *e);

// Calls the handlers of e on this thread; e stays referenced by the caller.
void run_handlers(Event *e);

// Wait deadline from a caller's time-out (scaled); a negative one has no limit.
struct Deadline {
    bool forever = false;
    long asked = 0;
    Clock::time_point start;
    Clock::time_point end;
    static Deadline from(long timeout_ms);
    long left() const;  // time left in the caller's units
    // The result of a wait that got its event: the time left, and never 0
    // for a positive time-out, so that "an event came" and "the time ran
    // out" never look alike to a caller counting the time down.
    long left_after_event() const;
    bool passed() const { return !forever && Clock::now() >= end; }
};

// Waits for an event the scanner accepts; nullptr after the deadline.
Event *wait_for(Scanner &s, const Deadline &d);

}  // namespace kql
