// The first users of send-and-wait, byte for byte, and the transport's
// failures: a silent driver, a refusing driver, a stream that cannot be
// written, and a reply that arrives after its caller gave up.
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>

#include "voice_fake.h"
#include "wire_shape.h"

#include "kql.h"
#include "kvos.h"

namespace vtest {
namespace {

// Plays the driver's side of the stream for one open channel, so that each request can be compared
// with its expected shape and answered, refused or ignored at will. Blocking calls run on a second
// thread while the test thread takes the request and replies, either through exchange or by hand
// with expect_message and send. Where the call runs on the test thread itself, a rule installed
// beforehand answers for the driver. Results are then read in three places: the return value, the
// channel's last error, and the messages or events left over, which must often be none.
class Transport : public ChannelFake {
protected:
    VC_EXTATTR *attr() { return static_cast<VC_EXTATTR *>(_kq_claim(ch, VC_KEY_EXTATTR)); }

    // Supplies the fixture's driver to the free function of the same name. The qualification is
    // needed because this member hides the namespace's version.
    int exchange(std::function<int()> call, const Shape &shape, const char *what, Answer answer) {
        return vtest::exchange(drv, std::move(call), shape, what, std::move(answer));
    }
};

const Shape kComtest{MT_FWCMD, MC_CHCMD, 1, 1, {{0x20, 12, 0}}, {{164, 9}}, std::nullopt};
// The data part is left open here; the line status tests copy the shape and set the eight bytes
// they expect.
const Shape kLinestat{MT_DRVCMD, MC_LINESTAT, 1, 1, {{0x20, 0x2004, 0}}, {}, std::nullopt};
const Shape kWink{MT_FWCMD, MC_CHCMD, 2, 2, {{0xA0, 23, 1}, {0x20, 9, 0}}, {{164, 26}}, std::nullopt};

TEST_F(Transport, ComtestSendsItsBytesAndClearsTheLastError) {
    int r = exchange([&] { return vc_comtest(ch); }, kComtest, "comtest",
                     [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::reply(m, 0, area(12))}; });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
}

TEST_F(Transport, RefusedComtestCarriesTheConvertedDriverCode) {
    int r = exchange([&] { return vc_comtest(ch); }, kComtest, "comtest",
                     [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::error_reply(m, 8)}; });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_FWERROR);
    // The driver's refusal also gives the channel back.
    auto h = history(drv.history().size() + 1);
    // The failed command itself sends this idle request after the refusal; without it the channel
    // would be left claimed.
    EXPECT_EQ(h.back().ident(), MC_IDLESTATE);
}

TEST_F(Transport, LineStatusIsStoredThroughTheCallersWord) {
    // A value unlike the expected answer, so that a call that succeeds without storing anything is
    // noticed.
    unsigned int lstat = 0xDEAD;
    Shape s = kLinestat;
    s.data = Bytes(8, 0);  // the user-data buffer as it stands (zeroed at open)
    int r = exchange(
        [&] { return vc_getlstat(ch, &lstat); }, s, "line status",
        [](const kvfake::Message &m) {
            // The status travels in the second data byte: 0x0C there becomes 0x0000000C in the
            // caller's word, replacing all of 0xDEAD.
            return std::vector<kvfake::Out>{kvfake::reply(m, MC_LINESTAT, {}, Bytes{0, 0x0C, 0, 0, 0, 0, 0, 0})};
        });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(lstat, 0x0Cu);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    // A pointer left behind would let a later reply write into a word whose caller has long
    // returned.
    EXPECT_EQ(vc_handle[kChan].vc_devp->dv_parmvalp, nullptr) << "the destination is cleared on exit";
}

TEST_F(Transport, LineStatusOfTheWrongLengthFails) {
    unsigned int lstat = 7;
    Shape s = kLinestat;
    s.data = Bytes(8, 0);
    int r = exchange([&] { return vc_getlstat(ch, &lstat); }, s, "line status",
                     [](const kvfake::Message &m) {
                         // Four data bytes instead of the eight of a good reply. The status byte
                         // is present and in place, yet nothing may be stored: the caller's 7
                         // survives.
                         return std::vector<kvfake::Out>{kvfake::reply(m, MC_LINESTAT, {}, Bytes{0, 0x0C, 0, 0})};
                     });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(lstat, 7u);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM);
}

