/*
 * Conferencing boards of libtki: the public mxr_ calls and ATCB_DNLDVER,
 * the second-generation conferencing binding and the conference-table
 * switch. Compiles as C and C++.
 */
#ifndef KVRN_MXR_H
#define KVRN_MXR_H

#include "kvrn_api.h"
#include "lqi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CBA_SETMSK 0
#define CBA_ADDMSK 1
#define CBA_SUBMSK 2
#define MXR_EVT_CTBL 'P' /* mxr_evtstatus: the conference-table updates */
#define MXEV_CTBL 0x8097 /* a conference-table update as an event */
#define MAX_DSP_BUFSIZ 192 /* the conference table: 32 entries of three 16-bit fields */
#define MXR_TBL_ENTRIES 32

KVRN_API_BEGIN

int mxr_open(char *name, int oflags);
int mxr_close(int devh);
int mxr_estconf(int msdev, LQ_CDT *cdt, int numpty, int confattr, int *confIDp);
int mxr_delconf(int msdev, int confID);
int mxr_addtoconf(int msdev, int confID, LQ_CDT *cdt);
int mxr_remfromconf(int msdev, int confID, LQ_CDT *cdt);
int mxr_getcde(int msdev, int confid, LQ_CDT *cdt);
int mxr_setcde(int msdev, int confid, LQ_CDT *cdt);
int mxr_monconf(int msdev, int confid, int *lts);
int mxr_unmonconf(int msdev, int confid);
int mxr_getbrdparm(int ddd, char param, void *valuep);
int mxr_setbrdparm(int ddd, char param, void *valuep);
int mxr_getcnflist(int msdev, int confID, int *numptyp, LQ_CDT *cdt);
int mxr_dsprescount(int msdev, int *res_countp);
int mxr_getatibits(int ddd, unsigned int *atibitsp);
int mxr_DeleteAllConferences(int dev, unsigned short mode, void *rfu);
int mxr_getatibitsEx(int dev, int *pcount, unsigned int *pbits, void *rfu);
int mxr_setdigitmsk(int ddd, int confID, unsigned short bitmask, int action);
int mxr_getdigitmsk(int ddd, int confID, unsigned short *bitmaskp);
int mxr_gettalkers(int ddd, int confID, int *numids, LQ_CDT *talkids);
int mxr_evtstatus(unsigned char event, unsigned char action, unsigned char *statusp);
int mxr_alloctslot(int ddd, int numts, int basets, int type, unsigned short passwd);
int mxr_unalloctslot(int ddd, int type, unsigned short passwd);
int mxr_setvol(int ddd, int type, int steps);
int mxr_gettsreq(int ddd, int type, unsigned short *numtsp);
int mxr_getrestbl(int ddd, int *restbl);
int mxr_tstcom(int devh, int tmo);
int mxr_tstdat(int devh, int tmo);
long ATCB_DNLDVER(int devh);

/* the second-generation conferencing binding */
extern void *QN5MxrHandle;
extern QN5_BINDENTRY Qn5MxrFunc[24];
int Qn5_mxr_libinit(void *handle);

KVRN_API_END

#ifdef __cplusplus
}
#endif

#endif
