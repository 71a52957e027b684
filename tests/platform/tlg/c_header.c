/* The public header used from C: compiled as C into the test program. */
#include "tlg.h"

int tlg_c_header_trace(void) {
    TLG_HANDLE m = 0, l = 0;
    if (TlgGetModuleHandle("c.module", &m) != 0 || TlgGetLabelHandle("c.label", &l) != 0)
        return -1;
    TlgTraceVarg(m, 1, l, "from C %d", 1);
    return 0;
}