TEST_F(Transport, WinkClaimsTheChannelThenSendsItsCommand) {
    // The call blocks for its replies, so it runs on its own thread. If an assertion below leaves
    // the test early, the future's destructor still waits for the call to end before the fixture
    // is torn down.
    auto fut = std::async(std::launch::async, [&] { return vc_wink(ch, 0); });
    auto st = drv.expect_message();
    ASSERT_TRUE(st);
    EXPECT_EQ(st->ident(), MC_STATE);
    ASSERT_TRUE(st->data);
    // The claim carries the state it expects at offset 0 and the state it wants at offset 2; the
    // reply returns the state actually found at offset 4. Found equal to expected means that the
    // claim succeeded.
    EXPECT_EQ(kvsim::get_u16le(*st->data, 0), CS_IDLE);
    EXPECT_EQ(kvsim::get_u16le(*st->data, 2), CS_WINK);
    Bytes found(8, 0);
    kvsim::put_u16le(found, 4, CS_IDLE);
    drv.send(st->conn, kvfake::reply(*st, MC_STATE, {}, found));
    auto w = drv.expect_message();
    ASSERT_TRUE(w);
    expect_shape(*w, kWink, "wink");
    drv.send(w->conn, kvfake::reply(*w, 0, area(KV_WINK)));
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
}

TEST_F(Transport, WinkOnABusyChannelSendsNothingMore) {
    auto fut = std::async(std::launch::async, [&] { return vc_wink(ch, 0); });
    auto st = drv.expect_message();
    ASSERT_TRUE(st);
    Bytes found(8, 0);
    // The driver found the channel playing where the claim expected it idle, so the claim fails
    // although the reply itself is not an error.
    kvsim::put_u16le(found, 4, CS_PLAY);
    drv.send(st->conn, kvfake::reply(*st, MC_STATE, {}, found));
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    // The quiet period rules out an idle request as well as the wink: giving the channel back here
    // would release it under its real owner.
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(100)));
}

TEST_F(Transport, AsynchronousWinkReturnsAtOnceAndCompletesAsAnEvent) {
    // The state claim is made before the call returns even in asynchronous mode, and the call runs
    // on this thread, so a rule has to answer it. The wink matches no rule and is left for
    // expect_message.
    drv.on_message(Mt().id(MC_STATE), [](const kvfake::Message &m) {
        Bytes found(8, 0);
        kvsim::put_u16le(found, 4, CS_IDLE);
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_STATE, {}, found)};
    });
    EXPECT_EQ(vc_wink(ch, EV_ASYNC), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    auto w = drv.expect_message();
    ASSERT_TRUE(w);
    expect_shape(*w, kWink, "asynchronous wink");
    drv.send(w->conn, kvfake::reply(*w, 0, area(KV_WINK)));
    // The completion comes only after the reply to the wink, as an event on the channel, and not
    // through the return value already given.
    auto e = next_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, VCEV_WINK);
    EXPECT_EQ(e->dev, ch);
}

TEST_F(Transport, WinkRefusedByTheFirmwareGivesTheChannelBack) {
    drv.on_message(Mt().id(MC_STATE), [](const kvfake::Message &m) {
        Bytes found(8, 0);
        kvsim::put_u16le(found, 4, CS_IDLE);
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_STATE, {}, found)};
    });
    auto fut = std::async(std::launch::async, [&] { return vc_wink(ch, 0); });
    auto w = drv.expect_message();
    ASSERT_TRUE(w);
    // The firmware's error reply (type 7, KV_ERROR naming the wink): the
    // channel's error event with EVC_SH_BADCMD, and the channel given back.
    size_t before = drv.history().size();
    kvfake::Out o = kvfake::reply(*w, 0, area(KV_ERROR, 0, PC_WINK));
    // Turns an ordinary reply into an error reply by overwriting the 16-bit type at offset 8 of
    // its control part.
    kvsim::put_u16le(*o.ctl, 8, MT_ERRORREPLY);
    drv.send(w->conn, o);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SH_BADCMD);
    auto h = history(before + 2);
    // The count was taken once the wink had arrived, so the next two entries are what the failure
    // added: one idle request from decoding the error reply and one from the failed call.
    ASSERT_GE(h.size(), before + 2);
    EXPECT_EQ(h[before].ident(), MC_IDLESTATE);
    EXPECT_EQ(h[before + 1].ident(), MC_IDLESTATE);
}

