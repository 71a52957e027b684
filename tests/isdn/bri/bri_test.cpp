// Basic rate against the scripted driver: the terminal and tone operations
// of an ISDN line, and the board parameters, tests and bus time slots that
// the trunk calls hand to the basic-rate code for briS1 and its channels.
// Each sends its exact header, data and expected replies and reads its
// reply; wrong devices and bad arguments are refused before anything goes.
#include <functional>

#include "ccbri.h"
#include "isdn_fake.h"
#include "ntk.h"

namespace itest {
namespace {

// Reads the list of replies a message waits for. Entries are 8 bytes long and start at offset 20,
// with the code in the 16-bit word at byte 4, so the second code is at 20 + 8 + 4 = 32.
std::vector<uint16_t> entries(const kvfake::Message &m) {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < m.nreplies(); ++i)
        out.push_back(kvsim::get_u16le(*m.ctl, 20 + 8u * i + 4));
    return out;
}

// The commands (device messages and parameter records) sent to handle (any
// when 0) after the first `base` messages of the history; waits for n.
std::vector<kvfake::Message> sent_since(kvfake::FakeDriver &drv, size_t base, uint32_t handle, size_t n) {
    std::vector<kvfake::Message> out;
    // Polls up to 400 times with 5 ms between, about 2 seconds. When the time runs out it returns
    // what it has, so callers must check the size. With n = 0 it returns after the first pass
    // without waiting.
    for (int i = 0; i < 400; ++i) {
        // Each pass scans the history again from base, so the list has to be emptied or earlier
        // finds would be counted twice.
        out.clear();
        auto h = drv.history();
        for (size_t k = base; k < h.size(); ++k)
            if ((handle == 0 || h[k].handle() == handle) && (h[k].msg_type() == MT_FWCMD || h[k].ident() == 0x2008))
                out.push_back(h[k]);
        if (out.size() >= n)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return out;
}

// A trunk-class answer: {2, status, r2..r5, sub, 0}.
kvfake::Out trunk_answer(const kvfake::Message &m, uint8_t sub, uint8_t status = 0, Bytes r = {0, 0, 0, 0}) {
    // The status is byte 1 and the sub-code byte 6, the same place the sub-code has in the request
    // header.
    Bytes area = {2, status, r[0], r[1], r[2], r[3], sub, 0};
    return kvfake::reply(m, 0x2002, area, std::nullopt, -1);
}

// An ISDN-class answer with its status in data byte 1 (the basic-rate form).
kvfake::Out data_answer(const kvfake::Message &m, uint8_t code, Bytes data) {
    return answer(m, code, 0, 0, std::move(data));
}

TONE_PARM tone() {
    TONE_PARM p{};
    p.duration = 0x0102;
    p.freq1 = 440;
    p.amp1 = -10;
    p.freq2 = 0x0350;
    p.amp2 = -20;
    p.toneon1 = 5;
    p.toneoff1 = 6;
    p.rfu[0] = 9;
    return p;
}
// The block of tone() in little-endian words: 440 is 0x01B8 and goes out as B8 01, -10 is 0xFFF6
// and goes out as F6 FF. The 18 bytes match the length in the expected headers.
const Bytes kToneBytes = {0x02, 0x01, 0xB8, 0x01, 0xF6, 0xFF, 0x50, 0x03, 0xEC, 0xFF, 5, 0, 6, 0, 9, 0, 0, 0};

// Opens one time slot and its board, because the tone calls need the first and the configuration
// and registration calls need the second.
class Terminal : public IsdnFake {
protected:
    int ld = -1;  // tkiB1T1
    int bl = -1;  // tkiB1
    size_t base = 0;  // messages of the history before the call under test
    void SetUp() override {
        IsdnFake::SetUp();
        ld = open_line("tkiB1T1");
        bl = open_line("tkiB1");
        ASSERT_GT(ld, 0);
        ASSERT_GT(bl, 0);
        // Taken after both opens, so messages sent while opening are not counted as those of a
        // test.
        base = drv.history().size();
    }
};

TEST_F(Terminal, EachOperationSendsItsMessageAndReadsItsReply) {
    DCHAN_CFG cfg{};
    cfg.layer2_access = 1;
    cfg.switch_type = 2;
    cfg.number_of_endpoints = 2;
    cfg.user.tei_assignment = 1;
    std::strcpy(cfg.user.protocol_specific.no_am.SPID, "0123");
    // The expected data is the first 82 bytes of the structure as it lies in memory, so this check
    // also fixes the layout of DCHAN_CFG.
    Bytes cfg_bytes(reinterpret_cast<uint8_t *>(&cfg), reinterpret_cast<uint8_t *>(&cfg) + 82);
    TERM_BLK term{{1, 2}, 1, {}};
    term.ack_info.uspid = {3, 4, 5};
    TONE_PARM p = tone();
    // The tone operations are answered under another code than they are sent with, such as 176 by
    // 173, so each row names both. The last header argument is 0 for calls on the board and 1 for
    // calls on the time slot. The tone number 4 appears in the header as 0x0400, in the high byte.
    struct Row {
        const char *what;
        uint8_t code, reply;
        std::function<int(uint8_t status)> call;  // with the reply status
        Bytes hdr, data;
    };
    // The reply carries status s; reply() answers with it.
    const std::vector<Row> rows = {
        {"d-channel configuration", 180, 180, [&](uint8_t) { return cc_SetDChanCfg(bl, &cfg); }, hdr(180, 0, 82, 0),
         cfg_bytes},
        {"terminal registration", 178, 178, [&](uint8_t) { return cc_TermRegisterResponse(bl, &term); },
         hdr(178, 0x0001, 6, 0), Bytes{1, 2, 1, 3, 4, 5}},
        {"play tone", 176, 173, [&](uint8_t) { return cc_PlayTone(ld, &p, nullptr, 0); }, hdr(176, 0, 18, 1),
         kToneBytes},
        {"stop tone", 175, 172, [&](uint8_t) { return cc_StopTone(ld, 0); }, hdr(175, 0, 0, 1), {}},
        {"redefine tone", 177, 174, [&](uint8_t) { return cc_ToneRedefine(ld, 4, &p, 0); }, hdr(177, 0x0400, 18, 1),
         kToneBytes},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        for (uint8_t status : {0, 3}) {
            // Moved forward for every call, so that exactly one message is expected each time.
            base = drv.history().size();
            // The answer must be in place before the call, which waits for it before returning.
            respond_with(r.code, r.reply, status);
            int rc = r.call(status);
            auto sent = sent_since(drv, base, 0, 1);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent_hdr(sent[0]), r.hdr);
            EXPECT_EQ(sent[0].data.value_or(Bytes{}), r.data);
            // The first awaited code is 0x500 plus the reply code, so play tone waits for 0x5AD,
            // as 173 is 0xAD. The second is 0x5F3 in every row.
            EXPECT_EQ(entries(sent[0]), (std::vector<uint16_t>{static_cast<uint16_t>(0x500 | r.reply), 0x5F3}));
            if (status == 0) {
                EXPECT_EQ(rc, 0);
            } else {
                EXPECT_EQ(rc, -1);
                // A refusal by the board is reported as 0x100 plus its status, here 0x100 + 3.
                EXPECT_EQ(cc_geterror(), 0x103);
            }
            // A synchronous call reports through its return value alone and must leave no event
            // behind.
            EXPECT_TRUE(events().empty());
        }
    }
}

TEST_F(Terminal, AnAsynchronousStopToneEndsWithItsEvent) {
    respond_with(175, 172, 0);
    // In asynchronous mode 0 says only that the request was sent. The second call below also
    // returns 0 although its answer is a refusal, and the outcome arrives in the event.
    EXPECT_EQ(cc_StopTone(ld, EV_ASYNC), 0);
    auto e = kvrn::test::next_event(2000);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, CCEV_STOPTONE);
    respond_with(175, 172, 2);
    EXPECT_EQ(cc_StopTone(ld, EV_ASYNC), 0);
    e = kvrn::test::next_event(2000);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, CCEV_STOPTONEFAIL);
    // The event carries the same form of error as a synchronous call: 0x100 plus status 2.
    EXPECT_EQ(e->err, 0x102);
}

