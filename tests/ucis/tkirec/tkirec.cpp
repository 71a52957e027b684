// Recording stand-in of libtki for the adapter's unit tests, built under
// libtki's file name into its own folder and found first through
// LD_LIBRARY_PATH. Each entry the adapter calls records "name(args)" in the
// journal and answers the result a test chose; a few behave like the call
// control: cc_Open hands out line devices (from 1001 up), the user
// attribute is kept per open line device, the last error per thread, the
// incoming-call word per call reference, and cc_WorkingUnderUC keeps the
// hook that tkirec_fire calls as the call control's event posting does.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "ccbri.h"
#include "cclib.h"
#include "kvbus.h"
#include "qn5_args.h"

namespace {

// Guards the maps and g_next. It is not recursive, so is_open, copy_text and cc_CRN2LineDev, which
// lock it themselves, must be called without it. The hook is also called without it, because the
// adapter may call back into this library from there.
std::mutex g_lock;
// A line counts as open exactly as long as it has an entry here.
std::map<int, std::string> g_open;  // line device -> name
std::map<int, unsigned> g_attr;  // line device -> user attribute
// Reading an entry with cc_GetIncomingCallInfo removes it.
std::map<unsigned, unsigned> g_incoming;  // call reference -> digit count
// Filled by tkirec_set_call. An empty text means that the number is not available.
std::map<unsigned, std::string> g_dnis, g_ani;
// Entries stay when the line is closed; a later tkirec_set_call for the same reference replaces
// them.
std::map<unsigned, int> g_crn_line;
// Only counts up, so a closed line's number is not handed out again and a stale device cannot pass
// for a newer line.
int g_next = 1001;
// Changed only through cc_seterror and isdntk_set_lasterr. A failure chosen by a test does not set
// it, so a test that needs an error code has to set it as well.
thread_local int t_error = 0;
// Null until cc_WorkingUnderUC is called. Both ways of posting an event check for that.
CC_PUTEVT_FN g_hook = nullptr;

// Records the call first and then looks up the answer, so a call that is told to fail is in the
// journal too. The joined arguments pass through "%s" so that a percent sign in them is not read
// as a format. dflt is the answer when the test chose none.
template <typename... A> int call(const char *name, long dflt, A... a) {
    qn5_record(name, "%s", qn5args::join(a...).c_str());
    return static_cast<int>(qn5_result(name, dflt));
}

// Bytes as "06 00 70 ...".
std::string hex(const void *p, std::size_t n) {
    std::string out;
    // Room for a space, two digits and the terminator. The space goes before each byte but the
    // first, so the text has no trailing blank, and n = 0 gives an empty string.
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", static_cast<const unsigned char *>(p)[i]);
        out += b;
    }
    return out;
}

// Gives the lock back before returning, so a caller may take it afterwards but must not hold it
// already.
bool is_open(int dev) {
    std::lock_guard<std::mutex> g(g_lock);
    return g_open.count(dev) != 0;
}

int copy_text(const std::map<unsigned, std::string> &m, unsigned crn, char *buf) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = m.find(crn);
    // An unknown reference, an empty number and a null buffer all give -1 and leave the buffer
    // alone. The interface passes no size, so buf must have room for the text and its terminator.
    if (it == m.end() || it->second.empty() || !buf)
        return -1;
    std::strcpy(buf, it->second.c_str());
    return 0;
}

// A synchronous request waits for its completion: "during_<name>" names an
// event the call control posts on the line device while it waits (the
// call reference, when given, at bytes 1-4 of its data).
void fire_during(const char *name, int dev, unsigned crn = 0) {
    // The chosen value is the event number itself: with "during_cc_WaitCall" set to 0x824, that
    // event is posted. The default 0 means that nothing happens during the wait.
    long evt = qn5_result((std::string("during_") + name).c_str(), 0);
    if (!evt || !g_hook)
        return;
    // The reference goes in lowest byte first, from byte 1 on: 0x52 gives data[1] = 0x52 and zeros
    // in bytes 2 to 4. cc_GetCRN reads it back from the same place.
    unsigned char data[21] = {};
    for (int i = 0; i < 4; ++i)
        data[1 + i] = static_cast<unsigned char>(crn >> (8 * i));
    // Runs on the caller's thread before the request returns, which is what makes the event arrive
    // during the wait. The data lives on this stack frame, so the hook has to copy whatever it
    // wants to keep.
    g_hook(dev, static_cast<unsigned>(evt), sizeof data, data, 0);
}

}  // namespace

