// The core slots of the stand-in, each journaled with its arguments and
// answering the result a test chose (else its default), the loading and
// start of the adapter, and the copies of events and alarm records.
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ccgen.h"
#include "qn5_standin.h"

namespace {

// Plays the core's side of the adapter interface: ccgen_load opens the library, then ccgen_start
// fills the slot tables and passes them to is_Start in a record. From then on the adapter calls
// back through those tables, and the slots journal their calls, keep a small model of boards and
// time slots, and store copies of events and alarms. Tests steer the answers with chosen results
// and read the copies through the ccgen functions. g_lock guards the model and the copies, while
// the journal and chosen results live behind the qn5 functions.
std::mutex g_lock;
std::condition_variable g_event_cv;  // an event was kept
void *g_handle = nullptr;
std::string g_dlerror;
CCLibRecord g_record;
UC_FUNC g_core[UCCORE_SLOTS + 1];
UC_FUNC g_ams[8];
// Borrowed from the adapter, not copied, so it is valid only as long as the adapter's own object.
LogicalASO *g_aso = nullptr;
std::vector<CcgenEvent> g_events;
std::vector<std::vector<unsigned char>> g_alarms;
std::map<std::string, int> g_boards;  // board name -> line device
// This map and g_slot_board describe the same relation from both ends and are changed together
// under g_lock.
std::map<int, std::vector<int>> g_slots;  // board -> its time slots
std::map<int, int> g_slot_board;  // time slot -> board
ccgen_event_fn g_event_fn = nullptr;
void *g_event_arg = nullptr;

// Erases the signature so that different functions fit one table; the caller must convert back to
// the true type before calling.
template <typename F> UC_FUNC fn(F f) { return reinterpret_cast<UC_FUNC>(f); }

int find_board(const char *name, int libid, int *b1, int *b2) {
    // An unknown name answers 132 by default and leaves b1 and b2 untouched. A board inserted as
    // device 5 answers 0 and writes 5 to both. A chosen result replaces only the return value, not
    // these outputs.
    int dflt = 132;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_boards.find(name ? name : "");
        if (it != g_boards.end()) {
            dflt = 0;
            if (b1)
                *b1 = it->second;
            if (b2)
                *b2 = it->second;
        }
    }
    return static_cast<int>(qn5_call("find_board", dflt, "\"%s\",%d", name ? name : "", libid));
}

int deregister_aso(int id) { return static_cast<int>(qn5_call("deregister_aso", 0, "%d", id)); }

int register_aso(LogicalASO *aso, UC_FUNC **ams) {
    long r = qn5_call("register_aso", 0, "\"%s\"", aso ? aso->name : "");
    // A negative chosen result acts as a refusal: the source gets no id, the caller no alarm
    // table, and ccgen_aso keeps its former value.
    if (r >= 0) {
        if (aso)
            aso->id = CCGEN_ASO_ID;
        if (ams)
            *ams = g_ams;
        g_aso = aso;
    }
    return static_cast<int>(r);
}

int deliver_event(UCEvtInfo *info) {
    CcgenEvent e{};
    e.info = *info;
    if (info->datap) {
        e.has_data = 1;
        // Copies the full UC_EVTDATA_ALLOC bytes whatever datasize says, so the buffer behind
        // datap must be that large. The datap inside the kept info still points to the sender's
        // buffer; later readers should use data.
        std::memcpy(e.data, info->datap, sizeof e.data);
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_events.push_back(e);
    }
    // Waiters can wake from here on, before the journal entry is written and the callback has run.
    g_event_cv.notify_all();
    long r = qn5_call("deliver_event", 0, "%d,0x%X,%d,0x%X,%d", info->linedev, static_cast<unsigned>(info->crn),
                      info->libid, static_cast<unsigned>(info->uc_evt), info->datasize);
    // Called without g_lock, which is not recursive, so the callback may itself use ccgen_event or
    // ccgen_event_count.
    if (g_event_fn)
        g_event_fn(info, g_event_arg);
    return static_cast<int>(r);
}

int insert_board(UCBoardObject *o) {
    long r = qn5_call("insert_board", 0, "%d,%d,0x%X,\"%s\"", o->board, o->libid, static_cast<unsigned>(o->flags),
                      o->name ? o->name : "");
    // Only an answer of 0 enters the board, so after a chosen failure find_board still reports it
    // as unknown.
    if (r == 0) {
        std::lock_guard<std::mutex> g(g_lock);
        g_boards[o->name ? o->name : ""] = o->board;
    }
    return static_cast<int>(r);
}

