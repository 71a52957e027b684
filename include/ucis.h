/*
 * libucis: the ISDN adapter of the generic call-control core. The core
 * loads the library, calls is_Start and then reaches the adapter through the
 * two function tables it hands back. This header gives the records both
 * sides share (fields in order, pointers at the platform's width) and the
 * adapter's entries. Compiles as C and C++.
 */
#ifndef KVRN_UCIS_H
#define KVRN_UCIS_H

#include "kvrn_api.h"
#include "ucis_ids.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One slot of a function table: called through a cast to its own type. */
typedef void (*UC_FUNC)(void);

/* The core's library record: the library id at byte 35, the core's table
 * after it, then the word that receives the adapter's library table. */
#pragma pack(push, 1)
typedef struct CCLibRecord {
    unsigned char rsv0[35];
    int libid;
    unsigned char rsv1[36];
    UC_FUNC *core_functbl;
    UC_FUNC *cclib_functbl;
} CCLibRecord;

/* A parameter block: u16 data size, then entries UCParmData. */
typedef struct UCParmBlk {
    unsigned short parmdatasize;
    unsigned char parmdatabuf[1];
} UCParmBlk;

typedef struct UCParmData {
    unsigned short set_ID;
    unsigned short parm_ID;
    unsigned char value_size;
    unsigned char value_buf[1];
} UCParmData;
#pragma pack(pop)

#define UC_PARMBLK_HEADER 2u
#define UC_PARMDATA_HEADER 5u

typedef struct UCStartEntry {
    char *name;
    UCParmBlk *parms;
} UCStartEntry;

typedef struct UCStartList {
    int count;
    UCStartEntry *entries;
} UCStartList;

/* The generic event record handed to the core. */
typedef struct UCEvtInfo {
    int linedev;
    int crn;
    int libid;
    int uc_evt;
    int datasize;
    void *datap;
    int rfu1;
    int rfu2;
} UCEvtInfo;

/* Size of the event data copy and the offset of its extension pointer. */
#define UC_EVTDATA_SIZE 28
#define UC_EVTDATA_EXTP 24
/* Bytes of the copy: the extension pointer at byte 24 at pointer width. */
#define UC_EVTDATA_ALLOC (UC_EVTDATA_EXTP + sizeof(void *))

/* Version word of both tables and their slot counts. */
#define UC_FUNCTBL_VERSION 1
#define UCIS_CCLIB_SLOTS 34
#define UCIS_ISDN_SLOTS 80

/* Core slots the adapter calls. */
#define UCCORE_FIND_BOARD 11
#define UCCORE_DEREGISTER_ASO 15
#define UCCORE_REGISTER_ASO 16
#define UCCORE_DELIVER_EVENT 19
#define UCCORE_INSERT_BOARD 28
#define UCCORE_INSERT_TIMESLOT 29
#define UCCORE_DELETE_BOARD 30
#define UCCORE_DELETE_TIMESLOT 31
#define UCCORE_CHANGE_FLAGS 32
#define UCCORE_ADD_PARM_DATA 33
#define UCCORE_ADD_PARM 34
#define UCCORE_NEXT_PARM 35
#define UCCORE_FREE_EXTDATA 37
#define UCCORE_SLOTS 40

/* Results of core slots. */
#define UCCORE_E_FAILED 68
#define UCCORE_E_NOBOARD 132
#define UCCORE_E_NOTCORE 67

/* The network alarm-source information the objects point to. */
typedef struct NetworkASOInfo {
    int type;
    int five;
    int source_id;
    int rfu;
} NetworkASOInfo;

/* The board object read by core slot 28. */
typedef struct UCBoardObject {
    int board;
    int board2;
    int libid;
    int (*alarm_callback)(void);
    char *name;
    void *protocol;
    NetworkASOInfo *aso;
    int flags;
    unsigned char rsv[76];
} UCBoardObject;

