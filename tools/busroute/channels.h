// The steps every channel assigner shares: the board opened and closed
// once, then per channel its device opened, its information read, its
// transmit slot released and assigned, read back when tracing, and the
// base advanced. What differs by family is given as calls and messages.
#pragma once

#include <functional>

#include "busroute.h"
#include "kvbus.h"

namespace busroute {

// What the information call found: a failure (logged), a channel whose
// board is to be left silently, or one to assign.
enum class Info { Failed, Leave, Go };

struct ChannelFamily {
    std::function<int(const char *)> open;  // mode 0
    // Written with the board's name before its open failure, when given.
    const char *board_open_msg = nullptr;
    std::function<int(int)> close;
    std::function<Info(int dev)> info;
    const char *info_msg;  // (name, last error, text)
    int (*unassign)(int, unsigned short);
    int (*assign)(int, SC_TSINFO *, unsigned short);
    int (*read)(int, SC_TSINFO *);
    const char *assign_msg, *read_msg;  // (name, last error, text, base)
    // The trace line of a channel read back (c, name, base, actual); false
    // when a further read failed (logged): the slot is not used up.
    std::function<bool(int dev, int c, const char *name, int actual)> trace;
    // Before the base advances; false when it failed (logged): not used up.
    std::function<bool(int dev, const char *name)> before_advance;
    // After the base advanced, with the channel still open.
    std::function<void(int dev, int c, const char *name)> after_advance;
};

// Runs the shared steps over the channels of rec; true when every channel
// was reached (the assigner then prints its summary).
bool assign_channels(Run &run, const VoxCfgInf &rec, const ChannelFamily &fam);

// Channel c's name (c from 0) into name; false, with a logged error, when
// it does not fit.
bool channel_name_or_log(Run &run, const VoxCfgInf &rec, int c, char *name);
// Logs a call's failure on dev with the message (name, last error, text[, slot]).
void log_failure(Run &run, const char *msg, int dev, const char *name);
void log_slot_failure(Run &run, const char *msg, int dev, const char *name, int slot);
// The range check of every slot: exits with "Too many needed" past top or 2047.
void check_range(const Run &run, const char *name, bool against_top);

}  // namespace busroute
