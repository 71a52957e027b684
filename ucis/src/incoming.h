// Incoming-call information: the digit count asked for, one per call.
#pragma once

namespace ucis {

int FillIncomingInfoBuf(unsigned crn, int value);
// Reads the remembered count into *value (left as it is when none is stored).
int GetIncomingCallElm(unsigned crn, int *value);
int CloseIncomingCall_Crn(unsigned crn);
int FillIncomingCallsInfo(int linedev, unsigned crn, const unsigned char *ies, int ies_len, int infoid);

}  // namespace ucis