// A wink refused again and again, every answer by the fake's own thread:
// each call fails with the refusal's error, whatever the idle requests of
// the failure path (the decoder's and the call's own) meet, and each
// refusal gives the channel back twice before the next claim goes out.
// The driver's refusal (a firmware error code in the header) likewise.
TEST_F(Transport, RepeatedWinkRefusalsEachKeepTheirLastError) {
    struct Case {
        const char *what;
        bool firmware;  // KV_ERROR naming the wink, else the driver's error code
        long lasterr;
    };
    answer_states(drv, CS_IDLE);
    for (const Case &c :
         {Case{"firmware error reply", true, EVC_SH_BADCMD}, Case{"driver refusal", false, EVC_FWERROR}}) {
        SCOPED_TRACE(c.what);
        // The filter names type, ident and command, so only the wink is refused and the idle
        // requests pass by. The case is captured by reference, which holds because the rule is
        // removed before the loop moves on.
        int rule = drv.on_message(Mt().type(MT_FWCMD).id(MC_CHCMD).cmd(PC_WINK), [&c](const kvfake::Message &m) {
            if (!c.firmware)
                return std::vector<kvfake::Out>{kvfake::error_reply(m, 8)};
            kvfake::Out o = kvfake::reply(m, 0, area(KV_ERROR, 0, PC_WINK));
            kvsim::put_u16le(*o.ctl, 8, MT_ERRORREPLY);
            return std::vector<kvfake::Out>{o};
        });
        size_t before = drv.history().size();
        constexpr int kRuns = 300;
        int wrong = 0;
        for (int i = 0; i < kRuns; ++i) {
            int r = vc_wink(ch, 0);
            // Read before the next wink, which would replace it.
            long e = ATDV_LASTERR(ch);
            if (r != -1 || e != c.lasterr) {
                ADD_FAILURE() << "run " << i << ": result " << r << ", last error " << e;
                // Gives up at the sixth wrong run, so that a systematic failure does not print 300
                // messages.
                if (++wrong > 5)
                    break;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Every run: state query, wink, then both idle requests before the
        // next run's query.
        auto h = history(before + 4 * kRuns);
        // 300 runs of four messages make exactly 1200. One more or one fewer would shift the
        // groups checked below.
        ASSERT_EQ(h.size(), before + 4 * kRuns);
        // Steps one run at a time: run 0 starts at before, run 1 at before + 4. An idle request
        // that slipped behind the next state query would break the pattern.
        for (size_t i = before; i < h.size(); i += 4) {
            ASSERT_EQ(h[i].ident(), MC_STATE) << i;
            ASSERT_EQ(h[i + 1].kv_cmd(), PC_WINK) << i;
            ASSERT_EQ(h[i + 2].ident(), MC_IDLESTATE) << i;
            ASSERT_EQ(h[i + 3].ident(), MC_IDLESTATE) << i;
        }
        drv.remove_rule(rule);
    }
}

// The state query (the claim, and the stop's polling while another
// operation of the channel runs) awaits the board-level error event only: a
// channel error event arriving meanwhile stays for that operation's waiter,
// and event 238 ends the query.
TEST_F(Transport, StateQueryLeavesChannelErrorEventsToTheirOwner) {
    struct Case {
        const char *what;
        uint8_t kv_cmd;  // of an error reply (type 7): 0 posts 137, 5 posts 238
        long event;
        int result;
    };
    for (const Case &c :
         {Case{"channel error event", 0, VCEV_ERROR, 0}, Case{"board error event", 5, VCEV_BDERROR, -1}}) {
        SCOPED_TRACE(c.what);
        unsigned short prev = 0;
        // Expecting CS_IDLE and asking for CS_IDLE makes this a plain query: an idle channel stays
        // idle.
        auto fut = std::async(std::launch::async, [&] { return _vc_state(ch, CS_IDLE, CS_IDLE, &prev); });
        auto st = drv.expect_message();
        ASSERT_TRUE(st);
        ASSERT_EQ(st->ident(), MC_STATE);
        kvfake::Out e = kvfake::reply(*st, 0, area(c.kv_cmd));
        kvsim::put_u16le(*e.ctl, 8, MT_ERRORREPLY);
        drv.send(st->conn, e);
        if (c.result == 0) {
            // The query must still be waiting after the error event. Only then is the real answer
            // sent, so that the result comes from the answer and not from the event.
            EXPECT_EQ(fut.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
                << "the channel's error event does not end the query";
            Bytes found(8, 0);
            kvsim::put_u16le(found, 4, CS_PLAY);
            drv.send(st->conn, kvfake::reply(*st, MC_STATE, {}, found));
        }
        // In the board error case no state reply is ever sent, so the event alone has to end the
        // wait with -1.
        EXPECT_EQ(fut.get(), c.result);
        if (c.result == 0) {
            // The query returns 0 though the channel was not idle; a claimant must compare the
            // state found, not just the result.
            EXPECT_EQ(prev, CS_PLAY);
            // Taking the event off the queue also keeps it from reaching the second case.
            auto left = next_event(1000);
            ASSERT_TRUE(left) << "the error event is still there for its waiter";
            EXPECT_EQ(left->type, c.event);
            EXPECT_EQ(left->dev, ch);
        }
    }
}

TEST_F(Transport, WinkOnABoardIsAParameterError) {
    sentinel_handle = kBoard;
    int bd = open("vcxxB1");
    ASSERT_GT(bd, 0);
    // Drops the messages of the board's open, so that the silence checked below concerns the wink
    // alone.
    drv.discard();
    EXPECT_EQ(vc_wink(bd, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(50)));
}

TEST_F(Transport, RingCountIsSentOnlyWhenItChanges) {
    // The count is sent little-endian from offset 4, here 4, and the driver's answer returns it at
    // the same place.
    Bytes want{0, 1, 1, 0, 4, 0, 0, 0};
    Shape s{MT_DRVCMD, MC_RINGCNT, 1, 1, {{0x20, 0x2008, 0}}, {}, want};
    int r = exchange([&] { return vc_set_ringcnt(ch, 4); }, s, "ring count",
                     [](const kvfake::Message &m) {
                         Bytes d(8, 0);
                         kvsim::put_u16le(d, 4, 4);
                         return std::vector<kvfake::Out>{kvfake::reply(m, MC_RINGCNT, {}, d)};
                     });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(attr()->ringcnt, 4);
    // The stored count already equals 4, so the call succeeds without asking the driver.
    EXPECT_EQ(vc_set_ringcnt(ch, 4), 0);
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(50))) << "an unchanged count sends nothing";
}

TEST_F(Transport, RingCountRefusedByTheDriverIsAFailure) {
    Shape s{MT_DRVCMD, MC_RINGCNT, 1, 1, {{0x20, 0x2008, 0}}, {}, Bytes{0, 1, 1, 0, 9, 0, 0, 0}};
    auto t0 = std::chrono::steady_clock::now();
    int r = exchange([&] { return vc_set_ringcnt(ch, 9); }, s, "ring count",
                     [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::error_reply(m, 3)}; });
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r, -1);
    // Keeping 9 would make a repeated request look unchanged and succeed without being sent.
    EXPECT_EQ(attr()->ringcnt, 0) << "the refused count is not kept";
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM) << "the driver's code, converted";
    // The refusal arrives at once, so a call that lasted the full limit must have missed it and
    // timed out.
    EXPECT_LT(ms, static_cast<long>(sync_tmout * kvrn_timescale())) << "the refusal ends the wait";
    // The refusal's error event was taken by the call: none is left to fail
    // the device's next command.
    drv.discard();
    EXPECT_TRUE(events_before_sentinel().empty());
}