TEST_F(Terminal, WrongDevicesAndNullBlocksAreRefusedBeforeSending) {
    DCHAN_CFG cfg{};
    TONE_PARM p = tone();
    struct Bad {
        const char *what;
        std::function<int()> call;
        int err;
    };
    // Two kinds of refusal: 775 when the device is a board where a time slot is needed or the
    // reverse, and 902 when the device fits but the block is null.
    const std::vector<Bad> rows = {
        {"tone on a board", [&] { return cc_PlayTone(bl, &p, nullptr, 0); }, 775},
        {"stop on a board", [&] { return cc_StopTone(bl, 0); }, 775},
        {"configuration of a time slot", [&] { return cc_SetDChanCfg(ld, &cfg); }, 775},
        {"no configuration", [&] { return cc_SetDChanCfg(bl, nullptr); }, 902},
        {"no registration answer", [&] { return cc_TermRegisterResponse(bl, nullptr); }, 902},
        {"no tone", [&] { return cc_PlayTone(ld, nullptr, nullptr, 0); }, 902},
        {"no tone to redefine", [&] { return cc_ToneRedefine(ld, 1, nullptr, 0); }, 902},
    };
    for (const Bad &b : rows) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(b.call(), -1);
        EXPECT_EQ(cc_geterror(), b.err);
    }
    // Checked once after all rows, since not one of these calls may send a message.
    EXPECT_EQ(isdn_sent(0).size(), 0u);
}

