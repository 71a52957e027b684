// The new-driver trunk operations: the two message shapes they send (device
// sub-command, parameter information) and the query that waits for one
// value.
#pragma once

#include "ntk.h"

namespace tki {

// Device sub-commands of the trunk (kv_sub of KQ_DEVSEND).
enum NttSub : unsigned char {
    NTT_LISTEN = 1,
    NTT_UNLISTEN = 2,
    NTT_ASSIGNTTS = 3,
    NTT_UNASSIGNTTS = 4,
    NTT_RDASSIGNTTS = 5,
    NTT_GETDEVINFO = 6,
    NTT_COMRSP = 16,
    NTT_RETBDST = 17,
    NTT_RETDIAG = 18,
    NTT_DATRSP = 19,
    NTT_STRTDN = 21,
    NTT_RETDNIN = 22,
    NTT_RETSGMD = 23,
    NTT_RETSG = 24,
    NTT_RETTSSG = 25,
    NTT_SETTSTR = 28,
    NTT_SETTSINS = 30,
    NTT_DSTSID = 35,
    NTT_ENTSID = 37,
    NTT_SETTSSG = 39,
    NTT_TONEOFF = 40,
    NTT_TONEON = 41,
    NTT_DSPD = 42,
    NTT_ENPD = 43,
    NTT_RETMM = 44,
    NTT_RETTSST = 45,
    NTT_DSTSMM = 52,
    NTT_ENTSMM = 54,
    NTT_DSERRC = 55,
    NTT_ENERRC = 56,
    NTT_WINKCMP = 64,
    NTT_MTFCN = 66,
    NTT_PDDIGS = 67,
    NTT_CAS_TEMPLATE_MGMT = 80,
    NTT_BRDERR = 96,
    NTT_TSERR = 97,
};

enum class Level { Board, Timeslot };

// TKI_PARMINFO parameter identifiers.
enum TkiParm : unsigned char {
    TKIP_IDLESTATE = 0,
    TKIP_IDLETYPE = 1,
    TKIP_SIGMODE = 2,
    TKIP_T1ERREVT = 3,
    TKIP_PDIGEVT = 4
};

// A KQ_DEVSEND block for handle: replies {0x200 + sub} and the board or
// time-slot error, command bytes 164 (2), 170 (sub) and 171 (255 or 0).
// False (errno ENOMEM) when no block could be had.
bool devsend(Msg &m, unsigned handle, unsigned char sub, Level level);
// A parameter-information block (0x2008) with its 8-byte data part.
bool parminfo(Msg &m, unsigned handle, unsigned char parmid, unsigned char cmdid, unsigned char ts,
              std::uint32_t value);

// The device record of a registered descriptor of this family: last error
// ETK_SYSTEM first; null with errno EINVAL when the descriptor is not one.
NTK_DEVSTRUCT *begin_op(int dev);

// Sends m, waits for evt, the reply's value stored at place (size bytes).
int query(int dev, NTK_DEVSTRUCT *d, Msg &m, int datasz, unsigned short evt, void *place, std::size_t size,
          int timeout = -1);

// One sub-command of the command pattern and its wait.
struct SubCmd {
    unsigned char sub;
    Level level = Level::Timeslot;
    std::uint16_t word1 = 0;  // bytes 165-166
    const unsigned char *data = nullptr;
    int datasz = 0;
    int timeout = -1;  // seconds; -1 the library's limit
    bool async = false;  // send without waiting
    int replies = 2;  // reply descriptors kept: 2, 1 (completion only) or 0
    unsigned short evt = 0;  // 0: the sub-command
    void *place = nullptr;  // where the reply stores its value
    std::size_t size = 0;
    const unsigned char *params = nullptr;  // bytes 165..169 (overrides word1)
};
int run(int dev, NTK_DEVSTRUCT *d, const SubCmd &c, EV_EBLK *keep = nullptr);

// A parameter-information step {parmid, cmdid, flag, value} waiting for evt.
int confirm(int dev, NTK_DEVSTRUCT *d, unsigned char parmid, unsigned char cmdid, unsigned char flag,
            std::uint32_t value, unsigned short evt, void *place = nullptr, std::size_t size = 0);

// The record of a time-slot device for a time-slot operation (last error
// ETK_INVTS otherwise, ETK_SYSTEM first); null on failure.
NTK_DEVSTRUCT *timeslot_op(int dev);

}  // namespace tki
