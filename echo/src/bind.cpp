// The nine second-generation entries, bound by name in the CSP library that
// the voice library loaded, once per process. The table is filled under the
// library's mutex before the once-flag is published, so no caller ever goes
// through a half-filled table.
#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "echo.h"

extern "C" {
EC_FUNC_ENTRY func_table[EC_NUM_FUNCS] = {
    {"ec_getparm", reinterpret_cast<void *>(&ec_qn5stub)},
    {"ec_getxmitslot", reinterpret_cast<void *>(&ec_qn5stub)},
    {"ec_listen", reinterpret_cast<void *>(&ec_qn5stub)},
    {"ec_rearm", reinterpret_cast<void *>(&ec_qn5stub)},
    {"ec_reciottdata", reinterpret_cast<void *>(&ec_qn5stub)},
    {"ec_setparm", reinterpret_cast<void *>(&ec_qn5stub)},
    {"ec_stopch", reinterpret_cast<void *>(&ec_qn5stub)},
    {"ec_stream", reinterpret_cast<void *>(&ec_qn5stub)},
    {"ec_unlisten", reinterpret_cast<void *>(&ec_qn5stub)},
};
int ec_libinitialized = 0;
}

namespace {
std::mutex open_mutex;
std::atomic<int> g_bound{0};
}  // namespace

extern "C" int ec_libinit(void) {
    TlgTraceNoClient(g_CspTlgModuleHandle, g_CspTlgInternalEntryLabel, "ec_libinit() Enters");
    if (!g_bound.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(open_mutex);
        // A thread that waited for the lock finds the table bound.
        if (!g_bound.load(std::memory_order_relaxed)) {
            if (QN5CSPLibHandle) {
                for (EC_FUNC_ENTRY &e : func_table) {
                    if (void *p = dlsym(QN5CSPLibHandle, e.name))
                        e.fptr = p;
                }
            }
            ec_libinitialized = 1;
            g_bound.store(1, std::memory_order_release);
        }
    }
    TlgTraceNoClient(g_CspTlgModuleHandle, g_CspTlgInternalExitLabel, "ec_libint() Exit");
    return 0;
}

extern "C" int ec_qn5stub(int ddd, ...) {
    ec::Guard g(ddd, "ec_qn5stub", true);
    const ec::Args args(g, "ddd: %d", ddd);
    g.exit_args(nullptr);  // the stub's exit line comes alone
    // A second-generation device keeps its last error in the second-generation
    // library: 15 goes there through the voice library's forwarder, as the
    // voice library's own not-implemented defaults record it.
    if (ec::second_generation(ddd))
        QN5_vc_set_lasterr(ddd, EVC_NOTIMP);
    else
        vc_set_lasterr(ddd, EVC_NOTIMP);
    ec::trace(ddd, g_CspTlgErrorLabel, "ec_qn5stub() execute");
    return g.fail();
}

namespace ec {

bool is_stub(void *fptr) { return fptr == reinterpret_cast<void *>(&ec_qn5stub); }

bool second_generation(int ddd) {
    if (!QN5CSPLibHandle || ddd < 0)
        return false;
    const int *tag = static_cast<const int *>(_kq_claim(ddd, VC_KEY_QN5TAG));
    return tag && *tag == VC_QN5_TAG;
}

void *forward_entry(int ddd, int row) {
    if (!g_bound.load(std::memory_order_acquire))
        ec_libinit();
    if (!second_generation(ddd))
        return nullptr;
    return func_table[row].fptr;
}

void copy_lasterr(int ddd, int csp) { vc_set_lasterr(ddd, static_cast<int>(ATDV_LASTERR(csp))); }

}  // namespace ec
