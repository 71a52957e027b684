/*
 * ISDN call control of libtki for applications: the call-control events
 * and their event data, the blocks the calls take, the line open and
 * close, the errors and result texts, the information getters, the line
 * requests (parameters, event masks, channel and data-link state, layer-2
 * frames, billing, blocking), the call set-up and clear-down commands, hold
 * and retrieve, the free-form messages and the adapter hook. Compiles as C and C++.
 */
#ifndef KVRN_CCLIB_H
#define KVRN_CCLIB_H

#include "ccbri.h"
#include "kvmode.h"
#include "kvrn_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int CRN;

/* Call-control events (every code has bit 0x800 set). */
#define CCEV_TASKFAIL 0x801
#define CCEV_ANSWERED 0x802
#define CCEV_ACCEPT 0x804
#define CCEV_DROPCALL 0x805
#define CCEV_RESTART 0x806
#define CCEV_CALLINFO 0x807
#define CCEV_REQANI 0x808
#define CCEV_SETCHANSTATE 0x809
#define CCEV_FACILITY_ACK 0x80A
#define CCEV_FACILITY_REJ 0x80B
#define CCEV_MOREDIGITS 0x80C
#define CCEV_SETBILLING 0x80E
#define CCEV_ALERTING 0x821
#define CCEV_CONNECTED 0x822
#define CCEV_OFFERED 0x824
#define CCEV_DISCONNECTED 0x826
#define CCEV_PROCEEDING 0x827
#define CCEV_PROGRESSING 0x828
#define CCEV_USRINFO 0x829
#define CCEV_FACILITY 0x82A
#define CCEV_MSG11 0x82B
#define CCEV_D_CHAN_STATUS 0x82E
#define CCEV_USRINFO_NOTREADY 0x830
#define CCEV_FACILITY_NOTREADY 0x831
#define CCEV_ISDNMSG 0x834
#define CCEV_NOTIFY 0x835
#define CCEV_L2FRAME 0x836
#define CCEV_L2NOBFFR 0x838
#define CCEV_SETUP_ACK 0x839
#define CCEV_MSG208 0x840
#define CCEV_HOLDACK 0x841
#define CCEV_HOLDCALL 0x842
#define CCEV_HOLDREJ 0x843
#define CCEV_RETRIEVEACK 0x844
#define CCEV_RETRIEVECALL 0x845
#define CCEV_RETRIEVEREJ 0x846
#define CCEV_MSG211 0x847
#define CCEV_TRANSFERACK 0x848
#define CCEV_MSG206 0x849
#define CCEV_TRANSIT 0x84A
#define CCEV_TERM_REGISTER 0x84C
#define CCEV_RCVTERMREG_ACK 0x84E
#define CCEV_RCVTERMREG_NACK 0x84F
#define CCEV_INFONULL 0x850
#define CCEV_TONEREDEFINEFAIL 0x851
#define CCEV_TONEREDEFINE 0x852
#define CCEV_PLAYTONEFAIL 0x853
#define CCEV_PLAYTONE 0x854
#define CCEV_STOPTONEFAIL 0x855
#define CCEV_STOPTONE 0x856
#define CCEV_NOTIFYNULL 0x857
#define CCEV_RELEASECALL 0x859
#define CCEV_RELEASECALLFAIL 0x85A
#define CCEV_FACILITYNULL 0x85B
#define CCEV_INFOGLOBAL 0x85C
#define CCEV_NOTIFYGLOBAL 0x85D
#define CCEV_FACILITYGLOBAL 0x85E
#define CCEV_STATUS_ENQUIRY 0x862
#define CCEV_STATUS 0x863
#define CCEV_SERVICE 0x864
#define CCEV_TIMER 0x865
#define CCEV_L2QWARNING 0x867
#define CCEV_L2QOVERFLOW 0x868
#define CCEV_L2QCLEAR 0x869
#define CCEV_CALLREJECT 0x870
#define CCEV_DIALING 0x871

/* Event data of every call-control event: 21 bytes, little-endian. */
#define CC_EVTDATA_SZ 21
#define EC_KIND 0 /* u8: 0 a call, 1 the line or a data link */
#define EC_CRN 1 /* u32 */
#define EC_HANDLE 5 /* i32 line device */
#define EC_ERROR_CAUSE 9 /* u32 */
#define EC_SAPI 13 /* u8 */
#define EC_CES 14 /* u8 */
#define EC_SEQNO 15 /* u32 */
#define EC_SPARE 19 /* 2 bytes */
typedef struct CC_EVTDATA {
    unsigned char ec_kind;
    unsigned int ec_crn;
    int ec_handle;
    unsigned int ec_error_cause;
    unsigned char ec_sapi;
    unsigned char ec_ces;
    unsigned int ec_seqno;
    unsigned char ec_spare[2];
} __attribute__((packed)) CC_EVTDATA;

