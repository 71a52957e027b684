// Basic-rate devices and their parameter and test calls; the ISDN code fills
// them. Until then no device is a basic-rate one.
#include "../frame/seams.h"

extern "C" {
int isbri(int dev) {
    (void)dev;
    return 0;
}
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
