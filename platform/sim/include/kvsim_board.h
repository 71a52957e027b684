/*
 * kvsim board registry: how each board family adds the board side of its
 * driver messages to the simulated driver.
 *
 * The driver (kvsim) owns the node sockets, the streams of the client
 * processes, the catalogue of devices and the generic driver commands (bind,
 * unbind, open count, the answer to an unknown message). Everything a board
 * does is a handler in a table: a family file platform/sim/boards/<family>/<thing>.cpp
 * registers its rows once with KVSIM_BOARD_FAMILY; the driver picks, for each
 * inbound message, the most specific row whose key matches:
 *
 *   node, cm_msg_type, fw_msg_ident (or any), kv_cmd (or any), device kind (or any)
 *
 * A row naming a kind beats a row for any kind; a row naming fw_msg_ident
 * beats one for any identifier; a row naming kv_cmd beats one for any command.
 * A message that matches no row gets the driver's error answer (fw_errcode
 * KVSIM_ERR_BADCMD).
 *
 * Handlers run one at a time on the driver's single loop thread, so the state
 * they keep per device (Device::state) needs no lock; it is shared by every
 * stream (every process) that holds the device. Handlers answer through the
 * Driver: reply() follows the reply rule (the answer echoes the command's
 * header and its eight command bytes 164..171, is of type 6, and bit 0x01 is
 * set in the kind of the reply-list entry whose identifier matched),
 * error_reply() sets fw_errcode, event() posts an unsolicited message to every
 * stream holding a device, after() runs a function later on the loop.
 *
 * All KV_DRVCMD fields are little-endian at the offsets named below; build
 * and read them with the helpers, never by casting a struct over the bytes.
 */
#ifndef KVRN_KVSIM_BOARD_H
#define KVRN_KVSIM_BOARD_H

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <kvbytes.h>

#include "kvsim_bus.h"

namespace kvsim {

using Bytes = std::vector<uint8_t>;

/* KV_DRVCMD layout (control part of every message on /dev/kvln). This copy
 * is kept apart from the libraries' include/kvdrvcmd.h on purpose: the
 * simulated driver is an independent check of the wire, so an offset moved
 * by mistake on one side shows up as a failing exchange instead of being
 * agreed on by both. */
inline constexpr size_t kCtlSize = 204;  // control part as sent
inline constexpr size_t kOffHandle = 0;  // u32 driver handle
inline constexpr size_t kOffMsgType = 8;  // u16 cm_msg_type
inline constexpr size_t kOffWord10 = 10;  // u16, 1 (2 for long-running commands)
inline constexpr size_t kOffTimeout = 12;  // u32 time-out word
inline constexpr size_t kOffNReplies = 18;  // u16 cm_nreplies
inline constexpr size_t kOffReplyList = 20;  // 8 bytes per entry: u16 kind, u16 0, u16 ident, u16 extra
inline constexpr size_t kReplyEntrySize = 8;
inline constexpr size_t kMaxReplyEntries = 12;
inline constexpr size_t kOffProtocol = 118;  // u16 fw_protocol
inline constexpr size_t kOffIdent = 120;  // u16 fw_msg_ident
inline constexpr size_t kOffErrcode = 122;  // u16 fw_errcode (inbound to the library)
inline constexpr size_t kOffBody = 124;  // 40-byte message body (124..163)
inline constexpr size_t kOffCmd = 164;  // VC_CMD: kv_cmd u8, kv_sub u8, 6 data bytes (164..171)
inline constexpr size_t kCmdSize = 8;
inline constexpr size_t kOffReply = 172;  // VC_REPLY: 32 bytes (172..203)
inline constexpr size_t kReplySize = 32;

/* Bind block inside the 188-byte ioctl body. */
inline constexpr size_t kOffBindHandle = 148;  // u32, filled by the driver
inline constexpr size_t kOffBindNameLen = 152;  // u32, length of the name with its NUL
inline constexpr size_t kOffBindName = 156;  // the name and its NUL
inline constexpr size_t kBindLen = 188;

/* Message types (cm_msg_type). */
enum MsgType : uint16_t {
    MT_DRVCMD = 1,
    MT_FWCMD = 2,
    MT_BULK = 3,
    MT_VEVENT = 4,
    MT_EVENT = 5,
    MT_REPLY = 6,
    MT_ERRORREPLY = 7
};

/* Generic driver identifiers handled by the driver itself. */
inline constexpr uint16_t kIdBind = 0x1001;
inline constexpr uint16_t kIdUnbind = 0x1002;
inline constexpr uint16_t kIdOpenCount = 0x2005;
inline constexpr int kIoctlBind = 0x1001;  // ic_cmd of the bind

inline constexpr uint32_t kNoHandle = 0xFFFFFFFFu;

/* Driver error codes used by the driver itself (fw_errcode). */
inline constexpr uint16_t KVSIM_ERR_NODEV = 10;  // no such device / name unknown
inline constexpr uint16_t KVSIM_ERR_BADCMD = 6;  // message no board answers
inline constexpr uint16_t KVSIM_ERR_BADPARM = 7;  // malformed message

/* Little-endian helpers, bounded: a read beyond the end gives 0, a write
 * beyond the end grows the buffer (the system's byte helpers). */
using kvrn::get_u16le;
using kvrn::get_u32le;
using kvrn::get_u8;
using kvrn::put_bytes;
using kvrn::put_u16le;
using kvrn::put_u32le;
using kvrn::put_u8;

/* A fresh zeroed 204-byte control part with the header fields written. */
Bytes make_ctl(uint32_t handle, uint16_t msg_type, uint16_t ident, uint16_t nreplies = 0, uint16_t protocol = 0);

/* A stream: one open of a node by a client (its message and ioctl connections). */
using StreamId = int;

/* One inbound message as the client put it. Parts absent in the message are nullopt. */
struct Msg {
    StreamId stream = 0;
    std::string node;  // node name, "kvln"
    std::optional<Bytes> ctl;
    std::optional<Bytes> data;
    int flags = 0;  // putmsg flags (RS_HIPRI)

