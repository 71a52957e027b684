// The board registry: a family's rows chosen by specificity, state per device
// shared by every stream, timers, extra nodes and ioctl rows; run on an
// in-process driver.
#include "kvsim_driver.h"
#include "client.h"
#include "kvsim_control.h"

#include <gtest/gtest.h>
#include <temp_root.h>

#include <filesystem>
#include <thread>

namespace {

using kvsim::Bytes;

// Registers a small test family whose handlers answer with distinct values, then runs a fresh
// driver on its own thread for each test and talks to it over client streams. A message passes
// from simclient::send to the row picked by type, ident, command and device kind, and
// simclient::receive brings back the handler's reply, so the reply shows which row ran. ChanState
// hangs on the device, which is why two streams on one handle see the same value. Timers, the
// extra node and the control commands are checked from the client side in the same way.
struct ChanState {
    uint16_t state = 1;
};

// Works as a compare and swap on the device's state: the data part holds the expected value and
// then the next one. From state 1, a request (1, 2) answers 1 and stores 2; a following (1, 3)
// answers 2 and changes nothing.
void state_cmd(kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
    // The device and the data part may both be missing, so they are tested before use. The request
    // must be 8 bytes long although only the first four are read.
    if (!dev || !m.data || m.data->size() < 8)
        return drv.error_reply(m, kvsim::KVSIM_ERR_BADPARM);
    auto &st = dev->state<ChanState>("test.chan");
    uint16_t idle = kvsim::get_u16le(*m.data, 0), next = kvsim::get_u16le(*m.data, 2);
    Bytes info(8, 0);
    // The answer carries the state from before the swap, so it is written ahead of the assignment
    // below. A caller knows its claim succeeded when this equals the idle value it sent.
    kvsim::put_u16le(info, 4, st.state);
    if (st.state == idle)
        st.state = next;
    drv.reply(m, 0x1005, {}, info);
}

// The mark is captured by value because the handler runs long after this call has returned. It
// becomes the first byte of the reply area, which the tests read at kOffReply.
kvsim::MsgFn answer_with(uint8_t mark) {
    return [mark](kvsim::Driver &drv, kvsim::Device *, const kvsim::Msg &m) { drv.reply(m, 0, {mark}); };
}

}  // namespace

KVSIM_BOARD_FAMILY(testfam) {
    // The list does not run from specific to general: the catch-all that answers 99 stands ahead
    // of the ident 7 rows and must still lose to them. Order decides only between the two equal
    // rows, 79 and 1.
    kvsim::register_rows(
        "testfam",
        {
            {kvsim::MT_DRVCMD, 0x1005, kvsim::kAny, "vcch", state_cmd},
            {kvsim::MT_FWCMD, kvsim::kAny, kvsim::kAny, nullptr, answer_with(99)},
            {kvsim::MT_FWCMD, 7, 9, "vcch", answer_with(80)},
            {kvsim::MT_FWCMD, 7, kvsim::kAny, nullptr, answer_with(70)},
            {kvsim::MT_FWCMD, 7, 9, nullptr, answer_with(79)},
            {kvsim::MT_FWCMD, 7, 9, nullptr, answer_with(1)},  // an equal row registered later loses
            {kvsim::MT_DRVCMD, 0x1010, kvsim::kAny, nullptr,
             [](kvsim::Driver &drv, kvsim::Device *dev, const kvsim::Msg &m) {
                 // The reply goes out before the timer is set, so the asking stream reads its
                 // answer first and the event second.
                 drv.reply(m, 0x1010);
                 // The timer takes the handle, not the device pointer, so nothing in the callback
                 // depends on that pointer after the handler returns. A missing device gives
                 // handle 0.
                 uint32_t h = dev ? dev->handle : 0;
                 // The driver is captured by reference, so it has to outlive any callback still
                 // pending.
                 drv.after(30, [&drv, h] { drv.event(h, kvsim::make_ctl(h, kvsim::MT_EVENT, 0x1011), Bytes{0xEE}); });
             }},
            {kvsim::MT_DRVCMD, 0x0042, kvsim::kAny, nullptr,
             [](kvsim::Driver &, kvsim::Device *, const kvsim::Msg &) {}, "testnode"},
        });
    kvsim::register_ioctls(
        "testfam",
        {
            {5,
             [](kvsim::Driver &, const kvsim::Ioctl &io) {
                 // The answer is the command number followed by the first input byte, or 0 for
                 // empty input: input 7 gives the two bytes 5 and 7.
                 return kvsim::IoctlAnswer{0, 0, Bytes{5, io.bytes.empty() ? uint8_t(0) : io.bytes[0]}};
             },
             "testnode"},
        });
    kvsim::register_node("testnode");
    // Control commands: one puts a tone on a device's line (its analog side
    // transmits on slot 40), one tries to take over the driver's own "stop".
    kvsim::register_controls(
        "testfam",
        {
            {"testtone",
             [](kvsim::Driver &drv, const std::vector<std::string> &args) -> std::string {
                 // A wrong argument count and an unknown device both end as a null pointer, so
                 // they share one usage error.
                 kvsim::Device *dev = args.size() == 2 ? kvsim::device_arg(drv, args[0]) : nullptr;
                 if (!dev)
                     return "error: usage testtone DEVICE HZ";
                 kvsim::Endpoint line{dev->handle, kvsim::Side::Analog};
                 drv.bus().assign(line, 40);
                 drv.bus().transmit(line, kvsim::Signal::tone(static_cast<unsigned>(std::stoul(args[1]))));
                 return "ok " + std::to_string(dev->handle);
             }},
            {"stop", [](kvsim::Driver &, const std::vector<std::string> &) -> std::string { return "error: taken"; }},
        });
    // A row that answers what an endpoint listening to slot 40 hears.
    kvsim::register_rows("testfam",
                         {
                             {kvsim::MT_DRVCMD, 0x1020, kvsim::kAny, nullptr,
                              [](kvsim::Driver &drv, kvsim::Device *, const kvsim::Msg &m) {
                                  // The probe's handle belongs to no catalogue device; it serves
                                  // only as a listener on the bus.
                                  kvsim::Endpoint probe{0xABCD, kvsim::Side::Voice};
                                  drv.bus().listen(probe, 40);
                                  Bytes info(4, 0);
                                  kvsim::put_u32le(info, 0, drv.bus().heard(probe).freq1);
                                  drv.reply(m, 0x1020, {}, info);
                              }},
                         });
}

