// Parameters by number, the ring count and digit-buffer mode kept by the
// library, and the termination records an operation sends first, against
// the scripted driver.
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>

#include "voice_fake.h"
#include "wire_shape.h"

#include "kql.h"

namespace vtest {
namespace {

using kvfake::Out;
using Outs = std::vector<Out>;

// Fixture for calls that block until the driver answers. The call runs on a second thread while
// the test plays the driver: it answers the state query, checks the command that follows and sends
// the reply that lets the call return.
class Parm : public ChannelFake {
protected:
    // Answers the channel-state query a parameter call makes first.
    void answer_state(uint16_t state = CS_IDLE) { vtest::answer_state(drv, state); }
    // The call, its state query answered idle, then its one command checked
    // against shape and answered.
    int run(std::function<int()> call, const Shape &shape, Answer answer, bool state = true) {
        // The async policy is required. A deferred call would not start until get(), and the waits
        // below would look for messages nobody had sent.
        auto fut = std::async(std::launch::async, call);
        if (state)
            answer_state();
        auto m = drv.expect_message();
        // The replies go back on the connection the command came from. They have to be sent before
        // get(), as the call is waiting for them.
        if (m) {
            expect_shape(*m, shape, "command");
            for (auto &o : answer(*m))
                drv.send(m->conn, o);
        }
        return fut.get();
    }
    VC_DEVSTRUCT *devrec() { return vc_handle[kChan].vc_devp; }
    // Gives the library's own attribute record for the channel. Tests read the kept ring count and
    // digit mode from it and set IOSpecialFlags in it.
    VC_EXTATTR *attr() { return static_cast<VC_EXTATTR *>(_kq_claim(ch, VC_KEY_EXTATTR)); }
};

// The lambda copies its captures because it runs after this function has returned. A non-zero word
// makes the reply a refusal, and bcnt is where a raw read's reply carries its value.
Answer reply_with(uint8_t cmd, uint16_t word = 0, std::optional<Bytes> data = std::nullopt, uint16_t bcnt = 0) {
    return [=](const kvfake::Message &m) { return Outs{kvfake::reply(m, 0, area(cmd, 0, word, bcnt), data)}; };
}

// The data part is the number and then the value, two bytes each, low byte first: 0x12 gives 12 00
// and 0x1234 gives 34 12. The 22 in the reply list is the number reply_with(22) answers with.
const Shape kSet12{MT_FWCMD, MC_CHCMD, 1, 1, {{0x20, 22, 0}}, {{164, 23}, {165, 1}}, Bytes{0x12, 0, 0x34, 0x12}};
// A read sends the same four bytes with the value left at zero.
const Shape kGet12{MT_FWCMD, MC_CHCMD, 1, 1, {{0x20, 19, 0}}, {{164, 24}, {165, 1}}, Bytes{0x12, 0, 0, 0}};

TEST_F(Parm, ChannelParametersAreSentAndAnswered) {
    unsigned short v = 0x1234;
    EXPECT_EQ(run([&] { return vc_setparm(ch, 0x12, &v); }, kSet12, reply_with(22)), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM) << "a set does not clear the last error";
    // The firmware refusing (a non-zero data word) fails the call.
    EXPECT_EQ(run([&] { return vc_setparm(ch, 0x12, &v); }, kSet12, reply_with(22, 1)), -1);
    unsigned short got = 0;
    // In this 4-byte reply the first two bytes repeat the number and the value follows, so 12 00
    // 77 00 is read as 0x77.
    EXPECT_EQ(run([&] { return vc_getparm(ch, 0x12, &got); }, kGet12, reply_with(19, 0, Bytes{0x12, 0, 0x77, 0})), 0);
    EXPECT_EQ(got, 0x77);
    // A successful read clears the last error, unlike the set above.
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
}

// The caller may have room for a single unsigned short, so a 6-byte reply must not write past two
// bytes. At this length the first two bytes, AA BB, are what is stored, not the pair at offset 2
// as in a 4-byte reply.
TEST_F(Parm, ALongerReadReplyWritesOnlyTheParametersTwoBytes) {
    const Bytes longer{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    unsigned char buf[8];
    // The fill value makes a stray write visible in the bytes after the second.
    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(run([&] { return vc_getparm(ch, 0x12, buf); }, kGet12, reply_with(19, 0, longer)), 0);
    EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{0xAA, 0xBB, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
    // Filled again, or the bytes left by vc_getparm would let vc_getparm2 pass without writing
    // anything.
    std::memset(buf, 0x5A, sizeof buf);
    // Starts at a value other than 0, so the check below proves that the call wrote it.
    unsigned int rcode = 99;
    EXPECT_EQ(run([&] { return vc_getparm2(ch, 0x12, buf, &rcode); }, kGet12, reply_with(19, 0, longer)), 0);
    EXPECT_EQ(rcode, 0u);
    EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{0xAA, 0xBB, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A}));
}

TEST_F(Parm, RawParametersCarryTheirValueInTheCommand) {
    unsigned short v = 0x1234;
    // The value travels in bytes 167 and 168, low byte first: 0x1234 becomes 0x34 and 0x12. There
    // is no data part.
    Shape set{MT_FWCMD,    MC_CHCMD, 1, 1, {{0x20, 31, 0}}, {{164, 31}, {165, 0x12}, {167, 0x34}, {168, 0x12}},
              std::nullopt};
    // The last argument is false because the raw calls send no state query; waiting for one would
    // take their command instead.
    EXPECT_EQ(run([&] { return vc_setparm_nobuff(ch, 0x12, &v); }, set, reply_with(31), false), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    // The read sends the number alone, and its value comes back in the control part, as the last
    // argument of reply_with.
    Shape get{MT_FWCMD, MC_CHCMD, 1, 1, {{0x20, 32, 0}}, {{164, 32}, {165, 0x12}}, std::nullopt};
    unsigned short got = 0;
    EXPECT_EQ(
        run([&] { return vc_getparm_nobuff(ch, 0x12, &got); }, get, reply_with(32, 0, std::nullopt, 0x4321), false), 0);
    EXPECT_EQ(got, 0x4321);
}

// Two stages of refusal: a null pointer is caught before anything is sent, while a wrong number or
// mode is found once the channel has reported itself idle. In neither case may a command follow.
TEST_F(Parm, RefusedBeforeAnyCommand) {
    unsigned short v = 1;
    int bad_mode = 3;
    struct Case {
        const char *what;
        std::function<int()> call;
        bool state;  // the state query comes first
        int lasterr;
    } cases[] = {
        {"board parameter on a channel", [&] { return vc_setparm(ch, PM_BD | 0x12, &v); }, true, EVC_BADPARM},
        {"board parameter read on a channel", [&] { return vc_getparm(ch, PM_BD | 0x12, &v); }, true, EVC_BADPARM},
        {"digit-buffer mode 3", [&] { return vc_setparm(ch, VCPM_DIGBUFMODE, &bad_mode); }, true, EVC_BADPARM},
        {"no value", [&] { return vc_setparm(ch, 0x12, nullptr); }, false, EVC_BADPARM},
        {"no place for the value", [&] { return vc_getparm(ch, 0x12, nullptr); }, false, EVC_BADPARM},
        {"no raw value", [&] { return vc_setparm_nobuff(ch, 0x12, nullptr); }, false, EVC_BADPARM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto fut = std::async(std::launch::async, c.call);
        if (c.state)
            answer_state();
        EXPECT_EQ(fut.get(), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), c.lasterr);
        // Silence can only be shown by waiting, so each case allows 30 ms for an unwanted command
        // to turn up.
        EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(30)));
    }
    EXPECT_EQ(attr()->digbufmode, 0) << "a refused mode is not recorded";
}

// A channel reporting CS_PLAY refuses both setting and reading. vc_getparm2 also hands the reason
// to the caller through rcode.
TEST_F(Parm, BusyChannelIsRefused) {
    unsigned short v = 1;
    unsigned int rcode = 0;
    auto fut = std::async(std::launch::async, [&] { return vc_setparm(ch, 0x12, &v); });
    answer_state(CS_PLAY);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    auto fut2 = std::async(std::launch::async, [&] { return vc_getparm2(ch, 0x12, &v, &rcode); });
    answer_state(CS_PLAY);
    EXPECT_EQ(fut2.get(), -1);
    EXPECT_EQ(rcode, unsigned(EVC_BUSY));
    // One wait covers both calls, as a command from either would still be queued.
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(30)));
}

