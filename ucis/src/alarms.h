// Alarm records of channel service, channel state and D-channel events.
#pragma once

namespace ucis {

int CallServiceAlarm(int linedev, int len, void *datap, int err);
int CallSetChanStateAlarm(int linedev, int len, void *datap, int err);
int CallDChanAlarm(int linedev, int len, void *datap, int err);

}  // namespace ucis
