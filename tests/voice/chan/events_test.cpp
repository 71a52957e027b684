// Call-status events against the scripted driver: the event mask and the
// enable word it writes, the driver's event-mask block, the wait for one
// call-status event, and user events sent through the driver.
#include <chrono>

#include "chan_fixture.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

// Calls the event functions on a channel while the test plays the driver's part. Calls that block
// on an answer run on a second thread through run(), and the test thread then reads the message,
// checks it and replies or injects an event. Calls that are refused, or whose messages are not
// awaited, run directly. The enable word is kept in dv_ienable of the device record, which the
// tests preset and read back.
class Events : public ChanCtl {};

TEST_F(Events, MaskSendsTheDriverBlockThenTheEnableWord) {
    // Each word is built from the one before it. Mask 0x41 turns 0x127 into 0x1137 by adding
    // 0x1000 and 0x10. In the fifth row 0xFFFF becomes 0x9FEF: 0x10, 0x2000 and 0x4000 are dropped
    // because the mask does not ask for them, while 0x200 stays although its mask bit 0x80000 is
    // absent.
    struct Case {
        unsigned mask;
        uint16_t word_before, word;
    } cases[] = {
        {0x41, VC_CHAN_IENABLE, 0x1137},  // rings and loop current on a fresh channel
        {0, VC_CHAN_IENABLE, 0x127},  // the word kept as it is
        {0x1000, VC_CHAN_IENABLE, 0x6127},
        {0x80000, 0, 0x200},
        {0x2 | 0x4 | 0x8 | 0x10 | 0x20, 0xFFFF, 0x9327 | 0x40 | 0x80 | 0x400 | 0x8 | 0x800},
        {0x10000000, 0x6000, 0},  // unlisted bits are ignored, 0x2000/0x4000 cleared
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        devrec()->dv_ienable = c.word_before;
        mark();
        ASSERT_EQ(vc_setevtmsk(ch, c.mask), 0);
        EXPECT_EQ(ATDV_LASTERR(ch), 0);
        auto s = sent(2);
        ASSERT_EQ(s.size(), 2u);
        // The driver's block is 132 zero bytes for each mask in the table; the requested events
        // show up in the enable word alone.
        expect_shape(s[0], {MT_DRVCMD, MC_EVTMASK, 1, 0, {}, {}, Bytes(132, 0)}, "driver event mask");
        expect_shape(s[1],
                     {MT_FWCMD, MC_CHCMD, 1, 0, {}, {{164, 7}, {165, c.word & 0xFF}, {166, c.word >> 8}}, std::nullopt},
                     "enable word");
        // The record has to follow what was sent, since the next call starts from it.
        EXPECT_EQ(devrec()->dv_ienable, c.word);
    }
}

TEST_F(Events, DigitBufferBitsSetTheBufferFirstAndNeedAnIdleChannel) {
    mark();
    // The call blocks on its state query, so it needs a second thread while this one answers.
    auto fut = run([&] { return vc_setevtmsk(ch, 0x100); });
    answer_state(drv, CS_IDLE);
    EXPECT_EQ(fut.get(), 0);
    auto s = sent(4);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].ident(), MC_STATE);
    EXPECT_EQ(s[1].kv_cmd(), 16);
    EXPECT_EQ(s[1].cmd_byte(3), 3) << "cyclic digit buffer";
    EXPECT_EQ(s[2].ident(), MC_EVTMASK);
    // 0x127 already contains 0x4, so the word expected here is 0x127 itself.
    EXPECT_EQ(kvsim::get_u16le(*s[3].ctl, 165), 0x127u | 0x4u);

    // Playing: refused before anything but the state query.
    mark();
    fut = run([&] { return vc_setevtmsk(ch, 0x80); });
    answer_state(drv, CS_PLAY);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    // Gives a forbidden message time to arrive; the history may then hold one entry more than at
    // mark(), the state query.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(drv.history().size(), mark_ + 1) << "no 0x1003 after the state query";

    // Without the digit-buffer bits a playing channel is not asked at all.
    mark();
    // Runs on the test thread, where nobody would answer a state query.
    EXPECT_EQ(vc_setevtmsk(ch, 0x1), 0);
    EXPECT_EQ(sent(2)[0].ident(), MC_EVTMASK);
}

