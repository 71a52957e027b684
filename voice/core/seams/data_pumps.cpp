// Data pumps of the transfer tables and the process-wide user I/O records;
// the transfer-table code fills them. Until then no chain can be walked: both
// pumps answer -1, which the retriever treats as a failed transfer.
#include "../vc_core.h"

extern "C" {
VC_UIO vcuio = {nullptr, nullptr, nullptr};
VC_UIO_DIRECT vcuio_direct = {0, nullptr, nullptr, nullptr, nullptr};

int vc_getiotdata(VC_DEVSTRUCT *devp, char **dbpp, int dbsz) {
    (void)devp;
    (void)dbpp;
    (void)dbsz;
    return -1;
}

int vc_putiotdata(VC_DEVSTRUCT *devp, char *dbp, int dbsz) {
    (void)devp;
    (void)dbp;
    (void)dbsz;
    return -1;
}
}
