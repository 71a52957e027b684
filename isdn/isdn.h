// Inside view of the ISDN code: the ISDN header offsets of a command and of
// a received message, the event-data record built byte by byte, the trace
// lines, the open lock and the request pattern every line request follows.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "isdnlib.h"
#include "kvbytes.h"
#include "msgcodes.h"
#include "ntk.h"

namespace isdn {

// ISDN header fields, relative to the header (byte 164 of a command, byte
// 172 of a received message).
constexpr std::size_t kHdrCmd = 0;
constexpr std::size_t kHdrIfc = 1;
constexpr std::size_t kHdrCallid = 2;  // u16; bytes 2 and 3 are status and value in line messages
constexpr std::size_t kHdrLen = 4;  // u16
constexpr std::size_t kHdrSub = 6;
constexpr std::size_t kHdrTs = 7;
constexpr std::size_t kHdrSize = 8;
constexpr std::size_t kCmdHdr = 164;
constexpr std::size_t kMsgHdr = 172;

// Errors of the library.
constexpr int kSystem = 11;
constexpr int kNullPtr = 902;
constexpr int kNoMem = 903;
constexpr int kBadParm = 906;
constexpr int kBadCallid = 961;
constexpr int kBadCrn = 962;
constexpr int kNoInfo = 963;
constexpr int kBadTs = 775;
constexpr int kBadIfc = 969;

// The 21-byte event data of one event.
struct EvtData {
    unsigned char b[CC_EVTDATA_SZ + 1] = {};  // one spare byte: some events carry 22
    void kind(unsigned k) { b[EC_KIND] = static_cast<unsigned char>(k); }
    void crn(std::uint32_t c) { kvrn::put_u32le(b, EC_CRN, c); }
    std::uint32_t crn() const { return kvrn::get_u32le(b, EC_CRN); }
    void handle(int d) { kvrn::put_u32le(b, EC_HANDLE, static_cast<std::uint32_t>(d)); }
    void cause(std::uint32_t c) { kvrn::put_u32le(b, EC_ERROR_CAUSE, c); }
    std::uint32_t cause() const { return kvrn::get_u32le(b, EC_ERROR_CAUSE); }
    void sapi(unsigned v) { b[EC_SAPI] = static_cast<unsigned char>(v); }
    void ces(unsigned v) { b[EC_CES] = static_cast<unsigned char>(v); }
    void seqno(std::uint32_t s) { kvrn::put_u32le(b, EC_SEQNO, s); }
    std::uint32_t seqno() const { return kvrn::get_u32le(b, EC_SEQNO); }
};

// Posts an event with the event data (21 bytes unless len says otherwise).
int post(int dev, unsigned type, int err, EvtData &ed, int len = CC_EVTDATA_SZ);
// Posts an event without data.
int post_bare(int dev, unsigned type, int err);

// g_isdn_open_critical: serialises cc_Open and cc_Close.
std::mutex &open_critical();

// ---- trace lines: "%d,0x%X,<fn>(),<detail>" ----
void trace(unsigned label, int dev, unsigned crn, const char *fn, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));
void trace_error(int dev, unsigned crn, const char *fn, const char *fmt, ...) __attribute__((format(printf, 4, 5)));

// Entry and exit of an exported operation.
class Traced {
public:
    Traced(int dev, unsigned crn, const char *fn);
    ~Traced();
    int ret(int r) {
        result_ = r;
        return r;
    }
    int fail(int err, const char *what);  // isdntk_set_lasterr(dev, err), traced, -1
    const char *fn() const { return fn_; }
    int dev() const { return dev_; }
    Traced(const Traced &) = delete;
    Traced &operator=(const Traced &) = delete;

private:
    int dev_;
    unsigned crn_;
    const char *fn_;
    int result_ = -1;
};

// ---- the request pattern of the line requests ----

// Device kinds a request checks.
enum class Kind { Any, Slot, Board };

// What to check, in order; each check names the error of its failure.
enum class Check { Ifc, Slot, Board, Handle, HandleNoErrno, TimeSlot };

