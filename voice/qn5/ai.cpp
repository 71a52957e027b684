// The ai_ device interface: reaches the second-generation library's QN5ai_*
// entries directly, without tracing and without a last error. An entry the
// library did not export answers -1.
#include "qn5_bind.h"

extern "C" {

int ai_open(char *name) {
    // The library must own the name before its ai_ open is asked.
    if (_vc_qn5_isdefault(vc_QueryDevice_ID))
        return -1;
    if (vcx::entry_fn<int(const char *)>(vc_QueryDevice_ID)(name) != 0)
        return -1;
    if (_vc_qn5_isdefault(QN5ai_open_ID))
        return -1;
    return vcx::entry_fn<int(char *)>(QN5ai_open_ID)(name);
}

int ai_close(int dev) {
    if (_vc_qn5_isdefault(QN5ai_close_ID))
        return -1;
    return vcx::entry_fn<int(int)>(QN5ai_close_ID)(dev);
}

int ai_getxmitslot(int dev, SC_TSINFO *sc_tsinfop) {
    if (_vc_qn5_isdefault(QN5ai_getxmitslot_ID))
        return -1;
    return vcx::entry_fn<int(int, SC_TSINFO *)>(QN5ai_getxmitslot_ID)(dev, sc_tsinfop);
}
}
