// Shared by the play and record engines: the command layout, the match list
// a synchronous start waits on, and the failure exit that gives a claimed
// channel back.
#pragma once

#include "fwcodes.h"
#include "../io/iott.h"

namespace vcx {

// Bytes of the play and record commands (type 3 messages).
constexpr int kOffCount = 148;  // u32: record budget, or the prepared record's count
constexpr int kOffMode = KVD_CMD + 1;  // u16 mode word
constexpr int kOffToneLen = KVD_CMD + 3;  // vc_tonelen
constexpr int kOffFormat = KVD_CMD + 4;  // u16 (rate code << 8) | coding
constexpr int kOffTxRx = KVD_CMD + 6;  // 1 for play then record
constexpr int kOffSlotLo = KVD_CMD + 6;  // second time slot + 1 of a two-slot record
constexpr int kOffSlotHi = KVD_CMD + 7;
constexpr unsigned kModeMoveFrom = 0x1;  // moved to 0x8 by every engine
constexpr unsigned kModeMoveTo = 0x8;

inline unsigned short move_bit(unsigned short mode, unsigned from, unsigned to) {
    if (mode & from)
        mode = static_cast<unsigned short>((mode & ~from) | to);
    return mode;
}

inline std::uint16_t format_word(const VC_XPB &x) {
    return static_cast<std::uint16_t>(((x.nSamplesPerSec & 0xFF) << 8) | (x.wDataFormat & 0xFF));
}

// A starting operation of one side of a channel (send or receive). The
// failure exit restores that side's idle bits, gives the channel back when
// this start claimed it, and withdraws the match it registered.
class Start {
public:
    Start(int dev, bool send) : dev_(dev), send_(send) {}
    Start(const Start &) = delete;
    Start &operator=(const Start &) = delete;

    VC_DEVSTRUCT *devp = nullptr;
    VC_EXTATTR *attr = nullptr;
    // The device's driver handle and records; -1 with EVC_BADDEV without them.
    int bind();
    unsigned handle = 0;
    bool claimed = false;

    // The completion events to wait for, then the error event of the command.
    void match(long evt1, long evt2, long errevt);
    int register_match();  // 0, or -1
    void withdraw();
    // Waits for the completion without a time limit: 0, or -1 (wait failed:
    // last error EVC_SYSTEM) after the failure exit. The error event fails
    // through the exit too, its last error left as the retriever set it.
    int wait(long errevt, bool check_lasterr);
    // The failure exit; code < 0 leaves the last error as it is.
    int fail(int code = -1);

private:
    int dev_;
    bool send_;
    KQ_MATCH nodes_[3] = {};
    KQ_MATCH *list_ = nullptr;
    bool registered_ = false;
};

// A chain the engines refuse before anything is sent (a WAVE play or record
// from memory, unless FSK data; a memory entry without an end): true, with
// EVC_BADIOTT as the last error.
bool refused_chain(int dev, const VC_IOTT *first, const VC_XPB *xpbp, bool fsk);

// The record command of a record budget and mode word; slot2 (the second
// time slot + 1 of a two-slot record) goes to bytes 170-171 when not 0.
unsigned char *record_cmd(unsigned handle, unsigned reccnt, unsigned short mode, int slot2);

// The driver's channel claim for state want: 0 when the channel was idle
// and is now this operation's; else -1 with EVC_BUSY (another operation
// holds it) or the claim's own error.
int claim_state(int dev, unsigned short want, int fail_code);

}  // namespace vcx
