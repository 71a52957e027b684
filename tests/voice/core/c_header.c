/* The public headers compile as C, and a C program can use their records. */
#include <stddef.h>

#include "vcxx.h"
#include "vcxx_internal.h"

int main(void) {
    VC_DEVSTRUCT d = {0};
    VC_CST cst = {DE_RINGS, 3};
    d.dv_digcntp = NULL;
    d.dv_flags = VC_SEND_IDLE | VC_RCV_IDLE;
    if (d.dv_parmvalp != NULL || cst.cst_event != 1)
        return 1;
    if (KVD_CMD != 164 || KVD_RPY != 172 || KV_DRVCMD_SZ != 204 || VC_MAX_DEVICES != 2048)
        return 1;
    return 0;
}
