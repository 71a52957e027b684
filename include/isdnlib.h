/*
 * The library side of the ISDN call control in libtki: the line-device
 * table with its call lists and call structures, the call reference and
 * call-id allocators, the board registry with its device lists, the event
 * and reply decoders, the element walk and the received-element ring, the
 * event delivery and the trace registration. The generic call-control
 * adapter and the diagnostic tools reach these too. Compiles as C and C++.
 */
#ifndef KVRN_ISDNLIB_H
#define KVRN_ISDNLIB_H

#include "cclib.h"
#include "kvrn_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MAX_LINEDEVS 2048 /* records of the line table */
#define MAX_DCHANS 80 /* entries of the board registry */
#define MAX_CALLS_PER_LINE 32
#define IS_INVCALLID 0xFFFF
#define IS_INVTS 0xFF
#define ISDN_CMD 5
#define RIE_ENTRY_SZ 284 /* u32 length word and 280 element bytes */

/* Ready flags of a call structure. */
#define NFACILITY_INFO_FLAG 0
#define USER2USER_INFO_FLAG 1
#define CALLED_SUB_INFO_FLAG 2
#define CALLING_SUB_INFO_FLAG 3

#define SUBADDR_SZ 22 /* type, plan, up to 19 digits, zero byte */

typedef struct CALL_STRUCT_T {
    CRN cs_crn;
    unsigned short cs_callid;
    int cs_state; /* -1 allocated, 0 present, 1 disconnected, 3 cleared, 4 rejected */
    unsigned int cs_cause;
    int cs_refcnt;
    UUI_BLK *cs_uui_dest; /* blocks lent by the application, or NULL */
    NSFC_BLK *cs_nsfc_dest;
    char *cs_ani_dest;
    char *cs_dnis_dest;
    char *cs_billing_dest;
    char cs_anibuf[32];
    char cs_dnisbuf[32];
    char cs_billingstr[32];
    UUI_BLK cs_uui;
    NSFC_BLK cs_nsfc;
    CRN *cs_crndest; /* where a waiting application gets the CRN */
    unsigned char flags[4];
    unsigned char cs_calledsub[SUBADDR_SZ];
    unsigned char cs_callingsub[SUBADDR_SZ];
} CALL_STRUCT_T;

typedef struct LINK_ELEMENT_T {
    struct LINK_ELEMENT_T *next; /* next older call */
    struct LINK_ELEMENT_T *prev; /* next newer call */
    int le_ldidx;
    CALL_STRUCT_T *le_csptr;
} LINK_ELEMENT_T;

/* A received layer-2 frame waiting for cc_GetFrame. */
typedef struct L2_NODE {
    struct L2_NODE *next;
    unsigned char sapi;
    unsigned char ces;
    unsigned short length;
    unsigned char data[1]; /* length bytes */
} L2_NODE;

typedef struct LD_CC_INFO_T {
    int lc_dev_handle; /* -1: free */
    int lc_timeslot;
    int lc_board_id;
    unsigned int lc_crn_rotator;
    unsigned short lc_callid_rotator;
    unsigned char lc_callid_map[4];
    unsigned char lc_crn_map[4];
    unsigned char *lc_ie; /* pending user elements: u32 count, 280 bytes */
    unsigned char *lc_rie; /* received-element ring, lc_max_rie entries */
    LINK_ELEMENT_T *lc_crn_list;
    unsigned int lc_multi_ie;
    unsigned int lc_max_rie;
    unsigned int lc_rie_next;
    unsigned int lc_rie_seq;
    L2_NODE *lc_l2_newest;
    L2_NODE *lc_l2_oldest;
    unsigned int lc_usr_attr;
    unsigned char restart; /* bit 0 restart pending, bit 1 closing */
    NONCRN_BLK lpNonCrnBlk;
    unsigned int lc_incoming_word;
    unsigned char lc_incoming_valid;
} LD_CC_INFO_T;

/* A node of a registry device list (the head's ddd is unused). */
typedef struct DDD_NODE {
    int ddd;
    struct DDD_NODE *next;
    struct DDD_NODE *prev;
} DDD_NODE;

#define DCHAN_CALLID_BYTES 380
typedef struct DCHAN_INFO_T {
    int net_type;
    int bd_id; /* -1: free */
    unsigned short ifc_id;
    DDD_NODE bd_list;
    DDD_NODE dchan_list;
    unsigned short last_callid;
    unsigned char callid_bits[DCHAN_CALLID_BYTES];
} DCHAN_INFO_T;

KVRN_API_BEGIN

extern LD_CC_INFO_T ld_cc_info[MAX_LINEDEVS];
extern DCHAN_INFO_T dchan_info[MAX_DCHANS];

/* Trace handles of the ISDN code. */
extern unsigned int g_IsdnTlgModuleHandle;
extern unsigned int g_IsdnTlgInternalEntryLabel;
extern unsigned int g_IsdnTlgInternalExitLabel;
extern unsigned int g_IsdnTlgInternalEntryArgs;
extern unsigned int g_IsdnTlgInternalExitArgs;
extern unsigned int g_IsdnTlgInformationLabel;
extern unsigned int g_IsdnTlgWarningLabel;
extern unsigned int g_IsdnTlgErrorLabel;
extern unsigned int g_IsdnTlgExternalEntryLabel;
extern unsigned int g_IsdnTlgExternalExitLabel;
extern unsigned int g_IsdnTlgExternalEntryArgs;
extern unsigned int g_IsdnTlgExternalExitArgs;
extern unsigned int g_IsdnTlgExternalEvents;
extern unsigned int g_IsdnTlgInternalEvents;
extern unsigned int g_IsdnTlgExternalParms;
extern unsigned int g_IsdnTlgInternalParms;
int IsdnTlgInit(void);