/* The time-slot object read by core slot 29. */
typedef struct UCTimeSlotObject {
    int device;
    int device2;
    int board;
    int board2;
    int libid;
    char *name;
    void *protocol;
    int rsv0[2];
    NetworkASOInfo *aso;
    int flags;
    unsigned char rsv[80];
} UCTimeSlotObject;

#define UCIS_BOARD_FLAGS_BYNAME 0x120
#define UCIS_BOARD_FLAGS_FORSLOT 0x122
#define UCIS_TIMESLOT_FLAGS 0x7802

/* The protocol record: zero but the library id at byte 104. */
typedef struct UCProtocolInfo {
    unsigned char rsv0[104];
    int libid;
    unsigned char rsv1[16];
} UCProtocolInfo;

/* The logical alarm source registered with core slot 16. */
typedef struct LogicalASO {
    int id;
    int rsv0;
    char name[15];
    unsigned char rsv1[17];
    int thirty_four;
    int zeros[4];
    UC_FUNC *functbl;
    int three;
    int seven;
    unsigned char rsv2[28];
    int zero100;
    unsigned char rsv3[28];
    int zero132;
    unsigned char rsv4[28];
    int five;
    unsigned char rsv5[28];
} LogicalASO;

/* Run-time configuration: one result item per parameter of a request, 6
 * bytes, the status last; the list the core hands over holds count items. */
#pragma pack(push, 1)
typedef struct UCCfgResult {
    unsigned char rsv[4];
    short status;
} UCCfgResult;
#pragma pack(pop)

typedef struct UCCfgResultList {
    int rsv;
    int count;
    UCCfgResult *items;
} UCCfgResultList;

/* Item statuses. */
#define UCCFG_NOT_PROCESSED 0
#define UCCFG_PROCESSED 1
#define UCCFG_BAD_SET 3
#define UCCFG_BAD_PARM 4
#define UCCFG_BAD_SIZE 5
#define UCCFG_BAD_TARGET 7
#define UCCFG_REFUSED 12

/* The core's description of an outgoing call as the adapter reads it:
 * number types and plans, texts of 128 bytes, the sending-complete flag and
 * a block of further parameters. Fields in order at the platform's
 * alignment (the parameter pointer at byte 524 on 32 bits, 528 on 64). */
#define UC_MAKECALL_TEXT 128
typedef struct UCGenMakeCallBlk {
    unsigned char rsv0[128];
    unsigned char destination_number_type;
    unsigned char destination_number_plan;
    char destination_sub_phone_number[UC_MAKECALL_TEXT];
    unsigned char destination_sub_number_type;
    unsigned char destination_sub_number_plan;
    char origination_phone_number[UC_MAKECALL_TEXT];
    unsigned char origination_number_type;
    unsigned char origination_number_plan;
    char origination_sub_phone_number[UC_MAKECALL_TEXT];
    unsigned char origination_sub_number_type;
    unsigned char origination_sub_number_plan;
    unsigned char rsv1[3];
    unsigned char sending_complete; /* 1: send a sending-complete element */
    UCParmBlk *parms;
} UCGenMakeCallBlk;

/* What ucis_MakeCall is given: the generic block, or the call control's own
 * MAKECALL_BLK, which then goes out unchanged. */
typedef struct UCMakeCallBlk {
    UCGenMakeCallBlk *gen;
    void *isdn;
} UCMakeCallBlk;

KVRN_API_BEGIN

int is_Start(UCStartList *pStruct, CCLibRecord *pCCLIB);

/* Operations no table holds: the generic event mask of a line device, the
 * call control's version, and whether the line's cause can be read. */
int ucis_GetEvtMsk(int linedev, int *maskp);
int ucis_GetVer(int linedev, unsigned int *majorp, unsigned int *minorp);
int ucis_CauseValue(int linedev);

/* The call-configuration values last set and whether a receive-buffer
 * setting succeeded (run-time configuration); nothing here reads them. */
extern int nCallAck;
extern int nCallProc;
extern int nMinInfo;
extern int nMaxInfo;
extern int ucis_receive_info_buf;

KVRN_API_END

#ifdef __cplusplus
}
#endif
#endif