// The ring count: channel command 5, then the driver's count message 0x2008;
// the driver refusing the count fails the call.
TEST_F(Parm, RingCountGoesToTheFirmwareThenTheDriver) {
    // The order matters: 3 is accepted first, so that when 7 is refused there is an earlier count
    // to keep. The other way round, the final check would pass even if a refused count were
    // stored.
    struct Case {
        unsigned int rings;
        bool refused;
        int result;
    } cases[] = {{3, false, 0}, {7, true, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rings);
        unsigned int n = c.rings;
        auto fut = std::async(std::launch::async, [&] { return vc_setparm(ch, VCPM_RINGCNT, &n); });
        answer_state();
        auto fw = drv.expect_message();
        ASSERT_TRUE(fw);
        // The count sits in byte 165. The reply list is empty, and the test does not answer this
        // command before expecting the count message.
        expect_shape(*fw, Shape{MT_FWCMD, MC_CHCMD, 1, 0, {}, {{164, 5}, {165, static_cast<uint8_t>(n)}}, std::nullopt},
                     "channel command 5");
        auto cnt = drv.expect_message();
        ASSERT_TRUE(cnt);
        EXPECT_EQ(cnt->ident(), MC_RINGCNT);
        if (c.refused) {
            drv.send(cnt->conn, kvfake::error_reply(*cnt, 3));
        } else {
            // An accepting reply returns the count at offset 4, so 3 makes the 8 bytes 00 00 00 00
            // 03 00 00 00.
            Bytes d(8, 0);
            kvsim::put_u16le(d, 4, static_cast<uint16_t>(n));
            drv.send(cnt->conn, kvfake::reply(*cnt, MC_RINGCNT, {}, d));
        }
        EXPECT_EQ(fut.get(), c.result);
    }
    EXPECT_EQ(attr()->ringcnt, 3) << "the refused count is not kept";
}

