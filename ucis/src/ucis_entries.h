// The adapter's entries that the two function tables point to.
#pragma once

#include "cclib.h"
#include "ucis.h"

extern "C" {

// Library table.
int ucis_CCLibErrorValue(void);
// The tables store these entries through a cast to UC_FUNC, so a changed parameter list still
// compiles there. The callers behind the table word must be changed along with it.
int ucis_CCLibResultValue(void *evtdatap);
int ucis_CRN2LineDev(int crn, int *linedevp, void **functblp);
int ucis_ErrorValue(void);
int ucis_GetCallInfo(int crn, int info_id, void *valuep);
int ucis_GetCRN(int *crnp, void *evtdatap);
// Word numbers count per table: 13 is this entry in the library table and ucis_GetLinedevState in
// the line-device table.
int ucis_Open(int *linedevp, char *devname, void **functblp, int *outp, int rfu);
int ucis_ResultMsg(int value, char **msgp);
int ucis_ResultValue(void *evtdatap);
// Gives 1 on success, not 0. It deregisters the alarm source that is_Start registered, so it
// belongs after a successful is_Start.
int ucis_Stop(void);
// Keeps bits 0-9 and moves bits 10-15 up by 16: 0x0C05 becomes 0x0C000005. The result is 0 in all
// cases, and a null crn32p just skips the store.
int ucis_CRNThunk16to32(unsigned short crn16, int *crn32p);
// The way back: 0x0C000005 becomes 0x0C05. Bits 10-25 are dropped without an error, so a reference
// survives the round trip only when they are zero. A null crn16p is accepted.
int ucis_CRNThunk32to16(int crn32, unsigned short *crn16p);
int ucis_Linedev2Functbl(int linedev, void **functblp);
int ucis_OpenEx(int *linedevp, char *devname, void **functblp, int *outp, int reserved, int usr_attr);
int ucis_GetExtEvtDatap(void **outp, void *evtdatap);
int ucis_FreeExtEvtDatap(void *p, int uc_evt);
int ucis_GetConfigData(int target_type, int target_id, UCParmBlk *blk, UCCfgResultList *list, void *, void *);
int ucis_SetConfigData(int target_type, int target_id, UCParmBlk *blk, int fourth, UCCfgResultList *list, void *,
                       void *);
int ucis_QueryConfigData(int, int, void *, void *, void *);

// Line-device table: the operations of this library's bootstrap.
int ucis_Close(int linedev);
int ucis_GetNetworkH(int linedev, int *handlep);
int ucis_putevt(int a, int b);
int ucis_GetUsrAttr(int linedev, int *usr_attrp);
int ucis_SetUsrAttr(int linedev, int usr_attr);
// Stands in neither table, so no table word leads to it.
int ucis_alarm_callback(void);

// Call operations that forward to the ISDN call control.
int ucis_AcceptCall(int dev, int crn, int rings, unsigned mode);
// For a synchronous answer sync_mark.h lists 0x802 as the completion and 0x801 as the failure.
int ucis_AnswerCall(int dev, int crn, int rings, unsigned mode);
int ucis_CallProgress(int dev, int crn, int indicator);
int ucis_DropCall(int dev, int crn, int cause, unsigned mode);
int ucis_GetANI(int dev, int crn, char *buf);
int ucis_GetBilling(int dev, int crn, char *buf);
int ucis_GetDNIS(int dev, int crn, char *buf);
int ucis_GetParm(int dev, unsigned parm, unsigned *valuep);
int ucis_ReqANI(int dev, int crn, char *buf, int type, unsigned mode);
// The restart pair in sync_mark.h is 0x806 and 0x84B: a failure event of its own instead of the
// shared 0x801.
int ucis_Restart(int dev, unsigned mode);
int ucis_SetBilling(int dev, int crn, int type, CC_RATE *rate, unsigned mode);
int ucis_SetCallingNum(int dev, char *number);
int ucis_SetInfoElem(int dev, void *rec);
int ucis_SndMsg(int dev, int crn, int type, void *rec);
int ucis_StartTrace(int dev, char *path);
int ucis_StopTrace(int dev);
int ucis_WaitCall(int dev, CRN *crnp, void *rec, int timeout, unsigned mode);
int ucis_GetFrame(int dev, void *rec);
int ucis_HoldCall(int dev, int crn, unsigned mode);
int ucis_HoldAck(int dev, int crn);
int ucis_HoldRej(int dev, int crn, int cause);
int ucis_RetrieveCall(int dev, int crn, unsigned mode);
int ucis_RetrieveAck(int dev, int crn);
int ucis_RetrieveRej(int dev, int crn, int cause);
int ucis_SndFrame(int dev, void *rec);
int ucis_GetNetCRV(int dev, int crn, unsigned *crvp);
int ucis_GetSigInfo(int dev, void *valuep, int id, void *evtdatap);
int ucis_GetInfoElem(int dev, void *rec);
// Has word 68, while ucis_ReleaseCall, which takes no mode, has word 23; both can be reached side
// by side. The release pair in sync_mark.h is 0x859 and 0x85A.
int ucis_ReleaseCallEx(int dev, int crn, unsigned mode);
int ucis_GetLinedevState(int dev, int type, unsigned *statep);
// The channel-state pair in sync_mark.h is 0x809 for completion and the shared 0x801 for failure.
int ucis_SetChanState(int dev, int state, unsigned mode);
int ucis_SetParm(int dev, unsigned parm, int value);

// Call operations that translate.
int ucis_ReleaseCall(int dev, int crn);
int ucis_CallAck(int dev, int crn, void *ackp, unsigned mode);
int ucis_ReqMoreInfo(int dev, int crn, int infoid, int count, int timeout, unsigned mode);
int ucis_SendMoreInfo(int dev, int crn, int infoid, void *infop, unsigned mode);
int ucis_RespService(int dev, int crn, UCParmBlk *blk, unsigned mode);
int ucis_SetEvtMsk(int dev, unsigned mask, int action);
int ucis_SetUserInfo(int dev, int crn, UCParmBlk *blk);
// Takes the address of a block pointer, where ucis_SetUserInfo takes the block itself. The cast in
// the tables hides a mix-up of the two.
int ucis_GetUserInfo(int dev, int crn, UCParmBlk **blkp);
int ucis_MakeCall(int dev, int *crnp, char *number, void *mcp, int timeout, unsigned mode);
// Two blocks with different roles: parmp is passed as a block, retp as the address of a block
// pointer.
int ucis_Extension(int dev, int crn, int ext_id, UCParmBlk *parmp, UCParmBlk **retp, int mode);

// The event hook.
int ucis_ProcessUCEvent(int linedev, unsigned int evt, int len, void *datap, int err);

}  // extern "C"
