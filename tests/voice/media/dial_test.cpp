// Dialling against the scripted driver: the plain dial, the string length
// and mode checks before the claim, the call-progress dial with its board
// parameters and the dial-tone defaults of the tone set.
#include <future>
#include <string>

#include "channel_op.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

Bytes with_nul(const std::string &s) {
    Bytes b(s.begin(), s.end());
    // The terminator is part of what the board receives: a string of 7 digits travels as 8 bytes,
    // and the parameter block, if there is one, begins right after it.
    b.push_back(0);
    return b;
}

Shape plain_dial(const std::string &s) { return {MT_FWCMD, MC_CHCMD, 2, 1, {{0xA0, 5, 1}}, {{164, 6}}, with_nul(s)}; }

class Dial : public ChannelOp {
protected:
    void SetUp() override {
        ChannelOp::SetUp();
        // The tone set is shared by the whole process. It is saved here, zeroed so that a test
        // starts without dial-tone defaults, and put back in TearDown.
        saved_ = pbxcap;
        pbxcap = VC_CAP{};
        attr()->bdtype |= 2;  // the board analyses call progress
    }
    void TearDown() override {
        pbxcap = saved_;
        ChannelOp::TearDown();
    }
    // A call-progress dial of s under cap: its message, answered with the
    // analysis result termtype.
    std::pair<int, kvfake::Message> callp(const std::string &s, VC_CAP *cap, uint8_t termtype = 10) {
        // vc_dial takes a writable string, so it gets a copy. The copy must live until the future
        // is finished, which is why each way out calls get().
        std::string str = s;
        // The dial blocks until the driver answers, so it runs on a thread of its own while this
        // one plays the driver: first the claim, then the message, then the reply.
        auto fut = std::async(std::launch::async, [&] { return vc_dial(ch, str.data(), cap, VC_CALLP); });
        claim(CS_DIAL);
        auto m = drv.expect_message();
        if (!m)
            return {fut.get(), kvfake::Message{}};
        Bytes car(28, 0);
        // The first byte of the analysis data is what vc_dial returns: 10 here comes back as 10,
        // and 0 as 0.
        car[0] = termtype;
        drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, area(KV_CALLP), car));
        return {fut.get(), *m};
    }

private:
    VC_CAP saved_{};
};

