// Hold and retrieve: asking the network to hold or retrieve a call (waited
// for as the mode says), and answering the peer's own requests, which only
// send.
#include "calls/command.h"

using namespace isdn;

namespace {

// A message that is sent and not waited for.
int answer_peer(const char *fn, unsigned sub, bool cause, bool first170, CRN crn, int value) {
    return send_on_call({fn, sub, cause, {}, true, 0, 0, -1, first170, false}, crn, EV_ASYNC, value);
}

}  // namespace

extern "C" {

int cc_HoldCall(CRN crn, unsigned int mode) {
    return send_on_call({"cc_HoldCall",
                         CALL_HOLD,
                         false,
                         {CALL_HOLD_ACK, CALL_HOLD_REJ, ISDN_RESTART, CALL_DISC, ISDN_ERROR},
                         false,
                         CCEV_HOLDCALL,
                         CCEV_TASKFAIL,
                         40,
                         false,
                         false},
                        crn, mode, 0);
}

int cc_RetrieveCall(CRN crn, unsigned int mode) {
    return send_on_call({"cc_RetrieveCall",
                         CALL_RETRIEVE,
                         false,
                         {CALL_RET_ACK, CALL_RET_REJ, ISDN_RESTART, CALL_DISC, ISDN_ERROR},
                         false,
                         CCEV_RETRIEVECALL,
                         CCEV_TASKFAIL,
                         40,
                         false,
                         false},
                        crn, mode, 0);
}

int cc_HoldAck(CRN crn) { return answer_peer("cc_HoldAck", CALL_HOLD_ACK, false, false, crn, 0); }
int cc_HoldRej(CRN crn, int cause) { return answer_peer("cc_HoldRej", CALL_HOLD_REJ, true, true, crn, cause); }
int cc_RetrieveAck(CRN crn) { return answer_peer("cc_RetrieveAck", CALL_RET_ACK, false, true, crn, 0); }
int cc_RetrieveRej(CRN crn, int cause) { return answer_peer("cc_RetrieveRej", CALL_RET_REJ, true, true, crn, cause); }
}
