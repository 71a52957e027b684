// The parameter and test calls of basic-rate devices; the ISDN code fills
// them. Until then each fails.
#include "../frame/seams.h"

extern "C" {
int bri_getparm(int dev, unsigned long param, void *valuep) {
    (void)dev;
    (void)param;
    (void)valuep;
    return -1;
}
int bri_setparm(int dev, unsigned long param, void *valuep) {
    (void)dev;
    (void)param;
    (void)valuep;
    return -1;
}
int bri_tstcom(int dev, int tmo) {
    (void)dev;
    (void)tmo;
    return -1;
}
int bri_tstdat(int dev, int tmo) {
    (void)dev;
    (void)tmo;
    return -1;
}
}
