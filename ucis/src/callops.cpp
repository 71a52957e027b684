// The call operations that translate: release, more information, service
// responses, event masks and user information. A synchronous request that
// waits for its completion through the event runtime marks its line device
// (mode 0) only while it runs: the mark is taken off when it returns,
// whatever its result, so later asynchronous completions reach the core.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "adapter.h"
#include "evtable.h"
#include "incoming.h"
#include "isdnlib.h"
#include "parmblk.h"
#include "parmwalk.h"
#include "sync_mark.h"
#include "ucis_entries.h"

using ucis::Label;
using ucis::SyncMark;
using ucis::trace;

namespace {

constexpr unsigned UCEV_SENDMOREINFO = 0x865, UCEV_RELEASECALL = 0x859;
constexpr std::size_t kMaxDigits = 127;
constexpr std::size_t kAniBufSize = 48;

int bad_arg(const char *func, int dev, unsigned crn, const char *why) {
    return ucis::refuse_arg({dev, crn, func}, "%s", why);
}

// Hands the core an event that the adapter makes itself. The data block lives in this stack frame,
// so datap is valid only until the core call returns. The result of that call is not passed on.
void deliver_call_event(int dev, unsigned crn, unsigned uc, bool with_data) {
    unsigned char data[UC_EVTDATA_ALLOC] = {};
    // Call reference and device sit at the unaligned offsets 1 and 5, which is why they are copied
    // bytewise instead of stored through int pointers.
    std::memcpy(data + 1, &crn, 4);
    std::memcpy(data + 5, &dev, 4);
    UCEvtInfo info{};
    info.linedev = dev;
    info.crn = static_cast<int>(crn);
    info.libid = ucis::globals().libid;
    info.uc_evt = static_cast<int>(uc);
    info.datasize = with_data ? UC_EVTDATA_SIZE : 0;
    info.datap = with_data ? data : nullptr;
    ucis::core_call<int>(UCCORE_DELIVER_EVENT, -1, &info);
}

// Receive buffers of the calling-number requests: the call control writes
// the number into one when the network answers, so each belongs to its call
// until the call is dropped or released or its line closed.
struct AniBuffers {
    std::mutex lock;
    std::map<unsigned, std::pair<int, std::unique_ptr<char[]>>> by_crn;

    char *get(unsigned crn, int dev) {
        std::lock_guard<std::mutex> g(lock);
        // operator[] creates an empty slot for a new call, which is then filled. A repeated
        // request for the same crn gets the same buffer back. The pointer is used after the lock
        // is dropped, and it stays valid because the array is on the heap and does not move when
        // the map changes.
        auto &slot = by_crn[crn];
        if (!slot.second)
            slot = {dev, std::make_unique<char[]>(kAniBufSize)};
        return slot.second.get();
    }
    void release(unsigned crn) {
        std::lock_guard<std::mutex> g(lock);
        by_crn.erase(crn);
    }
    // The map is keyed by call, so closing a line has to look through all entries for those whose
    // stored device matches.
    void release_line(int dev) {
        std::lock_guard<std::mutex> g(lock);
        std::erase_if(by_crn, [dev](const auto &kv) { return kv.second.first == dev; });
    }
};
AniBuffers &ani_buffers() {
    static AniBuffers b;
    return b;
}

}  // namespace

namespace ucis {

void release_call_buffers(unsigned crn) { ani_buffers().release(crn); }
void release_line_buffers(int dev) { ani_buffers().release_line(dev); }
char *ani_buffer(unsigned crn, int dev) { return ani_buffers().get(crn, dev); }

}  // namespace ucis

namespace {

// Asks for the calling number into the call's receive buffer; a synchronous
// request marks its line while it waits for the number.
int ask_calling_number(int dev, unsigned crn, unsigned mode) {
    // An asynchronous request passes a null record. For a synchronous one the mark lasts through
    // cc_ReqANI, because the return value is computed before mark is destroyed.
    SyncMark mark(mode == 0 ? ucis::attr_of(dev) : nullptr, ucis::kReqAniAwaited);
    return cc_ReqANI(crn, ucis::ani_buffer(crn, dev), 3, mode);
}

}  // namespace