    uint32_t handle() const { return ctl ? get_u32le(*ctl, kOffHandle) : kNoHandle; }
    uint16_t msg_type() const { return ctl ? get_u16le(*ctl, kOffMsgType) : 0; }
    uint16_t ident() const { return ctl ? get_u16le(*ctl, kOffIdent) : 0; }
    uint16_t protocol() const { return ctl ? get_u16le(*ctl, kOffProtocol) : 0; }
    uint16_t nreplies() const { return ctl ? get_u16le(*ctl, kOffNReplies) : 0; }
    uint8_t kv_cmd() const { return ctl ? get_u8(*ctl, kOffCmd) : 0; }
    uint8_t kv_sub() const { return ctl ? get_u8(*ctl, kOffCmd + 1) : 0; }
    uint8_t cmd_byte(int i) const { return ctl ? get_u8(*ctl, kOffCmd + static_cast<size_t>(i)) : 0; }
    /* Reply-list entry i: kind, identifier. */
    uint16_t reply_kind(int i) const;
    uint16_t reply_ident(int i) const;
};

/* One ioctl as the client issued it (I_STR: cmd and bytes; I_PUSH: the module name in bytes). */
struct Ioctl {
    StreamId stream = 0;
    std::string node;
    int request = 0;  // I_STR or I_PUSH
    int cmd = 0;  // ic_cmd
    int timeout = 0;  // ic_timout
    Bytes bytes;
    std::string module() const { return std::string(bytes.begin(), bytes.end()); }
};

/* The answer of an ioctl: its result and errno, and the bytes copied back. */
struct IoctlAnswer {
    int result = 0;
    int err = 0;
    Bytes bytes;
};

/* A device of the catalogue, with the state its family keeps. */
struct Device {
    std::string name;
    uint32_t handle = 0;
    std::string kind;  // "vcbd", "vcch", "tkbd", "tkts", ...
    Bytes info;  // information block
    std::map<std::string, std::string> attrs;  // further key=value pairs of the catalogue line
    uint32_t open_count = 0;  // binds less unbinds over every stream

    std::string attr(const std::string &key, const std::string &def = "") const;
    long attr_long(const std::string &key, long def = 0) const;

    /* Family state by key, created default-constructed on first use. */
    template <class T> T &state(const std::string &key) {
        std::any &a = state_[key];
        if (!a.has_value())
            a = T{};
        return std::any_cast<T &>(a);
    }
    std::map<std::string, std::any> state_;
};

/* What a handler may do. Implemented by the driver; valid during the call. */
class Driver {
public:
    virtual ~Driver() = default;

    virtual Device *device(uint32_t handle) = 0;
    virtual Device *find(const std::string &name) = 0;
    virtual std::vector<Device *> devices() = 0;