namespace {

class Registry : public ::testing::Test {
protected:
    // The device root is set before any stream is opened, and the driver must have started before
    // its thread enters run(). A failed assertion here leaves the thread unstarted, which TearDown
    // allows for.
    void SetUp() override {
        dir = root.devroot();
        env.set("KVRN_DEVROOT", dir);
        kvsim::Catalogue cat;
        std::string err;
        // The catalogue fixes the handles used throughout: 1 is a board of kind vcbd, 2 is a
        // channel of kind vcch.
        ASSERT_TRUE(kvsim::parse_catalogue("device board 1 vcbd\ndevice chan 2 vcch\n", "t", "", cat, &err)) << err;
        drv = std::make_unique<kvsim::SimDriver>(std::move(cat), dir);
        ASSERT_TRUE(drv->start(&err)) << err;
        th = std::thread([this] { drv->run(); });
    }
    void TearDown() override {
        if (drv) {
            drv->request_stop();
            // The thread may never have started, or a test may have joined it already; joining it
            // again would throw.
            if (th.joinable())
                th.join();
            // The driver is destroyed only after the join, because the thread is inside its run()
            // until then.
            drv.reset();
        }
    }
    kvrn::test::TempRoot root{"kvsim-reg"};
    kvrn::test::EnvGuard env;
    std::string dir;
    std::unique_ptr<kvsim::SimDriver> drv;
    // Destroying a std::thread that is still joinable terminates the process, so each path out of
    // a test must have joined it.
    std::thread th;
};

TEST_F(Registry, MostSpecificRowAnswers) {
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    // Ident 7 with command 9 on handle 2 fits five rows, and the one that also names the kind wins
    // with 80. On handle 1 that row drops out and 79 wins. Handle 500 has no device and so no
    // kind, which leaves the same choice as for the board.
    struct Case {
        const char *what;
        uint32_t handle;
        uint16_t ident;
        uint8_t kv_cmd;
        uint8_t mark;
    } cases[] = {
        {"kind, ident and command", 2, 7, 9, 80},
        {"ident and command, other kind", 1, 7, 9, 79},
        {"ident only", 2, 7, 8, 70},
        {"any firmware command", 2, 0x2002, 9, 99},
        {"handle outside the catalogue", 500, 7, 9, 79},
    };
    // Each reply is read before the next command is sent, so one stream serves all cases without
    // mixing answers.
    for (const auto &c : cases) {
        Bytes cmd = kvsim::make_ctl(c.handle, kvsim::MT_FWCMD, c.ident, 1);
        kvsim::put_u8(cmd, kvsim::kOffCmd, c.kv_cmd);
        ASSERT_EQ(simclient::send(fd, cmd), 0);
        auto r = simclient::receive(fd);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(kvsim::get_u8(*r->ctl, kvsim::kOffReply), c.mark) << c.what;
    }
    // A message of a type no row takes: the driver's error answer.
    ASSERT_EQ(simclient::send(fd, kvsim::make_ctl(2, kvsim::MT_BULK, 0x100B)), 0);
    auto r = simclient::receive(fd);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->errcode(), kvsim::KVSIM_ERR_BADCMD);
    kv_close(fd);
}

