// The function tables of the two first-generation families. A slot whose
// operation the library does not provide yet holds the typed default of
// the slot: -1 (NULL for the board signalling bits).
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
    qn5_notimpcp,
    qn5_notimpli,
    qn5_notimpli,
    qn5_notimpli,
    qn5_notimpli,
    qn5_notimpli,
    qn5_notimpli,
    qn5_notimpli,
    qn5_notimpiscpus,  // assignxmitslot
    otk_close,
    qn5_notimpicpi,  // dial
    qn5_notimpictp,  // getctinfo
    qn5_notimpiiusp,  // getevtmsk
    qn5_notimpiulvp,  // getparm
    qn5_notimpiscp,  // getxmitslot
    qn5_notimpiscp,  // listen
    qn5_notimpiuci,  // mtfcn
    otk_open,
    qn5_notimpiicp,  // rundiag
    qn5_notimpiui,  // setalrm
    qn5_notimpiiusi,  // setevtmsk
    qn5_notimpiui,  // setidle
    qn5_notimpiulvp,  // setparm
    qn5_notimpiui,  // setsigmod
    qn5_notimpiusi,  // settssig
    qn5_notimpius,  // settssigsim
    qn5_notimpi,  // strtdn
    qn5_notimpii,  // tstcom
    qn5_notimpii,  // tstdat
    qn5_notimpius,  // unassignxmitslot
    qn5_notimpi,  // unlisten
    qn5_notimpibui,  // xmitalrm
    qn5_notimpiui,  // xmittone
    qn5_notimpii,  // xmitwink
    qn5_notimpiulvpsus,  // sendevt
    nullptr,
};

}  // namespace tki
