/*
 * libvcxx: a voice channel on the time-division bus.
 *
 * Each first-generation channel meets the bus on three sides, each with its
 * own transmit slot and listen path: the voice resource (vc_*), the analog
 * line interface (ag_*) and the echo-cancel reference (*ecr). The board's
 * switching handler keeps the connections; every call here asks it with one
 * message and waits for its answer. The information calls read what the
 * channel is on the bus and its board's feature words; the resource calls
 * assign, release and query the board's DSP resources.
 *
 * CT_DEVINFO, FEATURE_TABLE and CTEX_DEVINFO are copied byte for byte from
 * the board's answer: little-endian, no gaps.
 */
#ifndef KVRN_VCXX_BUS_H
#define KVRN_VCXX_BUS_H

#include "kvbus.h"
#include "kvrn_api.h"

#ifdef __cplusplus
extern "C" {
#endif
KVRN_API_BEGIN

/* Echo-cancel reference parameters of vc_listenecrex. */
typedef struct VC_ECRCT {
    int ct_length; /* 2..8; not sent */
    unsigned char ct_NLPflag; /* non-linear processing, sent as 16 bits */
} VC_ECRCT;

#define VC_ISVALIDCT(p) ((p)->ct_length >= 2 && (p)->ct_length <= 8)

/* The board's feature words (30 bytes). */
typedef struct FEATURE_TABLE {
    unsigned short ft_play;
    unsigned short ft_record;
    unsigned short ft_tone;
    unsigned short ft_e2p_brd_cfg;
    unsigned short ft_fax;
    unsigned short ft_front_end;
    unsigned short ft_misc;
    unsigned short ft_send;
    unsigned short ft_receive;
    unsigned short ft_rfu[6];
} FEATURE_TABLE;

/* Device information and feature words in one answer (46 bytes, no tail
 * padding: the board's answer fills it exactly). */
#pragma pack(push, 2)
typedef struct CTEX_DEVINFO {
    CT_DEVINFO ctex_ct_devinfo;
    FEATURE_TABLE ctex_feature_table;
} CTEX_DEVINFO;
#pragma pack(pop)

/* Switching: 0, or -1 with the device's last error. */
int vc_listen(int chDev, SC_TSINFO *sc_tsinfop);
int vc_unlisten(int chDev);
int vc_getxmitslot(int chDev, SC_TSINFO *sc_tsinfop);
int vc_assignxmitslot(int chDev, SC_TSINFO *sc_tsinfop, unsigned short PassWord);
int vc_unassignxmitslot(int chDev, unsigned short PassWord);
int vc_listenecr(int chDev, SC_TSINFO *sc_tsinfop);
int vc_listenecrex(int chDev, SC_TSINFO *sc_tsinfop, VC_ECRCT *EcrCTp);
int vc_unlistenecr(int chDev);
int vc_getxmitslotecr(int chDev, SC_TSINFO *sc_tsinfop);
int vc_assignxmitslotecr(int chDev, SC_TSINFO *sc_tsinfop, unsigned short PassWord);
int vc_unassignxmitslotecr(int chDev, unsigned short PassWord);
int ag_listen(int chDev, SC_TSINFO *sc_tsinfop);
int ag_unlisten(int chDev);
int ag_getxmitslot(int chDev, SC_TSINFO *sc_tsinfop);
int ag_assignxmitslot(int chDev, SC_TSINFO *sc_tsinfop, unsigned short PassWord);
int ag_unassignxmitslot(int chDev, unsigned short PassWord);
/* Board routing of channel 1..4 onto bus slot 1..32 (-1 disconnects). */
int vc_route(int devd, int devchan, int tslot);
int vc_routerxtx(int ddd, int channel, int rxslot, int txslot);

/* Information and DSP resources. */
int ag_getctinfo(int chDev, CT_DEVINFO *ct_devinfop);
int vc_getctinfo(int chDev, CT_DEVINFO *ct_devinfop);
int vc_getctexinfo(int chDev, CTEX_DEVINFO *ctex_devinfop);
int vc_getfeaturelist(int chDev, FEATURE_TABLE *feature_table);
int vc_assignresource(int chDev, unsigned int ResourceID);
int vc_unassignresource(int chDev, unsigned int ResourceID);
int vc_GetRscStatus(int chDev, unsigned int ResourceID, unsigned int *status);
int vc_getdsprs(int chDev, unsigned int ResourceID, void *ApplicationBuffer, unsigned int *lpTotalResource,
                unsigned int *NumDSP);

KVRN_API_END
#ifdef __cplusplus
}
static_assert(sizeof(FEATURE_TABLE) == 30, "FEATURE_TABLE is 30 bytes");
static_assert(sizeof(CTEX_DEVINFO) == 46, "CTEX_DEVINFO is 46 bytes");
static_assert(offsetof(CTEX_DEVINFO, ctex_feature_table) == 16, "the feature words follow the device information");
#else
_Static_assert(sizeof(FEATURE_TABLE) == 30, "FEATURE_TABLE is 30 bytes");
_Static_assert(sizeof(CTEX_DEVINFO) == 46, "CTEX_DEVINFO is 46 bytes");
#endif

#endif
