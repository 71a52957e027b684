// The ISDN result texts; the ISDN code fills them. Until then no code has a
// text of its own.
#include "../frame/seams.h"

extern "C" int cc_ResultMsg(int dev, int code, char **msg) {
    (void)dev;
    (void)code;
    static char unknown[] = "Unknown ISDN Error";
    if (msg)
        *msg = unknown;
    return -1;
}
