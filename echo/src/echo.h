// Inside view of libhushline: the trace handles and lines, the binding of
// the second-generation entries, the pairing with the csp device and the
// transfer-size rule.
#pragma once

#include "hushline.h"
#include "kventry.h"
#include "kql.h"
#include "tlg.h"
#include "vcxx.h"
#include "vcxx_bus.h"
#include "vcxx_chan.h"
#include "vcxx_internal.h"
#include "vcxx_qn5.h"

extern "C" {
KVRN_API_BEGIN

// One second-generation entry: its export name and where it lives.
typedef struct EC_FUNC_ENTRY {
    const char *name;
    void *fptr;
} EC_FUNC_ENTRY;

// Rows of func_table.
enum {
    ec_qn5_getparm_t,
    ec_qn5_getxmitslot_t,
    ec_qn5_listen_t,
    ec_qn5_rearm_t,
    ec_qn5_reciottdata_t,
    ec_qn5_setparm_t,
    ec_qn5_stopch_t,
    ec_qn5_stream_t,
    ec_qn5_unlisten_t,
    EC_NUM_FUNCS
};

extern EC_FUNC_ENTRY func_table[EC_NUM_FUNCS];
extern int ec_libinitialized;

extern TLG_HANDLE g_CspTlgModuleHandle;
extern TLG_HANDLE g_CspTlgInternalEntryLabel;
extern TLG_HANDLE g_CspTlgInternalExitLabel;
extern TLG_HANDLE g_CspTlgInternalEntryArgs;
extern TLG_HANDLE g_CspTlgInternalExitArgs;
extern TLG_HANDLE g_CspTlgErrorLabel;
extern TLG_HANDLE g_CspTlgWarningLabel;
extern TLG_HANDLE g_CspTlgExternalEntryLabel;
extern TLG_HANDLE g_CspTlgExternalExitLabel;
extern TLG_HANDLE g_CspTlgExternalEntryArgs;
extern TLG_HANDLE g_CspTlgExternalExitArgs;

int CspTlgInit(void);
int ec_libinit(void);
int ec_qn5stub(int ddd, ...);
int _ec_open(int ddd);
int _ec_is_valid_device(int ddd);
int _ec_ECCH_XFERBUFFERSIZE_kludge(int ddd, int size);
long _ec_dummy_seek(int handle, long offset, int whence);

KVRN_API_END
}

namespace ec {

// The library's traits of the shared entry guard: its entry points trace
// under the Internal labels, "<name>() Enter" and their argument line, and
// leave with the argument line again and an exit line of their own.
struct Traits {
    using Result = int;
    static const kvrn::Tracer &tracer();
    static void set_lasterr(int ddd, int code) { vc_set_lasterr(ddd, code); }
};
using Guard = kvrn::Guard<Traits>;

// An entry's argument line, formatted into room of its own and handed to the
// guard, which traces it now and again before the exit line; declared after
// the guard, in the same scope. The longest line (five values) fits.
class Args {
public:
    Args(Guard &g, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
    Args(const Args &) = delete;
    Args &operator=(const Args &) = delete;

private:
    char text_[128];
};

// One line under a label, formatted.
void trace(int ddd, TLG_HANDLE label, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// A refusal: the error line (formatted with ddd), the last error code on
// ddd, then -1.
int refuse(Guard &g, int code, const char *errline);

// Whether ddd is a second-generation device (the CSP library is loaded and
// the device carries the generation tag).
bool second_generation(int ddd);

// The prologue's binding: ec_libinit once, then the row's entry when ddd is
// a second-generation device (nullptr for first-generation devices). A row
// still holding the stub gives ec_qn5stub itself.
void *forward_entry(int ddd, int row);
bool is_stub(void *fptr);

// Calls the row's second-generation entry with the caller's arguments when
// ddd is a second-generation device: true with its result in rc.
template <class Fn, class... A> bool forward(int ddd, int row, int &rc, A... args) {
    void *f = forward_entry(ddd, row);
    if (!f)
        return false;
    rc = is_stub(f) ? ec_qn5stub(ddd) : reinterpret_cast<Fn>(f)(args...);
    return true;
}

// Copies the csp device's last error onto the voice channel.
void copy_lasterr(int ddd, int csp);

// Waits for 224 or 137 on ddd for at most 10000 ms (scaled): 0, -1 or -2.
int await_record(int ddd);

}  // namespace ec
