// The function tables of the two first-generation families: the shared
// driver stream's operations and the old per-device driver's.
#include "taglist.h"
#include "tki_ntk.h"
#include "tki_otk.h"

namespace tki {

const TK_FUNCTBL spanfunc = {
    nATTK_BDSGBIT,   nATTK_BDMODE,         nATTK_DNLDVER, nATTK_IDLEST, nATTK_ROMVER,    nATTK_STATUS,  nATTK_TSMODE,
    nATTK_TSSGBIT,   ntk_assignxmitslot,   ntk_close,     ntk_dial,     ntk_getctinfo,   ntk_getevtmsk, ntk_getparm,
    ntk_getxmitslot, ntk_listen,           ntk_mtfcn,     ntk_open,     ntk_rundiag,     ntk_setalrm,   ntk_setevtmsk,
    ntk_setidle,     ntk_setparm,          ntk_setsigmod, ntk_settssig, ntk_settssigsim, ntk_strtdn,    ntk_tstcom,
    ntk_tstdat,      ntk_unassignxmitslot, ntk_unlisten,  ntk_xmitalrm, ntk_xmittone,    ntk_xmitwink,  ntk_sendevt,
    nullptr,  // setexpsig: the public call records it itself
};

const TK_FUNCTBL tkifunc = {
    oATTK_BDSGBIT,   oATTK_BDMODE,         oATTK_DNLDVER, oATTK_IDLEST, oATTK_ROMVER,    oATTK_STATUS,  oATTK_TSMODE,
    oATTK_TSSGBIT,   otk_assignxmitslot,   otk_close,     otk_dial,     otk_getctinfo,   otk_getevtmsk, otk_getparm,
    otk_getxmitslot, otk_listen,           otk_mtfcn,     otk_open,     otk_rundiag,     otk_setalrm,   otk_setevtmsk,
    otk_setidle,     otk_setparm,          otk_setsigmod, otk_settssig, otk_settssigsim, otk_strtdn,    otk_tstcom,
    otk_tstdat,      otk_unassignxmitslot, otk_unlisten,  otk_xmitalrm, otk_xmittone,    otk_xmitwink,  otk_sendevt,
    nullptr,  // setexpsig: the public call records it itself
};

}  // namespace tki