// Answers are looked up when a message arrives, so a test can install or replace them after SetUp.
// Messages of the trunk class are matched by sub-code in the map, and parameter records go to the
// single parminfo handler.
class BasicRate : public IsdnFake {
protected:
    int bd = -1;  // briS1
    int ch = -1;  // briS1T1
    size_t base = 0;  // messages of the history before the call under test
    std::mutex bmu;
    std::map<uint8_t, std::function<std::vector<kvfake::Out>(const kvfake::Message &)>> trunk;  // by kv_sub
    std::function<std::vector<kvfake::Out>(const kvfake::Message &)> parminfo;
    void SetUp() override {
        IsdnFake::SetUp();
        // Both handlers are registered before the devices are opened, so they are already in place
        // for any message the opens send.
        drv.on_message(Mt().type(MT_FWCMD).id(0x2002).cmd(2), [this](const kvfake::Message &m) {
            std::lock_guard<std::mutex> g(bmu);
            // The header starts at byte 164 of the control part, so its byte 6, the sub-code, is
            // at 170.
            auto it = trunk.find((*m.ctl)[170]);
            // A sub-code without an entry gets an empty list, which means no answer at all and not
            // a refusal.
            return it != trunk.end() ? it->second(m) : std::vector<kvfake::Out>{};
        });
        drv.on_message(Mt().type(MT_DRVCMD).id(0x2008), [this](const kvfake::Message &m) {
            std::lock_guard<std::mutex> g(bmu);
            return parminfo ? parminfo(m) : std::vector<kvfake::Out>{};
        });
        // The open call takes a non-const string, hence the cast on the literal.
        bd = tk_open(const_cast<char *>("briS1"), 0);
        ch = tk_open(const_cast<char *>("briS1T1"), 0);
        ASSERT_GT(bd, 0);
        ASSERT_GT(ch, 0);
        base = drv.history().size();
    }
    void TearDown() override {
        // The time slot is closed before its board, and both before the base class takes down what
        // they were opened on.
        tk_close(ch);
        tk_close(bd);
        IsdnFake::TearDown();
    }
    void on_trunk(uint8_t sub, std::function<std::vector<kvfake::Out>(const kvfake::Message &)> r) {
        // The handlers above read the map under this same lock while messages are being answered.
        std::lock_guard<std::mutex> g(bmu);
        trunk[sub] = std::move(r);
    }
};

