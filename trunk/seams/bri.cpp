// The parameter and test calls of basic-rate devices; the ISDN code fills
// them. Until then each fails.
#include "../frame/seams.h"

extern "C" {
// Fails alike for every dev and param, leaving *valuep, errno and the last error as they were, so
// the caller gets no reason.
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
// No slot is assigned and sc_tsinfop is not read, so null is harmless here.
int bri_assignxmitslot(int dev, SC_TSINFO *sc_tsinfop, unsigned short passwd) {
    (void)dev;
    (void)sc_tsinfop;
    (void)passwd;
    return -1;
}
int bri_unassignxmitslot(int dev, unsigned short passwd) {
    (void)dev;
    (void)passwd;
    return -1;
}
int bri_listen(int dev, SC_TSINFO *sc_tsinfop) {
    (void)dev;
    (void)sc_tsinfop;
    return -1;
}
int bri_unlisten(int dev) {
    (void)dev;
    return -1;
}
// The caller's structure is not filled in; its contents mean nothing new after the -1.
int bri_getxmitslot(int dev, SC_TSINFO *sc_tsinfop) {
    (void)dev;
    (void)sc_tsinfop;
    return -1;
}
// Like the slot query, this leaves *ct_devinfop unwritten.
int bri_getctinfo(int dev, CT_DEVINFO *ct_devinfop) {
    (void)dev;
    (void)ct_devinfop;
    return -1;
}
}