struct Request {
    unsigned sub;  // kv_sub
    std::uint16_t word;  // bytes 166-167
    const unsigned char *data;
    int datalen;
    int ts_mode;  // 0: time slot, 1: time slot | 0x80 (0 when none), 2: 0, 3: time slot or 0 when none
    std::initializer_list<std::uint16_t> replies;  // codes of the expected replies (0x500 | code)
    unsigned waitevt;
    unsigned errevt;
    void *dest = nullptr;  // a query's output (cleared, and the reply destination)
    std::size_t destsz = 0;
    unsigned mode = 0;
    int reply_count = -1;  // the count written to the block; -1: the replies listed
    bool no_replies = false;  // the replies are neither listed nor counted
};

// Runs the checks in order; 0 or the failing error (already recorded).
int checks(Traced &t, std::initializer_list<Check> order);
// The interface id of a line (0xFFFF when its board is not registered).
inline unsigned ifc_of(int dev) { return is_ddd2ifc(dev); }
// The time-slot byte of a line, IS_INVTS when none.
inline unsigned ts_of(int dev) { return static_cast<unsigned>(is_get_dev2ts_map(dev)) & 0xFF; }
// Sends r and waits as the request pattern says; 0 or -1 with the error
// recorded. A completion carrying a firmware cause fails with the cause; the
// error event fails with the device's last error.
int run(Traced &t, const Request &r);

// Fills the ISDN header of a command at byte 164.
void put_hdr(unsigned char *cmd, unsigned ifc, std::uint16_t word, int len, unsigned sub, unsigned ts);
// Writes the expected-reply entry i: {kind, 0, 0x500 | code or ident, 0}.
void put_entry(unsigned char *cmd, int i, std::uint16_t ident, std::uint16_t kind = 32);

// The data of a wait's event and its length.
const unsigned char *evdata(const EV_EBLK &eb);
// The cause of a completion: 0 when it carries no event data (13 bytes at least).
std::uint32_t evcause(const EV_EBLK &eb);

}  // namespace isdn

namespace isdn {

// kq_hold / kq_release around an allocation or a list change.
struct Hold {
    Hold() { kq_hold(); }
    ~Hold() { kq_release(); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
};

// g_tki_critical of the trunk frame.
inline std::mutex &critical() { return tki::critical(); }

// Number and time slot parsed from a device name: digit runs of at most
// three digits; false for a name of more than 80 characters or without a
// digit. ts is -1 when the name has one number only.
bool parse_name(const char *name, int *bd, int *ts);
// Length of the board part of a name: up to the end of its first digit run.
std::size_t board_prefix(const char *name);

}  // namespace isdn

namespace isdn {

// Room of the decoders' copy of a data part: the largest data part and one
// whole element beyond it, all zero past the bytes received.
constexpr int kDataRoom = NTK_BUFSZ + 512;

// One received ISDN message: its header, its data (kDataRoom readable
// bytes) and the data length used: the smaller of the header's and the
// bytes received.
struct In {
    const unsigned char *hdr;
    const unsigned char *data;
    int len;
    unsigned sub() const { return hdr[kHdrSub]; }
    unsigned callid() const { return kvrn::get_u16le(hdr, kHdrCallid); }
    int status() const { return static_cast<signed char>(hdr[kHdrCallid]); }
    unsigned value() const { return hdr[kHdrCallid + 1]; }
    unsigned ts() const { return hdr[kHdrTs]; }
    unsigned byte(int i) const { return data[i]; }
};

// The element walk of a call message (is_fill_iedata).
int fill_iedata(const In &m, EvtData &ed, CALL_STRUCT_T *cs, int event);
// Keeps the raw elements of a global message (is_fill_2Bdata).
void fill_2bdata(const In &m, EvtData &ed, int linedev);
// Stores the calling number of an ISDN_RETANI reply.
void cp_retani(const In &m, CALL_STRUCT_T *cs);
// Queues a received frame; false when not queued.
bool cp_2_l3(int linedev, const In &m);

}  // namespace isdn