/* Line table. */
int is_ld_cc_info_init(void);
int is_insert_dev_handle(int dev);
int is_remove_dev_handle(int dev);
LD_CC_INFO_T *is_get_infop(int dev);
int is_exist_dev_handle(int dev);
int is_exist_timeslot(int ts);
int is_fill_ts_bd(int dev, char *name);
int is_remove_ts_bd(int dev);
int is_insert_tspair(int dev, int ts);
int is_remove_tspair(int dev);
int is_get_dev2ts_map(int dev);
int is_get_ts2dev_map(int ts);
int is_get_bd_id(int dev);
int is_get_dchan(int dev);
int is_get_bd_ddd(int dev);
int is_get_nettype(int dev);

/* Call lists and call structures. */
LINK_ELEMENT_T *is_alloc_link_element(void);
int is_dealloc_link_element(LINK_ELEMENT_T *le);
int is_insert_crn(int dev, CALL_STRUCT_T *cs);
CALL_STRUCT_T *is_remove_crn(int dev, CRN crn);
LINK_ELEMENT_T *is_get_ld_link_element(LD_CC_INFO_T *ldp, CRN crn);
LINK_ELEMENT_T *is_get_link_element(CRN crn);
CALL_STRUCT_T *is_find_crnp(CRN crn);
int is_LineDev2CRN0(int dev);
int is_GetAllCRN(int dev, int *countp, CRN *crns);
CALL_STRUCT_T *is_get_ldcrnp(LD_CC_INFO_T *ldp, CRN crn);
CALL_STRUCT_T *is_get_crnp(int dev, CRN crn);
CALL_STRUCT_T *is_get_ldcallidp(LD_CC_INFO_T *ldp, unsigned short callid);
CALL_STRUCT_T *is_get_callidp(int dev, unsigned short callid);
int is_map_crn2callid(int dev, CRN crn, unsigned short callid);
CRN is_callid2crn(int dev, unsigned short callid);
unsigned short is_crn2callid(int dev, CRN crn);
CALL_STRUCT_T *is_alloc_call_struct(CRN crn);
int is_dealloc_call_struct(CALL_STRUCT_T *cs);

/* Allocators. */
int is_get_next_crn(int dev);
int new_find_crn(LD_CC_INFO_T *ldp);
int new_release_crn(int dev, CRN crn);
int is_release_crn(int dev, CRN crn);
unsigned short new_get_next_callid(int dev);
int new_release_callid(int dev, unsigned short callid);

/* Errors. */
int isdntk_set_lasterr(int dev, int err);

/* Fire-and-forget abort of a call the firmware is to drop. */
int is_DrvAbort(CRN crn);

/* Received elements. */
int is_GetInfoElemEX(int linedev, IE_BLK *iep, int seqNo);

/* Event data and elements. */
int is_fill_iedata(unsigned char *data, unsigned char *evtdata, unsigned char *hdr, CALL_STRUCT_T *cs, int event);
void is_fill_2Bdata(unsigned char *data, unsigned char *evtdata, unsigned char *hdr, int linedev, int event);
int is_evt2errcode(int event);
void is_cp_retani(unsigned char *data, unsigned char *evtdata, unsigned short datalen, CALL_STRUCT_T *cs);
int is_cp_2_l3(int linedev, unsigned char *hdr, unsigned char *data);

/* Delivery. */
int IsdnPostCCEvent(int linedev, unsigned int type, int len, void *data, int err);

/* Decoders and line restart. */
int is_mt_event(unsigned char *ctl, unsigned int ctllen, unsigned char *data);
int is_mt_reply(unsigned char *ctl, unsigned int ctllen, unsigned char *data, int datalen);
int is_isclose(int dev);
int is_restart(int dev);
int is_clean_restart(int dev);
int is_RestartAbort(int linedev);

/* Requests of the event mask. */
int is_getMM(int linedev, unsigned short *maskp);
int is_setMM(int linedev, unsigned short mask);

/* Line open, board registry and board messages. */
int isdn_init(void);
int is_parse_devname(char *name, int *bd, int *ts);
int is_check_DChan(int bd, int ts);
unsigned short is_getifcid(int bddev);
unsigned short is_setifcid(int bddev, unsigned short ifc);
unsigned short is_setnfasbd(int bddev, int dchandev);
int is_GetNet(int bddev, unsigned int *netp);
void is_init_dchaninfo(void);
int insert_bdnet_info(int bd, int dev, int net, unsigned short ifc);
int insert_dchan_info(int bd, int dev);
int remove_dchan_info(int dev);
int remove_bd_info(int dev);
int is_bd2dchan(int bd);
int is_bd2ddd(int bd);
int is_bdid2net(int bd);
unsigned short is_ddd2ifc(int linedev);
int is_dchan2net(int dev);
int is_bd2net(int dev);
int is_DChannel(int dev);
unsigned short is_get_next_callid(int dev);
int is_release_callid(int dev, unsigned short callid);
DDD_NODE *ddd_list_init(DDD_NODE *head);
int insert_ddd(DDD_NODE *head, int dev);
DDD_NODE *search_ddd_list(DDD_NODE *head, int dev);
int delete_ddd(DDD_NODE *head, int dev);
void delete_p(DDD_NODE *node);
int is_empty_list(DDD_NODE *head);

KVRN_API_END

#ifdef __cplusplus
}
#endif

#endif