TEST_F(BasicRate, TimeSlotCallsSendOneSlotAndJudgeTheCause) {
    int slot = 0x0105;
    SC_TSINFO one{1, &slot};
    uint8_t status = 0;
    for (uint8_t code : {189, 188, 193, 191, 192, 181})
        respond(code, [&status, code](const kvfake::Message &m) {
            Bytes d = {0, status, 0x34, 0x12};
            if (code == 181) {
                // The device information takes 16 bytes from offset 6, so the answer has to grow
                // to 22. They are filled with 0xA0 to 0xAF to make a shifted copy show.
                d.resize(22);
                for (int i = 0; i < 16; ++i)
                    d[6 + i] = static_cast<uint8_t>(0xA0 + i);
            }
            return std::vector<kvfake::Out>{data_answer(m, code, d)};
        });
    int got = -1;
    SC_TSINFO out{1, &got};
    CT_DEVINFO info{};
    struct Row {
        const char *what;
        uint8_t code;
        std::function<int()> call;
        Bytes data;
    };
    // The slot number 0x0105 is sent low byte first and followed by a zero byte. The last argument
    // of the assign calls, 0x55, does not appear in the data.
    const std::vector<Row> rows = {
        {"listen", 189, [&] { return tk_listen(ch, &one); }, Bytes{0x05, 0x01, 0x00}},
        {"unlisten", 188, [&] { return tk_unlisten(ch); }, Bytes{2}},
        {"assign", 193, [&] { return tk_assignxmitslot(ch, &one, 0x55); }, Bytes{0x05, 0x01, 0x00}},
        {"unassign", 191, [&] { return tk_unassignxmitslot(ch, 0x55); }, Bytes{0, 0}},
        {"transmit slot", 192, [&] { return tk_getxmitslot(ch, &out); }, Bytes{5}},
        {"device information", 181, [&] { return tk_getctinfo(ch, &info); }, Bytes{6}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Success comes first in each row, so from the second row on it follows the failure of the
        // row before. The error read after it must then be back at its default.
        for (uint8_t st : {0, 9}) {
            base = drv.history().size();
            status = st;
            int rc = r.call();
            auto sent = sent_since(drv, base, kBriSlot1, 1);
            ASSERT_EQ(sent.size(), 1u);
            // The header keeps 6 as its length argument although the data is one to three bytes
            // long.
            EXPECT_EQ(sent_hdr(sent[0]), hdr(r.code, 0, 6, 0, 0));
            EXPECT_EQ(sent[0].data.value_or(Bytes{}), r.data);
            EXPECT_EQ(entries(sent[0]), (std::vector<uint16_t>{static_cast<uint16_t>(0x500 | r.code)}));
            if (st == 0) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(ntk_lasterr(ch), 11);  // the default error stays
            } else {
                EXPECT_EQ(rc, -1);
                // Status 9 in data byte 1 becomes 0x100 + 9, and both error functions must report
                // it.
                EXPECT_EQ(ntk_lasterr(ch), 0x109);
                EXPECT_EQ(cc_geterror(), 0x109);
            }
        }
    }
    EXPECT_EQ(got, 0);  // the failed read left it cleared
    // The last pass of the loop was a failure, so the two reading calls are repeated with a good
    // answer to check what they store.
    status = 0;
    ASSERT_EQ(tk_getxmitslot(ch, &out), 0);
    // Bytes 2 and 3 of the answer are 0x34 and 0x12, low byte first.
    EXPECT_EQ(got, 0x1234);
    EXPECT_EQ(out.sc_numts, 1u);
    ASSERT_EQ(tk_getctinfo(ch, &info), 0);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(&info)[0], 0xA0);
    // Bytes 0 and 15 are the two ends of the copied block, taken from data bytes 6 and 21.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(&info)[15], 0xAF);
}

