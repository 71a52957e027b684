// The event hook ucis_ProcessUCEvent: every call-control event of the
// process arrives here, is translated to a generic event and delivered to
// the core through slot 19, or posted unchanged to the event runtime when
// it is not for the core. Also the extension-data getters.
#include <cstdlib>
#include <cstring>

#include "adapter.h"
#include "alarms.h"
#include "evtable.h"
#include "incoming.h"
#include "kql.h"
#include "sync_mark.h"
#include "termreg.h"
#include "ucis_entries.h"

using ucis::Label;
using ucis::trace;

namespace {

constexpr unsigned UCEV_TASKFAIL = 0x801, UCEV_DETECTED = 0x857, UCEV_MOREINFO = 0x863, UCEV_DIALING = 0x861,
                   UCEV_EXTENSION = 0x868;
constexpr int kIsdnDataBytes = 21;

struct Delivery {
    UCEvtInfo info{};
    unsigned char *copy = nullptr;
    void *ext = nullptr;  // extension data placed in the copy
    bool ext_is_block = false;  // a parameter block (else the 4-byte id buffer)

    void set_ext(void *p, bool block) {
        ext = p;
        ext_is_block = block;
        std::memcpy(copy + UC_EVTDATA_EXTP, &p, sizeof p);
    }
};

int deliver(UCEvtInfo *info) { return ucis::core_call<int>(UCCORE_DELIVER_EVENT, -1, info); }

void free_ext(Delivery &d) {
    if (!d.ext)
        return;
    if (d.ext_is_block)
        ucis::core_call<int>(UCCORE_FREE_EXTDATA, -1, d.ext);
    else
        std::free(d.ext);
    d.ext = nullptr;
}

void post_unchanged(int linedev, unsigned evt, int len, void *datap) {
    _kq_putevt(linedev, static_cast<long>(evt), len, datap, 0);
}

// Hands a completion to the synchronous request waiting for it in the
// event runtime; 0.
int to_waiting_request(int linedev, unsigned evt, int len, void *datap, Delivery &d) {
    trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "0x%X,EV_ASYNC", evt);
    post_unchanged(linedev, evt, len, datap);
    std::free(d.copy);
    return 0;
}

}  // namespace

