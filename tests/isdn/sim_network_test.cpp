// The ISDN network model of kvsim, driven with raw driver messages on the
// sample catalogue's looped boards: tkiB1T1 (handle 17, interface 1) calls
// tkiB2T1 (handle 161, interface 3), each line on its own stream. The tests
// state the exact ISDN headers and data parts that go out and come back.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "client.h"
#include "kvsim_control.h"
#include "kvsim_fixture.h"

namespace {

using kvsim::Bytes;
using simclient::Received;

constexpr uint8_t kIfcA = 1, kIfcB = 3;

// An ISDN command as the library builds it: message 0x2002, protocol 1, one
// reply entry per awaited code (kind 32), the 8-byte header at 164.
Bytes command(uint32_t handle, uint8_t ifc, uint16_t word, uint8_t code, uint8_t ts, size_t len,
              std::initializer_list<uint8_t> replies) {
    Bytes c = kvsim::make_ctl(handle, kvsim::MT_FWCMD, 0x2002, static_cast<uint16_t>(replies.size()), 1);
    size_t off = kvsim::kOffReplyList;
    for (uint8_t r : replies) {
        kvsim::put_u16le(c, off, 32);
        kvsim::put_u16le(c, off + 4, static_cast<uint16_t>(0x500 | r));
        off += kvsim::kReplyEntrySize;
    }
    Bytes h{5,
            ifc,
            static_cast<uint8_t>(word),
            static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(len),
            static_cast<uint8_t>(len >> 8),
            code,
            ts};
    kvsim::put_bytes(c, kvsim::kOffCmd, h.data(), h.size());
    return c;
}

Bytes header_of(const Received &r) {
    return r.ctl && r.ctl->size() >= kvsim::kOffReply + 8
        ? Bytes(r.ctl->begin() + kvsim::kOffReply, r.ctl->begin() + kvsim::kOffReply + 8)
        : Bytes{};
}

// One line on its own stream.
struct Line {
    int fd = -1;
    uint32_t handle = 0;
    uint8_t ifc = 0, ts = 0;

    void open(const char *name, uint8_t interface, uint8_t slot) {
        fd = simclient::open_stream();
        ASSERT_GE(fd, 0);
        handle = simclient::bind(fd, name).handle;
        ifc = interface;
        ts = slot;
    }
    void close() {
        if (fd >= 0)
            kv_close(fd);
        fd = -1;
    }
    // A call command (time-slot byte with bit 7) with its data part.
    void call(uint16_t id, uint8_t code, const Bytes &data, std::initializer_list<uint8_t> replies) const {
        Bytes c = command(handle, ifc, id, code, static_cast<uint8_t>(ts | 0x80), data.size(), replies);
        ASSERT_EQ(data.empty() ? simclient::send(fd, c) : simclient::send(fd, c, data), 0);
    }
    // A line command (time-slot byte without bit 7), no data part.
    void line(uint16_t word, uint8_t code, std::initializer_list<uint8_t> replies, const Bytes &data = {}) const {
        Bytes c = command(handle, ifc, word, code, ts, data.size(), replies);
        ASSERT_EQ(data.empty() ? simclient::send(fd, c) : simclient::send(fd, c, data), 0);
    }
    // The next message: its type, ISDN header and data part (empty for none).
    void expect(uint16_t type, const Bytes &header, const Bytes &data = {}, int ms = 2000) const {
        std::optional<Received> r = simclient::receive(fd, ms);
        ASSERT_TRUE(r) << "nothing came, awaited code " << int(header.size() > 6 ? header[6] : 0);
        EXPECT_EQ(r->msg_type(), type);
        EXPECT_EQ(r->errcode(), 0);
        EXPECT_EQ(header_of(*r), header);
        EXPECT_EQ(r->data.value_or(Bytes{}), data);
    }
    // The header of a message about call id with code and len data bytes.
    Bytes hdr(uint16_t id, uint8_t code, size_t len = 0, bool callref = true) const {
        return {5,
                ifc,
                static_cast<uint8_t>(id),
                static_cast<uint8_t>(id >> 8),
                static_cast<uint8_t>(len),
                0,
                code,
                static_cast<uint8_t>(ts | (callref ? 0x80 : 0))};
    }
    bool quiet(int ms = 150) const { return !simclient::receive(fd, ms); }
};

constexpr uint16_t kOutId = 0x8005;  // a host call id
constexpr uint16_t kInId = 0x0001;  // the first firmware call id of tkiB2

// CALL_SETUP of 5551234 on line 1 of interface 1 (channel, called number).
const Bytes kSetup{0x02, 0x18, 0x04, 0x01, 0x03, 0x01, 0x01, 0x70, 0x09,
                   0xFF, 0xFF, 0x35, 0x35, 0x35, 0x31, 0x32, 0x33, 0x34};
// What tkiB2T1 is offered: its own channel, then the called number.
const Bytes kOffer{0x02, 0x18, 0x04, 0x01, 0x03, 0x01, 0x03, 0x70, 0x09,
                   0xFF, 0xFF, 0x35, 0x35, 0x35, 0x31, 0x32, 0x33, 0x34};

class IsdnNetwork : public kvrn::test::SimTest {
protected:
    Line a, b;
    IsdnNetwork() : SimTest(SAMPLE_CATALOGUE) {}

