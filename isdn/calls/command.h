// Inside view of the call commands: one command block with its data part
// being built, the device checks a call command makes in their fixed
// order, the line's pending user elements appended behind the built ones,
// and the send with or without a wait.
#pragma once

#include <initializer_list>

#include "isdn.h"
#include "kql.h"
#include "ntk.h"

namespace isdn {

// What a command checks beyond the interface id, the driver handle, the
// blocks and the time slot.
enum Need : unsigned { kRecord = 1, kCallid = 2, kDataPart = 4 };

// A command being built on one line.
struct Cmd {
    int dev = -1;
    CRN crn = 0;
    unsigned ifc = 0xFFFF;
    int h = -1;
    LD_CC_INFO_T *ldp = nullptr;
    unsigned short callid = IS_INVCALLID;
    unsigned ts = IS_INVTS;
    tki::Msg m;
    int len = 0;  // data bytes written
    unsigned waitevt = 0;  // what the send awaited

    void put(unsigned v) { m.buf[len++] = static_cast<unsigned char>(v); }
    void put(const void *p, std::size_t n) {
        std::memcpy(m.buf + len, p, n);
        len += static_cast<int>(n);
    }
    // An element: id, length and the content bytes.
    void elem(unsigned id, std::initializer_list<unsigned> content) {
        put(id);
        put(static_cast<unsigned>(content.size()));
        for (unsigned v : content)
            put(v);
    }
    // The ISDN header with the data length written so far.
    void header(std::uint16_t word, unsigned sub, unsigned tsbyte) { put_hdr(m.cmd, ifc, word, len, sub, tsbyte); }
    void entries(std::initializer_list<unsigned> codes) {
        int i = 0;
        for (unsigned c : codes)
            put_entry(m.cmd, i++, reply_id(c));
    }
};

// Single checks, each recording its error on failure (false).
bool check_ifc(Traced &t, Cmd &c);  // 969
bool check_handle(Traced &t, Cmd &c);  // 11, errno EINVAL
bool check_record(Traced &t, Cmd &c);  // 11
bool get_blocks(Traced &t, Cmd &c, int replies, bool data_part);  // 903, errno ENOMEM
bool check_callid(Traced &t, Cmd &c);  // 961
bool check_ts(Traced &t, Cmd &c);  // 775

// The checks of a command on a known line: interface id, driver handle,
// line record (kRecord), blocks (data part with kDataPart), call id of
// c.crn (kCallid), time slot.
bool prepare(Traced &t, Cmd &c, unsigned need, int replies);

// Appends the line's pending user elements and empties them.
void append_pending(Traced &t, Cmd &c);

// Sends the block (and the data written) and waits as _ntk_send_sync does;
// false when the send or the wait failed, with the device's last error
// copied to the library error.
bool send_wait(Traced &t, Cmd &c, unsigned waitevt, unsigned errevt, int timeout, unsigned mode, int atomic = 1);
// Sends without waiting; false as above.
bool send_only(Traced &t, Cmd &c);
// The usual result of a waited command: 0 after the awaited event or in mode
// EV_ASYNC; -1 after the error event (when it is not the awaited one too)
// with the device's last error.
int judge(Traced &t, Cmd &c, unsigned mode, unsigned errevt);

// Modes 0 and EV_ASYNC; any other is refused with 906.
bool check_mode(Traced &t, unsigned mode);

// The mode, then the time-out of a synchronous wait: below -1 refused with
// 906, -1 (no limit) becomes -2, which the wait takes as no limit too.
bool check_wait(Traced &t, unsigned mode, int *timeout);

// The line of a call command's CRN into c (-1 when the CRN is unknown, with
// the error recorded).
int line_of(CRN crn, Cmd &c);

// A message on a call of the clear-down and hold commands.
struct CallMsg {
    const char *fn;
    unsigned sub;
    bool cause;  // a cause element follows the count byte
    std::initializer_list<unsigned> codes;  // awaited replies
    bool codes_always;  // written in every mode, else in mode 0 only
    unsigned waitevt;
    unsigned errevt;
    int timeout;
    bool first170;  // 170 recorded once the interface id is known
    bool release;  // the call structure is needed and its flags cleared
};
// Sends it on crn with mode (EV_ASYNC: not waited for) and the cause value.
int send_on_call(const CallMsg &cm, CRN crn, unsigned mode, int cause);

}  // namespace isdn
