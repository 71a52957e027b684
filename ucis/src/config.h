// The run-time configuration's walk over a request: the core's parameter
// block and its result list side by side, the n-th item belonging to the
// n-th parameter. The item count bounds the walk, and so does the block: a
// block that ends before the count stops the request. Also the handlers of
// the two targets.
#pragma once

#include "ucis.h"

namespace ucis {

struct CfgWalk {
    const char *func;  // the request's name, for trace lines
    int dev;  // the target line device
    UCParmBlk *blk;  // written in place by a get
    UCParmData *parm;  // the current parameter, nullptr once the block ended
    UCCfgResult *item;  // its item
    int left;  // items left, this one included

    // Enters the handler: it becomes the walk's trace name and its entry
    // line is written (a handler writes no exit line).
    void enter(const char *handler);
    // Moves to the next parameter and item.
    void next();
    void status(short s) { item->status = s; }
    // The block ran out while items remain: traces, sets 906 on the line
    // device and gives -1.
    int ended();
    // A parameter the request cannot take: its item gets the status, the
    // line device error 906, the walk moves on; gives -1.
    int refuse(short s, const char *why);
    // Items from the current one on get status 0.
    void finish();
};

// A walk from the first parameter and item; left is 0 without items.
CfgWalk cfg_walk(const char *func, int dev, UCParmBlk *blk, UCCfgResultList *list);

// Every item of the list gets the status.
void cfg_mark_all(UCCfgResultList *list, short s);

// The channel target, 13.
int setChanConfigData(CfgWalk &w);
int getChanConfigData(CfgWalk &w);
// The network-interface target, 9, and its handlers.
int setNetIfConfigData(CfgWalk &w);
int getNetIfConfigData(CfgWalk &w);
int setNetIfLogicalLink(CfgWalk &w);
int getNetIfLogicalLink(CfgWalk &w);
int setNetIfDSL(CfgWalk &w);

}  // namespace ucis
