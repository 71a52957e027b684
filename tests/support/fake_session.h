// What the library tests share over the scriptable fake driver: a posted
// event as a wait returned it, a chained matcher for the fake's rules, and
// the fake's history, injection and next-event helpers.
//
//   drv.on_message(kvrn::test::Mt().type(MT_DRVCMD).id(0x2003), ...);
//   kvrn::test::history_of(drv, 4);       // waits until 4 messages arrived
//   kvrn::test::inject(drv, ctl, data);   // a message to the library
//   kvrn::test::next_event(1000);         // the next event, or nullopt
//   kvrn::test::events_until(0x200C);     // the events before a sentinel event
//   kvrn::test::close_all(opened, tk_close);  // a case's devices closed, its events dropped
//
// Header only.
#ifndef KVRN_TESTS_SUPPORT_FAKE_SESSION_H
#define KVRN_TESTS_SUPPORT_FAKE_SESSION_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "kql.h"
#include "kvfake.h"

namespace kvrn::test {

// A posted event as a wait returned it.
struct Seen {
    long dev = 0;
    long type = 0;
    long err = 0;
    kvfake::Bytes data;
};

// Which messages a rule takes, by chained setters.
struct Mt {
    kvfake::Match m;
    Mt &h(std::uint32_t v) {
        m.handle = v;
        return *this;
    }
    Mt &type(std::uint16_t v) {
        m.msg_type = v;
        return *this;
    }
    Mt &id(std::uint16_t v) {
        m.ident = v;
        return *this;
    }
    Mt &cmd(std::uint8_t v) {
        m.kv_cmd = v;
        return *this;
    }
    operator kvfake::Match() const { return m; }
};

// The fake's history once it holds at least n messages (or after 2 s):
// messages that are not awaited may still be on their way.
inline std::vector<kvfake::Message> history_of(kvfake::FakeDriver &drv, std::size_t n) {
    for (int i = 0; i < 400; ++i) {
        auto h = drv.history();
        if (h.size() >= n)
            return h;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return drv.history();
}

// Sends a message to the library (the newest connection).
inline void inject(kvfake::FakeDriver &drv, const kvfake::Bytes &ctl, std::optional<kvfake::Bytes> data) {
    ASSERT_TRUE(drv.send(kvfake::Out{ctl, std::move(data), 0}));
}

// The next event any wait can take; nullopt after timeout_ms (scaled).
inline std::optional<Seen> next_event(long timeout_ms) {
    if (kq_waitevt(timeout_ms) == -1)
        return std::nullopt;
    Seen s;
    s.dev = kq_getevtdev();
    s.type = kq_getevttype();
    s.err = kq_getevterr();
    long len = kq_getevtlen();
    const std::uint8_t *p = static_cast<const std::uint8_t *>(kq_getevtdatap());
    if (len > 0 && p)
        s.data.assign(p, p + len);
    _kq_remevt();
    return s;
}

// Every event taken before the first one of type `until`, which is taken
// too; a test failure when it never comes. Each wait is timeout_ms (scaled),
// and the sentinel is waited for 30 s of real time at least, whatever the
// scale: the library's thread may be held back for long on a loaded
// machine (retrying a refused put, for one).
inline std::vector<Seen> events_until(long until, long timeout_ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<Seen> out;
    for (;;) {
        std::optional<Seen> s = next_event(timeout_ms);
        if (!s && std::chrono::steady_clock::now() < deadline)
            continue;
        if (!s) {
            ADD_FAILURE() << "sentinel event never arrived";
            return out;
        }
        if (s->type == until)
            return out;
        out.push_back(*s);
    }
}

// The end of a case: closes the devices it opened, the last first, with
// close, forgets them and drops the events still queued, so that none
// reaches the next case.
template <class Close> void close_all(std::vector<int> &devs, Close close) {
    for (auto it = devs.rbegin(); it != devs.rend(); ++it)
        close(*it);
    devs.clear();
    while (kq_waitevt(0) != -1) {
    }
}

}  // namespace kvrn::test

#endif