/* Raw information elements. */
#define MAXINFOELEMSIZE 272 /* pending elements of a line */
#define MAXRCVINFOELEMSIZE 280 /* received elements kept per message */
typedef struct IE_BLK {
    short length;
    unsigned char data[MAXRCVINFOELEMSIZE];
} IE_BLK;

/* Raw elements an IE_BLK holds: what cc_SetInfoElem, cc_SndMsg and the
 * received-element getters accept or give at most. */
#define IE_BLK_CAPACITY MAXRCVINFOELEMSIZE

/* A user-user block: length (protocol discriminator and information bytes),
 * protocol discriminator, information bytes. */
typedef struct UUI_BLK {
    unsigned char length;
    unsigned char protocol;
    unsigned char data[256];
} UUI_BLK;

/* A network-specific facility block. */
typedef struct NSFC_BLK {
    unsigned char data[256];
} NSFC_BLK;

/* A message without call reference: 270 bytes. */
#define NONCRN_DATA_MAX 260
typedef struct NONCRN_BLK {
    int nSapi; /* the low byte is sent */
    int nCes; /* the low byte is sent */
    short length; /* element bytes of data */
    unsigned char data[NONCRN_DATA_MAX];
} __attribute__((packed)) NONCRN_BLK;

/* An outgoing call's description; 0xFF in a byte field: not given. */
#define MAKECALL_NUM_SZ 32
typedef struct MAKECALL_BLK {
    unsigned char BC_xfer_cap;
    unsigned char BC_xfer_mode;
    unsigned char BC_xfer_rate;
    unsigned char usrinfo_layer1_protocol; /* 0xFF: left out */
    unsigned char usr_rate; /* sent with layer-1 protocol 1 or 8 only */
    unsigned char destination_number_type;
    unsigned char destination_number_plan;
    unsigned char destination_sub_number_type;
    unsigned char destination_sub_number_plan;
    char destination_sub_phone_number[MAKECALL_NUM_SZ];
    unsigned char origination_number_type;
    unsigned char origination_number_plan;
    char origination_phone_number[MAKECALL_NUM_SZ];
    unsigned char origination_sub_number_type;
    unsigned char origination_sub_number_plan;
    char origination_sub_phone_number[MAKECALL_NUM_SZ];
    unsigned char facility_feature_service; /* 0 feature, 1 service */
    unsigned char facility_coding_value;
    unsigned char spare[8];
    UUI_BLK *usrinfo_bufp; /* NULL: no user-user element */
    NSFC_BLK *nsfc_bufp;
} __attribute__((packed)) MAKECALL_BLK;

/* Messages of cc_CallAck. */
#define CALL_SETUP_ACK 34
#define CALL_PROCEEDING 36

/* Parameters. */
#define RECEIVE_INFO_BUF 0x789A /* received-element buffers kept per line */
#define MAX_RECEIVE_INFO_BUF_NO 160
#define CALLING_NUM_PARM 0x6C07 /* the line's default calling number */
#define CC_PARMDATA_MAX 256
typedef struct PARM_INFO {
    unsigned char parmdatalen;
    unsigned char parmdata[CC_PARMDATA_MAX];
} __attribute__((packed)) PARM_INFO;

/* Event-mask actions. */
#define CCACT_SETMSK 1
#define CCACT_ADDMSK 2
#define CCACT_SUBMSK 3

/* Info ids of cc_GetCallInfo and cc_GetSigInfo. */
#define U_IES 16 /* the received raw elements */

/* Data links and layer-2 frames. */
typedef struct DLINK {
    unsigned char sapi;
    unsigned char ces;
} DLINK;
typedef struct DLINK_CFG {
    signed char tei;
    int state;
    int protocol;
} __attribute__((packed)) DLINK_CFG;
#define MAX_L2_FRAME 260 /* frame bytes an L2_BLK holds */
typedef struct L2_BLK {
    unsigned char sapi;
    unsigned char ces;
    unsigned short length;
    unsigned char data[MAX_L2_FRAME];
} L2_BLK;

/* Billing. */
typedef struct CC_RATE {
    struct {
        unsigned int cents;
    } att;
} CC_RATE;

/* Channel states. */
#define ISDN_IN_SERVICE 0
#define ISDN_MAINTENANCE 1
#define ISDN_OUT_OF_SERVICE 2

/* Library error codes (besides the firmware's 0x100 | code and the Q.931
 * causes 0x200 | cause). */
#define E_ISMAXLEN 901
#define E_ISNULLPTR 902
#define E_ISNOMEM 903
#define E_ISBADPAR 906
#define E_ISBADCALLID 961
#define E_ISBADCRN 962
#define E_ISNOINFOBUF 963
#define E_ISRESTART 973

/* The adapter's event hook. */
typedef int (*CC_PUTEVT_FN)(int linedev, unsigned int type, int len, void *data, int err);

KVRN_API_BEGIN

extern CC_PUTEVT_FN ucis_PutEvt;

int cc_Open(int *linedevbuf, char *name, unsigned short rfu);
int cc_Close(int linedev);