    void SetUp() override {
        SimTest::SetUp();
        a.open("tkiB1T1", kIfcA, 1);
        b.open("tkiB2T1", kIfcB, 1);
    }
    void TearDown() override {
        a.close();
        b.close();
        SimTest::TearDown();
    }

    // The called side waits as a synchronous cc_WaitCall does.
    void wait_call() {
        b.line(0, 245, {245, 3, 138});
        b.expect(kvsim::MT_REPLY, b.hdr(0, 245, 0, false));
    }
    // A synchronous set-up of kOutId: proceeding at once, offered on b.
    void place() {
        a.call(kOutId, 4, kSetup, {138, 2, 6, 243, 33});
        a.expect(kvsim::MT_REPLY, a.hdr(kOutId, 36));
        b.expect(kvsim::MT_REPLY, b.hdr(kInId, 3, kOffer.size()), kOffer);
    }
    // Alerted and answered on b; a's set-up completes with the connect.
    void connect() {
        b.call(kInId, 32, {}, {234, 2, 243});
        b.expect(kvsim::MT_REPLY, b.hdr(kInId, 234));
        a.expect(kvsim::MT_EVENT, a.hdr(kOutId, 32));
        b.call(kInId, 33, {}, {35, 2, 243, 138});
        b.expect(kvsim::MT_REPLY, b.hdr(kInId, 35));
        a.expect(kvsim::MT_REPLY, a.hdr(kOutId, 33));
    }
    std::string line_info(const char *name) { return kvsim::control(std::string("isdnline ") + name); }
};

TEST_F(IsdnNetwork, CallOfferedAnsweredHeldRetrievedDroppedReleased) {
    EXPECT_EQ(kvsim::control("isdncalls tkiB2T1"), "ok waiting=0 calls=-");
    wait_call();
    EXPECT_EQ(kvsim::control("isdncalls tkiB2T1"), "ok waiting=1 calls=-");
    place();
    EXPECT_EQ(kvsim::control("isdncalls tkiB1T1"), "ok waiting=0 calls=8005:3");
    EXPECT_EQ(kvsim::control("isdncalls tkiB2T1"), "ok waiting=0 calls=1:6");
    connect();
    EXPECT_EQ(kvsim::control("isdncalls tkiB1T1"), "ok waiting=0 calls=8005:10");

    struct Step {
        uint8_t code;
        uint8_t answer;
        Bytes data;
    };
    const Bytes wrong_state{1, 0x08, 1, 101};
    for (const Step &s :
         {Step{219, 218, {}}, Step{219, 217, wrong_state}, Step{216, 215, {}}, Step{216, 214, wrong_state}}) {
        a.call(kOutId, s.code, {0}, {218, 217, 215, 214, 138, 2, 243});
        a.expect(kvsim::MT_REPLY, a.hdr(kOutId, s.answer, s.data.size()), s.data);
    }

    // The caller drops with cause 16: cleared there, disconnected on b.
    a.call(kOutId, 2, {1, 0x08, 1, 16}, {14, 243});
    a.expect(kvsim::MT_REPLY, a.hdr(kOutId, 14));
    b.expect(kvsim::MT_EVENT, b.hdr(kInId, 2, 4), {1, 0x08, 1, 16});
    EXPECT_EQ(kvsim::control("isdncalls tkiB1T1"), "ok waiting=0 calls=8005:0");
    EXPECT_EQ(kvsim::control("isdncalls tkiB2T1"), "ok waiting=0 calls=1:12");
    b.call(kInId, 2, {1, 0x08, 1, 16}, {14, 243});
    b.expect(kvsim::MT_REPLY, b.hdr(kInId, 14));
    EXPECT_TRUE(a.quiet());

    for (Line *l : {&a, &b}) {
        uint16_t id = l == &a ? kOutId : kInId;
        l->call(id, 233, {1, 0x08, 1, 16}, {232, 243, 138});
        l->expect(kvsim::MT_REPLY, l->hdr(id, 232));
    }
    EXPECT_EQ(line_info("tkiB1T1"), "ok bstate=0 blocked=0 mask=0x0 parms=0 frames=0 calls=0 holders=1");
    EXPECT_EQ(line_info("tkiB2T1"), "ok bstate=0 blocked=0 mask=0x0 parms=0 frames=0 calls=0 holders=1");
}

TEST_F(IsdnNetwork, ReplyMarksTheEntryOfTheAwaitedCode) {
    wait_call();
    a.call(kOutId, 4, kSetup, {138, 2, 6, 243, 33});
    a.expect(kvsim::MT_REPLY, a.hdr(kOutId, 36));
    std::optional<Received> offer = simclient::receive(b.fd);
    ASSERT_TRUE(offer);
    // Entries of the wait: 245, 3 (marked), 138.
    EXPECT_EQ(kvsim::get_u16le(*offer->ctl, kvsim::kOffReplyList), 32);
    EXPECT_EQ(kvsim::get_u16le(*offer->ctl, kvsim::kOffReplyList + 8), 33);
    EXPECT_EQ(kvsim::get_u16le(*offer->ctl, kvsim::kOffReplyList + 16), 32);
    b.call(kInId, 33, {}, {35, 2, 243, 138});
    b.expect(kvsim::MT_REPLY, b.hdr(kInId, 35));
    std::optional<Received> connect = simclient::receive(a.fd);
    ASSERT_TRUE(connect);
    EXPECT_EQ(header_of(*connect), a.hdr(kOutId, 33));
    // The set-up's command bytes come back, its fifth entry (33) is marked.
    EXPECT_EQ(kvsim::get_u8(*connect->ctl, kvsim::kOffCmd + 6), 4);
    EXPECT_EQ(kvsim::get_u16le(*connect->ctl, kvsim::kOffReplyList + 32), 33);
}

TEST_F(IsdnNetwork, WithoutAWaitTheCallIsOfferedUnsolicited) {
    // An asynchronous wait: its reply list has the unblock only.
    b.line(0, 245, {245});
    b.expect(kvsim::MT_REPLY, b.hdr(0, 245, 0, false));
    // An asynchronous set-up: no reply entries; the connect comes unsolicited.
    a.call(kOutId, 4, kSetup, {});
    a.expect(kvsim::MT_REPLY, a.hdr(kOutId, 36));
    b.expect(kvsim::MT_EVENT, b.hdr(kInId, 3, kOffer.size()), kOffer);
    b.call(kInId, 33, {}, {});
    b.expect(kvsim::MT_REPLY, b.hdr(kInId, 35));
    a.expect(kvsim::MT_EVENT, a.hdr(kOutId, 33));
}

TEST_F(IsdnNetwork, RefusedSetUpsCarryTheirCause) {
    struct Case {
        const char *what;
        const char *line;
        uint8_t ifc, ts;
        const char *control;  // run before the set-up
        uint8_t cause;
    };
    const Case cases[] = {
        {"a script's cause", "tkiB1T1", 1, 1, "isdnsetup tkiB1T1 refuse 17", 17},
        {"nobody holds the far line", "tkiB1T2", 1, 2, nullptr, 18},
        {"a board without a loop", "tkiB3T1", 2, 1, nullptr, 34},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Line l;
        l.open(c.line, c.ifc, c.ts);
        if (c.control) {
            EXPECT_EQ(kvsim::control(c.control), "ok");
        }
        l.call(kOutId, 4, kSetup, {138, 2, 6, 243, 33});
        l.expect(kvsim::MT_REPLY, l.hdr(kOutId, 6, 4), {1, 0x08, 1, c.cause});
        // The call stays until it is released.
        l.call(kOutId, 233, {1, 0x08, 1, 16}, {232, 243, 138});
        l.expect(kvsim::MT_REPLY, l.hdr(kOutId, 232));
        l.close();
    }
    EXPECT_TRUE(b.quiet());
    // Back to offering.
    EXPECT_EQ(kvsim::control("isdnsetup tkiB1T1 accept"), "ok");
    wait_call();
    place();
}

TEST_F(IsdnNetwork, BusyLinesAndAppRefusalReachTheCaller) {
    wait_call();
    place();
    connect();
    // b carries the call: its own set-up is refused by the firmware (time
    // slot in use).
    b.call(0x8001, 4, kSetup, {138, 2, 6, 243, 33});
    b.expect(kvsim::MT_REPLY, b.hdr(0x8001, 243, 1), {0x11});
    // a holds its call and sets up another: the far line is busy.
    a.call(kOutId, 219, {0}, {218, 217, 138, 2, 243});
    a.expect(kvsim::MT_REPLY, a.hdr(kOutId, 218));
    EXPECT_EQ(kvsim::control("isdncalls tkiB1T1"), "ok waiting=0 calls=8005:10:held");
    a.call(0x8405, 4, kSetup, {138, 2, 6, 243, 33});
    a.expect(kvsim::MT_REPLY, a.hdr(0x8405, 6, 4), {1, 0x08, 1, 17});

    // The called side refuses an offered call with its own cause.
    Line d, e;
    d.open("tkiB1T3", kIfcA, 3);
    e.open("tkiB2T3", kIfcB, 3);
    d.call(kOutId, 4, kSetup, {138, 2, 6, 243, 33});
    d.expect(kvsim::MT_REPLY, d.hdr(kOutId, 36));
    std::optional<Received> offer = simclient::receive(e.fd);
    ASSERT_TRUE(offer);
    uint16_t id = kvsim::get_u16le(*offer->ctl, kvsim::kOffReply + 2);
    e.call(id, 2, {1, 0x08, 1, 21}, {14, 243});
    e.expect(kvsim::MT_REPLY, e.hdr(id, 14));
    // The caller's pending set-up takes the disconnect as its reply.
    d.expect(kvsim::MT_REPLY, d.hdr(kOutId, 2, 4), {1, 0x08, 1, 21});
    d.close();
    e.close();
}

TEST_F(IsdnNetwork, SilenceThenAbort) {
    EXPECT_EQ(kvsim::control("isdnsetup tkiB1T1 silent"), "ok");
    a.call(kOutId, 4, kSetup, {138, 2, 6, 243, 33});
    EXPECT_TRUE(a.quiet(300));
    EXPECT_TRUE(b.quiet(0));
    // The library's abort after its time-out: ISDN_RESTART comes back.
    a.call(kOutId, 226, {0x8A}, {});
    a.expect(kvsim::MT_EVENT, a.hdr(kOutId, 138));
    // The call is cleared (state 0) and kept until released.
    a.call(kOutId, 237, {}, {236});
    a.expect(kvsim::MT_REPLY, a.hdr(0, 236, 2), {0, 0});
    a.call(kOutId, 233, {1, 0x08, 1, 16}, {232, 243, 138});
    a.expect(kvsim::MT_REPLY, a.hdr(kOutId, 232));
}

TEST_F(IsdnNetwork, RestartClearsTheLineAndEchoAnswers) {
    wait_call();
    place();
    connect();
    a.line(0, 224, {243, 224});
    a.expect(kvsim::MT_REPLY, a.hdr(0, 224, 0, false));
    b.expect(kvsim::MT_EVENT, b.hdr(kInId, 2, 4), {1, 0x08, 1, 41});
    EXPECT_EQ(line_info("tkiB1T1"), "ok bstate=0 blocked=0 mask=0x0 parms=0 frames=0 calls=0 holders=1");

    // The echo sends the named message back with the same call-id field.
    struct Echo {
        uint16_t word;
        uint8_t code;
    };
    for (Echo e : {Echo{0, 0x8A}, Echo{0x9000, 0x8C}}) {
        a.line(e.word, 226, {}, {e.code});
        a.expect(kvsim::MT_EVENT, a.hdr(e.word, e.code, 0, false));
    }
}

TEST_F(IsdnNetwork, BadCommandsAreRefused) {
    struct Bad {
        const char *what;
        uint16_t id;
        uint8_t code;
        Bytes data;
        uint8_t answer;
        Bytes answer_data;
    };
    const Bad cases[] = {
        {"an element past the end", kOutId, 4, {0x02, 0x18, 0x04, 0x01, 0x03}, 243, {0x0D}},
        {"no data part", kOutId, 4, {}, 243, {0x0D}},
        {"alerting of no call", 0x0042, 32, {}, 243, {0x0F}},
        {"a drop of no call", 0x0042, 2, {1, 0x08, 1, 16}, 243, {0x0F}},
        {"a hold of no call", 0x0042, 219, {1, 0}, 243, {0x0F}},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.what);
        a.call(c.id, c.code, c.data, {c.answer});
        a.expect(kvsim::MT_REPLY, a.hdr(c.id, c.answer, c.answer_data.size()), c.answer_data);
    }
    // An echo without its one data byte: refused with status 0x0D.
    a.line(0, 226, {});
    a.expect(kvsim::MT_REPLY, {5, kIfcA, 0x0D, 0, 0, 0, 226, 1});
    EXPECT_EQ(line_info("tkiB1T1"), "ok bstate=0 blocked=0 mask=0x0 parms=0 frames=0 calls=0 holders=1");
    EXPECT_TRUE(b.quiet());

    for (const char *bad :
         {"isdnsetup tkiB1T1", "isdnsetup tkiB1T1 refuse 0", "isdnsetup tkiB1T1 refuse 128", "isdnsetup tkiB1 silent",
          "isdnsetup tkiB4T1 accept", "isdnsetup tkiB1T1 maybe", "isdncalls", "isdncalls tkiB1", "isdncalls tkiB4T1"})
        EXPECT_EQ(kvsim::control(bad).rfind("error: usage isdn", 0), 0u) << bad;
}

}  // namespace
