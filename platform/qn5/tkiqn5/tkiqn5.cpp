// Stand-in of the second-generation trunk library "libtkiqn5.so". It
// exports the 38 entries that libtki binds by name; each records
// "name(arguments)" in the journal and answers the result a test chose
// (qn5_set_result), else -1 (NULL for pointers). A few entries behave:
//   tk_QueryDevice  1 for names starting with "QN5", else 0;
//   tk_open         registers a device with the event runtime and returns its
//                   descriptor; tk_close deregisters it;
//   tk_set_lasterr  keeps a last error per device (qn5si_lasterr reads it).
// Variants lacking names are built by renaming an entry away with a
// definition such as tk_dial=absent_tk_dial.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kql.h"
#include "qn5_args.h"

namespace {

// Guards both g_lasterr and g_next_handle. Code that touches either one has to hold it.
std::mutex g_lock;
// Last error per device descriptor. An entry appears with tk_set_lasterr and goes with tk_close; a
// missing key means that no error is kept.
std::map<int, int> g_lasterr;
// Number offered to _kq_regdev by the next successful tk_open, so the first gets 4000 and the
// second 4001. It only moves forward, also when devices are closed.
int g_next_handle = 4000;

// Joins the arguments for entries that call qn5_record themselves because they need their own
// default or side effect.
template <typename... A> std::string args(A... a) { return qn5args::join(a...); }

template <typename... A> long call(const char *name, A... a) { return qn5args::call(name, a...); }

}  // namespace

// Declared only so that pointers to them can appear in the signatures; no entry needs their
// layout.
struct SC_TSINFO;
struct CT_DEVINFO;
struct TK_SIGINFO;

// Reduces a typed pointer to its address, so that the argument templates see one pointer type for
// structures, output variables and buffers.
#define P(x) static_cast<const void *>(x)