extern "C" {

int ucis_ProcessUCEvent(int linedev, unsigned int evt, int len, void *datap, int err) {
    // The entry line goes under the events label.
    ucis::Guard g(kvrn::Detailed{true, kvrn::Lbl::InEvents}, linedev, 0, "ucis_ProcessUCEvent",
                  "evt=0x%X,len=%d,datap=0x%lX,err=0x%X", evt, len, reinterpret_cast<unsigned long>(datap),
                  static_cast<unsigned>(err));
    // An event handed on before it reaches the core ends on the line that
    // says where it went.
    auto handed_on = [&g](int r) {
        g.no_exit();
        return g.ret(r);
    };
    ucis::EventModel &m = ucis::event_model();
    int dlen = datap && len > 0 ? len : 0;

    Delivery d;
    d.copy = static_cast<unsigned char *>(std::calloc(1, UC_EVTDATA_ALLOC));
    if (!d.copy)
        return handed_on(0);
    d.info.linedev = linedev;
    d.info.libid = ucis::globals().libid;
    d.info.datasize = UC_EVTDATA_SIZE;
    d.info.datap = d.copy;
    bool task_failure = false;
    bool offered_to_wait = false;

    switch (evt) {
    case 0x809:
        if (m.new_model) {
            trace(Label::Info, linedev, 0, "ucis_ProcessUCEvent", "CallSetChanStateAlarm(CCEV_SETCHANSTATE)");
            ucis::CallSetChanStateAlarm(linedev, dlen, datap, err);
        }
        // The alarms are posted also when a synchronous request waits for it.
        if (ucis::take_awaited(ucis::attr_of(linedev), evt))
            return handed_on(to_waiting_request(linedev, evt, dlen, datap, d));
        break;
    case 0x864:
        if (m.new_model) {
            ucis::CallServiceAlarm(linedev, dlen, datap, err);
            trace(Label::Info, linedev, 0, "ucis_ProcessUCEvent", "CallServiceAlarm(CCEV_SERVICE)");
        }
        break;
    case 0x82E:
        if (m.new_model) {
            trace(Label::Info, linedev, 0, "ucis_ProcessUCEvent", "CallDChanAlarm(CCEV_D_CHAN_STATUS)");
            ucis::CallDChanAlarm(linedev, dlen, datap, err);
        }
        break;
    case 0x824:
        trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "CCEV_OFFERED, Posting UCEV_DETECTED");
        d.info.uc_evt = UCEV_DETECTED;
        deliver(&d.info);
        // A synchronous wait for a call gets the offered call as well, after
        // the core has both deliveries and so knows the call.
        offered_to_wait = ucis::take_awaited(ucis::attr_of(linedev), evt);
        break;
    case 0x833:
        trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "CCEV_UNBLOCKED,return 0");
        std::free(d.copy);
        return handed_on(0);
    case 0x84C:
        trace(Label::Info, linedev, 0, "ucis_ProcessUCEvent", "FillSPIDBlkToUCParmBlk(CCEV_TERM_REGISTER)");
        d.set_ext(ucis::spid_block(datap, dlen), true);
        break;
    case 0x84E:
        trace(Label::Info, linedev, 0, "ucis_ProcessUCEvent", "FillUSPIDBlkToUCParmBlk(CCEV_RCVTERMREG_ACK)");
        d.set_ext(ucis::uspid_block(datap, dlen), true);
        break;
    case 0x84F:
        trace(Label::Info, linedev, 0, "ucis_ProcessUCEvent", "FillTermNackBlkToUCParmBlk(CCEV_RCVTERMREG_NACK)");
        d.set_ext(ucis::nack_block(datap, dlen), true);
        break;
    case 0x80C:
    case 0x851:
    case 0x852:
    case 0x853:
    case 0x854:
    case 0x855:
    case 0x856:
        trace(Label::Info, linedev, 0, "ucis_ProcessUCEvent", "Checking mode for evt=0x%X ", evt);
        if (ucis::take_waiting(ucis::attr_of(linedev)))
            return handed_on(to_waiting_request(linedev, evt, dlen, datap, d));
        break;
    default:
        // The completion a synchronous request of the line device waits for.
        if (ucis::take_awaited(ucis::attr_of(linedev), evt))
            return handed_on(to_waiting_request(linedev, evt, dlen, datap, d));
        break;
    }

    if (!(evt & 0x800)) {
        trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "0x%X,non-UC Event", evt);
        post_unchanged(linedev, evt, dlen, datap);
        free_ext(d);
        std::free(d.copy);
        return handed_on(0);
    }

    unsigned uc = m.table[evt & 0xFF];
    d.info.uc_evt = static_cast<int>(uc);
    if (datap) {
        std::memcpy(d.copy, datap, static_cast<std::size_t>(dlen < kIsdnDataBytes ? dlen : kIsdnDataBytes));
        int crn = 0;
        std::memcpy(&crn, d.copy + 1, 4);
        d.info.crn = crn;
    }
    if (uc == UCEV_DIALING) {
        trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "UCEV_NULL");
        UCEvtInfo empty = d.info;
        empty.uc_evt = 0;
        empty.datasize = 0;
        empty.datap = nullptr;
        deliver(&empty);
    } else if (uc == UCEV_EXTENSION) {
        trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "UCEV_EXTENSION");
        int id = ucis::ext_id_of(evt);
        if (id != 0) {
            auto *buf = static_cast<unsigned char *>(std::calloc(1, 4));
            if (buf) {
                buf[0] = static_cast<unsigned char>(id);
                free_ext(d);
                d.set_ext(buf, false);
            }
        } else {
            task_failure = true;
        }
    }
    if (m.new_model && uc == UCEV_MOREINFO) {
        trace(Label::Events, linedev, static_cast<unsigned>(d.info.crn), "ucis_ProcessUCEvent", "UCEV_MOREINFO");
        unsigned char ie[2 + 264] = {};
        unsigned crn = static_cast<unsigned>(d.info.crn);
        int ies_len = 0;
        if (cc_GetCallInfo(crn, 16, ie) == 0) {
            ies_len = ie[0] | (ie[1] << 8);
            if (ies_len > 264)
                ies_len = 264;
        }
        int cause = ucis::FillIncomingCallsInfo(linedev, crn, ie + 2, ies_len, 264);
        std::memcpy(d.copy + 9, &cause, 4);
    }

    if (!task_failure) {
        trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "uc_ep_ProcessUCEvent(evtinfo.uc_evt=0x%X)", uc);
        if (deliver(&d.info) == UCCORE_E_NOTCORE) {
            trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "0x%X,non-UC LineDev", uc);
            // The core will never release the extension data of a refused event.
            free_ext(d);
            post_unchanged(linedev, uc, dlen, datap);
        } else if (offered_to_wait) {
            trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "0x%X,EV_ASYNC", evt);
            post_unchanged(linedev, evt, dlen, datap);
        }
    } else {
        trace(Label::Events, linedev, 0, "ucis_ProcessUCEvent", "uc_ep_ProcessUCEvent(UCEV_TASKFAIL)");
        d.info.uc_evt = UCEV_TASKFAIL;
        deliver(&d.info);
    }
    std::free(d.copy);
    return g.ret(0, "return 0");
}

int ucis_GetExtEvtDatap(void **outp, void *evtdatap) {
    if (outp)
        *outp = nullptr;
    if (outp && evtdatap)
        std::memcpy(outp, static_cast<unsigned char *>(evtdatap) + UC_EVTDATA_EXTP, sizeof(void *));
    return 0;
}

int ucis_FreeExtEvtDatap(void *p, int uc_evt) {
    if (static_cast<unsigned>(uc_evt) == UCEV_EXTENSION)
        std::free(p);
    else
        ucis::core_call<int>(UCCORE_FREE_EXTDATA, -1, p);
    return 0;
}

}  // extern "C"