TEST_F(Dial, StringLengthAndModeAreCheckedBeforeTheClaim) {
    // The refusals differ in what they leave behind. A string that is too long records EVC_BADPARM
    // on the channel, while a bad mode sets errno only and the last error stays 0. The limit lies
    // between 199, which the next test dials, and 200.
    struct Case {
        const char *what;
        size_t len;
        unsigned short mode;
        int lasterr;
    } cases[] = {
        {"200 characters", 200, 0, EVC_BADPARM},
        {"mode 2", 3, 2, 0},
        {"mode 0x40", 3, 0x40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string s(c.len, '5');
        // Cleared so that EINVAL must come from this call and not from the case before.
        errno = 0;
        EXPECT_EQ(vc_dialtpt(ch, s.data(), nullptr, nullptr, c.mode), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(ATDV_LASTERR(ch), c.lasterr);
        EXPECT_FALSE(drv.next_message(50ms)) << "nothing is sent";
    }
    EXPECT_EQ(vc_dial(ch, nullptr, nullptr, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_FALSE(drv.next_message(50ms));
}

TEST_F(Dial, PlainDialsSynchronousAndAsynchronous) {
    struct Case {
        const char *what;
        size_t len;
        unsigned short mode;
    } cases[] = {{"199 characters", 199, 0}, {"asynchronous with bit 2", 4, EV_ASYNC | 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string s(c.len, '7');
        auto fut = std::async(std::launch::async, [&] { return vc_dial(ch, s.data(), nullptr, c.mode); });
        claim(CS_DIAL);
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        expect_shape(*m, plain_dial(s), "dial");
        drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, area(KV_DIAL)));
        EXPECT_EQ(fut.get(), 0);
        EXPECT_EQ(ATDV_LASTERR(ch), 0);
        // An asynchronous dial returns 0 like the synchronous one, and its end is reported by an
        // event as well.
        if (c.mode & EV_ASYNC) {
            auto e = next_event();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->type, VCEV_DIAL);
        }
        drv.discard();
    }
}

TEST_F(Dial, BusyChannelAndBoardRefusal) {
    std::string s = "123";
    auto fut = std::async(std::launch::async, [&] { return vc_dial(ch, s.data(), nullptr, 0); });
    // The second argument is the state the channel is found in. A digit collection is running, so
    // the claim fails, and the channel must not be given back because it belongs to that
    // collection.
    claim(CS_DIAL, CS_GETDIGITS);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    EXPECT_FALSE(drv.next_message(50ms)) << "the running collection is left alone";

    fut = std::async(std::launch::async, [&] { return vc_dial(ch, s.data(), nullptr, 0); });
    claim(CS_DIAL);
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    drv.send(m->conn, kvfake::error_reply(*m, 3));
    EXPECT_EQ(fut.get(), -1);
    // Here the claim had succeeded before the board refused the command, so the dial owns the
    // channel and must give it back.
    EXPECT_TRUE(given_back_after(6));
}

TEST_F(Dial, CallProgressWithParametersSendsTheBoardForm) {
    VC_CAP cap{};
    cap.ca_nbrdna = 0x0102;  // one byte on the board: 0x02
    cap.ca_stdely = 0x0304;
    // Like ca_nbrdna this is carried as one byte, so 0x1122 arrives as 0x22 at offset 34.
    cap.ca_intfltr = 0x1122;
    cap.rfu1 = 0xFFFF;  // not carried
    cap.ca_hisiz = 0x0506;
    cap.ca_ansrdgl = 0x0708;
    cap.ca_mxtimefrq = 0x090A;
    cap.ca_pamd_minring = 0x0B0C;
    cap.ca_pamd_spdval = 0x0D;
    cap.ca_pamd_qtemp = 0x0E;
    cap.ca_maxintering = 0x0F10;
    auto [r, m] = callp("1234567", &cap, 10);
    EXPECT_EQ(r, 10) << "the analysis result";
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    Shape s{MT_FWCMD, MC_CHCMD, 2, 2, {{0x88, 5, 13}, {0xA0, 0x32, 1}}, {{164, 6}, {165, 1}}, std::nullopt};
    Bytes want = with_nul("1234567");
    Bytes fw(103, 0);
    // Each field's place in the 103-byte block, low byte first: 0x0304 in ca_stdely becomes 04 03
    // at offset 1. Bytes not listed must be zero, which is also how a carried rfu1 would be
    // noticed.
    struct Field {
        int off;
        Bytes bytes;
    } fields[] = {{0, {0x02}},        {1, {0x04, 0x03}},  {34, {0x22}},       {43, {0x06, 0x05}}, {62, {0x08, 0x07}},
                  {69, {0x0A, 0x09}}, {95, {0x0C, 0x0B}}, {97, {0x0D, 0x0E}}, {101, {0x10, 0x0F}}};
    for (auto &f : fields)
        std::copy(f.bytes.begin(), f.bytes.end(), fw.begin() + f.off);
    want.insert(want.end(), fw.begin(), fw.end());
    // 8 bytes of string with its terminator and 103 bytes of parameters.
    ASSERT_EQ(want.size(), 111u);
    s.data = want;
    expect_shape(m, s, "call-progress dial");
    ASSERT_TRUE(m.ctl);
    EXPECT_EQ(kvsim::get_u32le(*m.ctl, 148), 34u);
    // 0x67 is 103, the size of the parameter block. The same word is 0 when the string is sent
    // alone.
    EXPECT_EQ(kvsim::get_u32le(*m.ctl, 180), 0x67u);
}

TEST_F(Dial, DialToneFieldsComeFromTheCallerOrTheToneSet) {
    pbxcap.ca_dtn_pres = 1;
    pbxcap.ca_dtn_npres = 2;
    pbxcap.ca_dtn_deboff = 3;
    VC_CAP own{};
    // One field set by the caller is enough to make all three dial-tone fields the caller's: the
    // board gets 5, 0, 0 and not 5, 2, 3. A caller with all three at zero gets the tone set's 1,
    // 2, 3, just as if no parameters were passed.
    own.ca_dtn_pres = 5;
    VC_CAP none{};
    struct Case {
        const char *what;
        VC_CAP *cap;
        uint16_t pres, npres, deboff;
    } cases[] = {
        {"own fields", &own, 5, 0, 0}, {"caller without", &none, 1, 2, 3}, {"no parameters", nullptr, 1, 2, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto [r, m] = callp("9", c.cap);
        EXPECT_EQ(r, 10);
        ASSERT_TRUE(m.data);
        ASSERT_EQ(m.data->size(), 2u + 103u);
        // The string and its terminator take 2 bytes, so an offset in the block is counted from
        // there.
        EXPECT_EQ(kvsim::get_u16le(*m.data, 2 + 87), c.pres);
        EXPECT_EQ(kvsim::get_u16le(*m.data, 2 + 89), c.npres);
        EXPECT_EQ(kvsim::get_u16le(*m.data, 2 + 91), c.deboff);
        drv.discard();
    }
}

TEST_F(Dial, CallProgressWithoutDefaultsSendsTheStringAlone) {
    // No parameters are passed and SetUp has zeroed the tone set, so there is nothing to put in a
    // parameter block.
    auto [r, m] = callp("55", nullptr, 0);
    EXPECT_EQ(r, 0);
    ASSERT_TRUE(m.data);
    EXPECT_EQ(*m.data, with_nul("55"));
    ASSERT_TRUE(m.ctl);
    EXPECT_EQ(kvsim::get_u32le(*m.ctl, 180), 0u);
}

TEST_F(Dial, CallProgressNeedsABoardThatAnalyses) {
    // Takes away the bit SetUp added. This check comes after the claim, unlike those for length
    // and mode, so the refusal has to give the channel back.
    attr()->bdtype &= ~2u;
    std::string s = "1";
    auto fut = std::async(std::launch::async, [&] { return vc_dial(ch, s.data(), nullptr, VC_CALLP); });
    claim(CS_DIAL);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    bool idled = false, dialled = false;
    // The channel may be given back after vc_dial has returned, so the history is searched again
    // every 10 ms, for up to 200 rounds or about 2 seconds. The same pass looks for a dial
    // command, which must not have been sent.
    for (int i = 0; i < 200 && !idled; ++i) {
        for (auto &x : drv.history()) {
            idled = idled || x.ident() == MC_IDLESTATE;
            dialled = dialled || (x.ident() == MC_CHCMD && x.kv_cmd() == 6);
        }
        if (!idled)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(idled) << "the channel is given back";
    EXPECT_FALSE(dialled);
}

}  // namespace
}  // namespace vtest
