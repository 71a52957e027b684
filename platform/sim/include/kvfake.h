/*
 * kvfake: a scriptable fake of the board driver for tests (C++, GoogleTest).
 *
 * A FakeDriver serves one or more node sockets ("kvln" by default) on its own
 * thread, in a fresh temporary folder that it sets as KVRN_DEVROOT for the
 * life of the object (the previous value comes back, the folder is removed).
 * The library under test opens /dev/kvln through libkvos as usual.
 *
 * Rules (on_message, on_ioctl) run on the fake's thread, not the test's, from
 * the moment they are added until the fake is destroyed: everything a rule
 * captures by reference (locals, other fakes, counters) must outlive the
 * fake, so declare it before the FakeDriver. Share state with a rule under a
 * lock or through atomics.
 *
 * The temporary folder is /tmp/kvfake-<pid>-XXXXXX. It is removed when the
 * fake is destroyed, at process exit when it never is, and, when the process
 * ends without either (an abort, a signal), by the next fake any process of
 * the same user makes; a forked child never removes its parent's folders.
 *
 * Traces: a test that captures the trace facility's lines (TlgTestCapture in
 * tlg.h) reads each as "module|dev|label|text"; a free-text line
 * (TlgTraceMessageVarg) has an empty module and label and device -1, so it
 * reads "|-1||text". The text keeps no trailing line end; inner line ends
 * become spaces.
 *
 * Every message a client puts is recorded in order with its exact control and
 * data parts (an absent part is nullopt, distinct from an empty one). A
 * message that a rule matches is answered by the rule; any other message waits
 * in the inbox until the test reads it with next_message(). Ioctls go the same
 * way (rules, else next_ioctl(), and the client waits for answer_ioctl()).
 *
 * Defaults: the module push of "knqp" is accepted (others: EINVAL); the bind
 * ioctl 0x1001 is answered from the name map given by bind_names(): the handle
 * at byte 148 and fw_errcode 0, or fw_errcode KVSIM_ERR_NODEV (10) for an
 * unknown name, both with ioctl result 0.
 *
 * At the end, expect_idle() (called by the destructor too) fails the test with
 * ADD_FAILURE for every message or ioctl that arrived and that the test
 * neither read nor matched by a rule.
 *
 * Example:
 *   kvfake::FakeDriver drv;
 *   drv.bind_names({{"vcxxB1C1", 5}});
 *   drv.on_message({.handle = 5, .ident = 0x2005},
 *                  [](const kvfake::Message &m) { return kvfake::reply(m, 0x2005, {}, kvfake::u32le(1)); });
 *   ... call the library ...
 *   auto m = drv.next_message();         // the next message no rule took
 *   ASSERT_TRUE(m); EXPECT_EQ(m->ident(), 0x1003);
 *   drv.send(m->conn, kvfake::reply(*m, 0x1003));
 */
#ifndef KVRN_KVFAKE_H
#define KVRN_KVFAKE_H

#include "kvsim_board.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvfake {

using kvsim::Bytes;
using namespace std::chrono_literals;

/* A message a client put: kvsim::Msg with the connection it came on. */
struct Message : kvsim::Msg {
    int conn = 0;  // the client's stream (connection pair), from 1
    bool by_rule = false;  // answered by a rule
};

struct Ioctl : kvsim::Ioctl {
    int conn = 0;
    bool by_rule = false;
    uint32_t seq = 0;  // identifies the waiting client call
};

using kvsim::IoctlAnswer;

/* An outbound message: what a rule or the test sends to a client. */
struct Out {
    std::optional<Bytes> ctl;
    std::optional<Bytes> data;
    int flags = 0;
};

/* Which messages a rule takes: every given field must match. */
struct Match {
    std::optional<std::string> node = {};
    std::optional<uint32_t> handle = {};
    std::optional<uint16_t> msg_type = {};
    std::optional<uint16_t> ident = {};  // fw_msg_ident
    std::optional<uint8_t> kv_cmd = {};  // byte 164
    std::function<bool(const Message &)> pred = {};
    bool matches(const Message &m) const;
};

/* A rule's answer: zero or more messages to the sender's connection
 * (an empty list stays silent but counts the message as expected). */
using Responder = std::function<std::vector<Out>(const Message &)>;
using IoctlResponder = std::function<IoctlAnswer(const Ioctl &)>;