TEST_F(BasicRate, WrongDevicesAndSlotCountsAreRefusedBeforeSending) {
    int slots[2] = {1, 2};
    SC_TSINFO two{2, slots};
    unsigned v = 7;
    struct Bad {
        const char *what;
        std::function<int()> call;
        int dev;
        long err;
    };
    // The expected error depends on the reason: 97 for a slot list that is null or has two
    // entries, 167 for a slot call on the board, 168 for a board call on a slot, 172 for a value
    // out of range and 170 for a null value pointer.
    const std::vector<Bad> rows = {
        {"two slots", [&] { return tk_listen(ch, &two); }, ch, 97},
        {"no list", [&] { return tk_assignxmitslot(ch, nullptr, 0); }, ch, 97},
        {"listen on the board", [&] { return tk_unlisten(bd); }, bd, 167},
        {"parameter of a time slot", [&] { return tk_getparm(ch, TKG_SETCLK, &v); }, ch, 168},
        {"test of a time slot", [&] { return tk_tstcom(ch, 1); }, ch, 168},
        {"idle type 2",
         [&] {
             // Set when the row runs and not when the table is built, since other rows use the
             // same variable.
             v = 2;
             return tk_setparm(bd, TKG_IDLTYP, &v);
         },
         bd, 172},
        {"negative time-out", [&] { return tk_tstcom(bd, -1); }, bd, 172},
        {"negative data-test time-out", [&] { return tk_tstdat(bd, -1); }, bd, 172},
        {"no value to read into", [&] { return tk_getparm(bd, TKG_SETCLK, nullptr); }, bd, 170},
        {"no value to write", [&] { return tk_setparm(bd, TKG_SETCLK, nullptr); }, bd, 170},
    };
    for (const Bad &b : rows) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(b.call(), -1);
        EXPECT_EQ(ntk_lasterr(b.dev), b.err);
    }
    // A count of 0 makes both searches return at once with whatever is there, so nothing is waited
    // for.
    EXPECT_EQ(sent_since(drv, base, kBriBoard, 0).size() + sent_since(drv, base, kBriSlot1, 0).size(), 0u);
}

TEST_F(BasicRate, IdleTypeIsSetByTheMessageAndThenTheParameterRecord) {
    // The two idle types have a message each: 32 for IDLE_FF here and 31 for IDLE_7F below.
    respond(32, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{trunk_answer(m, 32)}; });
    // Answers the record with its own data, which the call accepts as success.
    parminfo = [](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::reply(m, 0x2008, {}, m.data)}; };
    unsigned one = IDLE_FF;
    ASSERT_EQ(tk_setparm(bd, TKG_IDLTYP, &one), 0);
    // Waiting for two entries in the order of the history also proves that the message went out
    // before the record.
    auto sent = sent_since(drv, base, kBriBoard, 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent_hdr(sent[0]), hdr(32, 0, 0, 255, 0));
    // Both codes are built on the message number: 0x200 + 32 is 0x220, and 0x260 lies 0x40 above
    // it.
    EXPECT_EQ(entries(sent[0]), (std::vector<uint16_t>{0x220, 0x260}));
    EXPECT_EQ(sent[1].msg_type(), MT_DRVCMD);
    EXPECT_EQ(sent[1].ident(), 0x2008);
    EXPECT_EQ(sent[1].protocol(), 0);
    EXPECT_EQ(entries(sent[1]), (std::vector<uint16_t>{0x2008}));
    // The second byte is 1 for a write and 0 for the read of the same parameter in the next test.
    // The value is in byte 4.
    EXPECT_EQ(sent[1].data, kvfake::hex("01 01 00 00 01 00 00 00"));
    // 170 is what the board reports after a success, as 11 is for the time slot.
    EXPECT_EQ(ntk_lasterr(bd), 170);
    // A refusal of the first message sends no record.
    base = drv.history().size();
    // Status 5 in the first answer ends the call, so parminfo is not reached although it is still
    // installed.
    respond(31, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{trunk_answer(m, 31, 5)}; });
    unsigned zero = IDLE_7F;
    EXPECT_EQ(tk_setparm(bd, TKG_IDLTYP, &zero), -1);
    EXPECT_EQ(sent_since(drv, base, kBriBoard, 1).size(), 1u);
}