TEST_F(Transport, SilentDriverTimesOutWithLastError3AndALateReplyWritesNothing) {
    // The word stays allocated until the late reply has been dealt with, so a stray write would
    // show as a change from 0x55.
    auto *lstat = new unsigned int(0x55);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(vc_getlstat(ch, lstat), -1);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_TIMEOUT);
    // The lower bound allows a tenth for timer inaccuracy; the limit is multiplied by the time
    // scale the library runs under.
    EXPECT_GE(ms, static_cast<long>(sync_tmout * kvrn_timescale() * 0.9));
    // The request is collected only after the call has returned, which is what makes the reply to
    // it late.
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    // The reply arrives after the caller gave up: nothing is stored, nothing posted.
    drv.send(m->conn, kvfake::reply(*m, MC_LINESTAT, {}, Bytes{0, 0x0C, 0, 0, 0, 0, 0, 0}));
    // The events are drained first and the word is read afterwards, so the late reply has had its
    // chance to do harm.
    auto evs = events_before_sentinel();
    EXPECT_TRUE(evs.empty());
    EXPECT_EQ(*lstat, 0x55u);
    delete lstat;
}

TEST_F(Transport, SilentComtestUsesItsOwnTwoSecondLimit) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(vc_comtest(ch), -1);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_TIMEOUT);
    // The two bounds together identify the limit used: at a time scale of 1 the call must last at
    // least 1800 ms, yet less than the general sync_tmout.
    EXPECT_GE(ms, static_cast<long>(2000 * kvrn_timescale() * 0.9));
    EXPECT_LT(ms, static_cast<long>(sync_tmout * kvrn_timescale()));
    drv.discard();
}

TEST_F(Transport, StreamThatCannotBeWrittenFailsWithoutWaiting) {
    kv_fail_putmsg(100, EIO);
    EXPECT_EQ(vc_comtest(ch), -1);
    // EVC_SYSTEM rather than EVC_TIMEOUT shows that the failed write was noticed and no reply was
    // awaited.
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM);
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(50)));
}

TEST_F(Transport, UnregisteredDescriptorIsEinval) {
    // Each lambda has its own type, so all are wrapped in std::function to let one list hold them.
    for (auto call : {std::function<int()>([] { return vc_comtest(999); }), std::function<int()>([] {
                          unsigned v;
                          return vc_getlstat(999, &v);
                      }),
                      std::function<int()>([] { return vc_set_ringcnt(999, 3); })}) {
        errno = 0;
        EXPECT_EQ(call(), -1);
    }
    // Cleared again, so that EINVAL is known to come from this call.
    errno = 0;
    EXPECT_EQ(vc_comtest(999), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace vtest
