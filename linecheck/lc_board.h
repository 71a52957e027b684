// The board-level handlers: trunk alarms, D-channel status, basic-rate
// terminal registration and the catch-all handler of every other event.
#pragma once

// Trunk alarm event 0x2049 on the board device.
inline constexpr long kTrunkAlarmEvent = 0x2049;

int tkiAlarmHdlr();
int dChanHdlr();
int termRegisterHdlr();
int rcvTermRegAckHdlr();
int rcvTermRegNackHdlr();
int defaultHandler();