TEST_F(Registry, StateIsSharedByEveryStream) {
    int a = simclient::open_stream(), b = simclient::open_stream();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Returns the state before the request, or -1 for a failed send, no reply, or a reply without
    // the 8-byte data part.
    auto claim = [](int fd, uint16_t idle, uint16_t next) -> int {
        Bytes data(8, 0);
        kvsim::put_u16le(data, 0, idle);
        kvsim::put_u16le(data, 2, next);
        if (simclient::send(fd, simclient::driver_command(2, 0x1005, false), data) != 0)
            return -1;
        auto r = simclient::receive(fd);
        return (r && r->data && r->data->size() == 8) ? kvsim::get_u16le(*r->data, 4) : -1;
    };
    EXPECT_EQ(claim(a, 1, 2), 1);  // idle: claimed for play
    EXPECT_EQ(claim(b, 1, 3), 2);  // the other stream finds it busy
    EXPECT_EQ(claim(b, 2, 1), 2);  // back to idle
    // Swapping 1 for 1 reads the state without changing it, and shows that stream a sees the
    // release made through b.
    EXPECT_EQ(claim(a, 1, 1), 1);
    // The row is kind-specific: a board gets the driver's error answer.
    Bytes data(8, 0);
    // The data part is long enough for state_cmd, so the error code shows that the handler was
    // never reached.
    ASSERT_EQ(simclient::send(a, simclient::driver_command(1, 0x1005, false), data), 0);
    auto r = simclient::receive(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->errcode(), kvsim::KVSIM_ERR_BADCMD);
    kv_close(a);
    kv_close(b);
}

TEST_F(Registry, TimersPostLaterToEveryHolder) {
    int a = simclient::open_stream(), b = simclient::open_stream();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(simclient::bind(a, "chan").handle, 2u);
    ASSERT_EQ(simclient::bind(b, "chan").handle, 2u);
    ASSERT_EQ(simclient::send(a, simclient::driver_command(2, 0x1010)), 0);
    auto r = simclient::receive(a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ident(), 0x1010);
    // Stream a has already taken the reply. Stream b sent nothing, so the event is the first
    // message it receives.
    for (int fd : {a, b}) {
        auto e = simclient::receive(fd);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->msg_type(), kvsim::MT_EVENT);
        EXPECT_EQ(e->ident(), 0x1011);
        EXPECT_EQ(e->data, Bytes{0xEE});
    }
    kv_close(a);
    kv_close(b);
}

TEST_F(Registry, FamiliesAddNodesAndIoctls) {
    int fd = kv_open("/dev/testnode", O_RDWR);
    ASSERT_GE(fd, 0);
    char buf[4] = {7};
    // One byte goes in and two come back through the same buffer, so it must be larger than the
    // input length; ic_len is then updated to the answer's length.
    strioctl io{5, 0, 1, buf};
    EXPECT_EQ(kv_ioctl(fd, I_STR, &io), 0);
    EXPECT_EQ(io.ic_len, 2);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(buf[1], 7);
    // The node's own rows only: the generic bind is kvln's.
    strioctl bindio{kvsim::kIoctlBind, 0, 1, buf};
    EXPECT_EQ(kv_ioctl(fd, I_STR, &bindio), -1);
    EXPECT_EQ(errno, EINVAL);
    kv_close(fd);
}

TEST_F(Registry, FamiliesAddControlCommands) {
    struct Case {
        const char *command;
        const char *answer;
    } cases[] = {
        {"testtone chan 440", "ok 2"},
        {"testtone 2 425", "ok 2"},  // a device by its handle
        {"testtone nosuch 440", "error: usage testtone DEVICE HZ"},
        {"testtone 0x77 440", "error: usage testtone DEVICE HZ"},
        {"testtone chan", "error: usage testtone DEVICE HZ"},
        {"nosuchcommand", "error: unknown command"},
        {"event 2 -", "ok 0"},  // the driver's own commands stay
    };
    for (const auto &c : cases)
        EXPECT_EQ(kvsim::control(c.command), c.answer) << c.command;
    // The tone is on the bus: an endpoint listening to the line's slot hears it.
    int fd = simclient::open_stream();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(simclient::send(fd, simclient::driver_command(2, 0x1020, false)), 0);
    auto r = simclient::receive(fd);
    ASSERT_TRUE(r && r->data);
    // The cases set 440 and then 425 on the same device, so the later tone is the one heard.
    EXPECT_EQ(kvsim::get_u32le(*r->data, 0), 425u);
    kv_close(fd);
    // A family cannot take the driver's "stop".
    EXPECT_EQ(kvsim::control("stop"), "ok");
    // This returns only if the control command really ended run(). TearDown then finds nothing
    // left to join.
    th.join();
    EXPECT_TRUE(drv->stopping());
}

}  // namespace
