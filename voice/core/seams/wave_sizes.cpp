// Chunk-size patch of a WAVE file at the end of a record; the WAVE code fills
// it. Until then a WAVE record cannot be finished and the patch fails.
#include "../vc_core.h"

extern "C" int _WriteWaveChunkSizes(struct VC_EXTATTR *attr, VC_IOTT *iotp, VC_XPB *xpbp) {
    (void)attr;
    (void)iotp;
    (void)xpbp;
    return -1;
}
