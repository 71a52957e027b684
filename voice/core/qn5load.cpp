// Loading of the second-generation voice libraries: each call site (vc_open,
// vc_setuio) tries once per process under QN5Vcxx_dlopen_mutex, and only
// while the voice library is not loaded; a failed load is never retried from
// the same site. SIGPOLL is unblocked after a successful load.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include "vc_core.h"
#include "vc_open.h"

extern "C" {
void *QN5VcxxLibHandle = nullptr;
void *QN5CSPLibHandle = nullptr;
pthread_mutex_t QN5Vcxx_dlopen_mutex = PTHREAD_MUTEX_INITIALIZER;
}

namespace vcx {

namespace {
bool g_open_load_tried = false;  // guarded by QN5Vcxx_dlopen_mutex
}

void load_qn5(bool &tried) {
    pthread_mutex_lock(&QN5Vcxx_dlopen_mutex);
    if (!tried && QN5VcxxLibHandle == nullptr) {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        QN5CSPLibHandle = dlopen("libqn5csp.so", RTLD_NOW | RTLD_GLOBAL);
        QN5VcxxLibHandle = dlopen("libvcxqn5.so", RTLD_NOW | RTLD_GLOBAL);
        if (QN5VcxxLibHandle) {
            qn5vc_libinit(0);
            sigdelset(&mask, SIGPOLL);
            pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        }
    }
    tried = true;
    pthread_mutex_unlock(&QN5Vcxx_dlopen_mutex);
}

void load_qn5_from_open() { load_qn5(g_open_load_tried); }

}  // namespace vcx