/* KV_DRVCMD control parts built by field (little-endian). */
class Ctl {
public:
    explicit Ctl(size_t size = kvsim::kCtlSize) : b_(size, 0) {}
    explicit Ctl(Bytes b) : b_(std::move(b)) {}
    Ctl &handle(uint32_t v) { return u32(kvsim::kOffHandle, v); }
    Ctl &msg_type(uint16_t v) { return u16(kvsim::kOffMsgType, v); }
    Ctl &word10(uint16_t v) { return u16(kvsim::kOffWord10, v); }
    Ctl &timeout(uint32_t v) { return u32(kvsim::kOffTimeout, v); }
    Ctl &nreplies(uint16_t v) { return u16(kvsim::kOffNReplies, v); }
    /* Reply-list entry i: {kind, 0, ident, extra}; cm_nreplies is not changed. */
    Ctl &entry(int i, uint16_t kind, uint16_t ident, uint16_t extra = 0);
    Ctl &protocol(uint16_t v) { return u16(kvsim::kOffProtocol, v); }
    Ctl &ident(uint16_t v) { return u16(kvsim::kOffIdent, v); }
    Ctl &errcode(uint16_t v) { return u16(kvsim::kOffErrcode, v); }
    Ctl &body(size_t off, const Bytes &v) { return bytes(off, v); }  // off within 124..163
    Ctl &cmd(uint8_t kv_cmd, uint8_t kv_sub = 0, const Bytes &six = {});
    Ctl &cmd_byte(int i, uint8_t v) { return u8(kvsim::kOffCmd + static_cast<size_t>(i), v); }
    Ctl &reply_area(const Bytes &v) { return bytes(kvsim::kOffReply, v); }
    Ctl &u8(size_t off, uint8_t v);
    Ctl &u16(size_t off, uint16_t v);
    Ctl &u32(size_t off, uint32_t v);
    Ctl &bytes(size_t off, const Bytes &v);
    const Bytes &get() const { return b_; }
    operator Bytes() const { return b_; }

private:
    Bytes b_;
};

/* A command control part as the libraries build them (header written, rest zero). */
Ctl command(uint32_t handle, uint16_t msg_type, uint16_t ident, uint16_t nreplies = 0, uint16_t protocol = 0);

/* The answer to m by the driver's reply rule (see kvsim_board.h): type 6, the
 * command's header and eight command bytes echoed, bit 0x01 set in the kind of
 * the first reply-list entry whose identifier is match_id (-1: ident), the
 * reply area at 172, and the data part when given. */
Out reply(const kvsim::Msg &m, uint16_t ident = 0, const Bytes &reply_area = {},
          std::optional<Bytes> data = std::nullopt, int match_id = -1);
/* An answer carrying fw_errcode = code. */
Out error_reply(const kvsim::Msg &m, uint16_t code);
/* An unsolicited message for a handle. */
Out event(uint32_t handle, uint16_t msg_type, uint16_t ident, const Bytes &reply_area = {},
          std::optional<Bytes> data = std::nullopt);

/* Small byte builders. */
Bytes u16le(uint16_t v);
Bytes u32le(uint32_t v);
Bytes hex(const std::string &text);  // "01 0a ff" or "010aff"
std::string to_hex(const Bytes &b);

class FakeDriver {
public:
    explicit FakeDriver(std::vector<std::string> nodes = {"kvln"});
    ~FakeDriver();
    FakeDriver(const FakeDriver &) = delete;
    FakeDriver &operator=(const FakeDriver &) = delete;

    const std::string &devroot() const;

    /* The names the default bind rule knows. */
    void bind_names(std::map<std::string, uint32_t> names);

    /* Rules, tried newest first; an id for remove_rule. once: removed after its first match. */
    int on_message(Match m, Responder r, bool once = false);
    /* Shorthand: answer matching messages with reply(m, ident-of-m) and no data. */
    int answer(Match m);
    /* Shorthand: answer matching messages with these exact bytes. */
    int on_message(Match m, Out fixed, bool once = false);
    int on_ioctl(int cmd, IoctlResponder r, bool once = false);  // I_STR with ic_cmd cmd
    int on_push(IoctlResponder r);  // I_PUSH (replaces the default)
    void remove_rule(int id);

    /* The next message no rule took, in arrival order; nullopt after the time-out. */
    std::optional<Message> next_message(std::chrono::milliseconds timeout = 2000ms);
    /* The next such message; ADD_FAILURE and nullopt when none comes in time. */
    std::optional<Message> expect_message(std::chrono::milliseconds timeout = 2000ms);
    /* The next ioctl no rule took; the client waits until answer_ioctl(). */
    std::optional<Ioctl> next_ioctl(std::chrono::milliseconds timeout = 2000ms);
    void answer_ioctl(const Ioctl &io, const IoctlAnswer &a);
    /* Everything seen so far (rule-taken included), in order. */
    std::vector<Message> history() const;
    std::vector<Ioctl> ioctl_history() const;

    /* Sends to one connection (a stream), or to the newest one when conn is 0. */
    bool send(int conn, const Out &o);
    bool send(const Out &o) { return send(0, o); }
    bool send(int conn, std::optional<Bytes> ctl, std::optional<Bytes> data, int flags = 0) {
        return send(conn, Out{std::move(ctl), std::move(data), flags});
    }

    /* Connections (streams) open now. */
    int connections() const;
    /* Waits until exactly n connections are open (n 0: until all are closed). */
    bool wait_connections(int n, std::chrono::milliseconds timeout = 2000ms) const;
    /* Number of streams that have been closed by their clients. */
    int closed() const;

    /* Fails the test for every message or ioctl neither read nor taken by a rule,
     * then forgets them (so the destructor does not report them twice). */
    void expect_idle();
    /* Forget unread traffic without failing. */
    void discard();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kvfake

#endif