int insert_timeslot(UCTimeSlotObject *o) {
    long r = qn5_call("insert_timeslot", 0, "%d,%d,%d,0x%X,\"%s\"", o->device, o->board, o->libid,
                      static_cast<unsigned>(o->flags), o->name ? o->name : "");
    if (r == 0) {
        std::lock_guard<std::mutex> g(g_lock);
        g_slots[o->board].push_back(o->device);
        g_slot_board[o->device] = o->board;
    }
    return static_cast<int>(r);
}

// The caller must hold g_lock. Boards are keyed by name, hence the search by value; it returns
// right after the erase, which invalidates the iterator.
void forget_board(int board) {
    for (auto it = g_boards.begin(); it != g_boards.end(); ++it) {
        if (it->second == board) {
            g_boards.erase(it);
            return;
        }
    }
}

// The board is forgotten before the answer is determined, so a chosen failure does not keep it.
int delete_board(int libid, int b1, int b2) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        forget_board(b1);
    }
    return static_cast<int>(qn5_call("delete_board", 0, "%d,%d,%d", libid, b1, b2));
}

int delete_timeslot(int libid, int d1, int d2, int *a, int *b, int *c) {
    // Becomes 1 when the last slot of a board goes. With slots 10 and 11 on one board, deleting 10
    // reports 0; deleting 11 then reports 1 and forgets the board too. An unknown slot reports 0.
    int empty = 0;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_slot_board.find(d1);
        if (it != g_slot_board.end()) {
            // Copied out because the map entry is erased before the board number is used again.
            int board = it->second;
            auto &list = g_slots[board];
            std::erase(list, d1);
            g_slot_board.erase(it);
            if (list.empty()) {
                empty = 1;
                forget_board(board);
            }
        }
    }
    if (a)
        *a = empty;
    if (b)
        *b = empty;
    if (c)
        *c = 0;
    return static_cast<int>(qn5_call("delete_timeslot", 0, "%d,%d,%d", libid, d1, d2));
}

int change_flags(int libid, int board, int what, int value) {
    return static_cast<int>(qn5_call("change_flags", 0, "%d,%d,%d,%d", libid, board, what, value));
}

int add_parm_data(UCParmBlk **blk, int set, int parm, int size, const void *data) {
    // Journaled only: the answer comes from the real block builder, so a chosen result has no
    // effect here or in add_parm.
    qn5_record("add_parm_data", "0x%X,%d,%d", static_cast<unsigned>(set), parm, size);
    return ccgen_parm_add_data(blk, set, parm, size, data);
}

int add_parm(UCParmBlk **blk, int set, int parm, int size, int value) {
    qn5_record("add_parm", "0x%X,%d,%d,%d", static_cast<unsigned>(set), parm, size, value);
    return ccgen_parm_add(blk, set, parm, size, value);
}

const UCParmData *next_parm(const UCParmBlk *blk, const UCParmData *e) { return ccgen_parm_next(blk, e); }

int free_extdata(void *p) {
    // Writes a word rather than the address, which keeps journal entries comparable between runs.
    qn5_record("free_extdata", "%s", p ? "block" : "NULL");
    ccgen_parm_free(p);
    return 0;
}

int post_alarm(const void *rec) {
    std::vector<unsigned char> copy(48);
    std::memcpy(copy.data(), rec, 48);
    int v[12];
    // Copying into ints avoids reading the record through a pointer of another type. The first
    // nine of the twelve words are journaled; the rest are found only in the kept copy.
    std::memcpy(v, rec, sizeof v);
    qn5_record("post_alarm", "%d,%d,%d,%d,%d,%d,%d,0x%X,%d", v[0], v[1], v[2], v[3], v[4], v[5], v[6],
               static_cast<unsigned>(v[7]), v[8]);
    std::lock_guard<std::mutex> g(g_lock);
    g_alarms.push_back(std::move(copy));
    return 0;
}