// Command 16 gets no reply from this test, so vc_setparm has to return once it is sent. The open
// also sends command 16 with flag 3 at byte 167, the flag expected here for VC_DIGCYCLIC.
TEST_F(Parm, DigitBufferModeSendsCommand16WithItsFlag) {
    struct Case {
        int mode;
        uint8_t flag;
    } cases[] = {{VC_DIGCYCLIC, 3}, {VC_DIGTRUNC, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // The history keeps growing across the rounds, so the two new messages, the state query
        // and the command, are counted from here.
        size_t before = drv.history().size();
        int mode = c.mode;
        auto fut = std::async(std::launch::async, [&] { return vc_setparm(ch, VCPM_DIGBUFMODE, &mode); });
        answer_state();
        EXPECT_EQ(fut.get(), 0);
        // The call does not wait for the driver, so it may return before the command is logged;
        // the history is therefore asked for by size.
        auto h = history(before + 2);
        ASSERT_GE(h.size(), before + 2);
        const auto &m = h.back();
        EXPECT_EQ(m.kv_cmd(), 16);
        EXPECT_EQ(m.cmd_byte(3), c.flag);
        EXPECT_EQ(attr()->digbufmode, c.mode);
    }
}

// Bits are numbered from 1, starting at the lowest: 0x6 has bits 2 and 3 set and gives 2, and
// 0x8000 gives 16. Two cases stand apart: an empty mask gives T_NORML, and 0x400, which would be
// 11 by position, gives 9 like 0x100.
TEST(TermNo, LowestReasonBitNumbersTheTermination) {
    struct Case {
        unsigned long mask, no;
    } cases[] = {{0, T_NORML}, {1, 1}, {0x6, 2}, {0x100, 9}, {0x400, 9}, {0x500, 9}, {0x8000, 16}, {0x80000000ul, 32}};
    for (const auto &c : cases)
        EXPECT_EQ(kv_termno(c.mask), c.no) << std::hex << c.mask;
}

// The records vc_set_term sends: count at 165, 8 bytes per record.
class Terms : public Parm {
protected:
    // Calls vc_set_term on the test's own thread, which works because it returns without waiting
    // for an answer. Each record is four words, low byte first, so {1, 2, 3, 4} goes out as 01 00
    // 02 00 03 00 04 00.
    void expect_records(DV_TPT *tpt, std::vector<std::array<uint16_t, 4>> recs, uint8_t prompted = 0) {
        ASSERT_EQ(vc_set_term(devrec(), tpt), 0);
        Bytes data;
        for (auto &r : recs)
            for (uint16_t w : r) {
                data.push_back(static_cast<uint8_t>(w));
                data.push_back(static_cast<uint8_t>(w >> 8));
            }
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        expect_shape(*m,
                     Shape{MT_FWCMD,
                           MC_CHCMD,
                           1,
                           0,
                           {},
                           {{164, 20}, {165, static_cast<uint8_t>(recs.size())}, {167, prompted}},
                           data},
                     "termination records");
        EXPECT_EQ(ATDV_LASTERR(ch), 0);
    }
};

// A null table is not an error: one record is sent in its place, with the count byte at 1.
TEST_F(Terms, NoTableSendsTheDefaultRecord) { expect_records(nullptr, {{1, 0, 9, 0}}); }

// IO_CONT continues with the next array element, IO_LINK follows the pointer, and IO_EOT marks the
// last entry, which is itself sent. Both layouts have to give the same bytes. The sixth field is
// not part of a record, which the 0x7777 would reveal.
TEST_F(Terms, ArrayAndLinkedChainsSendEveryEntry) {
    DV_TPT arr[3] = {
        {IO_CONT, 1, 2, 3, 4, 0x7777, nullptr}, {IO_CONT, 5, 6, 7, 8, 0, nullptr}, {IO_EOT, 9, 10, 11, 12, 0, nullptr}};
    expect_records(arr, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    // Declared from last to first so that each entry can take the address of the one after it.
    DV_TPT c{IO_EOT, 9, 10, 11, 12, 0, nullptr}, b{IO_LINK, 5, 6, 7, 8, 0, &c}, a{IO_LINK, 1, 2, 3, 4, 0, &b};
    expect_records(&a, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
}

// The table's end mark is at index 24, beyond the limit, so the sending has to stop by count: byte
// 165 holds 21 and the data part is 21 * 8 = 168 bytes. A longer table is cut without an error.
TEST_F(Terms, OnlyTheFirst21EntriesAreSent) {
    std::vector<DV_TPT> t(25);
    std::vector<std::array<uint16_t, 4>> want;
    for (uint16_t i = 0; i < 25; ++i) {
        // The first two words depend on i, so a skipped or repeated entry changes the data.
        t[i] = DV_TPT{static_cast<unsigned short>(i == 24 ? IO_EOT : IO_CONT),
                      static_cast<unsigned short>(i + 1),
                      i,
                      0,
                      0,
                      0,
                      nullptr};
        if (i < 21)
            want.push_back({static_cast<uint16_t>(i + 1), i, 0, 0});
    }
    expect_records(t.data(), want);
}

TEST_F(Terms, APromptedRecordIsMarked) {
    // Set before the call, because vc_set_term reads the flag when it builds the message and
    // reports it in byte 167.
    attr()->IOSpecialFlags |= SET_PROMPTED_RECORD;
    expect_records(nullptr, {{1, 0, 9, 0}}, 1);
    attr()->IOSpecialFlags &= static_cast<unsigned short>(~SET_PROMPTED_RECORD);
}

// Board parameters of the extra class: the value in the command, or the
// caller's buffer of the length in the number as the data part.
class BoardParm : public Parm {
protected:
    int bd = -1;
    void SetUp() override {
        // The channel has to be open first; the board is then opened next to it.
        Parm::SetUp();
        bd = open("vcxxB1");
        ASSERT_GT(bd, 0);
        history(kChannelOpenMessages + 1);
        // Drops what the two opens sent, so that the first message a test receives belongs to its
        // own call.
        drv.discard();
    }
};

// The parameter number itself says how the value travels. Its low byte, 0x33, goes to byte 165;
// the type bits choose between a word inside the command and a separate data part.
TEST_F(BoardParm, ExtraClassMessages) {
    const unsigned base = PM_BD | PM_R7YDEV | 0x33;
    unsigned char buf[3] = {7, 8, 9};
    unsigned short word = 0x0102;
    // Board messages differ from the channel shapes above in protocol and handle, so both are set
    // here for all the cases.
    auto board_shape = [](std::vector<std::pair<int, uint8_t>> bytes, std::optional<Bytes> data) {
        Shape s{MT_FWCMD, MC_BDMSG, 1, 2, {{0x20, 0x4005, 0}, {0x20, 0x4007, 0}}, std::move(bytes), std::move(data)};
        s.protocol = 1;
        s.handle = kBoard;
        return s;
    };
    Answer done = [](const kvfake::Message &m) { return Outs{kvfake::reply(m, 0, area(VCXX_BD_ID, 0, 0, 0, 5))}; };
    struct Case {
        const char *what;
        unsigned pno;
        void *valp;
        Shape shape;
    } cases[] = {
        {"word", base | PRM_WORD, &word,
         board_shape({{164, 64}, {165, 0x33}, {168, 2}, {169, 1}, {170, 5}}, std::nullopt)},
        {"buffer", base | PRM_BUFFER | (3u << 16), buf,
         board_shape({{164, 64}, {165, 0x33}, {167, 3}, {170, 5}}, Bytes{7, 8, 9})},
        // Length 0: byte 167 is 0 and nothing follows (the shared framing
        // sends no data part for 0 bytes).
        {"empty buffer", base | PRM_BUFFER, buf, board_shape({{164, 64}, {165, 0x33}, {170, 5}}, std::nullopt)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run([&] { return vc_setparm(bd, c.pno, c.valp); }, c.shape, done), 0);
    }
    // A value type that is neither word nor buffer sends nothing.
    auto fut = std::async(std::launch::async, [&] { return vc_setparm(bd, base, &word); });
    answer_state();
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(30)));
}

}  // namespace
}  // namespace vtest