extern "C" {

QN5_EXPORT char *tk_ATTK_BDSGBIT(int devh) {
    qn5_record("tk_ATTK_BDSGBIT", "%s", args(devh).c_str());
    // Reads the pointer choice, which is kept apart from the numeric one: only qn5_set_result_ptr
    // changes this answer, and NULL is the default.
    return static_cast<char *>(qn5_result_ptr("tk_ATTK_BDSGBIT", nullptr));
}
QN5_EXPORT long tk_ATTK_BDMODE(int devh) { return call("tk_ATTK_BDMODE", devh); }
QN5_EXPORT long tk_ATTK_DNLDVER(int devh) { return call("tk_ATTK_DNLDVER", devh); }
QN5_EXPORT long tk_ATTK_IDLEST(int devh) { return call("tk_ATTK_IDLEST", devh); }
QN5_EXPORT long tk_ATTK_ROMVER(int devh) { return call("tk_ATTK_ROMVER", devh); }
QN5_EXPORT long tk_ATTK_STATUS(int devh) { return call("tk_ATTK_STATUS", devh); }
QN5_EXPORT long tk_ATTK_TSMODE(int devh) { return call("tk_ATTK_TSMODE", devh); }
QN5_EXPORT long tk_ATTK_TSSGBIT(int devh) { return call("tk_ATTK_TSSGBIT", devh); }
QN5_EXPORT int tk_assignxmitslot(int devh, SC_TSINFO *ts, unsigned short passwd) {
    return static_cast<int>(call("tk_assignxmitslot", devh, P(ts), passwd));
}
// dialstr keeps its char * type, unlike buf in tk_rundiag, which goes through P because it is a
// buffer and not an input text.
QN5_EXPORT int tk_dial(int devh, char *dialstr, int tmo) {
    return static_cast<int>(call("tk_dial", devh, dialstr, tmo));
}
QN5_EXPORT int tk_getctinfo(int devh, CT_DEVINFO *ct) { return static_cast<int>(call("tk_getctinfo", devh, P(ct))); }
QN5_EXPORT int tk_getevtmsk(int devh, int event, unsigned short *maskp) {
    return static_cast<int>(call("tk_getevtmsk", devh, event, P(maskp)));
}
QN5_EXPORT int tk_getparm(int devh, unsigned long param, void *valuep) {
    return static_cast<int>(call("tk_getparm", devh, param, P(valuep)));
}
QN5_EXPORT int tk_getxmitslot(int devh, SC_TSINFO *ts) { return static_cast<int>(call("tk_getxmitslot", devh, P(ts))); }
QN5_EXPORT int tk_listen(int devh, SC_TSINFO *ts) { return static_cast<int>(call("tk_listen", devh, P(ts))); }
QN5_EXPORT int tk_mtfcn(int devh, unsigned char fncid, int tmo) {
    return static_cast<int>(call("tk_mtfcn", devh, fncid, tmo));
}
// buf is not filled, so a test that chooses a success result must not expect diagnostic text in
// it.
QN5_EXPORT int tk_rundiag(int devh, int tmo, char *buf) {
    return static_cast<int>(call("tk_rundiag", devh, tmo, P(buf)));
}
QN5_EXPORT int tk_setalrm(int devh, unsigned int mode) { return static_cast<int>(call("tk_setalrm", devh, mode)); }
QN5_EXPORT int tk_setevtmsk(int devh, int event, unsigned short mask, int action) {
    return static_cast<int>(call("tk_setevtmsk", devh, event, mask, action));
}
QN5_EXPORT int tk_setidle(int devh, unsigned int state) { return static_cast<int>(call("tk_setidle", devh, state)); }
QN5_EXPORT int tk_setparm(int devh, unsigned long param, void *valuep) {
    return static_cast<int>(call("tk_setparm", devh, param, P(valuep)));
}
QN5_EXPORT int tk_setsigmod(int devh, unsigned int mode) { return static_cast<int>(call("tk_setsigmod", devh, mode)); }
QN5_EXPORT int tk_settssig(int devh, unsigned short mask, int action) {
    return static_cast<int>(call("tk_settssig", devh, mask, action));
}
QN5_EXPORT int tk_settssigsim(int devh, unsigned short mask) {
    return static_cast<int>(call("tk_settssigsim", devh, mask));
}
QN5_EXPORT int tk_strtdn(int devh) { return static_cast<int>(call("tk_strtdn", devh)); }
QN5_EXPORT int tk_tstcom(int devh, int tmo) { return static_cast<int>(call("tk_tstcom", devh, tmo)); }
QN5_EXPORT int tk_tstdat(int devh, int tmo) { return static_cast<int>(call("tk_tstdat", devh, tmo)); }
QN5_EXPORT int tk_unassignxmitslot(int devh, unsigned short passwd) {
    return static_cast<int>(call("tk_unassignxmitslot", devh, passwd));
}
QN5_EXPORT int tk_unlisten(int devh) { return static_cast<int>(call("tk_unlisten", devh)); }
QN5_EXPORT int tk_xmitalrm(int devh, unsigned char type, unsigned int state) {
    return static_cast<int>(call("tk_xmitalrm", devh, type, state));
}
QN5_EXPORT int tk_xmittone(int devh, unsigned int state) { return static_cast<int>(call("tk_xmittone", devh, state)); }
QN5_EXPORT int tk_xmitwink(int devh, int tmo) { return static_cast<int>(call("tk_xmitwink", devh, tmo)); }
// data is passed on as an address and len as a number; the bytes behind data are not read, and no
// event is sent from here.
QN5_EXPORT int tk_sendevt(int devh, unsigned long type, void *data, short len, unsigned short flags) {
    return static_cast<int>(call("tk_sendevt", devh, type, P(data), len, flags));
}
// The one trunk entry without a device or name argument: its record holds just the address of
// sigp.
QN5_EXPORT int tk_setexpsig(TK_SIGINFO *sigp) { return static_cast<int>(call("tk_setexpsig", P(sigp))); }

QN5_EXPORT int tk_open(char *name, int oflags) {
    qn5_record("tk_open", "%s", args(name, oflags).c_str());
    // Taken after the call is journalled and held through registration, so concurrent opens cannot
    // take the same number.
    std::lock_guard<std::mutex> g(g_lock);
    // The default 0 stands for "no failure chosen". Only -1 makes the open fail, and it does so
    // before a number is used up; another chosen value does not replace the returned descriptor.
    if (qn5_result("tk_open", 0) == -1)
        return -1;
    return _kq_regdev(g_next_handle++);
}

// Forgets the last error and deregisters the device whatever answer was chosen, so a choice of -1
// changes only what the caller sees. The default is 0.
QN5_EXPORT int tk_close(int devh) {
    qn5_record("tk_close", "%s", args(devh).c_str());
    {
        // The inner block releases g_lock before the event runtime is called; only the map needs
        // it here.
        std::lock_guard<std::mutex> g(g_lock);
        g_lasterr.erase(devh);
    }
    _kq_deregdev(devh);
    return static_cast<int>(qn5_result("tk_close", 0));
}

QN5_EXPORT int tk_QueryDevice(char *name) {
    qn5_record("tk_QueryDevice", "%s", args(name).c_str());
    // A null name stops at the first test and defaults to 0. "QN5T1" defaults to 1, and a chosen
    // result replaces either default.
    return static_cast<int>(qn5_result("tk_QueryDevice", name && std::strncmp(name, "QN5", 3) == 0 ? 1 : 0));
}

QN5_EXPORT void tk_set_lasterr(int devh, int err) {
    qn5_record("tk_set_lasterr", "%s", args(devh, err).c_str());
    std::lock_guard<std::mutex> g(g_lock);
    // Adds the device or overwrites its error: after 5 and then 7 for descriptor 4000, the map
    // holds 7. The descriptor is not checked against the opened ones.
    g_lasterr[devh] = err;
}

// For tests: the last error this library keeps for a device, -1 when none.
QN5_EXPORT int qn5si_lasterr(int dev) {
    std::lock_guard<std::mutex> g(g_lock);
    // find, unlike operator[], does not add an entry for an unknown device. A stored error of -1
    // cannot be told from none. The query itself is not journalled, so it leaves a test's call
    // counts unchanged.
    auto it = g_lasterr.find(dev);
    return it == g_lasterr.end() ? -1 : it->second;
}
}