// Passes a pointer on as a bare address, so that a char buffer is not handed to the journal as a C
// string.
#define P(x) static_cast<const void *>(x)

extern "C" {

// Exported copy of the hook. This library only writes it and posts through g_hook.
QN5_EXPORT CC_PUTEVT_FN ucis_PutEvt = nullptr;

// A name with a capital T in it gets a second answer that can turn success into failure. A test
// can thus let ":N_tkiB1" open and refuse ":N_tkiB1T1".
QN5_EXPORT int cc_Open(int *linedevbuf, char *name, unsigned short rfu) {
    int r = call("cc_Open", 0, name, rfu);
    // "cc_Open_timeslot" chooses the answer for time-slot names only.
    if (r == 0 && name && std::strchr(name, 'T'))
        r = static_cast<int>(qn5_result("cc_Open_timeslot", 0));
    // A refused open uses up no device number and leaves linedevbuf as it was.
    if (r != 0)
        return r;
    std::lock_guard<std::mutex> g(g_lock);
    int dev = g_next++;
    g_open[dev] = name ? name : "";
    if (linedevbuf)
        *linedevbuf = dev;
    return 0;
}

// The line and its attribute are dropped whatever result the test chose, so a close that answers
// -1 still lowers the open count.
QN5_EXPORT int cc_Close(int linedev) {
    int r = call("cc_Close", 0, linedev);
    std::lock_guard<std::mutex> g(g_lock);
    g_open.erase(linedev);
    g_attr.erase(linedev);
    return r;
}

QN5_EXPORT int cc_geterror(void) { return t_error; }
QN5_EXPORT void cc_seterror(int err) { t_error = err; }
// Unlike cc_seterror, this one also leaves a journal entry.
QN5_EXPORT int isdntk_set_lasterr(int dev, int err) {
    t_error = err;
    return call("isdntk_set_lasterr", 0, dev, err);
}

QN5_EXPORT int cc_ResultValue(void *evtdatap) { return call("cc_ResultValue", 0, P(evtdatap)); }
QN5_EXPORT int cc_ResultMsg(int linedev, int code, char **msgp) {
    // Static, so the pointer handed out stays valid after the return.
    static char text[] = "result";
    if (msgp)
        *msgp = text;
    return call("cc_ResultMsg", 0, linedev, code);
}
// The reference sits in bytes 1 to 4 of the event data. It is copied bytewise because that offset
// is not aligned.
QN5_EXPORT int cc_GetCRN(CRN *crnp, void *evtdatap) {
    if (crnp && evtdatap)
        std::memcpy(crnp, static_cast<unsigned char *>(evtdatap) + 1, 4);
    return call("cc_GetCRN", 0, P(evtdatap));
}
// Not recorded, so the lookups made by fire_during_call leave no trace in a test's journal. A
// reference that tkirec_set_call did not announce gives -1.
QN5_EXPORT int cc_CRN2LineDev(CRN crn, int *linedevp) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_crn_line.find(crn);
    if (it == g_crn_line.end())
        return -1;
    if (linedevp)
        *linedevp = it->second;
    return 0;
}

// fire_during, on the line of a call set with tkirec_set_call.
static void fire_during_call(const char *name, CRN crn) {
    // Without a line for the reference nothing is posted, even if a "during_" event was chosen.
    // The lookup has released the lock by the time the hook runs.
    int dev = 0;
    if (cc_CRN2LineDev(crn, &dev) == 0)
        fire_during(name, dev, crn);
}

// The journal shows the line only and not the attribute. The open check comes before the lock
// below because it takes the same mutex. A chosen failure or a closed line gives -1 and stores
// nothing.
QN5_EXPORT int cc_SetUsrAttr(int linedev, unsigned int attr) {
    int r = call("cc_SetUsrAttr", 0, linedev);
    if (r != 0 || !is_open(linedev))
        return -1;
    std::lock_guard<std::mutex> g(g_lock);
    g_attr[linedev] = attr;
    return 0;
}

