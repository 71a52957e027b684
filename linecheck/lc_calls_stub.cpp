// Placeholders of the call handling until it is built: the operations
// answer failure and no handler is registered.
#include "lc_calls.h"

int InitiateMakeCall() { return 1; }
int InitDropCall() { return 1; }
int restart_channel(int) { return 1; }
int StartPlay(int, const char *) { return -1; }
void CloseIOTTfds(int) {}
int retrieve_ie(const IE_BLK *, unsigned char, unsigned char *) { return -1; }
int InitDChanCfg() { return 1; }
