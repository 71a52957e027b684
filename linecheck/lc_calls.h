// Automatic call handling: the handlers of every line's call-control events
// and the call operations the operator's commands start.
#pragma once

#include <cclib.h>

// Call-event handlers, registered for every line; each reads the current
// event from the event runtime and returns 0.
int offeredHdlr();
int reqaniHdlr();
int acceptHdlr();
int alertHdlr();
int proceedHdlr();
int answeredHdlr();
int connectedHdlr();
int discCallHdlr();
int endcallHdlr();
int rejcallHdlr();
int restartHdlr0();
int restartHdlr();
int setchanstatHdlr();
int usrinfoHdlr();
int callinfoHdlr();
int facilityHdlr();
int facilityAHdlr();
int facilityRHdlr();
int notifyHdlr();
int holdcallHdlr();
int holdcallcmpHdlr();
int holdcallrejHdlr();
int retrievecallHdlr();
int retrievecallcmpHdlr();
int retrievecallrejHdlr();
int transferackHdlr();
int transitHdlr();
int playHdlr();

// Places a call on the current channel; 0, or 1 when it is refused.
int InitiateMakeCall();
// Drops and releases the call of the lowest-numbered line that has one.
int InitDropCall();
// Restarts line n (1 to MAXTKI); 0, or 1 on failure.
int restart_channel(int n);
// Starts playing file on voice channel vdev; 0, or -1 on failure.
int StartPlay(int vdev, const char *file);
// Closes the file of voice channel index i's transfer table.
void CloseIOTTfds(int i);
// Copies the first element with identifier id in blk to dest; its content
// length, 0 for a single-octet element, -1 when there is none.
int retrieve_ie(const IE_BLK *blk, unsigned char id, unsigned char *dest);

// Sends the state's D-channel configuration to a basic-rate board and
// registers the basic-rate board handlers.
int InitDChanCfg();
