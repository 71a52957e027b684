/*
 * libkdv: the device layer of the per-device driver nodes. It hands out a
 * device handle (a descriptor of the event runtime) for each registered
 * device structure, keeps the structure, watches the structure's node and
 * calls the structure's event fetcher when the node holds a message.
 * Compiles as C and C++.
 */
#ifndef KVRN_KDV_H
#define KVRN_KDV_H

#include <kvrn_api.h>

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

struct EV_EBLK;
struct DV_ATTR; /* the family's attribute record */
struct DV_DEVSTRUCT;

#define DV_NSTDATTR 12 /* standard attribute functions of a device */

typedef void (*DV_ATTRFN)(void);
/* The fetcher: queues the node's next message as an event and returns the
 * block it filled, or NULL. */
typedef struct EV_EBLK *(*DV_GETEVT)(struct DV_DEVSTRUCT *devp);

/* One open device. The layer reads dv_fd and dv_getevt and writes dv_handle. */
typedef struct DV_DEVSTRUCT {
    int dv_fd;
    int dv_handle;
    int dv_nstdattr;
    struct DV_ATTR *dv_stdattr;
    DV_ATTRFN dv_attrfn[DV_NSTDATTR];
    DV_GETEVT dv_getevt;
} DV_DEVSTRUCT;

int _vc_register(DV_DEVSTRUCT *devp); /* the handle (>= 1), or -1 */
int _vc_deregister(int handle); /* 0, -1 when not registered */
DV_DEVSTRUCT *_vc_leftluggage(int handle); /* the registered structure, or NULL */
/* Reports a malformed driver message on standard error; it returns, and the
 * caller drops the message. */
void _dv_Abort(const char *text);

KVRN_API_END

#ifdef __cplusplus
}
#endif
#endif