extern "C" {

int ucis_ReleaseCall(int dev, int crn) {
    unsigned c = static_cast<unsigned>(crn);
    ucis::Guard g(kvrn::Detailed{}, dev, c, __func__, "%s", "");
    g.no_exit();  // ends on its error line or the event it delivers
    int r;
    {
        // The inner block ends the mark as soon as cc_ReleaseCall returns, before the buffers are
        // dropped and the release event is delivered.
        SyncMark mark(ucis::attr_of(dev), ucis::kReleaseAwaited);
        r = cc_ReleaseCall(c);
    }
    // Runs before the result is checked, so the call's number buffer goes even when the release
    // fails. A later request for the call would allocate a new one.
    ucis::release_call_buffers(c);
    if (r != 0) {
        trace(Label::Error, dev, c, __func__, "cc_ReleaseCall failed");
        return g.fail();
    }
    trace(Label::Events, dev, c, __func__, "UCEV_RELEASECALL,Error:0x%X", 0u);
    deliver_call_event(dev, c, UCEV_RELEASECALL, false);
    return g.ret(0);
}

int ucis_ReqMoreInfo(int dev, int crn, int infoid, int count, int timeout, unsigned mode) {
    unsigned c = static_cast<unsigned>(crn);
    ucis::Guard g(kvrn::Detailed{}, dev, c, __func__, "%s", "");
    g.no_exit();  // a request that writes no exit line
    ucis::update_table_new_model();
    int r;
    if (infoid == 264) {
        ucis::UcisAttr *a = nullptr;
        if (mode == 0) {
            // The record to mark is found from the call reference and not from dev. Only a
            // synchronous request needs this lookup, so only there can a bad crn fail before any
            // digits are asked for.
            int line = 0;
            if (cc_CRN2LineDev(c, &line) != 0) {
                trace(Label::Error, dev, c, __func__, " cc_CRN2LineDev failed");
                isdntk_set_lasterr(dev, E_ISBADCRN);
                return g.fail();
            }
            a = ucis::attr_of(line);
        }
        SyncMark mark(a);
        r = cc_GetMoreDigits(c, count, timeout, mode);
    } else if (infoid == 263) {
        r = ask_calling_number(dev, c, mode);
    } else {
        trace(Label::Error, dev, c, __func__, "Invalid infoid=0x%X", static_cast<unsigned>(infoid));
        isdntk_set_lasterr(dev, E_ISBADPAR);
        return g.fail();
    }
    // Runs only for an asynchronous request that was accepted. A synchronous one has already
    // returned with its result by this point.
    if (r == 0 && mode != 0)
        ucis::FillIncomingInfoBuf(c, count);
    return g.ret(r);
}

int ucis_SendMoreInfo(int dev, int crn, int infoid, void *infop, unsigned mode) {
    unsigned c = static_cast<unsigned>(crn);
    ucis::Guard g(kvrn::Detailed{}, dev, c, __func__, "%s", "");
    g.no_exit();  // ends on its error line or the event it delivers
    ucis::update_table_new_model();
    if (mode == 0)
        return bad_arg(__func__, dev, c, "mode==EV_SYNC");
    IE_BLK ie;
    std::memset(&ie, 0, sizeof ie);
    // With no digits supplied, the element is the single byte 0xA1, with no length or type byte
    // after it.
    if (!infop) {
        ie.length = 1;
        ie.data[0] = 0xA1;
    } else {
        const char *digits = *static_cast<char **>(infop);
        // infop points to a char pointer, not to the text itself. Looking at no more than 128
        // characters is enough to tell that a string exceeds 127 without reading on to its end.
        std::size_t n = digits ? strnlen(digits, kMaxDigits + 1) : 0;
        if (!digits || n > kMaxDigits)
            return bad_arg(__func__, dev, c, "digits too long");
        ie.data[0] = infoid == 264 ? 0x70 : 0x6C;
        // The length byte counts the 0x80 byte and the digits, while ie.length counts the two
        // leading bytes as well. For infoid 264 and "123" the data is 70 04 80 31 32 33, with a
        // length byte of 4 and ie.length 6.
        ie.data[1] = static_cast<unsigned char>(n + 1);
        ie.data[2] = 0x80;
        std::memcpy(ie.data + 3, digits, n);
        ie.length = static_cast<short>(n + 3);
    }
    int r = cc_SndMsg(c, 15, &ie);
    if (r == 0) {
        // A successful send is itself the completion here, so the adapter reports it to the core
        // straight away.
        trace(Label::Events, dev, c, __func__, "UCEV_SENDMOREINFO");
        deliver_call_event(dev, c, UCEV_SENDMOREINFO, true);
    }
    return g.ret(r);
}

int ucis_RespService(int dev, int crn, UCParmBlk *blk, unsigned mode) {
    const char *f = __func__;
    unsigned c = static_cast<unsigned>(crn);
    ucis::Guard g(kvrn::Detailed{}, dev, c, f, "%s", "");
    g.no_exit();  // a response that writes no exit line
    if (mode == 0x8000)
        return bad_arg(f, dev, c, "mode == EV_ASYNC");
    TERM_BLK resp;
    unsigned char b[6] = {};
    // Each element sets one byte of the response, and bytes not named stay 0. Any element that
    // fails a check refuses the whole request, and since the response is sent only after the loop,
    // nothing partial goes out.
    for (const UCParmData *e = ucis::parm_first(blk); e; e = ucis::parm_next(blk, e)) {
        if (e->value_size != 1)
            return bad_arg(f, dev, c, "uc_parm_datap->value_size != sizeof(char)");
        unsigned char v = e->value_buf[0];
        bool ok = true;
        switch (e->set_ID) {
        case UCSET_SERVREQ:
            // Parameter 3 is turned into a code: nonzero gives 0 and zero gives 0xF3. Parameters 1
            // and 2 are accepted but change nothing in the response.
            if (e->parm_ID == 3)
                b[2] = v ? 0 : 0xF3;
            else
                ok = e->parm_ID == 1 || e->parm_ID == 2;
            break;
        case UCIS_SET_DLINK:
            if (e->parm_ID == UCIS_PARM_DLINK_CES)
                b[1] = v;
            else if (e->parm_ID == UCIS_PARM_DLINK_SAPI)
                b[0] = v;
            else
                ok = false;
            break;
        case UCIS_SET_SERVREQ: {
            // Maps parameter ids 1 to 4 to byte positions; entry 0 is a filler that the range
            // check never reaches. Ids 1 and 4 both land on byte 3, so the later of the two in the
            // block wins.
            static const int kPos[5] = {-1, 3, 5, 4, 3};
            if (e->parm_ID >= 1 && e->parm_ID <= 4)
                b[kPos[e->parm_ID]] = v;
            else
                ok = false;
            break;
        }
        default: trace(Label::Error, dev, c, f, "Invalid setID=0x%X", e->set_ID); ok = false;
        }
        if (!ok)
            return bad_arg(f, dev, c, "invalid parameter");
    }
    static_assert(sizeof resp == 6, "terminal response is 6 bytes");
    std::memcpy(&resp, b, 6);
    return g.ret(cc_TermRegisterResponse(dev, &resp));
}

int ucis_SetEvtMsk(int dev, unsigned mask, int action) {
    ucis::Guard g(kvrn::Detailed{}, dev, 0, __func__, "%s", "");
    g.no_exit();  // a mask change that writes no exit line
    // Bits 0 to 13 and bit 19 pass; any other bit refuses the whole mask before anything is
    // changed.
    if (mask & ~0x83FFFu)
        return bad_arg(__func__, dev, 0, "(~AllowedMasks) & mask");
    // Pairs of core bit and ISDN bit. Mask 0x102 maps to 0x4 | 0x20 = 0x24 and is sent as 0x4024.
    // An allowed bit without a row, such as 0x10, is ignored, and if no bit maps, the first call
    // is skipped.
    static const unsigned kMap[][2] = {{0x1, 0x1},   {0x2, 0x4},    {0x4, 0x8},
                                       {0x80, 0x80}, {0x100, 0x20}, {0x80000, 0x8000}};
    unsigned mapped = 0;
    for (auto &m : kMap)
        if (mask & m[0])
            mapped |= m[1];
    int r = 0;
    if (mapped)
        r = cc_SetEvtMsk(dev, mapped | 0x4000, action);
    // Action 3 is followed by a second call that passes 0x4000 with action 2, even when no bit was
    // mapped.
    if (action == 3)
        r = cc_SetEvtMsk(dev, 0x4000, 2);
    return g.ret(r);
}

int ucis_SetUserInfo(int dev, int, UCParmBlk *blk) {
    const UCParmData *e = ucis::parm_first(blk);
    // Only the first element of the block is read. The size limit comes before the copy into
    // ie.data, and an empty block is refused by the same test.
    if (!e || e->set_ID != UCIS_SET_IE || e->parm_ID != UCIS_PARM_IEDATA || e->value_size > 254)
        return bad_arg(__func__, dev, 0, "invalid user information");
    IE_BLK ie;
    std::memset(&ie, 0, sizeof ie);
    ie.length = e->value_size;
    std::memcpy(ie.data, e->value_buf, e->value_size);
    return cc_SetInfoElem(dev, &ie);
}

int ucis_GetUserInfo(int dev, int crn, UCParmBlk **blkp) {
    IE_BLK ie;
    std::memset(&ie, 0, sizeof ie);
    // A nonzero crn reads the information of that call; 0 reads what is held for the line device.
    int r = crn != 0 ? cc_GetCallInfo(static_cast<unsigned>(crn), 16, &ie) : cc_GetInfoElem(dev, &ie);
    if (r == 0 && blkp) {
        // A block of its own: the caller's pointer may still hold an older
        // block, or nothing yet.
        UCParmBlk *blk = nullptr;
        // Keeps the length within 0 to 255. On failure this branch is skipped and *blkp keeps its
        // old value.
        int n = ie.length & 0xFF;
        ucis::parm_add_data(&blk, UCIS_SET_IE, 2, n, ie.data);
        *blkp = blk;
    }
    return r;
}

}  // extern "C"

