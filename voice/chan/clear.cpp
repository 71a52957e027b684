// Two pure helpers that clear application records before use: the
// call-progress parameters (VC_CAP) and a termination table (DV_TPT), whose
// chaining fields are kept so the table can be filled again in place.
#include "vc_core.h"
#include "vcxx_chan.h"

extern "C" {

void vc_clrcap(VC_CAP *capp) {
    vcx::tr_enter(0, "vc_clrcap");
    if (capp)
        std::memset(capp, 0, sizeof *capp);
    vcx::tr_exit(0, "vc_clrcap", 0);
}

int vc_clrtpt(DV_TPT *tptp, int size) {
    vcx::tr_enter(0, "vc_clrtpt");
    DV_TPT *t = tptp;
    for (int i = 0; t && i < size; ++i) {
        DV_TPT *next;
        switch (t->tp_type & 7) {
        case IO_CONT:
        case 1: next = t + 1; break;
        case IO_LINK: next = t->tp_nextp; break;
        default: next = nullptr;
        }
        t->tp_termno = 0;
        t->tp_length = 0;
        t->tp_flags = 0;
        t->tp_data = 0;
        t->rfu = 0;
        t = next;
    }
    vcx::tr_exit(0, "vc_clrtpt", 0);
    return 0;
}
}
