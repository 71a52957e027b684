// The message of a basic-rate board or channel operation: a command block
// with its header and expected replies, the send-and-wait with the trunk
// frame's error event, and the firmware cause of the completion. The
// operations record their errors as the device's trunk last error.
#pragma once

#include <initializer_list>

#include "ccbri.h"
#include "isdn.h"

namespace isdn::bri {

// Device errors of the trunk library the operations set.
constexpr int kNoMsgTs = 97;  // not exactly one time slot
constexpr int kBadResult = 163;  // the data test failed
constexpr int kInvTs = 167;  // a time-slot operation on a board
constexpr int kInvBd = 168;  // a board operation on a time slot
constexpr int kBadGlob = 170;  // the default error of the parameter calls
constexpr int kBadVal = 172;

constexpr std::uint16_t kTkiParmInfo = 0x2008;  // board message of a parameter record
constexpr unsigned kIdleTypeParm = 1;  // TKIP_IDLETYPE

struct Message {
    unsigned short type = MT_FWCMD;
    unsigned short ident = KQ_DEVSEND;
    unsigned short protocol = 1;
    unsigned char cmd[8] = {};  // bytes 164..171
    std::uint16_t replies[2] = {};  // identifiers of the expected replies
    int nreplies = 0;
    const unsigned char *data = nullptr;
    int datalen = 0;
    unsigned waitevt = 0;
    unsigned errevt = TKEV_ERREVT;
    int timeout = -1;  // seconds; -1 the default wait
    unsigned mode = 0;  // EV_ASYNC: no wait
    void *dest = nullptr;  // where the reply stores its value
    std::size_t destsz = 0;
};

// Bytes 164..171 of a message: kv_cmd, byte 165, the word at 166-167, the
// length at 168-169, kv_sub and byte 171.
void put_cmd(Message &m, unsigned kv_cmd, unsigned b165, std::uint16_t word, std::uint16_t len, unsigned sub,
             unsigned b171);

// Sets the expected replies (at most two).
void expect(Message &m, std::initializer_list<std::uint16_t> ids);

// Sends m on dev (driver handle h) and waits as it says. -1 when the send
// fails, no memory (ENOMEM) or the error event came; else 0 with *cause the
// completion's firmware cause (0 when none).
int exchange(int dev, int h, const Message &m, std::uint32_t *cause = nullptr);

// A firmware cause fails the call: recorded as the device's and the
// library's error; -1. 0 when there is none.
int judge_cause(int dev, std::uint32_t cause);

// The driver handle of dev, or -1 with errno EINVAL when einval.
int handle_of(int dev, bool einval);

}  // namespace isdn::bri