int cc_geterror(void);
void cc_seterror(int err);
int cc_CauseValue(int linedev);
int cc_ResultValue(void *evtdatap);
int cc_ResultMsg(int linedev, int code, char **msgp);
int cc_GetVer(int linedev, unsigned int *majorp, unsigned int *minorp);
int cc_GetCRN(CRN *crnp, void *evtdatap);
int cc_GetLineDev(int *linedevp, void *evtdatap);
int cc_GetSAPI(unsigned char *sapip, void *evtdatap);
int cc_GetCES(unsigned char *cesp, void *evtdatap);
int cc_GetCallInfo(CRN crn, int info_id, void *valuep);
int cc_GetSigInfo(void *valuep, int info_id, void *evtdatap);
int cc_GetANI(CRN crn, char *anibuf);
int cc_GetDNIS(CRN crn, char *dnisbuf);
int cc_GetBilling(CRN crn, char *billingbuf);
int cc_SetIncomingCallInfo(CRN crn, unsigned int word);
int cc_GetIncomingCallInfo(CRN crn, unsigned int *wordp);
int cc_DeleteIncomingCallInfo(CRN crn);
int cc_CRN2LineDev(CRN crn, int *linedevp);
int cc_LineDev2CRN(int linedev);

int cc_GetInfoElem(int linedev, IE_BLK *iep);
int cc_SetUsrAttr(int linedev, unsigned int attr);
int cc_GetUsrAttr(int linedev, unsigned int *attrp);

int cc_GetParm(int linedev, unsigned int parm_id, unsigned int *valuep);
int cc_SetParm(int linedev, unsigned int parm_id, int value);
int cc_GetParmEx(int linedev, unsigned int parm_id, PARM_INFO *parmp);
int cc_SetParmEx(int linedev, unsigned int parm_id, PARM_INFO *parmp);
int cc_SetMinDigits(int linedev, int digits);
int cc_SetCallingNum(int linedev, char *number);
int cc_GetEvtMsk(int linedev, unsigned int *maskp);
int cc_SetEvtMsk(int linedev, unsigned int mask, int action);

int cc_GetBChanState(int linedev, unsigned int *statep);
int cc_SetChanState(int linedev, unsigned int state, unsigned int mode);
int cc_GetDChanState(int linedev, unsigned int *statep);
int cc_CallState(CRN crn, unsigned int *statep);
int cc_SetDLinkState(int linedev, DLINK *dlinkp, unsigned int *statep);
int cc_GetDLinkState(int linedev, DLINK *dlinkp, unsigned int *statep);
int cc_SetDLinkCfg(int linedev, DLINK *dlinkp, DLINK_CFG *cfgp);
int cc_GetDLinkCfg(int linedev, DLINK *dlinkp, DLINK_CFG *cfgp);
int cc_SndFrame(int linedev, L2_BLK *l2p);
int cc_GetFrame(int linedev, L2_BLK *l2p);
int cc_SetBilling(CRN crn, int rate_type, CC_RATE *ratep, unsigned int mode);
int cc_BlockTs(int linedev);
int cc_UnBlockTs(int linedev);

int cc_MakeCall(int linedev, CRN *crnp, char *phone_num, MAKECALL_BLK *makecallp, int timeout, unsigned int mode);
int cc_WaitCall(int linedev, CRN *crnp, void *waitcallp, int timeout, unsigned int mode);
int cc_CallAck(CRN crn, int new_linedev, int msg_id);
int cc_AcceptCall(CRN crn, int rings, unsigned int mode);
int cc_AnswerCall(CRN crn, int rings, unsigned int mode);
int cc_CallProgress(CRN crn, int indicator);
int cc_GetMoreDigits(CRN crn, int numdigits, int timeout, unsigned int mode);
int cc_ReqANI(CRN crn, char *anibuf, int req_type, unsigned int mode);
int cc_GetNetCRV(CRN crn, unsigned int *crvp);
int cc_SetInfoElem(int linedev, IE_BLK *iep);

int cc_DropCall(CRN crn, int cause, unsigned int mode);
int cc_ReleaseCall(CRN crn);
int cc_ReleaseCallEx(CRN crn, unsigned int mode);
int cc_Restart(int linedev, unsigned int mode);
int cc_HoldCall(CRN crn, unsigned int mode);
int cc_HoldAck(CRN crn);
int cc_HoldRej(CRN crn, int cause);
int cc_RetrieveCall(CRN crn, unsigned int mode);
int cc_RetrieveAck(CRN crn);
int cc_RetrieveRej(CRN crn, int cause);
int cc_SndMsg(CRN crn, int msg_type, IE_BLK *sndmsgp);
int cc_SndNonCallMsg(int linedev, int nCrnType, int nMessageType, NONCRN_BLK *blk);
int cc_GetNonCallMsg(int linedev, NONCRN_BLK *lpNonCallMsg);
int cc_PutEvt(int linedev, unsigned int evt);

int cc_WorkingUnderUC(CC_PUTEVT_FN hook);

KVRN_API_END

#ifdef __cplusplus
}
#endif

#endif
