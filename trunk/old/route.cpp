// The bus time-slot routing calls on an old-driver device: these boards do
// not offer them, so a known device gets last error ETK_INVMSG and nothing
// is sent.
#include "otk.h"

namespace {

int not_offered(int handle) {
    if (DV_DEVSTRUCT *devp = tki::otk::device(handle))
        tki::otk::set_lasterr(devp, ETK_INVMSG);
    return -1;
}

}  // namespace

extern "C" {

int otk_assignxmitslot(int handle, SC_TSINFO *, unsigned short) { return not_offered(handle); }
int otk_getctinfo(int handle, CT_DEVINFO *) { return not_offered(handle); }
int otk_getxmitslot(int handle, SC_TSINFO *) { return not_offered(handle); }
int otk_listen(int handle, SC_TSINFO *) { return not_offered(handle); }
int otk_unassignxmitslot(int handle, unsigned short) { return not_offered(handle); }
int otk_unlisten(int handle) { return not_offered(handle); }

}  // extern "C"
