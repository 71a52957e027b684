// Running one call of the old driver's operations against the scripted
// node: the call runs on its own thread, each command it sends is recorded
// and answered in turn from a script, and a command past the script fails
// the test (and is refused, so the call ends).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

#include "kql.h"
#include "otk_fixture.h"

namespace otktest {

// One answer of the node: reply command cmd with data behind the header,
// or (cmd -1) the ioctl failing with errno err.
struct Ans {
    int cmd = 0xFF;
    Bytes data;
    int err = 0;
};
// The firmware's status reply refusing with code.
inline Ans refused(uint8_t code) { return {137, {code}, 0}; }
inline Ans failed(int err) { return {-1, {}, err}; }

struct Sent {
    int ioctl;
    Bytes bytes;
};

struct Outcome {
    long rc = 0;
    int err = 0;
    std::vector<Sent> sent;
};

// The reply list entries of the commands: answered at once, or waiting for
// completion c with qualifier q.
inline std::vector<TK_REPLY> at_once() { return {{0, 137}, {0, 0}, {0, 160}}; }
inline std::vector<TK_REPLY> waiting(unsigned short c, unsigned short q = 0x38) {
    return {{0, 137}, {0, 0}, {q, 160}, {0, c}};
}

// A frame as the node receives it: the header with message command msg,
// the reply list, the flags word, the time-out word and the data-area
// length, then the data sent.
inline Bytes sent_frame(uint8_t msg, const std::vector<TK_REPLY> &replies, const Bytes &data = {}, uint16_t flags = 0,
                        uint16_t tmo = 60, uint32_t area = 48) {
    Bytes b(92, 0);
    const Bytes f = kvfake::u16le(static_cast<uint16_t>(flags | (replies.empty() ? 2 : 0)));
    std::copy(f.begin(), f.end(), b.begin() + 2);
    b[5] = static_cast<uint8_t>(replies.size());
    for (size_t i = 0; i < replies.size(); ++i) {
        const Bytes q = kvfake::u16le(replies[i].qualifier), c = kvfake::u16le(replies[i].command);
        std::copy(q.begin(), q.end(), b.begin() + static_cast<long>(6 + 4 * i));
        std::copy(c.begin(), c.end(), b.begin() + static_cast<long>(8 + 4 * i));
    }
    const Bytes a = kvfake::u32le(area), t = kvfake::u16le(tmo);
    std::copy(a.begin(), a.end(), b.begin() + 46);
    std::copy(t.begin(), t.end(), b.begin() + 50);
    b[74] = msg;
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A driver-local value stored (ioctl 9) or read back (ioctl 10).
inline Sent local_set(uint8_t item, const Bytes &value) { return {TK_IOC_SETLOCAL, sent_frame(item, {}, value)}; }
inline Sent local_get(uint8_t item) { return {TK_IOC_GETLOCAL, sent_frame(item, {})}; }
inline Sent fw(uint8_t msg, const std::vector<TK_REPLY> &replies, const Bytes &data = {}, uint16_t flags = 0,
               uint16_t tmo = 60) {
    return {TK_IOC_FWCMD, sent_frame(msg, replies, data, flags, tmo)};
}
// The abort that follows a failed command.
inline Sent abort_cmd() { return fw(TK_ABORT_CMD, {{0, 137}, {0, 0}}); }

inline Outcome run_call(kvfake::FakeDriver &drv, const std::function<long()> &call, const std::vector<Ans> &script) {
    Outcome o;
    std::atomic<bool> done{false};
    std::thread t([&] {
        errno = 0;
        o.rc = call();
        o.err = errno;
        done = true;
    });
    size_t next = 0;
    while (!done) {
        auto io = drv.next_ioctl(std::chrono::milliseconds(50));
        if (!io)
            continue;
        o.sent.push_back({io->cmd, io->bytes});
        if (next >= script.size()) {
            ADD_FAILURE() << "a command past the script: " << kvfake::to_hex(io->bytes);
            drv.answer_ioctl(*io, {-1, EIO, {}});
            continue;
        }
        const Ans &a = script[next++];
        if (a.cmd < 0)
            drv.answer_ioctl(*io, {-1, a.err, {}});
        else
            drv.answer_ioctl(*io, {0, 0, answer(io->bytes, static_cast<uint8_t>(a.cmd), a.data)});
    }
    t.join();
    return o;
}

// The frames sent, as text, for comparing with what a case expects.
inline std::vector<std::string> as_text(const std::vector<Sent> &v) {
    std::vector<std::string> s;
    for (const Sent &x : v)
        s.push_back(std::to_string(x.ioctl) + ": " + kvfake::to_hex(x.bytes));
    return s;
}

// One call on a freshly opened device: its frames, answers and outcome.
struct Case {
    const char *what;
    uint32_t code;  // board-type code the device opens with
    std::function<long(int)> call;
    std::vector<Ans> script;
    std::vector<Sent> sent;
    long rc;
    long lasterr;
    int err = 0;  // errno when the call fails, 0: not looked at
};

// A board (board-type code 0x20D4: 30 time slots, 0x2064: 24) or a time
// slot (0x4100) open on the node, its open traffic dropped.
class OldDevice : public OldDriver {
protected:
    int h = -1;

    void open_as(uint32_t code) {
        {
            std::lock_guard<std::mutex> g(mu);
            attrs[3] = kvfake::u32le(code);
        }
        h = open_board();
        ASSERT_GE(h, 1);
        drv.discard();
    }
    void TearDown() override {
        if (h >= 1) {
            EXPECT_EQ(tk_close(h), 0);
        }
    }

    Outcome run(const std::function<long()> &call, const std::vector<Ans> &script = {}) {
        return run_call(drv, call, script);
    }

    // Each case on a device of its own, closed again after the call.
    void check(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            open_as(c.code);
            Outcome o = run([&] { return c.call(h); }, c.script);
            EXPECT_EQ(as_text(o.sent), as_text(c.sent));
            EXPECT_EQ(o.rc, c.rc);
            EXPECT_EQ(ATDV_LASTERR(h), c.lasterr);
            if (c.err) {
                EXPECT_EQ(o.err, c.err);
            }
            EXPECT_EQ(tk_close(h), 0);
            h = -1;
        }
    }
};

}  // namespace otktest
