// The fifteen extensions of the line-device table's extension entry, each
// called by the dispatcher with the request it was given.
#pragma once

#include "parmwalk.h"
#include "ucis.h"

namespace ucis {

struct ExtCall {
    int dev;
    unsigned crn;
    const UCParmBlk *parms;
    UCParmBlk **retp;
    unsigned mode;

    WalkFor in(const char *func) const { return {dev, crn, func}; }
};

// Reads with an answer block.
int ext_GetBChanState(const ExtCall &x);
int ext_GetDChanState(const ExtCall &x);
int ext_GetDLinkState(const ExtCall &x);
int ext_GetEndPoint(const ExtCall &x);
int ext_GetFrame(const ExtCall &x);
int ext_GetNetCRV(const ExtCall &x);
int ext_GetNonCallMsg(const ExtCall &x);

// Requests and sends.
int ext_CallProgress(const ExtCall &x);
int ext_SetDLinkState(const ExtCall &x);
int ext_SndFrame(const ExtCall &x);
int ext_SndMsg(const ExtCall &x);
int ext_SndNonCallMsg(const ExtCall &x);

// Tones.
int ext_PlayTone(const ExtCall &x);
int ext_StopTone(const ExtCall &x);
int ext_ToneRedefine(const ExtCall &x);

// The rules of the data-link address (CES and SAPI, one byte each).
#define UCIS_DLINK_RULES                                                                                               \
    {UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 1, false, "UCIS_PARM_DLINK_CES"}, {                                          \
        UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI, 1, false, "UCIS_PARM_DLINK_SAPI"                                         \
    }
// The rule of element data (at most UCIS_MAXLEN_IEDATA bytes).
#define UCIS_IEDATA_RULE                                                                                               \
    { UCIS_SET_IE, UCIS_PARM_IEDATA, UCIS_MAXLEN_IEDATA, true, "UCIS_PARM_IEDATA" }

}  // namespace ucis
