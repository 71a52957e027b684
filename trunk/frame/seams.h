// The inner entry points of the frame's decoders and the link seams the ISDN
// code fills: its retriever, its result texts and the basic-rate calls.
#pragma once

#include "kvdrvmsg.h"
#include "kql.h"
#include "kvrn_api.h"
#include "tki.h"

namespace tki {
// Decoders of a received message (a view into the retriever's buffers).
EV_EBLK *mt_reply(const kvrn::drvmsg::View &v);
EV_EBLK *mt_event(const kvrn::drvmsg::View &v);
}  // namespace tki

extern "C" {
KVRN_API_BEGIN
// The ISDN retriever: takes every ISDN message off the stream.
EV_EBLK *is_evtretriever(int ddd, unsigned char *ctl, int ctllen, unsigned char *data, int datalen);
// The ISDN result text of code; 0 when found.
int cc_ResultMsg(int dev, int code, char **msg);
// Basic-rate devices and their calls.
int isbri(int dev);
int bri_getparm(int dev, unsigned long param, void *valuep);
int bri_setparm(int dev, unsigned long param, void *valuep);
int bri_tstcom(int dev, int tmo);
int bri_tstdat(int dev, int tmo);
int bri_assignxmitslot(int dev, SC_TSINFO *sc_tsinfop, unsigned short passwd);
int bri_unassignxmitslot(int dev, unsigned short passwd);
int bri_listen(int dev, SC_TSINFO *sc_tsinfop);
int bri_unlisten(int dev);
int bri_getxmitslot(int dev, SC_TSINFO *sc_tsinfop);
int bri_getctinfo(int dev, CT_DEVINFO *ct_devinfop);
KVRN_API_END
}
