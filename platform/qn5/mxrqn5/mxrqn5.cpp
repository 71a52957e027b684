// Stand-in of the second-generation conferencing library "libqn5mxr.so". It
// exports the 24 names libtki binds; each records "name(arguments)" in the
// journal and answers the result a test chose (qn5_set_result), else -1.
// A few entries behave:
//   mxr_QueryDevice  1 for names starting with "QN5", else 0;
//   mxr_open         registers a device with the event runtime and returns
//                    its descriptor; mxr_close deregisters it;
//   mxr_SetLastError keeps a last error per device (qn5si_lasterr reads it).
// Variants lacking names are built by renaming an entry away with a
// definition such as mxr_delconf=absent_mxr_delconf.
#include <cstring>
#include <mutex>

#include "kql.h"
#include "qn5_args.h"

namespace {

std::mutex g_lock;
qn5args::LastErrors g_lasterr;
int g_next_handle = 6000;

template <typename... A> int call(const char *name, A... a) { return static_cast<int>(qn5args::call(name, a...)); }

}  // namespace

struct LQ_CDT;
#define P(x) static_cast<const void *>(x)

extern "C" {

QN5_EXPORT int mxr_DeleteAllConferences(int dev, unsigned short mode, void *rfu) {
    return call("mxr_DeleteAllConferences", dev, mode, P(rfu));
}
QN5_EXPORT int Qn5MxrLibraryInitialize(void) {
    qn5_record("Qn5MxrLibraryInitialize", "%s", "");
    return 0;
}
QN5_EXPORT int mxr_QueryDevice(char *name) {
    qn5_record("mxr_QueryDevice", "%s", qn5args::join(name).c_str());
    return static_cast<int>(qn5_result("mxr_QueryDevice", name && std::strncmp(name, "QN5", 3) == 0 ? 1 : 0));
}
QN5_EXPORT void mxr_SetLastError(int dev, int err) {
    qn5_record("mxr_SetLastError", "%s", qn5args::join(dev, err).c_str());
    g_lasterr.set(dev, err);
}
QN5_EXPORT int mxr_addtoconf(int dev, int id, LQ_CDT *c) { return call("mxr_addtoconf", dev, id, P(c)); }
QN5_EXPORT int mxr_close(int dev) {
    qn5_record("mxr_close", "%s", qn5args::join(dev).c_str());
    _kq_deregdev(dev);
    return static_cast<int>(qn5_result("mxr_close", 0));
}
QN5_EXPORT int mxr_delconf(int dev, int id) { return call("mxr_delconf", dev, id); }
QN5_EXPORT int mxr_dsprescount(int dev, int *n) { return call("mxr_dsprescount", dev, P(n)); }
QN5_EXPORT int mxr_estconf(int dev, LQ_CDT *c, int n, int attr, int *id) {
    return call("mxr_estconf", dev, P(c), n, attr, P(id));
}
QN5_EXPORT int mxr_evtstatus(unsigned char event, unsigned char action, unsigned char *statusp) {
    return call("mxr_evtstatus", event, action, P(statusp));
}
QN5_EXPORT int mxr_getatibits(int dev, unsigned *bits) { return call("mxr_getatibits", dev, P(bits)); }
QN5_EXPORT int mxr_getatibitsEx(int dev, int *count, unsigned *bits, void *rfu) {
    return call("mxr_getatibitsEx", dev, P(count), P(bits), P(rfu));
}
QN5_EXPORT int mxr_getbrdparm(int dev, char param, void *v) { return call("mxr_getbrdparm", dev, param, P(v)); }
QN5_EXPORT int mxr_getcde(int dev, int id, LQ_CDT *c) { return call("mxr_getcde", dev, id, P(c)); }
QN5_EXPORT int mxr_getcnflist(int dev, int id, int *n, LQ_CDT *c) {
    return call("mxr_getcnflist", dev, id, P(n), P(c));
}
QN5_EXPORT int mxr_getdigitmsk(int dev, int id, unsigned short *m) { return call("mxr_getdigitmsk", dev, id, P(m)); }
QN5_EXPORT int mxr_gettalkers(int dev, int id, int *n, LQ_CDT *c) {
    return call("mxr_gettalkers", dev, id, P(n), P(c));
}
QN5_EXPORT int mxr_monconf(int dev, int id, int *lts) { return call("mxr_monconf", dev, id, P(lts)); }
QN5_EXPORT int mxr_open(char *name, int oflags) {
    qn5_record("mxr_open", "%s", qn5args::join(name, oflags).c_str());
    std::lock_guard<std::mutex> g(g_lock);
    if (qn5_result("mxr_open", 0) == -1)
        return -1;
    return _kq_regdev(g_next_handle++);
}
QN5_EXPORT int mxr_remfromconf(int dev, int id, LQ_CDT *c) { return call("mxr_remfromconf", dev, id, P(c)); }
QN5_EXPORT int mxr_setbrdparm(int dev, char param, void *v) { return call("mxr_setbrdparm", dev, param, P(v)); }
QN5_EXPORT int mxr_setcde(int dev, int id, LQ_CDT *c) { return call("mxr_setcde", dev, id, P(c)); }
QN5_EXPORT int mxr_setdigitmsk(int dev, int id, unsigned short mask, int action) {
    return call("mxr_setdigitmsk", dev, id, mask, action);
}
QN5_EXPORT int mxr_unmonconf(int dev, int id) { return call("mxr_unmonconf", dev, id); }

// For tests: the last error this library keeps for a device, -1 when none.
QN5_EXPORT int qn5si_lasterr(int dev) { return g_lasterr.get(dev); }
}
