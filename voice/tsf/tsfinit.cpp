// Tone-set file application: once per process (again after vc_resetcallp)
// libtonebank is loaded, asked for ten download templates, the disconnect
// tone switch and the call-progress defaults, the Tones table is retuned
// from the templates, and the library is unloaded again. The outcome stays
// readable through vc_TSFStatus.
//
// Serialisation: g_ToneTemplateCriticalSection (recursive) makes one thread
// do the work; the change calls that the retuning makes re-enter
// vc_TSFInit on the same thread and leave at once because CalledTonebank is
// already set. The lock-free first check reads a separate flag, published
// with release only after an application has finished, so a thread that
// passes it sees the retuned table, disconn_tone and pbxcap; a thread that
// comes while an application runs waits on the lock for it.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "../core/trace.h"
#include "kvnames.h"
#include "../sync/critsect.h"
#include "vcxx_internal.h"

extern "C" {
unsigned char CalledTonebank = 0;
void *TonebankLibHandle = nullptr;
int lm_error_code = 0;
int disconn_tone = 0;
VC_CAP pbxcap;
}

namespace {

CRITICAL_SECTION g_ToneTemplateCriticalSection;
std::once_flag g_lock_once;
std::atomic<bool> g_applied{false};  // an application has finished

CRITICAL_SECTION *tone_lock() {
    std::call_once(g_lock_once, [] { InitializeCriticalSection(&g_ToneTemplateCriticalSection); });
    return &g_ToneTemplateCriticalSection;
}

using GetTsfFn = int (*)(TN_TMPLT *templates, int *disconnectp, VC_CAP *capp);

// What the voice library records for a result of tsf_GetTSF.
const kvrn::CodeRow kResultMap[] = {
    {0, EVC_NOERROR},
    {5, 145},
    {10, 145},
    {14, 145},  // file missing or not a tone-set file
    {12, 144},  // value not found
    {13, 146},
    {15, 146},  // data not consolidated
    {16, EVC_FEATUREDISABLED},  // tone-set support switched off
};

int map_result(int result) {
    if (const kvrn::CodeRow *r = kvrn::find_row(kResultMap, result))
        return r->value;
    std::printf("tsf_GetTSF failed at default:%d\n", result);
    std::fflush(stdout);
    return EVC_SYSTEM;
}

void set_status(int code) { __atomic_store_n(&lm_error_code, code, __ATOMIC_RELAXED); }

void apply_once() {
    TonebankLibHandle = dlopen("libtonebank.so", RTLD_NOW | RTLD_GLOBAL);
    if (TonebankLibHandle == nullptr) {
        vcx::linef(true, 0, vcx::Lbl::Error, "dlopen(libtonebank.so) failed");
        set_status(EVC_SYSTEM);
        return;
    }
    auto get = reinterpret_cast<GetTsfFn>(dlsym(TonebankLibHandle, "tsf_GetTSF"));
    if (get == nullptr) {
        vcx::linef(true, 0, vcx::Lbl::Error, "dlsym(tsf_GetTSF) failed");
        set_status(EVC_SYSTEM);
    } else {
        TN_TMPLT templates[VC_TSF_NTEMPLATES] = {};
        int result = get(templates, &disconn_tone, &pbxcap);
        if (result == 0)
            vc_OverwriteTemplates(templates);
        else
            set_status(map_result(result));
    }
    dlclose(TonebankLibHandle);
    TonebankLibHandle = nullptr;
}

}  // namespace

extern "C" {

int vc_TSFInit(void) {
    if (g_applied.load(std::memory_order_acquire))
        return 0;
    CRITICAL_SECTION *lock = tone_lock();
    EnterCriticalSection(lock);
    if (__atomic_load_n(&CalledTonebank, __ATOMIC_ACQUIRE)) {
        LeaveCriticalSection(lock);
        return 0;
    }
    VceTlgInit();
    vcx::linef(true, 0, vcx::Lbl::InEntry, "vc_TSFInit() Enter");
    __atomic_store_n(&CalledTonebank, 1, __ATOMIC_RELEASE);
    set_status(EVC_NOERROR);
    apply_once();
    const int code = vc_TSFStatus();
    g_applied.store(true, std::memory_order_release);
    vcx::linef(true, 0, vcx::Lbl::InExit, "vc_TSFInit() Return %d", code != 0 ? 1 : 0);
    LeaveCriticalSection(lock);
    return code != 0 ? 1 : 0;
}

int vc_resetcallp(void) {
    CRITICAL_SECTION *lock = tone_lock();
    EnterCriticalSection(lock);
    g_applied.store(false, std::memory_order_release);
    __atomic_store_n(&CalledTonebank, 0, __ATOMIC_RELEASE);
    int r = vc_TSFInit();
    LeaveCriticalSection(lock);
    return r;
}

int vc_TSFStatus(void) { return __atomic_load_n(&lm_error_code, __ATOMIC_RELAXED); }
}
