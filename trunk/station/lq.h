// Inside view of the station and conference operations of shared-stream
// boards: the station sub-commands, the one command pattern they all follow
// and the 4-byte packed party.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lqi.h"
#include "ntk.h"

namespace tki::lq {

// Station and conference sub-commands (byte 6 of the firmware command).
enum MttSub : unsigned char {
    NTT_SETGLOB = 48,
    MTT_ADDCNF = 128,
    MTT_DELCNF = 129,
    MTT_ESTCNF = 130,
    MTT_GETCDE = 131,
    MTT_MONCNF = 132,
    MTT_RMVCNF = 133,
    MTT_SNDZIP = 134,
    MTT_SETCDE = 135,
    MTT_STAVOL = 136,
    MTT_GETSTA = 137,
    MTT_LQRING = 138,
    MTT_RMMCNF = 139,
    MTT_RETMM = 140,
    MTT_ALLOCTTS = 141,
    MTT_UALLOCTTS = 142,
    MTT_GETTSREQ = 146,
    MTT_GETBRDPARM = 147,
    MTT_SETBRDPARM = 148,
    MTT_DSPRESCOUNT = 149,
    MTT_STOPMT = 150,
    MTT_DELXTDX = 151,
    MTT_CHGXTDX = 152,
    MTT_ESTXTDX = 153,
    MTT_GETCNFLST = 154,
    MTT_GETCNFMM = 155,
    MTT_LQEVRING = 156,
    MTT_GETCNFMORE = 157,
    MTT_ENCNFMM = 158,
    MTT_DSCNFMM = 159,
    MTT_MXRGETTSREQ = 180,
    MTT_SETSTPWR = 181,
};

constexpr std::uint16_t kBoardErr = 0x260;  // board error report
constexpr std::uint16_t kSlotErr = 0x261;  // time-slot error report
constexpr std::uint16_t kKindLast = 32;  // a reply that ends the command
constexpr std::uint16_t kKindMore = 4;  // a reply that may come before it

struct ReplyEntry {
    std::uint16_t kind;
    std::uint16_t ident;
};

// One station command: the sub-command, command bytes 1..5 and 7, the data
// part, the expected replies and the wait.
struct Cmd {
    unsigned char sub;
    unsigned char params[5] = {};
    unsigned char b7 = 0;
    std::uint16_t err = kSlotErr;  // the error report awaited after the answer
    const unsigned char *data = nullptr;
    int datasz = 0;
    void *place = nullptr;  // where the reply stores its data
    std::size_t size = 0;
    ReplyEntry more{0, 0};  // an entry before the answer (kind 4), when its ident is set
    std::uint16_t answer = 0;  // the answer's identifier; 0: 0x200 plus the sub-command
    unsigned short evt = 0;  // the awaited event; 0: the sub-command
    unsigned short errevt = TKEV_ERREVT;
    int timeout = -1;  // seconds
    bool async = false;  // send only
};

// Sends c on dev (record d) and waits; 0 only when the awaited event came.
// When buf is given it is the data part sent (datasz bytes) and stays the
// caller's; the destination is cleared before the call returns.
// word, when given, receives the first two data bytes of the event that came.
int send(int dev, NTK_DEVSTRUCT *d, const Cmd &c, unsigned char *buf = nullptr, std::uint16_t *word = nullptr);

// The record of dev for an operation of the given kind: ETK_INVBD or
// ETK_INVTS on the wrong kind, then ETK_SYSTEM and the record (errno EINVAL
// and null when the descriptor is unknown).
NTK_DEVSTRUCT *board_op(int dev);
// The same without a kind check.
NTK_DEVSTRUCT *claimed(int dev);
NTK_DEVSTRUCT *slot_op(int dev);
// True when dev is a board device; ETK_INVBD otherwise.
bool board_kind(int dev);

// The 4-byte packed party; false (last error E_LQINVPTYTYPE) for selector 1.
bool pack(int dev, const LQ_CDT &p, unsigned char *out);
void unpack(const unsigned char *in, LQ_CDT &p);
// True when the device's name holds an upper-case D (a DSP sub-device).
bool dsp_name(int dev);

// Command bytes 1..5 are params[0..4]: a 16-bit value at command byte n.
inline void put16(Cmd &c, int n, unsigned v) {
    c.params[n - 1] = static_cast<unsigned char>(v);
    c.params[n] = static_cast<unsigned char>(v >> 8);
}

// A data buffer of the frame, released on scope exit; errno ENOMEM when
// none could be had. Given an operation's record, it is taken only when
// there is one (null: p stays null and errno is the look-up's), so that
// an operation checks its record and its buffer at once.
struct Buf {
    unsigned char *p = nullptr;
    Buf();
    explicit Buf(const NTK_DEVSTRUCT *d);
    ~Buf();
    Buf(const Buf &) = delete;
    Buf &operator=(const Buf &) = delete;
};

}  // namespace tki::lq
