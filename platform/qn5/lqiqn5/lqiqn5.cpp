// Stand-in of the second-generation station library "libqn5lqi.so". It
// exports the 43 names libtki binds; each records "name(arguments)" in the
// journal and answers the result a test chose (qn5_set_result), else -1
// (NULL for ATLQ_FEMINFO). A few entries behave:
//   lq_QueryDevice  1 for names starting with "QN5", else 0;
//   lq_open         registers a device with the event runtime and returns
//                   its descriptor; lq_close deregisters it;
//   lq_SetLastError keeps a last error per device (qn5si_lasterr reads it).
// Variants lacking names are built by renaming an entry away with a
// definition such as lq_genziptone=absent_lq_genziptone.
#include <cstring>
#include <mutex>

#include "kql.h"
#include "qn5_args.h"

namespace {

// Held by lq_open while it checks for a chosen failure and takes the next number from
// g_next_handle.
std::mutex g_lock;
qn5args::LastErrors g_lasterr;
int g_next_handle = 5000;

// Narrows the long result to the int these entries return, so a chosen value has to fit in an int
// to arrive unchanged.
template <typename... A> int call(const char *name, A... a) { return static_cast<int>(qn5args::call(name, a...)); }

}  // namespace

// An incomplete type is enough, because the entries pass LQ_CDT pointers on as addresses and do
// not look inside.
struct LQ_CDT;
// Turns a typed pointer into a plain address before it reaches the argument templates. This
// matters for a char * that is a buffer, such as p in ATLQ_STATINFO: without the cast it would
// arrive with the same type as a device name.
#define P(x) static_cast<const void *>(x)

