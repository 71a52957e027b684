// Loading of the second-generation voice libraries from vc_open: tried once
// per process under QN5Vcxx_dlopen_mutex; a failed load is never retried
// from this call site. SIGPOLL is unblocked after a successful load.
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

void load_qn5_from_open() {
    pthread_mutex_lock(&QN5Vcxx_dlopen_mutex);
    if (!g_open_load_tried && QN5VcxxLibHandle == nullptr) {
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
    g_open_load_tried = true;
    pthread_mutex_unlock(&QN5Vcxx_dlopen_mutex);
}

}  // namespace vcx