// An open line whose attribute was not set answers 0 with a value of 0; only a line that is not
// open gives -1.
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
    // The state and the return value are chosen under separate names, so a test can combine any
    // state with a failing call. The other state queries here work the same way.
    if (statep)
        *statep = static_cast<unsigned>(qn5_result("bchan_state", 0));
    return call("cc_GetBChanState", 0, linedev);
}
QN5_EXPORT int tk_setevtmsk(int devh, int event, unsigned short bitmask, int action) {
    return call("tk_setevtmsk", 0, devh, event, bitmask, action);
}
QN5_EXPORT int tk_getctinfo(int devh, CT_DEVINFO *ct) {
    if (ct) {
        // Cleared first, so that the fields a test cannot choose are zero and not leftovers of the
        // caller.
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
// Reading consumes the word: a second call also returns 0 but leaves *wordp untouched, so the
// caller must preset it to notice that nothing was there.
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
// Fails unless a test chooses otherwise, and does not write to valuep even then.
QN5_EXPORT int cc_GetCallInfo(CRN crn, int info_id, void *valuep) {
    return call("cc_GetCallInfo", -1, crn, info_id, P(valuep));
}

// The hook is stored before the answer is looked up, so it is installed even when the test makes
// this call fail. A null hook stops the posting.
QN5_EXPORT int cc_WorkingUnderUC(CC_PUTEVT_FN hook) {
    g_hook = hook;
    ucis_PutEvt = hook;
    return call("cc_WorkingUnderUC", 0);
}

// Call operations the adapter forwards: recorded, answering the chosen
// result (else 0).
QN5_EXPORT int cc_AcceptCall(CRN crn, int rings, unsigned mode) { return call("cc_AcceptCall", 0, crn, rings, mode); }
QN5_EXPORT int cc_AnswerCall(CRN crn, int rings, unsigned mode) { return call("cc_AnswerCall", 0, crn, rings, mode); }
QN5_EXPORT int cc_CallProgress(CRN crn, int ind) { return call("cc_CallProgress", 0, crn, ind); }
QN5_EXPORT int cc_DropCall(CRN crn, int cause, unsigned mode) { return call("cc_DropCall", 0, crn, cause, mode); }
QN5_EXPORT int cc_GetBilling(CRN crn, char *buf) { return call("cc_GetBilling", 0, crn, P(buf)); }
QN5_EXPORT int cc_ReqANI(CRN crn, char *buf, int type, unsigned mode) {
    // The result is fixed before the event is posted, and the event is posted even if that result
    // is a failure. That lets a test deliver a task failure and then have the request return -1.
    // buf is not filled.
    int r = call("cc_ReqANI", 0, crn, P(buf), type, mode);
    fire_during_call("cc_ReqANI", crn);
    return r;
}
QN5_EXPORT int cc_Restart(int dev, unsigned mode) { return call("cc_Restart", 0, dev, mode); }
QN5_EXPORT int cc_SetBilling(CRN crn, int type, CC_RATE *rate, unsigned mode) {
    int r = call("cc_SetBilling", 0, crn, type, P(rate), mode);
    fire_during_call("cc_SetBilling", crn);
    return r;
}
QN5_EXPORT int cc_SetCallingNum(int dev, char *number) { return call("cc_SetCallingNum", 0, dev, number); }
QN5_EXPORT int cc_SetInfoElem(int dev, IE_BLK *ie) {
    // The block is a 2-byte length followed by that many bytes, so a length of 3 records 5 bytes.
    // The mask keeps a signed length from turning into a negative count. The temporary string
    // lives until call has returned, so its c_str() stays valid.
    return call("cc_SetInfoElem", 0, dev, (ie ? hex(ie, 2 + (ie->length & 0xFFFF)) : std::string("NULL")).c_str());
}
QN5_EXPORT int cc_SndMsg(CRN crn, int type, IE_BLK *ie) {
    return call("cc_SndMsg", 0, crn, type, (ie ? hex(ie, 2 + (ie->length & 0xFFFF)) : std::string("NULL")).c_str());
}
QN5_EXPORT int cc_TermRegisterResponse(int dev, TERM_BLK *t) {
    return call("cc_TermRegisterResponse", 0, dev, (t ? hex(t, TERM_BLK_SZ) : std::string("NULL")).c_str());
}
QN5_EXPORT int cc_CallAck(CRN crn, int second, int msg) { return call("cc_CallAck", 0, crn, second, msg); }
QN5_EXPORT int cc_GetVer(int dev, unsigned *ma, unsigned *mi) {
    if (ma)
        *ma = 1;
    if (mi)
        *mi = 2;
    return call("cc_GetVer", 0, dev);
}
// The default answer is 16 here, not 0 as for most calls.
QN5_EXPORT int cc_CauseValue(int dev) { return call("cc_CauseValue", 16, dev); }
QN5_EXPORT int cc_ReleaseCall(CRN crn) { return call("cc_ReleaseCall", 0, crn); }
QN5_EXPORT int cc_GetMoreDigits(CRN crn, int n, int timeout, unsigned mode) {
    return call("cc_GetMoreDigits", 0, crn, n, timeout, mode);
}
QN5_EXPORT int cc_GetEvtMsk(int dev, unsigned *maskp) {
    if (maskp)
        *maskp = static_cast<unsigned>(qn5_result("evtmsk", 0));
    return call("cc_GetEvtMsk", 0, dev, P(maskp));
}
QN5_EXPORT int cc_StartTrace(int dev, char *path) { return call("cc_StartTrace", 0, dev, path); }
QN5_EXPORT int cc_StopTrace(int dev) { return call("cc_StopTrace", 0, dev); }
QN5_EXPORT int cc_WaitCall(int dev, CRN *crnp, void *wait, int timeout, unsigned mode) {
    int r = call("cc_WaitCall", 0, dev, P(crnp), P(wait), timeout, mode);
    // Looked up ahead of the event because both use it: a synchronous caller gets it through crnp,
    // and the posted event carries it in its data. An asynchronous wait leaves *crnp alone, since
    // the caller learns the reference from the event.
    unsigned crn = static_cast<unsigned>(qn5_result("waitcall_crn", 0x51));
    if (r == 0 && crnp && mode == 0)
        *crnp = crn;
    fire_during("cc_WaitCall", dev, crn);
    return r;
}
// Answers the frame a test set under "frame" (an L2_BLK).
QN5_EXPORT int cc_GetFrame(int dev, L2_BLK *l2) {
    // The test's block is read at the time of the call, so it must still exist then. With no frame
    // set, *l2 stays unchanged and the call still answers 0.
    if (auto *f = static_cast<const L2_BLK *>(qn5_result_ptr("frame", nullptr)); f && l2)
        *l2 = *f;
    return call("cc_GetFrame", 0, dev, P(l2));
}
QN5_EXPORT int cc_HoldCall(CRN crn, unsigned mode) { return call("cc_HoldCall", 0, crn, mode); }
QN5_EXPORT int cc_HoldAck(CRN crn) { return call("cc_HoldAck", 0, crn); }
QN5_EXPORT int cc_HoldRej(CRN crn, int cause) { return call("cc_HoldRej", 0, crn, cause); }
QN5_EXPORT int cc_RetrieveCall(CRN crn, unsigned mode) { return call("cc_RetrieveCall", 0, crn, mode); }
QN5_EXPORT int cc_RetrieveAck(CRN crn) { return call("cc_RetrieveAck", 0, crn); }
QN5_EXPORT int cc_RetrieveRej(CRN crn, int cause) { return call("cc_RetrieveRej", 0, crn, cause); }
QN5_EXPORT int cc_SndFrame(int dev, L2_BLK *l2) {
    // The 4 bytes in front of the data are recorded along with it, so a frame of length 3 gives 7
    // bytes.
    return call("cc_SndFrame", 0, dev, (l2 ? hex(l2, 4 + l2->length) : std::string("NULL")).c_str());
}
QN5_EXPORT int cc_GetNetCRV(CRN crn, unsigned *crv) {
    if (crv)
        *crv = static_cast<unsigned>(qn5_result("net_crv", 0));
    return call("cc_GetNetCRV", 0, crn, P(crv));
}
QN5_EXPORT int cc_GetSigInfo(void *v, int id, void *evt) { return call("cc_GetSigInfo", 0, P(v), id, P(evt)); }
QN5_EXPORT int cc_GetInfoElem(int dev, IE_BLK *ie) { return call("cc_GetInfoElem", 0, dev, P(ie)); }
QN5_EXPORT int cc_ReleaseCallEx(CRN crn, unsigned mode) { return call("cc_ReleaseCallEx", 0, crn, mode); }
QN5_EXPORT int cc_GetDChanState(int dev, unsigned *st) {
    if (st)
        *st = static_cast<unsigned>(qn5_result("dchan_state", 0));
    return call("cc_GetDChanState", 0, dev, P(st));
}
QN5_EXPORT int cc_SetChanState(int dev, unsigned st, unsigned mode) {
    return call("cc_SetChanState", 0, dev, st, mode);
}
QN5_EXPORT int cc_SetMinDigits(int dev, int n) { return call("cc_SetMinDigits", 0, dev, n); }
QN5_EXPORT int cc_SetParm(int dev, unsigned parm, int value) { return call("cc_SetParm", 0, dev, parm, value); }

// Calls of outgoing calls, tones, data links and messages without call
// reference: the blocks are recorded as their bytes.
QN5_EXPORT int cc_MakeCall(int dev, CRN *crnp, char *number, MAKECALL_BLK *mc, int timeout, unsigned mode) {
    // Only the bytes before the first buffer pointer are recorded, as addresses differ from run to
    // run. " +ptr" marks that at least one of the two buffers was given.
    std::string blk = "NULL";
    if (mc)
        blk = hex(mc, offsetof(MAKECALL_BLK, usrinfo_bufp)) + ((mc->usrinfo_bufp || mc->nsfc_bufp) ? " +ptr" : "");
    int r = call("cc_MakeCall", 0, dev, number, blk.c_str(), timeout, mode);
    // A successful call gets its reference in either mode, 0x41 unless chosen. The event posted
    // next is given no reference, so those data bytes are zero.
    if (r == 0 && crnp)
        *crnp = static_cast<CRN>(qn5_result("makecall_crn", 0x41));
    fire_during("cc_MakeCall", dev);
    return r;
}
QN5_EXPORT int cc_PlayTone(int dev, TONE_PARM *tone, void *rfu, unsigned mode) {
    // A non-null rfu is dumped as 16 bytes, so it has to point to at least that many.
    int r = call("cc_PlayTone", 0, dev, (tone ? hex(tone, TONE_PARM_SZ) : std::string("NULL")).c_str(),
                 (rfu ? hex(rfu, 16) : std::string("NULL")).c_str(), mode);
    fire_during("cc_PlayTone", dev);
    return r;
}
QN5_EXPORT int cc_StopTone(int dev, unsigned mode) { return call("cc_StopTone", 0, dev, mode); }
QN5_EXPORT int cc_ToneRedefine(int dev, unsigned char sig, TONE_PARM *tone, unsigned mode) {
    return call("cc_ToneRedefine", 0, dev, sig, (tone ? hex(tone, TONE_PARM_SZ) : std::string("NULL")).c_str(), mode);
}
QN5_EXPORT int cc_GetDLinkState(int dev, DLINK *link, unsigned *statep) {
    if (statep)
        *statep = static_cast<unsigned>(qn5_result("dlink_state", 0));
    return call("cc_GetDLinkState", 0, dev, (link ? hex(link, sizeof *link) : std::string("NULL")).c_str());
}
// Records the state that is passed in. A null statep is written as 0 and looks the same in the
// journal as a state of 0.
QN5_EXPORT int cc_SetDLinkState(int dev, DLINK *link, unsigned *statep) {
    return call("cc_SetDLinkState", 0, dev, (link ? hex(link, sizeof *link) : std::string("NULL")).c_str(),
                statep ? *statep : 0u);
}
// Answers the message a test set under "noncall_msg" (a NONCRN_BLK).
QN5_EXPORT int cc_GetNonCallMsg(int dev, NONCRN_BLK *msg) {
    // As with cc_GetFrame, the test keeps ownership of the message and msg stays untouched when
    // none is set.
    if (auto *m = static_cast<const NONCRN_BLK *>(qn5_result_ptr("noncall_msg", nullptr)); m && msg)
        *msg = *m;
    return call("cc_GetNonCallMsg", 0, dev);
}
QN5_EXPORT int cc_SndNonCallMsg(int dev, int crn_type, int type, NONCRN_BLK *msg) {
    // The header up to data is followed by as many bytes as length says. The cast to unsigned
    // short keeps a large length from becoming negative.
    std::string b = msg ? hex(msg, offsetof(NONCRN_BLK, data) + static_cast<unsigned short>(msg->length)) : "NULL";
    return call("cc_SndNonCallMsg", 0, dev, crn_type, type, b.c_str());
}

// Run-time configuration: blocks are recorded as their bytes; a get answers
// the value a test chose ("parm_<id>", "parmex_<id>" as text, "dlink_tei",
// "dlink_cfgstate", "dlink_protocol").
QN5_EXPORT int cc_GetParm(int dev, unsigned parm, unsigned *v) {
    // Long enough for the prefix and the ten digits of the largest 32-bit id.
    char key[24];
    std::snprintf(key, sizeof key, "parm_%u", parm);
    if (v)
        *v = static_cast<unsigned>(qn5_result(key, 0));
    return call("cc_GetParm", 0, dev, parm, P(v));
}
QN5_EXPORT int cc_SetParmEx(int dev, unsigned parm, PARM_INFO *info) {
    // One length byte plus the data: a parmdatalen of 3 records 4 bytes.
    return call("cc_SetParmEx", 0, dev, parm, (info ? hex(info, 1u + info->parmdatalen) : std::string("NULL")).c_str());
}
QN5_EXPORT int cc_GetParmEx(int dev, unsigned parm, PARM_INFO *info) {
    char key[24];
    std::snprintf(key, sizeof key, "parmex_%u", parm);
    if (info) {
        const char *text = static_cast<const char *>(qn5_result_ptr(key, nullptr));
        // An unset parameter is reported as length 0. The text is copied without its terminator,
        // so readers have to go by parmdatalen, and a test's text must fit into parmdata.
        std::size_t n = text ? std::strlen(text) : 0;
        info->parmdatalen = static_cast<unsigned char>(n);
        if (n)
            std::memcpy(info->parmdata, text, n);
    }
    return call("cc_GetParmEx", 0, dev, parm);
}
QN5_EXPORT int cc_SetDLinkCfg(int dev, DLINK *link, DLINK_CFG *cfg) {
    return call("cc_SetDLinkCfg", 0, dev, (link ? hex(link, sizeof *link) : std::string("NULL")).c_str(),
                (cfg ? hex(cfg, sizeof *cfg) : std::string("NULL")).c_str());
}
QN5_EXPORT int cc_GetDLinkCfg(int dev, DLINK *link, DLINK_CFG *cfg) {
    // The link only goes into the journal and does not select the answer: each link of a line gets
    // the same three values.
    if (cfg) {
        cfg->tei = static_cast<signed char>(qn5_result("dlink_tei", 0));
        cfg->state = static_cast<int>(qn5_result("dlink_cfgstate", 0));
        cfg->protocol = static_cast<int>(qn5_result("dlink_protocol", 0));
    }
    return call("cc_GetDLinkCfg", 0, dev, (link ? hex(link, sizeof *link) : std::string("NULL")).c_str());
}
QN5_EXPORT int cc_SetDChanCfg(int dev, DCHAN_CFG *cfg) {
    return call("cc_SetDChanCfg", 0, dev, (cfg ? hex(cfg, DCHAN_CFG_SZ) : std::string("NULL")).c_str());
}

// ---- For tests ------------------------------------------------------------

// Posts an event through the installed hook; -1 when none is installed.
QN5_EXPORT int tkirec_fire(int linedev, unsigned evt, int len, void *data, int err) {
    // The same -1 can also come from the hook itself, so a test that has to tell them apart checks
    // whether cc_WorkingUnderUC was recorded.
    if (!g_hook)
        return -1;
    return g_hook(linedev, evt, len, data, err);
}
// The name a line device was opened with, NULL when it is not open.
QN5_EXPORT const char *tkirec_open_name(int linedev) {
    // The pointer refers to the string in the map and is valid only until the line is closed.
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_open.find(linedev);
    return it == g_open.end() ? nullptr : it->second.c_str();
}
// Lets a test check that the adapter closed each line it had opened.
QN5_EXPORT int tkirec_open_count(void) {
    std::lock_guard<std::mutex> g(g_lock);
    return static_cast<int>(g_open.size());
}
// A call of a line device with its called and calling numbers.
QN5_EXPORT void tkirec_set_call(unsigned crn, int linedev, const char *dnis, const char *ani) {
    // The line does not have to be open. A null number is stored as an empty text, for which
    // cc_GetDNIS and cc_GetANI answer -1. Setting the same reference again replaces all three
    // values.
    std::lock_guard<std::mutex> g(g_lock);
    g_crn_line[crn] = linedev;
    g_dnis[crn] = dnis ? dnis : "";
    g_ani[crn] = ani ? ani : "";
}

}  // extern "C"
