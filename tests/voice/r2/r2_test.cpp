// MFC R2 signalling against the scripted driver: the detection templates of
// the forward and backward signals (their frequency windows as downloaded),
// the played signals with their termination records, the collection
// command with its source strings, and the refusals of ids outside the sets.
#include <chrono>

#include "channel_op.h"
#include "vcxx_chan.h"
#include "vcxx_tones.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

// Runs the R2 calls against the fake driver and checks the bytes they send. A responder set up for
// each test answers the board commands and keeps their messages in templates, under mu, so a test
// can read the downloads after the call returns. Commands the responder does not match stay for
// the test to take, and calls that first claim the channel run on a second thread while the test
// grants or denies the claim. The signal set in force is the global r2_protocol, which tests set
// before each call.
class R2 : public ChannelOp {
protected:
    // The responder adds to this list while calls are in progress, so reads and swaps hold mu. The
    // lock must be dropped before the next library call, or the responder could not answer it.
    std::vector<kvfake::Message> templates;
    std::mutex mu;
    void SetUp() override {
        ChannelOp::SetUp();
        // The protocol is global to the process and the tests change it, so it is reset both here
        // and in TearDown to keep one test's choice out of the next.
        r2_protocol = 1;
        // Template downloads (command 1, sub-command 16) are answered and kept.
        drv.on_message(Mt().type(MT_FWCMD).id(MC_BDMSG).cmd(1), [this](const kvfake::Message &m) {
            std::lock_guard lk(mu);
            if (m.cmd_byte(6) != 18)  // the tone events switched on are not kept
                templates.push_back(m);
            if (m.cmd_byte(6) == 22)  // a generated tone runs on: no completion
                return std::vector<kvfake::Out>{};
            Bytes a = area(1, 0, 0, 0, m.cmd_byte(6));
            // The reply ident is 0x100 plus the sub-command, so sub-command 16 is answered as
            // 0x110.
            return std::vector<kvfake::Out>{kvfake::reply(m, 0, a, std::nullopt, 0x100 + m.cmd_byte(6))};
        });
    }
    void TearDown() override {
        r2_protocol = 1;
        ChannelOp::TearDown();
    }
    // The template id and the four window bounds of a downloaded template.
    struct Window {
        unsigned id, lo1, hi1, lo2, hi2;
    };
    Window window_of(const kvfake::Message &m) {
        const Bytes &d = *m.data;
        return {kvsim::get_u16le(d, 0), kvsim::get_u16le(d, 4), kvsim::get_u16le(d, 6), kvsim::get_u16le(d, 8),
                kvsim::get_u16le(d, 10)};
    }
};

TEST_F(R2, ForwardTemplatesOfBothSets) {
    ASSERT_EQ(r2_creatfsig(ch, R2_ALLSIG), 0);
    {
        std::lock_guard lk(mu);
        ASSERT_EQ(templates.size(), 15u);
    }
    // The tables are indexed by id less 101: fsig[0] is signal 101 and socsig[16] is signal 117. A
    // second frequency of 0 marks a signal of a single tone.
    EXPECT_EQ(fsig[0].f1, 1380u);
    EXPECT_EQ(fsig[14].f2, 1980u);
    EXPECT_EQ(bsig[0].f1, 1140u);
    EXPECT_EQ(bsig[14].f2, 540u);
    EXPECT_EQ(socsig[16].f1, 1900u);
    EXPECT_EQ(socsig[16].f2, 0u);
}

TEST_F(R2, TemplateWindowsAsDownloaded) {
    // The window layout of the template download is read from the first one.
    ASSERT_EQ(r2_creatfsig(ch, 101), 0);
    kvfake::Message first;
    {
        std::lock_guard lk(mu);
        ASSERT_EQ(templates.size(), 1u);
        first = templates[0];
    }
    ASSERT_TRUE(first.data);
    Bytes d = *first.data;
    // 1380 +- 69 and 1500 +- 75 appear as the two windows.
    auto has = [&](uint16_t v) {
        for (size_t i = 0; i + 1 < d.size(); i += 2)
            if (kvsim::get_u16le(d, i) == v)
                return true;
        return false;
    };
    for (uint16_t v : {101, 1311, 1449, 1425, 1575})
        EXPECT_TRUE(has(v)) << v;

    // Signal 117 belongs to the second set and has one frequency, so one window is expected: 1900
    // less and plus 5 percent, 1805 to 1995.
    r2_protocol = 2;
    ASSERT_EQ(r2_creatfsig(ch, 117), 0);
    {
        std::lock_guard lk(mu);
        ASSERT_EQ(templates.size(), 2u);
        d = *templates[1].data;
    }
    for (uint16_t v : {117, 1805, 1995})
        EXPECT_TRUE(has(v)) << v;

    r2_protocol = 1;
    ASSERT_EQ(_r2_creatbsig(ch, 101), 0);
    {
        std::lock_guard lk(mu);
        d = *templates[2].data;
    }
    // Backward signal 101 is downloaded under template id 116, fifteen higher, which keeps it
    // apart from the forward templates 101 to 115. The bounds again lie 5 percent either side.
    for (uint16_t v : {116, 1140 - 57, 1140 + 57, 1020 - 51, 1020 + 51})
        EXPECT_TRUE(has(v)) << v;
}

