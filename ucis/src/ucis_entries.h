// The adapter's entries that the two function tables point to.
#pragma once

#include "ucis.h"

extern "C" {

// Library table.
int ucis_CCLibErrorValue(void);
int ucis_CCLibResultValue(void *evtdatap);
int ucis_CRN2LineDev(int crn, int *linedevp, void **functblp);
int ucis_ErrorValue(void);
int ucis_GetCallInfo(int crn, int info_id, void *valuep);
int ucis_GetCRN(int *crnp, void *evtdatap);
int ucis_Open(int *linedevp, char *devname, void **functblp, int *outp, int rfu);
int ucis_ResultMsg(int value, char **msgp);
int ucis_ResultValue(void *evtdatap);
int ucis_Stop(void);
int ucis_CRNThunk16to32(unsigned short crn16, int *crn32p);
int ucis_CRNThunk32to16(int crn32, unsigned short *crn16p);
int ucis_Linedev2Functbl(int linedev, void **functblp);
int ucis_OpenEx(int *linedevp, char *devname, void **functblp, int *outp, int reserved, int usr_attr);
int ucis_GetExtEvtDatap(void **outp, void *evtdatap);
int ucis_FreeExtEvtDatap(void *p, int uc_evt);
int ucis_GetConfigData(int target_type, int target_id, UCParmBlk *blk);
int ucis_SetConfigData(int target_type, int target_id, UCParmBlk *blk);
int ucis_QueryConfigData(int target_type, int target_id, UCParmBlk *blk);

// Line-device table: the operations of this library's bootstrap.
int ucis_Close(int linedev);
int ucis_GetNetworkH(int linedev, int *handlep);
int ucis_putevt(int a, int b);
int ucis_GetUsrAttr(int linedev, int *usr_attrp);
int ucis_SetUsrAttr(int linedev, int usr_attr);
int ucis_alarm_callback(void);

// The event hook.
int ucis_ProcessUCEvent(int linedev, unsigned int evt, int len, void *datap, int err);

}  // extern "C"