    /* The answer to cmd built by the reply rule: cmd's header with type 6,
     * fw_errcode 0, fw_msg_ident ident (0: keep the command's), the eight
     * command bytes, bit 0x01 set in the kind of the first reply-list entry
     * whose identifier is match_id (-1: ident, else kv_cmd of the reply area
     * when given), then reply_area at 172. Not sent; see send(). */
    virtual Bytes reply_ctl(const Msg &cmd, uint16_t ident, const Bytes &reply_area = {}, int match_id = -1) = 0;
    /* Builds with reply_ctl and sends to cmd's stream, with data when given. */
    virtual void reply(const Msg &cmd, uint16_t ident, const Bytes &reply_area = {},
                       std::optional<Bytes> data = std::nullopt, int match_id = -1) = 0;
    /* An error answer: cmd's header with fw_errcode = code (non-zero). */
    virtual void error_reply(const Msg &cmd, uint16_t code) = 0;
    /* Sends a message to one stream (false when the stream is gone). */
    virtual bool send(StreamId stream, std::optional<Bytes> ctl, std::optional<Bytes> data, int flags = 0) = 0;
    /* Sends a message to every stream holding the device; the number reached. */
    virtual int event(uint32_t handle, std::optional<Bytes> ctl, std::optional<Bytes> data) = 0;
    /* The streams that hold (bound and not unbound) the device. */
    virtual std::vector<StreamId> holders(uint32_t handle) = 0;
    /* Runs fn on the loop after delay_ms (scaled by KVRN_TIMESCALE). */
    virtual void after(long delay_ms, std::function<void()> fn) = 0;
    /* A line on the driver's log (standard error of kvsim, or nothing). */
    virtual void log(const std::string &line) = 0;
    /* The time-division bus every family's endpoints share. */
    virtual Bus &bus() = 0;
    /* The device whose catalogue line names node (node=NAME), or null. */
    virtual Device *node_device(const std::string &node) = 0;
    /* The streams open on a node. */
    virtual std::vector<StreamId> node_streams(const std::string &node) = 0;
};

/* A message handler. dev is null when the handle names no catalogue device. */
using MsgFn = std::function<void(Driver &, Device *dev, const Msg &)>;
/* An ioctl handler; its answer is sent at once. */
using IoctlFn = std::function<IoctlAnswer(Driver &, const Ioctl &)>;

inline constexpr int kAny = -1;

/* The node of rows that serve every node a catalogue device names with
 * node=NAME (a device's own node, as the old per-device driver has). */
inline constexpr const char *kDeviceNode = "*device";

struct MsgRow {
    uint16_t msg_type;
    int ident = kAny;  // fw_msg_ident, or kAny
    int kv_cmd = kAny;  // byte 164, or kAny
    const char *kind = nullptr;  // device kind, or nullptr for any
    MsgFn fn;
    const char *node = "kvln";
};

struct IoctlRow {
    int cmd;  // ic_cmd; the module push uses request I_PUSH and cmd kAny
    IoctlFn fn;
    const char *node = "kvln";
    int request = 0x5308;  // I_STR
};

/* A command of the control node that a family adds: it gets the words after
 * the command's name and returns the answer ("ok ..." or "error: ..."). It
 * runs on the driver's loop thread, like the handlers. */
using ControlFn = std::function<std::string(Driver &, const std::vector<std::string> &args)>;

struct ControlRow {
    const char *name;  // the first word of the command
    ControlFn fn;
};

/* The device a control command names: a catalogue name, else a handle. */
Device *device_arg(Driver &drv, const std::string &word);

/* Registration, from a family's static initialiser. Rows are kept in order. */
void register_rows(const char *family, std::vector<MsgRow> rows);
/* Control commands; the driver's own ("event", "stop") and the first family
 * to register a name keep it. */
void register_controls(const char *family, std::vector<ControlRow> rows);
void register_ioctls(const char *family, std::vector<IoctlRow> rows);
/* A further node the driver must serve (besides "kvln"). */
void register_node(const char *name);

/* The journal line of an ioctl on a node, from the request and its answer:
 * a family whose node keeps lines of its own form registers it; every other
 * node gets the journal's default line (kvsim_journal.h). */
using JournalFn = std::function<std::string(const Ioctl &, const IoctlAnswer &)>;
void register_journal(const char *node, JournalFn fn);
/* Bytes from `from` on as upper-case hex pairs, "-" when there are none. */
std::string journal_hex(const Bytes &b, size_t from = 0);

/* The registered tables (the driver reads them at start). */
struct Registry {
    struct Family {
        std::string name;
        std::vector<MsgRow> rows;
        std::vector<IoctlRow> ioctls;
        std::vector<ControlRow> controls;
    };
    std::vector<Family> families;
    std::vector<std::string> nodes;
    std::map<std::string, JournalFn> journal_formats;  // by node
};
Registry &registry();

}  // namespace kvsim

#define KVSIM_CAT2(a, b) a##b
#define KVSIM_CAT(a, b) KVSIM_CAT2(a, b)
/* In a family file:  KVSIM_BOARD_FAMILY(voice) { kvsim::register_rows("voice", {...}); } */
#define KVSIM_BOARD_FAMILY(fam)                                                                                        \
    static void KVSIM_CAT(kvsim_family_init_, fam)();                                                                  \
    namespace {                                                                                                        \
    struct KVSIM_CAT(KvsimFamily_, fam) {                                                                              \
        KVSIM_CAT(KvsimFamily_, fam)() { KVSIM_CAT(kvsim_family_init_, fam)(); }                                       \
    } KVSIM_CAT(kvsim_family_, fam);                                                                                   \
    }                                                                                                                  \
    static void KVSIM_CAT(kvsim_family_init_, fam)()

#endif
