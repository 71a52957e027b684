// Shared steps of the ISDN event and reply decoders: the call-message steps
// (CRN from the call id, the call structure, its change, the element walk
// and the posting order) over a table row, the incoming call, and the
// status of a line message.
#pragma once

#include "isdn.h"

namespace isdn {

enum class Start { Zero, Hdr2, Three };
enum class Change { None, Disc, Incoming, Reject, CauseHdr2, Connect, Cleared, RejCause, MoreDigits, Dealloc };
enum class Err { Zero, Cause, CauseOr200, CauseUnlessNotReady };
enum class Order { After, Before, Instead };

struct CallRow {
    unsigned sub;
    unsigned event;
    Start start;
    Change change;
    Err err;
    Order order;
};

// The row of message code sub in rows, or null.
template <class R, std::size_t N> const R *row_of(const R (&rows)[N], unsigned sub) {
    for (const R &r : rows)
        if (r.sub == sub)
            return &r;
    return nullptr;
}

// Decodes a call message (or call reply) by its row.
void call_message(int dev, const In &m, EvtData &ed, const CallRow &row);

// The error of a status: 0, or status | 0x100.
inline int status_err(int status) { return status ? (status | 0x100) : 0; }

// ISDN_RETANI, ISDN_ERROR and ISDN_PUTEVT, decoded alike as message and reply.
void retani(int dev, const In &m, EvtData &ed);
void isdn_error(int dev, const In &m, EvtData &ed);
void putevt(int dev, const In &m, EvtData &ed);
// A received frame: L2FRAME when queued, L2NOBFFR when not.
void getframe(int dev, const In &m, EvtData &ed);

// The decoders of one message for a bound line device.
void mt_event(int dev, const In &m);
void mt_reply(int dev, NTK_DEVSTRUCT *devp, unsigned ident, unsigned proto, const In &m);

}  // namespace isdn

extern "C" {
KVRN_API_BEGIN
// The ISDN retriever of the shared stream, the ISDN family's entry for the
// messages the frame hands on (core/family.cpp).
EV_EBLK *is_evtretriever(int ddd, unsigned char *ctl, int ctllen, unsigned char *data, int datalen);
KVRN_API_END
}