TEST_F(BasicRate, BoardParametersTravelInTheirRows) {
    // Writes: header bytes 165-167 and the reply each waits for.
    struct Set {
        unsigned long parm;
        unsigned value;
        uint8_t sub;
        bool trunk_class;
        Bytes hdr;
        std::vector<uint16_t> entries;
    };
    // The value is placed differently in each row: the clock sends only the low byte of 0x102,
    // while parameter 0x45 sends its own number and then 0x12 and 0x34, high byte first. The
    // awaited codes are listed per row because the one for 0x45, 0x5C7, does not follow from its
    // sub-code 48.
    const Set sets[] = {
        {TKG_SETCLK, 0x102, 190, false, Bytes{5, 0x02, 0, 0, 0, 0, 190, 255}, {0x5BE, 0x5C6}},
        {TKG_SETBDMD, 3, 50, true, Bytes{5, 3, 0, 0, 0, 0, 50, 255}, {0x532, 0x560}},
        {0x45, 0x1234, 48, true, Bytes{5, 0x45, 0x12, 0x34, 0, 0, 48, 255}, {0x5C7, 0x5C6}},
    };
    for (const Set &s : sets) {
        SCOPED_TRACE(s.sub);
        base = drv.history().size();
        // Copied out of the row so that the handler, which stays registered, holds its own values.
        bool tc = s.trunk_class;
        uint8_t sub = s.sub;
        respond(sub, [tc, sub](const kvfake::Message &m) {
            // The clock is answered in the ISDN class with the status in the data, the other two
            // in the trunk class with the status in the header.
            return std::vector<kvfake::Out>{tc ? trunk_answer(m, sub) : data_answer(m, sub, {0, 0})};
        });
        unsigned v = s.value;
        EXPECT_EQ(tk_setparm(bd, s.parm, &v), 0);
        auto sent = sent_since(drv, base, kBriBoard, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent_hdr(sent[0]), s.hdr);
        // The value travels in the header alone, so there must be no data part.
        EXPECT_FALSE(sent[0].data);
        EXPECT_EQ(entries(sent[0]), s.entries);
    }
    // Reads: the value each reply stores.
    on_trunk(17, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{trunk_answer(m, 17, 0, {0x10, 0, 0, 0})};
    });
    on_trunk(26, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{trunk_answer(m, 26, 0, {3, 0, 0, 0})};
    });
    on_trunk(49, [](const kvfake::Message &m) {
        // The global value at header bytes 3 (high) and 4 (low).
        Bytes h = hdr(200, 0x1200, 0x34, 255, 0);
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, h, std::nullopt, -1)};
    });
    parminfo = [](const kvfake::Message &m) {
        Bytes d = *m.data;
        // The answer is the request record with the value put into byte 4, the same byte a write
        // uses.
        d[4] = 1;
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2008, {}, d)};
    };
    struct Get {
        unsigned long parm;
        Bytes hdr;
        unsigned want;
    };
    const Get gets[] = {
        {TKG_SETCLK, Bytes{2, 0, 0, 0, 0, 0, 17, 255}, 2},  // status bit 0x10: bit 1
        {TKG_SETBDMD, Bytes{2, 0, 0, 0, 0, 0, 26, 255}, 3},
        {0x45, Bytes{2, 0x45, 0, 0, 0, 0, 49, 255}, 0x1234},
    };
    for (const Get &g : gets) {
        SCOPED_TRACE(g.parm);
        base = drv.history().size();
        // Starts with all bits set, so a call that stored nothing could not match an expected
        // value.
        unsigned v = 0xFFFFFFFF;
        EXPECT_EQ(tk_getparm(bd, g.parm, &v), 0);
        // Only the lower 16 bits are compared; the upper half is left open here.
        EXPECT_EQ(v & 0xFFFF, g.want);
        auto sent = sent_since(drv, base, kBriBoard, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent_hdr(sent[0]), g.hdr);
        EXPECT_EQ(ntk_lasterr(bd), 170);
    }
    base = drv.history().size();
    unsigned v = 0;
    EXPECT_EQ(tk_getparm(bd, TKG_IDLTYP, &v), 0);
    EXPECT_EQ(v, 1u);
    auto sent = sent_since(drv, base, kBriBoard, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, kvfake::hex("01 00 00 00 00 00 00 00"));
}

