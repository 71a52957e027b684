// Tone generation against the scripted driver: the claim, the termination
// records, the play command and its completion; the cadence checks and the
// rewritten segments; a tone defined without a claim.
#include <chrono>
#include <future>
#include <thread>

#include "channel_op.h"

namespace vtest {
namespace {

using kvfake::Out;
using Outs = std::vector<Out>;
using namespace std::chrono_literals;

// The helpers play the driver's side on the test thread while the call under test waits in another
// thread. A play that goes through takes them in the order claim(), terms(), play(), as each one
// consumes the next message.
class ToneGen : public ChannelOp {
protected:
    // The claim: the driver's test-and-set from idle to tone generation.
    void claim(uint16_t prev) { ChannelOp::claim(CS_TONEGEN, prev); }
    // The play command, checked, answered with its completion (status lstat).
    void play(const Shape &shape, uint8_t sub_done, uint8_t lstat = 0) {
        // A fatal failure here leaves only play(), not the test, which then goes on to fut.get()
        // with no completion sent.
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        expect_shape(*m, shape, "play");
        drv.send(m->conn, kvfake::reply(*m, 0, area(1, lstat, 0, 0, sub_done)));
    }
};

// Builds the expected play command: the caller's bytes plus 164 = 1 and 170 = sub. The done
// argument is 0x100 plus the sub code the completion carries, so 0x118 goes with 24 and 0x11D with
// 29.
Shape play_shape(uint8_t sub, uint16_t done, std::vector<std::pair<int, uint8_t>> bytes, Bytes data) {
    bytes.push_back({164, 1});
    bytes.push_back({170, sub});
    Shape s{MT_FWCMD, MC_BDMSG, 1, 2, {{0xA0, 0x107, 1}, {0xA0, done, 1}}, std::move(bytes), std::move(data)};
    s.protocol = 1;
    return s;
}

// Lays out each value as a 16-bit little-endian word, negatives in two's complement: 440 becomes
// B8 01 and -17 becomes EF FF.
Bytes words(std::initializer_list<int> w) {
    Bytes b;
    for (int v : w) {
        b.push_back(static_cast<uint8_t>(v));
        // Shifting as unsigned keeps the high byte of a negative value independent of how the
        // compiler shifts signed numbers.
        b.push_back(static_cast<uint8_t>(static_cast<unsigned>(v) >> 8));
    }
    return b;
}

// The flag follows the second frequency: 440 sets it, 0 clears it. Cadence numbers index the table
// directly from 1 to 16, and 0 and 17 give null.
TEST(ToneGenRecords, BuilderAndDefaults) {
    TN_GEN t;
    vc_bldtngen(&t, 350, 440, -17, -17, -1);
    EXPECT_EQ(t.tg_dflag, 1);
    vc_bldtngen(&t, 350, 0, -17, 0, 10);
    EXPECT_EQ(t.tg_dflag, 0);
    EXPECT_EQ(vc_get_tngencad(0), nullptr);
    EXPECT_EQ(vc_get_tngencad(17), nullptr);
    EXPECT_EQ(vc_get_tngencad(16), &default_tn_gencad[16]);
    EXPECT_EQ(vc_get_tngencad(4)->tone[0].tg_dur, 100);
}

TEST_F(ToneGen, ASynchronousToneIsClaimedSentAndCompleted) {
    TN_GEN t;
    vc_bldtngen(&t, 350, 440, -17, -17, 100);
    // With mode 0 the call blocks until its completion, so it needs its own thread. A deferred
    // launch would not start before fut.get(), and claim() would wait for a message that nobody
    // sends.
    auto fut = std::async(std::launch::async, [&] { return vc_playtone(ch, &t, nullptr, 0); });
    claim(CS_IDLE);
    terms();
    play(play_shape(22, 0x118, {}, words({1, 350, 440, -17, -17, 100})), 24);
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
}

TEST_F(ToneGen, ABoardRefusalGivesTheChannelBack) {
    TN_GEN t;
    vc_bldtngen(&t, 1000, 0, -10, 0, 50);
    auto fut = std::async(std::launch::async, [&] { return vc_playtone(ch, &t, nullptr, 0); });
    claim(CS_IDLE);
    terms();
    // The exchange is that of a good play, but the completion carries status 3, and that alone
    // turns the result into -1. The leading 0 is the flag of a single tone.
    play(play_shape(22, 0x118, {}, words({0, 1000, 0, -10, 0, 50})), 24, 3);
    EXPECT_EQ(fut.get(), -1);
    // After the play command, the channel is given back (an unanswered message).
    EXPECT_TRUE(given_back_after(1, MC_BDMSG)) << "the channel is given back";
}

// A transfer error recorded for a running play waits in errorcode for its
// completion: a busy refusal and vc_settone leave it there.
TEST_F(ToneGen, BusyChannelAndToneDefinitionLeaveErrorcode) {
    attr()->errorcode = EVC_BADTPT;
    TN_GEN t;
    vc_bldtngen(&t, 440, 0, -10, 0, 50);
    auto fut = std::async(std::launch::async, [&] { return vc_playtone(ch, &t, nullptr, 0); });
    // The test-and-set reports CS_PLAY as the earlier state, so the claim fails and neither
    // terms() nor play() has a message to answer.
    claim(CS_PLAY);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    EXPECT_EQ(attr()->errorcode, unsigned(EVC_BADTPT));
    EXPECT_FALSE(drv.next_message(50ms)) << "nothing more is sent";
    Shape def{MT_FWCMD,
              MC_BDMSG,
              1,
              2,
              {{0x20, 0x107, 0}, {0x20, 0x118, 0}},
              {{164, 1}, {165, 9}, {170, 22}},
              words({0, 440, 0, -10, 0, 50})};
    def.protocol = 1;
    // The reply itself has status 0, so the -1 comes from the errorcode that was set at the start
    // of the test.
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_settone(ch, 9, &t); }, def, "settone",
                  [](const kvfake::Message &m) { return Outs{kvfake::reply(m, 0, area(1, 0, 0, 0, 24))}; }),
              -1)
        << "the waiting transfer error completes the definition";
    attr()->errorcode = 0;
    EXPECT_EQ(vc_playtone(ch, nullptr, nullptr, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
}

// Each case spoils one field of a copy of cadence 4, so a refusal can be put down to that field.
// Frequencies 199 and 3001 and amplitudes 1 and -41 probe both ends of their ranges.
TEST_F(ToneGen, CadenceChecks) {
    auto bad = [](std::function<void(TN_GENCAD &)> f) {
        TN_GENCAD c = default_tn_gencad[4];
        f(c);
        return c;
    };
    TN_GENCAD cases[] = {
        bad([](TN_GENCAD &c) { c.numsegs = 5; }),
        bad([](TN_GENCAD &c) { c.numsegs = 0; }),
        bad([](TN_GENCAD &c) { c.cycles = 0; }),
        bad([](TN_GENCAD &c) { c.tone[0].tg_freq1 = 199; }),
        bad([](TN_GENCAD &c) { c.tone[0].tg_freq1 = 3001; }),
        bad([](TN_GENCAD &c) { c.tone[0].tg_freq2 = 100; }),
        bad([](TN_GENCAD &c) { c.tone[0].tg_ampl1 = 1; }),
        bad([](TN_GENCAD &c) { c.tone[0].tg_ampl2 = -41; }),
        bad([](TN_GENCAD &c) { c.tone[0].tg_dur = 0; }),
        bad([](TN_GENCAD &c) { c.tone[0].tg_dur = -2; }),
    };
    for (auto &c : cases) {
        EXPECT_EQ(vc_playtoneEx(ch, &c, nullptr, 0), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    }
    EXPECT_EQ(vc_playtoneEx(ch, nullptr, nullptr, 0), -1);
    // One wait at the end covers all the refused calls, since a message from any of them would
    // turn up here.
    EXPECT_FALSE(drv.next_message(50ms));
}

TEST_F(ToneGen, CadenceSegmentsAreRewritten) {
    TN_GENCAD row4 = default_tn_gencad[4];
    auto fut = std::async(std::launch::async, [&] { return vc_playtoneEx(ch, &row4, nullptr, EV_ASYNC); });
    claim(CS_IDLE);
    terms();
    // The wire segment swaps two fields of the record: tg_dur (100) goes first, where a plain tone
    // has its flag, and tg_dflag (300) goes last.
    Bytes data = words({100, 440, 480, -16, -16, 300});
    // A segment takes 12 bytes, so 48 bytes hold four, with the unused ones zero.
    data.resize(48, 0);
    // play() is not used here, because the result has to be checked between the command and its
    // completion.
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    expect_shape(*m, play_shape(27, 0x11D, {{167, 1}, {168, 255}, {171, 1}}, data), "cadence");
    EXPECT_EQ(fut.get(), 0) << "asynchronous: returns once sent";
    EXPECT_EQ(row4.tone[0].tg_dflag, 300) << "the caller's record is not changed";
    drv.send(m->conn, kvfake::reply(*m, 0, area(1, 0, 0, 0, 29)));
    auto e = next_event();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, VCEV_TONEGEN);
}

}  // namespace
}  // namespace vtest
