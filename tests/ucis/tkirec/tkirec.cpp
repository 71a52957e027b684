// Recording stand-in of libtki for the adapter's unit tests, built under
// libtki's file name into its own folder and found first through
// LD_LIBRARY_PATH. Each entry the adapter calls records "name(args)" in the
// journal and answers the result a test chose; a few behave like the call
// control: cc_Open hands out line devices (from 1001 up), the user
// attribute is kept per open line device, the last error per thread, the
// incoming-call word per call reference, and cc_WorkingUnderUC keeps the
// hook that tkirec_fire calls as the call control's event posting does.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "cclib.h"
#include "kvbus.h"
#include "qn5_args.h"

namespace {

std::mutex g_lock;
std::map<int, std::string> g_open;  // line device -> name
std::map<int, unsigned> g_attr;  // line device -> user attribute
std::map<unsigned, unsigned> g_incoming;  // call reference -> digit count
std::map<unsigned, std::string> g_dnis, g_ani;
std::map<unsigned, int> g_crn_line;
int g_next = 1001;
thread_local int t_error = 0;
CC_PUTEVT_FN g_hook = nullptr;

template <typename... A> int call(const char *name, long dflt, A... a) {
    qn5_record(name, "%s", qn5args::join(a...).c_str());
    return static_cast<int>(qn5_result(name, dflt));
}

bool is_open(int dev) {
    std::lock_guard<std::mutex> g(g_lock);
    return g_open.count(dev) != 0;
}

int copy_text(const std::map<unsigned, std::string> &m, unsigned crn, char *buf) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = m.find(crn);
    if (it == m.end() || it->second.empty() || !buf)
        return -1;
    std::strcpy(buf, it->second.c_str());
    return 0;
}

}  // namespace

#define P(x) static_cast<const void *>(x)

extern "C" {

QN5_EXPORT CC_PUTEVT_FN ucis_PutEvt = nullptr;

QN5_EXPORT int cc_Open(int *linedevbuf, char *name, unsigned short rfu) {
    int r = call("cc_Open", 0, name, rfu);
    // "cc_Open_timeslot" chooses the answer for time-slot names only.
    if (r == 0 && name && std::strchr(name, 'T'))
        r = static_cast<int>(qn5_result("cc_Open_timeslot", 0));
    if (r != 0)
        return r;
    std::lock_guard<std::mutex> g(g_lock);
    int dev = g_next++;
    g_open[dev] = name ? name : "";
    if (linedevbuf)
        *linedevbuf = dev;
    return 0;
}

QN5_EXPORT int cc_Close(int linedev) {
    int r = call("cc_Close", 0, linedev);
    std::lock_guard<std::mutex> g(g_lock);
    g_open.erase(linedev);
    g_attr.erase(linedev);
    return r;
}

QN5_EXPORT int cc_geterror(void) { return t_error; }
QN5_EXPORT void cc_seterror(int err) { t_error = err; }
QN5_EXPORT int isdntk_set_lasterr(int dev, int err) {
    t_error = err;
    return call("isdntk_set_lasterr", 0, dev, err);
}

QN5_EXPORT int cc_ResultValue(void *evtdatap) { return call("cc_ResultValue", 0, P(evtdatap)); }
QN5_EXPORT int cc_ResultMsg(int linedev, int code, char **msgp) {
    static char text[] = "result";
    if (msgp)
        *msgp = text;
    return call("cc_ResultMsg", 0, linedev, code);
}
QN5_EXPORT int cc_GetCRN(CRN *crnp, void *evtdatap) {
    if (crnp && evtdatap)
        std::memcpy(crnp, static_cast<unsigned char *>(evtdatap) + 1, 4);
    return call("cc_GetCRN", 0, P(evtdatap));
}
QN5_EXPORT int cc_CRN2LineDev(CRN crn, int *linedevp) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_crn_line.find(crn);
    if (it == g_crn_line.end())
        return -1;
    if (linedevp)
        *linedevp = it->second;
    return 0;
}