TEST_F(BasicRate, ARefusedGlobalReadFails) {
    on_trunk(49, [](const kvfake::Message &m) {
        // The same answer as in the successful read, but with 4 in the low byte of the word, where
        // the status is. The value bytes are still filled in and must not reach the caller.
        Bytes h = hdr(200, 0x1204, 0x34, 255, 0);  // status 4
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, h, std::nullopt, -1)};
    });
    unsigned v = 7;
    EXPECT_EQ(tk_getparm(bd, 0x45, &v), -1);
    // The variable started at 7, so the failed read has cleared it.
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(ntk_lasterr(bd), 0x104);
}

TEST_F(BasicRate, TestsRunSynchronouslyOrNot) {
    uint8_t status = 0, result = 0;
    // Status and result are captured by reference, so the later assignments change the outcome
    // without registering new answers.
    respond(187, [&](const kvfake::Message &m) { return std::vector<kvfake::Out>{data_answer(m, 187, {0, status})}; });
    respond(186, [&](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{data_answer(m, 186, {0, status, result})};
    });
    EXPECT_EQ(tk_tstcom(bd, 1), 0);
    auto sent = sent_since(drv, base, kBriBoard, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent_hdr(sent[0]), hdr(187, 0, 6, 255, 0));
    EXPECT_FALSE(sent[0].data);
    // The first code is 0x500 plus the message number, 187 being 0xBB. The second is 0x2C6 here
    // but 0x5C6 for the data test.
    EXPECT_EQ(entries(sent[0]), (std::vector<uint16_t>{0x5BB, 0x2C6}));
    base = drv.history().size();
    EXPECT_EQ(tk_tstdat(bd, 1), 0);
    sent = sent_since(drv, base, kBriBoard, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent_hdr(sent[0]), hdr(186, 0, 6, 255, 0));
    EXPECT_EQ(sent[0].data, kvfake::hex("20 40 80"));
    EXPECT_EQ(entries(sent[0]), (std::vector<uint16_t>{0x5BA, 0x5C6}));
    result = 0xFF;
    EXPECT_EQ(tk_tstdat(bd, 1), -1);
    // The status is still 0 here. A nonzero result byte alone makes the data test fail, with its
    // own error 163 instead of one built from the status.
    EXPECT_EQ(ntk_lasterr(bd), 163);
    result = 0;
    status = 4;
    EXPECT_EQ(tk_tstcom(bd, 1), -1);
    // Now the status itself refuses the test, and the error is again 0x100 plus that status.
    EXPECT_EQ(ntk_lasterr(bd), 0x104);
    // Time-out 0: sent, not awaited; the completion comes as an event.
    status = 0;
    EXPECT_EQ(tk_tstcom(bd, 0), 0);
    auto e = kvrn::test::next_event(2000);
    ASSERT_TRUE(e);
    // The event has the number of the message as its type.
    EXPECT_EQ(e->type, 187);
}

}  // namespace
}  // namespace itest