TEST_F(Events, BoardsAndRefusedMasksFail) {
    int bd = open("vcxxB1");
    ASSERT_GT(bd, 0);
    std::this_thread::sleep_for(100ms);  // the open's last messages are not awaited
    mark();
    EXPECT_EQ(vc_setevtmsk(bd, 0x41), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    expect_nothing_sent();

    // The driver refusing its block leaves the enable word as it was.
    drv.on_message(Mt().type(MT_DRVCMD).id(MC_EVTMASK).h(kChan),
                   [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::error_reply(m, 7)}; });
    devrec()->dv_ienable = VC_CHAN_IENABLE;
    // Cleared first, so that EINVAL below must come from this call.
    errno = 0;
    EXPECT_EQ(vc_setevtmsk(ch, 0x41), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(devrec()->dv_ienable, VC_CHAN_IENABLE);
}

TEST_F(Events, DriverMaskBlockIsReturnedUnchanged) {
    // Multiplying by 7 modulo 256 gives 132 different bytes, so a shifted or swapped byte in the
    // copy would show.
    Bytes block(132);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    unsigned char mask[VC_EVTMASK_SZ];
    // The request carries the caller's buffer to the driver as it is, which is why the expected
    // data part is 132 bytes of 0xEE.
    std::memset(mask, 0xEE, sizeof mask);
    auto fut = run([&] { return vc_getevtmsk(ch, mask); });
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    expect_shape(*m, {MT_DRVCMD, MC_GETEVTMASK, 1, 0, {}, {}, Bytes(132, 0xEE)}, "event-mask read");
    drv.send(m->conn, kvfake::reply(*m, MC_GETEVTMASK, {}, block));
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    EXPECT_EQ(Bytes(mask, mask + sizeof mask), block);
    EXPECT_EQ(vc_getevtmsk(ch, nullptr), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
}

TEST_F(Events, WaitTimesOutOrFillsTheRecord) {
    // Raw bytes instead of a VC_CST, so that the part of the record behind its two fields can be
    // checked.
    unsigned char rec[VC_CSTREC_SZ];
    VC_CST *cst = reinterpret_cast<VC_CST *>(rec);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(vc_getevt(ch, cst, 2), -1);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_TIMEOUT);
    // The limit of 2 is in seconds and is scaled for the test run. At scale 1 the call has to take
    // from 1800 to 6200 ms; the wide upper bound allows for a loaded machine.
    EXPECT_GE(ms, 2000 * kvrn_timescale() * 0.9);
    EXPECT_LT(ms, 2000 * kvrn_timescale() * 3 + 200);
    // A wait that times out must also put the state back to idle.
    EXPECT_EQ(devrec()->dv_evtstate, static_cast<unsigned>(CS_IDLE));

    // The first data word of the area becomes cst_event for rings, whereas for the tone it becomes
    // cst_data (77). The tone's data part fills bytes 4 to 15; rings bring none, so those bytes
    // keep the 0xAA fill.
    struct Case {
        const char *what;
        Bytes area;
        Bytes data;
        uint16_t event, value;
        Bytes rest;  // bytes 4..15 of the record
    } cases[] = {
        {"rings", vtest::area(6, 0, 2, 0x0101), {}, DE_RINGS, 0x0101, Bytes(12, 0xAA)},
        {"tone on",
         vtest::area(1, 0, 77, 0, 21),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         DE_TONEON,
         77,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(rec, 0xAA, sizeof rec);
        auto fut = run([&] { return vc_getevt(ch, cst, -1); });
        // The event comes once the wait has begun, which its state shows.
        const auto until = std::chrono::steady_clock::now() + 30s;
        // The deadline keeps a wait that never starts from hanging the test; the check after the
        // loop then reports it.
        while (devrec()->dv_evtstate != CS_GETEVENT && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(devrec()->dv_evtstate, static_cast<unsigned>(CS_GETEVENT));
        kvfake::Ctl ctl = kvfake::command(kChan, MT_EVENT, MC_CHCMD);
        ctl.reply_area(c.area);
        inject(ctl, c.data.empty() ? std::nullopt : std::optional<Bytes>(c.data));
        EXPECT_EQ(fut.get(), 0);
        EXPECT_EQ(cst->cst_event, c.event);
        EXPECT_EQ(cst->cst_data, c.value);
        EXPECT_EQ(Bytes(rec + 4, rec + 16), c.rest);
        EXPECT_EQ(ATDV_LASTERR(ch), 0);
    }
}

TEST_F(Events, StopEndsAnUnlimitedWait) {
    // Four entries leave room for a record that runs on behind cst_event and cst_data, as the tone
    // event does.
    VC_CST cst[4];
    auto fut = run([&] { return vc_getevt(ch, cst, -1); });
    // Lets the wait begin, so that the stop has something to end.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(vc_stopch(ch, EV_STOPGETEVT), 0);
    // A stop counts as a received event here: the call succeeds and the event code tells it apart.
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(cst[0].cst_event, DE_STOPGETEVT);
}

TEST_F(Events, WaitNeedsAChannelAndARecord) {
    int bd = open("vcxxB1");
    VC_CST cst[4];
    EXPECT_EQ(vc_getevt(bd, cst, 1), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    EXPECT_EQ(vc_getevt(ch, nullptr, 1), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
}

TEST_F(Events, UserEventBlockAndItsLimits) {
    // One byte more than the largest accepted length, so the refused length of 257 still points at
    // real storage.
    unsigned char data[257];
    for (int i = 0; i < 257; ++i)
        data[i] = static_cast<unsigned char>(i);
    // The rows cover the largest block, an empty one, and flags with extra bits: 0xFF is sent as
    // 3.
    struct Good {
        short len;
        unsigned short flags;
    } good[] = {{256, 1}, {0, 2}, {3, 0xFF}};
    for (const Good &c : good) {
        SCOPED_TRACE(c.len);
        auto fut = run([&] { return vc_sendevt(ch, 0x12345678, data, c.len, c.flags); });
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        // The layout is type at 0, up to 256 data bytes at 4, length at 260 and flags at 262, 264
        // bytes in all. With length 3 the bytes from offset 7 to 259 must be zero, although the
        // caller's array goes on.
        Bytes blk(264, 0);
        kvsim::put_u32le(blk, 0, 0x12345678);
        std::copy(data, data + c.len, blk.begin() + 4);
        kvsim::put_u16le(blk, 260, static_cast<uint16_t>(c.len));
        kvsim::put_u16le(blk, 262, c.flags & 3);
        expect_shape(*m, {MT_DRVCMD, MC_SENDEVT, 1, 1, {{RL_KIND, MC_SENDEVT, 0}}, {}, blk}, "user event");
        drv.send(m->conn, kvfake::reply(*m, MC_SENDEVT));
        EXPECT_EQ(fut.get(), 0);
        EXPECT_EQ(ATDV_LASTERR(ch), 0);
    }
    // Refused are a length over 256, a negative length, flags with neither of the two low bits (4
    // & 3 is 0), and a null pointer with a length above 0.
    struct Bad {
        short len;
        unsigned short flags;
        void *data;
    } bad[] = {{257, 1, data}, {-1, 1, data}, {4, 4, data}, {4, 1, nullptr}};
    for (const Bad &c : bad) {
        SCOPED_TRACE(c.len);
        mark();
        errno = 0;
        EXPECT_EQ(vc_sendevt(ch, 1, c.data, c.len, c.flags), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
        EXPECT_EQ(errno, EINVAL);
        expect_nothing_sent();
    }
    // A board error event fails the call.
    auto fut = run([&] { return vc_sendevt(ch, 1, data, 1, 1); });
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    inject(kvfake::command(kChan, MT_ERRORREPLY, MC_SENDEVT).cmd(5));  // posted as event 238
    EXPECT_EQ(fut.get(), -1);
}

TEST_F(Events, UserEventsFromOtherProcessesArePosted) {
    Bytes blk(264, 0);
    // An incoming block has the same layout as a sent one. Its length of 2 cuts the event data
    // down to "hi", without the padding.
    kvsim::put_u32le(blk, 0, 0x4242);
    blk[4] = 'h';
    blk[5] = 'i';
    kvsim::put_u16le(blk, 260, 2);
    inject(kvfake::command(kChan, MT_EVENT, MC_IPCEVENT), blk);
    auto e = next_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, 0x4242);
    EXPECT_EQ(e->data, (Bytes{'h', 'i'}));
}

TEST(SignalHandler, RunsWithoutEffectOnTheCaller) {
    // A signal handler can interrupt code that is about to read errno, so it has to leave the
    // value alone.
    errno = 5;
    kv_evnt_sighndlr();
    EXPECT_EQ(errno, 5);
}

}  // namespace
}  // namespace vtest