TEST_F(R2, IdsAndProtocolsOutsideTheSetsAreRefused) {
    struct Case {
        const char *what;
        int protocol;
        std::function<int()> call;
    } cases[] = {
        {"forward 116 under the R2 set", 1, [&] { return r2_creatfsig(ch, 116); }},
        {"forward 118 under the second set", 2, [&] { return r2_creatfsig(ch, 118); }},
        {"forward 100", 1, [&] { return r2_creatfsig(ch, 100); }},
        {"protocol 3", 3, [&] { return r2_creatfsig(ch, 101); }},
        {"backward 116", 1, [&] { return _r2_creatbsig(ch, 116); }},
        {"play backward 100", 1, [&] { return r2_playbsig(ch, 100, 105, 0); }},
        {"play backward on template 116", 1, [&] { return r2_playbsig(ch, 101, 116, 0); }},
        {"play forward on template 105", 1, [&] { return _r2_playfsig(ch, 101, 105, 0); }},
        {"play forward 116", 1, [&] { return _r2_playfsig(ch, 116, 116, 0); }},
        {"play under protocol 0", 0, [&] { return _r2_playfsig(ch, 101, 116, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The calls read the protocol when they run, so it has to be set before the row's function
        // is invoked.
        r2_protocol = c.protocol;
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    }
    std::lock_guard lk(mu);
    // Checked once after all rows: no refused call may have downloaded a template before it
    // noticed the bad id.
    EXPECT_TRUE(templates.empty());
}

TEST_F(R2, PlayedSignalsEndOnTheOtherSidesTemplate) {
    // templ is the template of the other side's signal that ends the tone, so forward 101 waits on
    // 116 and backward 101 on 105. The 16-bit fields hold signed values: 0xFFF6 is -10, 0xFFF7 is
    // -9 and 0xFFFF is -1.
    struct Case {
        const char *what;
        int protocol;
        std::function<int()> call;
        uint16_t f1, f2, ampl, dur, templ, data;
    } cases[] = {
        {"backward 1", 1, [&] { return r2_playbsig(ch, 101, 105, EV_ASYNC); }, 1140, 1020, 0xFFF6, 0xFFFF, 105, 0},
        {"forward 1", 1, [&] { return _r2_playfsig(ch, 101, 116, EV_ASYNC); }, 1380, 1500, 0xFFF6, 6000, 116, 1},
        {"forward 17 of the second set", 2, [&] { return _r2_playfsig(ch, 117, 130, EV_ASYNC); }, 1900, 0, 0xFFF7,
         0xFFFF, 130, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        r2_protocol = c.protocol;
        // Even with EV_ASYNC the call waits for its claim on the channel, which this thread has to
        // grant.
        auto fut = std::async(std::launch::async, c.call);
        claim(CS_TONEGEN);
        auto t = drv.expect_message();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->kv_cmd(), 20) << "the termination records first";
        ASSERT_TRUE(t->data);
        const Bytes &rec = *t->data;
        // Two records of eight bytes. The first is the same for all rows; the second names the
        // template at byte 10 and carries at byte 14 a datum of 1 for forward signals and 0 for
        // backward ones.
        ASSERT_EQ(rec.size(), 16u);
        EXPECT_EQ(kvsim::get_u16le(rec, 0), 6u);
        EXPECT_EQ(kvsim::get_u16le(rec, 2), 600u);
        EXPECT_EQ(kvsim::get_u16le(rec, 8), 12u);
        EXPECT_EQ(kvsim::get_u16le(rec, 10), c.templ);
        EXPECT_EQ(kvsim::get_u16le(rec, 12), 11u);
        EXPECT_EQ(kvsim::get_u16le(rec, 14), c.data);
        EXPECT_EQ(fut.get(), 0);
        std::vector<kvfake::Message> gen;
        // The generation command reaches the responder in its own time, so the list is polled for
        // about a second at most. The swap also empties it for the next row.
        for (int i = 0; i < 200 && gen.empty(); ++i) {
            std::this_thread::sleep_for(5ms);
            std::lock_guard lk(mu);
            gen.swap(templates);
        }
        ASSERT_FALSE(gen.empty());
        const Bytes &g = *gen.back().data;
        EXPECT_EQ(kvsim::get_u16le(g, 2), c.f1);
        EXPECT_EQ(kvsim::get_u16le(g, 4), c.f2);
        EXPECT_EQ(kvsim::get_u16le(g, 6), c.ampl);
        EXPECT_EQ(kvsim::get_u16le(g, 8), c.ampl);
        EXPECT_EQ(kvsim::get_u16le(g, 10), c.dur);
        // Drops what is still queued, so the next row's first message is its own.
        drv.discard();
    }
}

TEST_F(R2, CollectionSendsTheSourceStringsAndFillsTheBuffer) {
    char src1[] = "AB", src2[] = "xyz";
    // The strings are sent joined, with no separator. A null pointer counts as empty whatever its
    // length says, as the 9 for the absent src2 shows, and with nothing to send there is no data
    // part at all.
    struct Case {
        const char *what;
        char *s1;
        int n1;
        char *s2;
        int n2;
        std::optional<Bytes> data;
    } cases[] = {
        {"both", src1, 2, src2, 3, Bytes{'A', 'B', 'x', 'y', 'z'}},
        {"src1 empty", src1, 0, src2, 3, Bytes{'x', 'y', 'z'}},
        {"src2 absent", src1, 2, nullptr, 9, Bytes{'A', 'B'}},
        {"both empty", nullptr, 0, nullptr, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char dest[4];
        // The call is told of 3 bytes although the array has 4. The driver returns five digits, so
        // the last dot survives only if the copy stops at the given length.
        std::memset(dest, '.', sizeof dest);
        auto fut = std::async(std::launch::async, [&] { return vc_getr2mf(ch, c.s1, c.n1, c.s2, c.n2, dest, 3, 0); });
        claim(14);
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        expect_shape(*m, {MT_FWCMD, MC_CHCMD, 2, 2, {{0xA0, 27, 1}, {0xA0, 9, 1}}, {{164, 27}}, c.data}, "collect");
        EXPECT_EQ(attr()->digbuftype, 0u);
        drv.send(m->conn, kvfake::reply(*m, MC_CHCMD, area(27), Bytes{'1', '2', '3', '4', '5'}));
        EXPECT_EQ(fut.get(), 0);
        EXPECT_EQ(std::string(dest, 4), "123.") << "bounded by the destination's length";
        // dest goes out of scope at the end of each round, so a pointer kept in the record would
        // dangle.
        EXPECT_EQ(attr()->digbufp, nullptr) << "the buffer is withdrawn";
    }
}

TEST_F(R2, CollectionRefusalsAndBusyChannel) {
    // One byte over the limit. The first row passes a string of exactly the maximum and another of
    // 1, so each fits alone and only their sum is too long.
    std::vector<char> big(_vc_max_udata_sz + 1, 'q');
    char dest[8];
    struct Case {
        const char *what;
        std::function<int()> call;
    } cases[] = {
        {"strings longer than the buffer",
         [&] { return vc_getr2mf(ch, big.data(), static_cast<int>(big.size()) - 1, big.data(), 1, dest, 8, 0); }},
        {"negative length", [&] { return vc_getr2mf(ch, big.data(), -1, nullptr, 0, dest, 8, 0); }},
        {"no destination", [&] { return vc_getr2mf(ch, nullptr, 0, nullptr, 0, nullptr, 8, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
        EXPECT_FALSE(drv.next_message(50ms)) << "refused before the claim";
    }
    auto fut = std::async(std::launch::async, [&] { return vc_getr2mf(ch, nullptr, 0, nullptr, 0, dest, 8, 0); });
    // The claim is answered with a channel that is already playing, so the call fails as busy and
    // sends no collection command.
    claim(14, CS_PLAY);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);

    fut = std::async(std::launch::async, [&] { return vc_getr2mf(ch, nullptr, 0, nullptr, 0, dest, 8, 0); });
    claim(14);
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    drv.send(m->conn, kvfake::error_reply(*m, 3));
    EXPECT_EQ(fut.get(), -1);
    // This failure comes after a successful claim, so the channel has to be released as well as
    // the error returned.
    EXPECT_TRUE(given_back_after(27));
}

}  // namespace
}  // namespace vtest
