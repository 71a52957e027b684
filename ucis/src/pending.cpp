// Library-table operations not yet served by this build (run-time
// configuration): refused with -1 and ISDN error 906.
#include "adapter.h"
#include "ucis_entries.h"

extern "C" {

int ucis_GetConfigData(int, int, UCParmBlk *) {
    cc_seterror(E_ISBADPAR);
    return -1;
}
int ucis_SetConfigData(int, int, UCParmBlk *) {
    cc_seterror(E_ISBADPAR);
    return -1;
}
int ucis_QueryConfigData(int, int, UCParmBlk *) {
    cc_seterror(E_ISBADPAR);
    return -1;
}

}  // extern "C"
