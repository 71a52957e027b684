// Internal state and helpers of libucis shared by its sources: the core's
// table and library id, the calls into core slots, the per-line-device
// records, the trace lines and the entry guard.
#pragma once

#include <cstdint>

#include "cclib.h"
#include "kventry.h"
#include "ucis.h"

namespace ucis {

// Process-wide state set by is_Start.
struct Globals {
    UC_FUNC *core = nullptr;  // the core's table
    int libid = 0;
    UC_FUNC *ams = nullptr;  // the alarm manager's table (core slot 16)
};
Globals &globals();

// Typed call of core slot n; -1 when the core offers no such slot.
template <typename R, typename... A> R core_call(int slot, R fail, A... a) {
    UC_FUNC *t = globals().core;
    if (!t || !t[slot])
        return fail;
    return reinterpret_cast<R (*)(A...)>(t[slot])(a...);
}

// ucdb_InsertLinedev of the core, found in the process by name; -1 when the
// process has none.
int insert_linedev(int libid, int linedev, UC_FUNC *functbl, int flags, int *out);

// The adapter's record of one line device.
struct UcisAttr {
    int device = 0;
    int board = 0;
    int chan_state = 0;
    int ts_count = 0;
    uint16_t mode = 0;
    int usr_attr = 0;
    // The completion and failure events of the synchronous request that
    // waits while mode is 0 (sync_mark.h); 0 when it named none.
    unsigned awaited_done = 0;
    unsigned awaited_failed = 0;
};

// Records live in the adapter; the line device's ISDN user attribute holds
// their handle (a 32-bit value, so no pointer is stored there).
UcisAttr *attr_new(int device, int board);
// Stores the record's handle as the line device's attribute; -1 on failure.
int attr_store(int linedev, UcisAttr *a);
// The record of a line device, nullptr when it has none.
UcisAttr *attr_of(int linedev);
// Releases the record of a line device (the attribute is left as it is).
void attr_free(int linedev);
void attr_release(UcisAttr *a);

// Trace labels.
enum class Label { Entry, Exit, Info, Warning, Error, Events };

// The adapter's traits of the shared entry guard: call-form lines under the
// Internal labels, each entry point with details of its own
// (kvrn::Detailed); a failure sets the call control's error.
struct Traits {
    using Result = int;
    static const kvrn::Tracer &tracer();
    static void set_lasterr(int, int code) { cc_seterror(code); }
};
using Guard = kvrn::Guard<Traits>;

void trace_init();
void trace(Label l, int dev, unsigned crn, const char *func, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));

// Function tables.
extern UC_FUNC is_cclib_functbl[UCIS_CCLIB_SLOTS + 1];
extern UC_FUNC isdnfunc[UCIS_ISDN_SLOTS + 1];

// Name parsing (the network device name into out, at most outsize - 1
// characters); 0 or -1.
int name_parser(const char *name, char *out, std::size_t outsize);

// The logical alarm source.
LogicalASO &logical_aso();
void init_logical_aso();
void fill_aso_functbl(UC_FUNC *t);

// Events.
int process_event(int linedev, unsigned int evt, int len, void *datap, int err);
void fill_event_table(UCParmBlk *blk);

// Receive buffers of calling-number requests, owned per call.
char *ani_buffer(unsigned crn, int dev);
void release_call_buffers(unsigned crn);
void release_line_buffers(int dev);

// Error mapping.
int ccerr_2_ucerr(int code);
int error_list_size();
int alarmdb_insert(char *name, int *linedevp, unsigned short rfu);

}  // namespace ucis
