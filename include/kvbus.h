/*
 * The records every library uses to speak of the time-division bus: a list
 * of bus time slots, and what a device is on the bus. The voice and trunk
 * libraries take and fill them in their switching and information calls.
 *
 * CT_DEVINFO is copied byte for byte from the board's answer, so its layout
 * is a wire format: little-endian, no gaps between fields.
 */
#ifndef KVRN_KVBUS_H
#define KVRN_KVBUS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bus time slots travel to the boards as 16-bit numbers below this bound. */
#define KV_BUS_SLOTS 2048

/* A list of bus time slots. The switching calls accept exactly one. */
typedef struct SC_TSINFO {
    unsigned int sc_numts; /* number of slots in the array */
    int *sc_tsarrayp; /* the slots */
} SC_TSINFO;

/* The network part of the device information: its first byte. */
typedef struct CT_NETDEVINFO {
    unsigned char ct_prottype; /* protocol type */
} CT_NETDEVINFO;

/* What a device is on the bus (16 bytes). */
typedef struct CT_DEVINFO {
    uint32_t ct_prodid; /* product identifier */
    unsigned char ct_devfamily; /* device family */
    unsigned char ct_devmode; /* device mode */
    unsigned char ct_nettype; /* network interface type */
    unsigned char ct_busmode; /* bus mode */
    unsigned char ct_busencoding; /* bus encoding */
    union {
        unsigned char ct_RFU[7]; /* reserved */
        CT_NETDEVINFO ct_net_devinfo;
    } ct_ext_devinfo;
} CT_DEVINFO;

#ifdef __cplusplus
}
static_assert(sizeof(CT_DEVINFO) == 16, "CT_DEVINFO is 16 bytes");
static_assert(offsetof(CT_DEVINFO, ct_ext_devinfo) == 9, "the extension follows the bus encoding");
#else
_Static_assert(sizeof(CT_DEVINFO) == 16, "CT_DEVINFO is 16 bytes");
_Static_assert(offsetof(CT_DEVINFO, ct_ext_devinfo) == 9, "the extension follows the bus encoding");
#endif

#endif
