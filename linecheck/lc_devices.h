// Opening linecheck's devices: the board, its ISDN lines, the event
// runtime's poll mode, the voice channels and their bus routes.
#pragma once

// 0 on success, 1 on failure (the message is printed).
int tkiOpen();
int isdnOpen();
int KQLInit();
// 0 on success; a failure prints its message and ends the process with 1.
int voxOpen();
int TDbusConnect();
// Arms every line for an incoming call; 0, or 1 at the first failure.
int InitiateWaitCall();
// The text of a line device's last error.
const char *lc_line_error(int dev);