extern "C" {

QN5_EXPORT int ATLQ_DNLDVER(int dev) { return call("ATLQ_DNLDVER", dev); }
// The answer comes from the pointer choices, so a test has to use qn5_set_result_ptr here. A
// number set for this name with qn5_set_result is stored separately and has no effect.
QN5_EXPORT char *ATLQ_FEMINFO(int dev) {
    qn5_record("ATLQ_FEMINFO", "%s", qn5args::join(dev).c_str());
    return static_cast<char *>(qn5_result_ptr("ATLQ_FEMINFO", nullptr));
}
QN5_EXPORT int ATLQ_NUMCHAN(int dev) { return call("ATLQ_NUMCHAN", dev); }
QN5_EXPORT int ATLQ_STATINFO(int dev, char *p) { return call("ATLQ_STATINFO", dev, P(p)); }
QN5_EXPORT int ATLQ_TSSGBIT(int dev) { return call("ATLQ_TSSGBIT", dev); }
QN5_EXPORT int Qn5LQILibraryInitialize(void) {
    qn5_record("Qn5LQILibraryInitialize", "%s", "");
    // A chosen result is not looked up here: initialization answers 0 whatever the test set.
    return 0;
}
QN5_EXPORT int lq_QueryDevice(char *name) {
    // The joined text goes through "%s" because a name may contain percent signs, which must not
    // be read as a format. The temporary string lives until the end of the statement, so c_str()
    // stays valid during the call.
    qn5_record("lq_QueryDevice", "%s", qn5args::join(name).c_str());
    // The prefix test only supplies the default, and a chosen result overrides it. "QN5B1" gives
    // 1, "qn5B1" gives 0 because case counts, and a null name gives 0 without reaching strncmp.
    return static_cast<int>(qn5_result("lq_QueryDevice", name && std::strncmp(name, "QN5", 3) == 0 ? 1 : 0));
}
QN5_EXPORT void lq_SetLastError(int dev, int err) {
    qn5_record("lq_SetLastError", "%s", qn5args::join(dev, err).c_str());
    g_lasterr.set(dev, err);
}
QN5_EXPORT int lq_SetMsgWaitInd(int dev, unsigned short state, void *r1, void *r2) {
    return call("lq_SetMsgWaitInd", dev, state, P(r1), P(r2));
}
QN5_EXPORT int lq_addtoconf(int dev, int id, LQ_CDT *c) { return call("lq_addtoconf", dev, id, P(c)); }
QN5_EXPORT int lq_chgxtder(int dev, int xid, LQ_CDT *c) { return call("lq_chgxtder", dev, xid, P(c)); }
// The last error and the registration are dropped before the answer is looked up, so a test that
// chooses -1 sees a failed close on a device that is deregistered all the same. Without a choice
// the answer is 0, not the -1 of the plain entries.
QN5_EXPORT int lq_close(int dev) {
    qn5_record("lq_close", "%s", qn5args::join(dev).c_str());
    g_lasterr.erase(dev);
    _kq_deregdev(dev);
    return static_cast<int>(qn5_result("lq_close", 0));
}
QN5_EXPORT int lq_delconf(int dev, int id) { return call("lq_delconf", dev, id); }
QN5_EXPORT int lq_delxtdcon(int dev, int xid) { return call("lq_delxtdcon", dev, xid); }
QN5_EXPORT int lq_dsprescount(int dev, int *n) { return call("lq_dsprescount", dev, P(n)); }
QN5_EXPORT int lq_estconf(int dev, LQ_CDT *c, int n, int attr, int *id) {
    return call("lq_estconf", dev, P(c), n, attr, P(id));
}
QN5_EXPORT int lq_estxtdcon(int dev, LQ_CDT *c, int *xid) { return call("lq_estxtdcon", dev, P(c), P(xid)); }
QN5_EXPORT int lq_genring(int dev, unsigned short len, unsigned short mode) {
    return call("lq_genring", dev, len, mode);
}
QN5_EXPORT int lq_genringex(int dev, unsigned short len, unsigned short mode, unsigned short cad) {
    return call("lq_genringex", dev, len, mode, cad);
}
// oa is passed as char *, like a device name, while rfu goes through P as an address.
QN5_EXPORT int lq_genringCallerID(int dev, unsigned short len, unsigned short mode, unsigned short cad, char *oa,
                                  void *rfu) {
    return call("lq_genringCallerID", dev, len, mode, cad, oa, P(rfu));
}
QN5_EXPORT int lq_genziptone(int dev) { return call("lq_genziptone", dev); }
QN5_EXPORT int lq_getbrdparm(int dev, char param, void *v) { return call("lq_getbrdparm", dev, param, P(v)); }
QN5_EXPORT int lq_getcb(int dev, int param, LQ_CDT *c, void *v) { return call("lq_getcb", dev, param, P(c), P(v)); }
QN5_EXPORT int lq_getcde(int dev, int id, LQ_CDT *c) { return call("lq_getcde", dev, id, P(c)); }
QN5_EXPORT int lq_getcnflist(int dev, int id, int *n, LQ_CDT *c) { return call("lq_getcnflist", dev, id, P(n), P(c)); }
QN5_EXPORT int lq_getctinfo(int dev, void *p) { return call("lq_getctinfo", dev, P(p)); }
QN5_EXPORT int lq_getevtmsk(int dev, int event, unsigned short *m) { return call("lq_getevtmsk", dev, event, P(m)); }
QN5_EXPORT int lq_getxmitslot(int dev, void *p) { return call("lq_getxmitslot", dev, P(p)); }
QN5_EXPORT int lq_listen(int dev, void *p) { return call("lq_listen", dev, P(p)); }
QN5_EXPORT int lq_monconf(int dev, int id, int *lts) { return call("lq_monconf", dev, id, P(lts)); }
QN5_EXPORT int lq_open(char *name, int oflags) {
    qn5_record("lq_open", "%s", qn5args::join(name, oflags).c_str());
    std::lock_guard<std::mutex> g(g_lock);
    // Only -1 acts as a choice here. Any other value, say 7, is ignored and the open goes on to
    // register a device. A refused open returns before the increment, so the next successful one
    // still uses the number this one would have had.
    if (qn5_result("lq_open", 0) == -1)
        return -1;
    return _kq_regdev(g_next_handle++);
}
QN5_EXPORT int lq_remfromconf(int dev, int id, LQ_CDT *c) { return call("lq_remfromconf", dev, id, P(c)); }
QN5_EXPORT int lq_setbrdparm(int dev, char param, void *v) { return call("lq_setbrdparm", dev, param, P(v)); }
QN5_EXPORT int lq_setcb(int dev, int param, LQ_CDT *c, void *v) { return call("lq_setcb", dev, param, P(c), P(v)); }
QN5_EXPORT int lq_setcde(int dev, int id, LQ_CDT *c) { return call("lq_setcde", dev, id, P(c)); }
QN5_EXPORT int lq_setevtmsk(int dev, int event, unsigned short mask, int action) {
    return call("lq_setevtmsk", dev, event, mask, action);
}
QN5_EXPORT int lq_setstparm(int dev, char param, void *v) { return call("lq_setstparm", dev, param, P(v)); }
QN5_EXPORT int lq_setvol(int dev, int steps, int type) { return call("lq_setvol", dev, steps, type); }
QN5_EXPORT int lq_stopfn(int dev, int fct) { return call("lq_stopfn", dev, fct); }
QN5_EXPORT int lq_tstcom(int dev, int tmo) { return call("lq_tstcom", dev, tmo); }
QN5_EXPORT int lq_tstdat(int dev, int tmo) { return call("lq_tstdat", dev, tmo); }
QN5_EXPORT int lq_unlisten(int dev) { return call("lq_unlisten", dev); }
QN5_EXPORT int lq_unmonconf(int dev, int id) { return call("lq_unmonconf", dev, id); }

// For tests: the last error this library keeps for a device, -1 when none.
QN5_EXPORT int qn5si_lasterr(int dev) { return g_lasterr.get(dev); }
}