namespace {

// The core's call-acknowledge block: service type at byte 0, then the
// words at bytes 8 and 12.
struct UCCallAckBlk {
    // What the words mean depends on type. word8 is the digit count for types 1 and 4, while type
    // 2 passes both words on to cc_CallAck. For type 4, word12 says what to ask for next.
    int type;
    int rsv;
    int word8;
    int word12;
};

constexpr unsigned UCEV_CALLPROC = 0x866;

// Asks for more called digits as a more-digits acknowledge does.
int ask_more_digits(int dev, unsigned crn, int count, unsigned mode) {
    // The record comes straight from dev, unlike ucis_ReqMoreInfo, which looks the line up from
    // the call. Other modes leave it null.
    ucis::UcisAttr *a = mode == 0 ? ucis::attr_of(dev) : nullptr;
    SyncMark mark(a);
    return cc_GetMoreDigits(crn, count, -1, mode);
}

}  // namespace

extern "C" {

int ucis_CallAck(int dev, int crn, void *ackp, unsigned mode) {
    const char *f = __func__;
    unsigned c = static_cast<unsigned>(crn);
    ucis::Guard g(kvrn::Detailed{}, dev, c, f, "%s", "");
    // A refused acknowledge ends on its error line.
    auto refuse = [&](const char *why) {
        // The exit line is switched off before g.ret, so the error line from bad_arg is the last
        // one written.
        g.no_exit();
        return g.ret(bad_arg(f, dev, c, why));
    };
    if (!ackp)
        return refuse("callack_ptr == NULL");
    const auto *ack = static_cast<const UCCallAckBlk *>(ackp);
    int r = 0;
    switch (ack->type) {
    case 1:
        r = ask_more_digits(dev, c, ack->word8, mode);
        // Type 1 fills the buffer only when the new event model is already on. It does not switch
        // the model itself, whereas types 3 and 4 call update_table_new_model first.
        if (r == 0 && mode != 0 && ucis::event_model().new_model)
            ucis::FillIncomingInfoBuf(c, ack->word8);
        break;
    case 2:
        if (mode != 0)
            return refuse("UCACK_SERVICE_ISDN,mode != EV_SYNC");
        r = cc_CallAck(c, ack->word12, ack->word8);
        break;
    case 3:
        ucis::update_table_new_model();
        r = cc_CallAck(c, 0, 36);
        // The event is made here only for mode 0x8000. A synchronous caller learns the outcome
        // from the return value alone.
        if (r == 0 && mode == 0x8000) {
            trace(Label::Events, dev, c, f, "UCEV_CALLPROC,Error:0x%X", 0u);
            deliver_call_event(dev, c, UCEV_CALLPROC, true);
        }
        break;
    case 4:
        ucis::update_table_new_model();
        r = cc_CallAck(c, 0, 34);
        // The acknowledge must succeed before more is requested. 264 asks for called digits and
        // 263 for the calling number; any other value requests nothing, and the result stays 0.
        if (r == 0) {
            if (ack->word12 == 264)
                r = ask_more_digits(dev, c, ack->word8, mode);
            else if (ack->word12 == 263)
                r = ask_calling_number(dev, c, mode);
        }
        if (r == 0 && mode != 0)
            ucis::FillIncomingInfoBuf(c, ack->word8);
        break;
    // An unknown type calls nothing and returns 0.
    default: break;
    }
    return g.ret(r, "return ret=0x%X");
}

}  // extern "C"

extern "C" {

KVRN_API int ucis_GetEvtMsk(int dev, int *maskp) {
    unsigned isdn = 0;
    int r = cc_GetEvtMsk(dev, &isdn);
    if (r != 0)
        return r;
    // The table of ucis_SetEvtMsk read the other way round. 0x4000, which that function adds to
    // what it sends, has no row here, so 0x4024 comes back as 0x102.
    static const unsigned kMap[][2] = {{0x1, 0x1},   {0x4, 0x2},    {0x8, 0x4},
                                       {0x80, 0x80}, {0x20, 0x100}, {0x8000, 0x80000}};
    unsigned mask = 0;
    for (auto &m : kMap)
        if (isdn & m[0])
            mask |= m[1];
    if (maskp)
        *maskp = static_cast<int>(mask);
    return 0;
}

KVRN_API int ucis_GetVer(int dev, unsigned *majorp, unsigned *minorp) { return cc_GetVer(dev, majorp, minorp); }

// Only the sign of the result is kept: a negative value becomes -1 and anything else 0.
KVRN_API int ucis_CauseValue(int dev) { return cc_CauseValue(dev) < 0 ? -1 : 0; }

}  // extern "C"