void fill_core() {
    // Slots not assigned below stay null, so the adapter must not call them. Word 0 holds the
    // number 1, not a function.
    std::memset(g_core, 0, sizeof g_core);
    g_core[0] = reinterpret_cast<UC_FUNC>(static_cast<intptr_t>(1));
    g_core[UCCORE_FIND_BOARD] = fn(find_board);
    g_core[UCCORE_DEREGISTER_ASO] = fn(deregister_aso);
    g_core[UCCORE_REGISTER_ASO] = fn(register_aso);
    g_core[UCCORE_DELIVER_EVENT] = fn(deliver_event);
    g_core[UCCORE_INSERT_BOARD] = fn(insert_board);
    g_core[UCCORE_INSERT_TIMESLOT] = fn(insert_timeslot);
    g_core[UCCORE_DELETE_BOARD] = fn(delete_board);
    g_core[UCCORE_DELETE_TIMESLOT] = fn(delete_timeslot);
    g_core[UCCORE_CHANGE_FLAGS] = fn(change_flags);
    g_core[UCCORE_ADD_PARM_DATA] = fn(add_parm_data);
    g_core[UCCORE_ADD_PARM] = fn(add_parm);
    g_core[UCCORE_NEXT_PARM] = fn(next_parm);
    g_core[UCCORE_FREE_EXTDATA] = fn(free_extdata);
    std::memset(g_ams, 0, sizeof g_ams);
    g_ams[0] = reinterpret_cast<UC_FUNC>(static_cast<intptr_t>(1));
    g_ams[1] = fn(post_alarm);
}

}  // namespace

extern "C" {

int ccgen_load(const char *path) {
    // RTLD_NOW makes unresolved functions fail here instead of at their first call. A failed load
    // leaves g_handle null, which ccgen_start then refuses.
    g_handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    if (!g_handle) {
        // dlerror clears its message when read, so it is called once and the text is kept.
        const char *e = dlerror();
        g_dlerror = e ? e : "dlopen failed";
        return -1;
    }
    return 0;
}

const char *ccgen_dlerror(void) { return g_dlerror.c_str(); }

int ccgen_start(UCStartList *list, int libid) {
    if (!g_handle)
        return -1;
    using StartFn = int (*)(UCStartList *, CCLibRecord *);
    auto start = reinterpret_cast<StartFn>(dlsym(g_handle, "is_Start"));
    if (!start)
        return -1;
    // The tables must be complete before is_Start runs, since it may already call slots. Clearing
    // the record makes ccgen_cclib return NULL until the adapter fills in its table.
    fill_core();
    std::memset(&g_record, 0, sizeof g_record);
    g_record.libid = libid;
    g_record.core_functbl = g_core;
    return start(list, &g_record);
}

UC_FUNC *ccgen_cclib(void) { return g_record.cclib_functbl; }
LogicalASO *ccgen_aso(void) { return g_aso; }

int ccgen_journal_count(void) { return qn5_journal_count(); }
const char *ccgen_journal_entry(int i) { return qn5_journal_entry(i); }
int ccgen_journal_calls(const char *name) { return qn5_journal_calls(name); }
void ccgen_journal_clear(void) { qn5_journal_clear(); }
void ccgen_set_result(const char *name, long value) { qn5_set_result(name, value); }
void ccgen_clear_results(void) { qn5_clear_results(); }

int ccgen_event_count(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return static_cast<int>(g_events.size());
}

int ccgen_event(int i, CcgenEvent *out) {
    std::lock_guard<std::mutex> g(g_lock);
    if (i < 0 || i >= static_cast<int>(g_events.size()) || !out)
        return -1;
    *out = g_events[static_cast<std::size_t>(i)];
    return 0;
}

int ccgen_wait_events(int count, long timeout_ms) {
    std::unique_lock<std::mutex> g(g_lock);
    // Events already kept count towards the total, and the condition is rechecked after each
    // wake-up. A negative timeout becomes 0, a single check. On timeout the returned number is
    // below count.
    g_event_cv.wait_for(g, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                        [count] { return static_cast<int>(g_events.size()) >= count; });
    return static_cast<int>(g_events.size());
}

void ccgen_events_clear(void) {
    std::lock_guard<std::mutex> g(g_lock);
    g_events.clear();
}

void ccgen_on_event(ccgen_event_fn f, void *arg) {
    // The pair is set without g_lock, so install the callback while no event can be delivered.
    g_event_fn = f;
    g_event_arg = arg;
}

int ccgen_alarm_count(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return static_cast<int>(g_alarms.size());
}

int ccgen_alarm(int i, unsigned char out[48]) {
    std::lock_guard<std::mutex> g(g_lock);
    if (i < 0 || i >= static_cast<int>(g_alarms.size()))
        return -1;
    std::memcpy(out, g_alarms[static_cast<std::size_t>(i)].data(), 48);
    return 0;
}

void ccgen_alarms_clear(void) {
    std::lock_guard<std::mutex> g(g_lock);
    g_alarms.clear();
}

int ucdb_InsertLinedev(int libid, int linedev, void *, int flags, int *linedevp) {
    // The device number is handed back even when the chosen result is a failure.
    if (linedevp)
        *linedevp = linedev;
    return static_cast<int>(qn5_call("ucdb_InsertLinedev", 0, "%d,%d,%d", libid, linedev, flags));
}

}  // extern "C"