QN5_EXPORT int cc_SetUsrAttr(int linedev, unsigned int attr) {
    int r = call("cc_SetUsrAttr", 0, linedev);
    if (r != 0 || !is_open(linedev))
        return -1;
    std::lock_guard<std::mutex> g(g_lock);
    g_attr[linedev] = attr;
    return 0;
}

QN5_EXPORT int cc_GetUsrAttr(int linedev, unsigned int *attrp) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_open.count(linedev))
        return -1;
    if (attrp)
        *attrp = g_attr.count(linedev) ? g_attr[linedev] : 0;
    return 0;
}

QN5_EXPORT int cc_SetEvtMsk(int linedev, unsigned int mask, int action) {
    return call("cc_SetEvtMsk", 0, linedev, mask, action);
}
QN5_EXPORT int cc_GetBChanState(int linedev, unsigned int *statep) {
    if (statep)
        *statep = static_cast<unsigned>(qn5_result("bchan_state", 0));
    return call("cc_GetBChanState", 0, linedev);
}
QN5_EXPORT int tk_setevtmsk(int devh, int event, unsigned short bitmask, int action) {
    return call("tk_setevtmsk", 0, devh, event, bitmask, action);
}
QN5_EXPORT int tk_getctinfo(int devh, CT_DEVINFO *ct) {
    if (ct) {
        std::memset(ct, 0, sizeof *ct);
        ct->ct_devfamily = static_cast<unsigned char>(qn5_result("ct_devfamily", 3));
        ct->ct_nettype = static_cast<unsigned char>(qn5_result("ct_nettype", 1));
    }
    return call("tk_getctinfo", 0, devh);
}

QN5_EXPORT int cc_SetIncomingCallInfo(CRN crn, unsigned int word) {
    std::lock_guard<std::mutex> g(g_lock);
    g_incoming[crn] = word;
    return 0;
}
QN5_EXPORT int cc_GetIncomingCallInfo(CRN crn, unsigned int *wordp) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_incoming.find(crn);
    if (it != g_incoming.end()) {
        if (wordp)
            *wordp = it->second;
        g_incoming.erase(it);
    }
    return 0;
}
QN5_EXPORT int cc_DeleteIncomingCallInfo(CRN crn) {
    std::lock_guard<std::mutex> g(g_lock);
    g_incoming.erase(crn);
    return 0;
}
QN5_EXPORT int cc_GetDNIS(CRN crn, char *buf) { return copy_text(g_dnis, crn, buf); }
QN5_EXPORT int cc_GetANI(CRN crn, char *buf) { return copy_text(g_ani, crn, buf); }
QN5_EXPORT int cc_GetCallInfo(CRN crn, int info_id, void *valuep) {
    return call("cc_GetCallInfo", -1, crn, info_id, P(valuep));
}

QN5_EXPORT int cc_WorkingUnderUC(CC_PUTEVT_FN hook) {
    g_hook = hook;
    ucis_PutEvt = hook;
    return call("cc_WorkingUnderUC", 0);
}

// ---- For tests ------------------------------------------------------------

// Posts an event through the installed hook; -1 when none is installed.
QN5_EXPORT int tkirec_fire(int linedev, unsigned evt, int len, void *data, int err) {
    if (!g_hook)
        return -1;
    return g_hook(linedev, evt, len, data, err);
}
// The name a line device was opened with, NULL when it is not open.
QN5_EXPORT const char *tkirec_open_name(int linedev) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_open.find(linedev);
    return it == g_open.end() ? nullptr : it->second.c_str();
}
QN5_EXPORT int tkirec_open_count(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return static_cast<int>(g_open.size());
}
// A call of a line device with its called and calling numbers.
QN5_EXPORT void tkirec_set_call(unsigned crn, int linedev, const char *dnis, const char *ani) {
    std::lock_guard<std::mutex> g(g_lock);
    g_crn_line[crn] = linedev;
    g_dnis[crn] = dnis ? dnis : "";
    g_ani[crn] = ani ? ani : "";
}

}  // extern "C"
