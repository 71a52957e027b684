// The line requests against the scripted driver: each sends its exact ISDN
// header, data and expected replies, stores what its reply returns, and
// maps a refusal to its cause; bad arguments are refused before anything
// is sent.
#include <functional>

#include "isdn_fake.h"

#include "kql.h"
#include "ntk.h"

namespace itest {
namespace {

// Call-id field expected in the header for the first call() of a test, sent as 05 80. It holds
// because SetUp zeroes the rotator.
constexpr uint16_t kCallid = 0x8005;

class Requests : public IsdnFake {
protected:
    int ld = -1;  // time slot tkiB1T1
    int bl = -1;  // board line tkiB1
    void SetUp() override {
        // The base must run first: it installs the rules that answer the two opens below.
        IsdnFake::SetUp();
        ld = open_line("tkiB1T1");
        ASSERT_GT(ld, 0);
        // The call-id rotator outlives the table: start each test from the first id.
        is_get_infop(ld)->lc_callid_rotator = 0;
        bl = open_line("tkiB1");
        ASSERT_GT(bl, 0);
        drv.discard();
    }
    // Sets up a call in the library's tables alone: a new CRN is mapped to the line's next call
    // id, and no ISDN message is sent for it.
    CRN call() {
        CRN crn = static_cast<CRN>(is_get_next_crn(ld));
        is_map_crn2callid(ld, crn, new_get_next_callid(ld));
        return crn;
    }
    // Count at this moment, without waiting for messages still to come.
    size_t sent() { return isdn_sent(0).size(); }
};

// Reads the ids of the replies a request expects from its control block: four 8-byte entries from
// offset 20, the id at byte 4 of an entry, hence offsets 24, 32, 40 and 48. Zero ids are unused
// entries and are skipped.
std::vector<uint16_t> entries(const kvfake::Message &m) {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < 4; ++i) {
        uint16_t id = kvsim::get_u16le(*m.ctl, 20 + 8u * i + 4);
        if (id)
            out.push_back(id);
    }
    return out;
}

// One request with its scripted answer and the message it must produce. The call runs first and
// check afterwards, since check looks at variables the call has filled.
struct Row {
    const char *what;
    uint8_t code;  // the request's code
    uint8_t reply;  // the code of the answer
    uint8_t b2, b3;  // its header bytes 2 and 3
    // Without a value the answer carries no data, and its length field is 0.
    std::optional<Bytes> rdata;
    std::function<int()> call;
    Bytes hdr;  // as sent
    Bytes data;  // as sent
    // An id is 0x500 plus a message code: an answer with code 253 (0xFD) is expected as 0x5FD.
    std::vector<uint16_t> entries;
    // Not simply the number of entries: reading the data-link configuration lists two ids but
    // counts one reply.
    uint16_t count;  // the reply count of the block
    std::function<void()> check;
};

TEST_F(Requests, EachRequestSendsItsMessageAndReadsItsReply) {
    // The rows' lambdas capture these locals by reference, so they must outlive the table. Several
    // rows share st, which works because a row is checked before the next one runs.
    unsigned int v = 0;
    unsigned int st = 0;
    // Zeroed so that the byte behind the copied string can be checked to be untouched.
    PARM_INFO pi{};
    DLINK dl{1, 2};
    // Order is tei, state, protocol. After the two link bytes the message carries 3 as one byte,
    // then 1 and 2 as four bytes each, low byte first: 2 + 1 + 4 + 4 = 11 bytes.
    DLINK_CFG cfg{3, 1, 2};
    DLINK_CFG got{};
    // The first two fields share the header word, the first in the low byte: 1 and 2 give 0x0201.
    // The 3 becomes the length of the data 9, 8, 7.
    L2_BLK frame{1, 2, 3, {9, 8, 7}};
    // Sent as five digits padded with zeros, "01234", behind a type byte that keeps the low seven
    // bits: 145 (0x91) goes out as 0x11. Type 152 needs no rate and sends five zeros.
    CC_RATE rate{{1234}};
    // Made once for the whole table, so that the rows for billing and call state can expect the
    // same call id.
    CRN crn = call();
    unsigned int two = 2;
    char number[] = "5551234";
    // Values are cut or shifted in places. Setting a parameter to 0x155 sends the single byte
    // 0x55. Reading one whose answer is 0, 0, '1', '2' puts 0x31 and 0x32 into the second and
    // third bytes of v, giving 0x00323102. The channel and link state queries take their state
    // from header byte 3 of the answer.
    const std::vector<Row> rows = {
        {"get parameter",
         255,
         253,
         0,
         0,
         Bytes{0, 0, '1', '2'},
         [&] { return cc_GetParm(ld, 0x1234, &v); },
         hdr(255, 0x1234, 0, 1),
         {},
         {0x5FD},
         1,
         [&] { EXPECT_EQ(v, 0x00323102u); }},
        {"get parameter block",
         255,
         253,
         0,
         0,
         Bytes{0, 0, '7', 0, '9'},
         [&] { return cc_GetParmEx(ld, 0x22, &pi); },
         hdr(255, 0x22, 0, 1),
         {},
         {0x5FD},
         1,
         [&] {
             // The length counts the five answer bytes less the two leading ones, while the copy
             // stops at the zero byte; '9' is counted but not stored.
             EXPECT_EQ(pi.parmdatalen, 3);
             EXPECT_EQ(pi.parmdata[0], '7');
             EXPECT_EQ(pi.parmdata[1], 0);
             EXPECT_EQ(pi.parmdata[2], 0);  // the string ended at the zero byte
         }},
        {"set parameter",
         254,
         254,
         0,
         0,
         {},
         [&] { return cc_SetParm(ld, 0x1234, 0x155); },
         hdr(254, 0x1234, 1, 1),
         Bytes{0x55},
         {0x5FE},
         1,
         [] {}},
        {"calling number",
         254,
         254,
         0,
         0,
         {},
         [&] { return cc_SetCallingNum(ld, number); },
         hdr(254, 0x6C07, 7, 1),
         Bytes(number, number + 7),
         {0x5FE},
         1,
         [] {}},
        {"minimum digits",
         228,
         228,
         0,
         0,
         {},
         [&] { return cc_SetMinDigits(ld, 4); },
         hdr(228, 4, 0, 0x81),
         {},
         {0x5E4},
         1,
         [] {}},
        {"B channel state",
         249,
         248,
         0,
         1,
         {},
         [&] { return cc_GetBChanState(ld, &st); },
         hdr(249, 0, 0, 1),
         {},
         {0x5F8},
         1,
         [&] { EXPECT_EQ(st, 1u); }},
        {"D channel state",
         223,
         222,
         0,
         2,
         {},
         [&] { return cc_GetDChanState(ld, &st); },
         hdr(223, 0, 0, 0),
         {},
         {0x5DE},
         1,
         [&] { EXPECT_EQ(st, 2u); }},
        {"channel state",
         247,
         246,
         0,
         1,
         {},
         [&] { return cc_SetChanState(ld, 1, 0); },
         hdr(247, 1, 0, 1),
         {},
         {0x5F6},
         1,
         [] {}},
        {"frame",
         220,
         220,
         0,
         0,
         {},
         [&] { return cc_SndFrame(ld, &frame); },
         hdr(220, 0x0201, 3, 0),
         Bytes{9, 8, 7},
         {0x5DC},
         1,
         [] {}},
        {"block", 244, 244, 0, 0, {}, [&] { return cc_BlockTs(ld); }, hdr(244, 0, 0, 1), {}, {0x5F4}, 1, [] {}},
        {"unblock", 245, 245, 0, 0, {}, [&] { return cc_UnBlockTs(ld); }, hdr(245, 0, 0, 1), {}, {0x5F5}, 1, [] {}},
        {"billing",
         235,
         235,
         0,
         0,
         Bytes{0},
         [&] { return cc_SetBilling(crn, 145, &rate, 0); },
         hdr(235, kCallid, 6, 0x81),
         Bytes{0x11, '0', '1', '2', '3', '4'},
         {0x5EB, 0x502, 0x5F3, 0x58B},
         4,
         [] {}},
        {"billing, no charge",
         235,
         235,
         0,
         0,
         Bytes{0},
         [&] { return cc_SetBilling(crn, 152, nullptr, 0); },
         hdr(235, kCallid, 6, 0x81),
         Bytes{0x18, '0', '0', '0', '0', '0'},
         {0x5EB, 0x502, 0x5F3, 0x58B},
         4,
         [] {}},
        {"call state",
         237,
         236,
         0,
         0,
         Bytes{0, 7},
         [&] { return cc_CallState(crn, &st); },
         hdr(237, kCallid, 0, 1),
         {},
         {0x5EC},
         1,
         [&] { EXPECT_EQ(st, 7u); }},
        {"set data link",
         163,
         163,
         0,
         0,
         {},
         [&] { return cc_SetDLinkState(bl, &dl, &two); },
         hdr(163, 0, 3, 0),
         Bytes{1, 2, 2},
         {0x5A3},
         1,
         [] {}},
        {"get data link",
         223,
         222,
         0,
         1,
         {},
         [&] { return cc_GetDLinkState(bl, &dl, &st); },
         hdr(223, 0, 2, 0),
         Bytes{1, 2},
         {0x5DE},
         1,
         [&] { EXPECT_EQ(st, 1u); }},
        {"set data-link configuration",
         162,
         162,
         0,
         0,
         {},
         [&] { return cc_SetDLinkCfg(bl, &dl, &cfg); },
         hdr(162, 0, 11, 0),
         Bytes{1, 2, 3, 1, 0, 0, 0, 2, 0, 0, 0},
         {0x5A2, 0x5F3},
         2,
         [] {}},
        {"get data-link configuration",
         161,
         161,
         0,
         0,
         Bytes{0, 2, 5, 1},
         [&] { return cc_GetDLinkCfg(bl, &dl, &got); },
         hdr(161, 0, 2, 0),
         Bytes{1, 2},
         {0x5A1, 0x5F3},
         1,
         [&] {
             // The answer 0, 2, 5, 1 holds protocol, tei and state in bytes 1 to 3, a different
             // order from the one used when setting them.
             EXPECT_EQ(got.tei, 5);
             EXPECT_EQ(got.state, 1);
             EXPECT_EQ(got.protocol, 2);
         }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Replaces the rule of an earlier row with the same code: both state queries use 223 but
        // need different answers.
        respond_with(r.code, r.reply, r.b2, r.b3, r.rdata);
        // History keeps growing over the rows, so the new message is found by its index, and the
        // count check below shows that the request sent one message.
        size_t before = sent();
        ASSERT_EQ(r.call(), 0) << cc_geterror();
        auto msgs = isdn_sent(before + 1);
        ASSERT_EQ(msgs.size(), before + 1);
        const kvfake::Message &m = msgs[before];
        EXPECT_EQ(m.ident(), 0x2002);
        EXPECT_EQ(kvsim::get_u16le(*m.ctl, 118), 1);
        EXPECT_EQ(kvfake::to_hex(sent_hdr(m)), kvfake::to_hex(r.hdr));
        // A message without data and one with empty data compare equal here.
        EXPECT_EQ(m.data.value_or(Bytes{}), r.data);
        EXPECT_EQ(entries(m), r.entries);
        EXPECT_EQ(kvsim::get_u16le(*m.ctl, 18), r.count);
        r.check();
        // The destination is gone once the request returned.
        EXPECT_FALSE(kvrn::drvmsg::dest_isset(tki::devrec(ld)->dv_parm));
    }
}

TEST_F(Requests, EventMaskAddIsARead_ThenAWrite) {
    // The current mask comes back as 0x3C in header byte 3. Adding 0x0101 must therefore write
    // 0x013D, seen as 3D 01 in the header.
    respond_with(252, 250, 0, 0x3C);
    respond_with(251, 251);
    ASSERT_EQ(cc_SetEvtMsk(ld, 0x0101, CCACT_ADDMSK), 0);
    auto msgs = isdn_sent(2);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(sent_hdr(msgs[0]), kvfake::hex("05 07 00 00 00 00 FC 01"));
    EXPECT_EQ(entries(msgs[0]), std::vector<uint16_t>{0x5FA});
    EXPECT_EQ(sent_hdr(msgs[1]), kvfake::hex("05 07 3D 01 00 00 FB 01"));
    EXPECT_EQ(entries(msgs[1]), std::vector<uint16_t>{0x5FB});
    // The scripted read still reports 0x3C, whatever was written before, so clearing 0x14 leaves
    // 0x28. This is again a read and a write, which makes the write message index 3.
    ASSERT_EQ(cc_SetEvtMsk(ld, 0x0014, CCACT_SUBMSK), 0);
    EXPECT_EQ(sent_hdr(isdn_sent(4)[3]), kvfake::hex("05 07 28 00 00 00 FB 01"));
    // Setting needs no read first, and the mask is cut to 16 bits: 0x12345 is sent as 0x2345.
    ASSERT_EQ(cc_SetEvtMsk(ld, 0x12345, CCACT_SETMSK), 0);  // one message
    EXPECT_EQ(sent_hdr(isdn_sent(5)[4]), kvfake::hex("05 07 45 23 00 00 FB 01"));
    unsigned int mask = 0;
    ASSERT_EQ(cc_GetEvtMsk(ld, &mask), 0);
    EXPECT_EQ(mask, 0x3Cu);
    // Data in the reply wins over header byte 3.
    respond_with(252, 250, 0, 0x3C, Bytes{0x21, 0x43});
    // The two data bytes are taken low byte first: 21 43 gives 0x4321.
    ASSERT_EQ(cc_GetEvtMsk(ld, &mask), 0);
    EXPECT_EQ(mask, 0x4321u);
}

TEST_F(Requests, RefusalsFailWithTheCause) {
    // A nonzero header byte 2 refuses the request, and the error is 0x100 plus that byte: 0x0D
    // gives 0x10D. The cause can then also be read back from the line.
    respond_with(254, 254, 0x0D);
    EXPECT_EQ(cc_SetParm(ld, 0x1234, 5), -1);
    EXPECT_EQ(cc_geterror(), 0x10D);
    EXPECT_EQ(cc_CauseValue(ld), 0x10D);
    char *text = nullptr;
    cc_ResultMsg(ld, 0x10D, &text);
    EXPECT_STREQ(text, "Bad service");
    // A task failure without a cause fails with the device's last error.
    respond(220, [](const kvfake::Message &m) {
        kvfake::Out o = answer(m, 220);
        // The header still says success; the refusal is in this word alone, so there is no cause
        // to report.
        kvsim::put_u16le(*o.ctl, 122, 7);  // fw_errcode
        return std::vector<kvfake::Out>{o};
    });
    L2_BLK frame{0, 0, 1, {1}};
    EXPECT_EQ(cc_SndFrame(ld, &frame), -1);
    EXPECT_EQ(cc_geterror(), ATDV_LASTERR(ld));
    // Without this check the comparison above would also hold if both errors were 0.
    EXPECT_NE(cc_geterror(), 0);
    // A data-link configuration the firmware refuses is no success.
    DLINK dl{0, 0};
    DLINK_CFG cfg{0, 0, 1};
    respond_with(162, 162, 5);
    EXPECT_EQ(cc_SetDLinkCfg(bl, &dl, &cfg), -1);
    EXPECT_EQ(cc_geterror(), 0x105);
    // The event the refusal also raised reaches the application.
    std::optional<Seen> s = kvrn::test::next_event(2000);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type, 243);
}

TEST_F(Requests, ValueLongerThanTheDestinationIsRefused) {
    // Five value bytes follow the two leading ones, more than the four an unsigned int holds.
    respond_with(255, 253, 0, 0, Bytes{0, 0, '1', '2', '3', '4', '5'});
    unsigned int v[2] = {0xAAAAAAAA, 0xBBBBBBBB};
    EXPECT_EQ(cc_GetParm(ld, 0x1234, &v[0]), -1);
    EXPECT_EQ(cc_geterror(), 906);
    // The destination is cleared on refusal, and its neighbour, which serves as a guard, keeps its
    // pattern.
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 0xBBBBBBBBu);
}

TEST_F(Requests, BadArgumentsSendNothing) {
    unsigned int st = 0;
    DLINK dl{0, 0};
    unsigned int three = 3;
    // One fault per structure: here the protocol is 0 and the state valid, below the state is 3
    // and the protocol valid.
    DLINK_CFG bad_proto{0, 1, 0};
    DLINK_CFG bad_state{0, 3, 1};
    L2_BLK big{};
    big.length = MAX_L2_FRAME + 1;
    CC_RATE rate{{1}};
    CRN crn = call();
    struct Bad {
        const char *what;
        std::function<int()> call;
        int err;
    };
    // The errors fall into groups: 775 for a time slot where a board is needed or the reverse, 906
    // for a value out of range, 902 for a null pointer, 962 for an unknown CRN. The remaining
    // arguments of a row are valid, so that the intended check is the one that fails.
    const std::vector<Bad> rows = {
        {"B channel of a board", [&] { return cc_GetBChanState(bl, &st); }, 775},
        {"data link of a time slot", [&] { return cc_SetDLinkState(ld, &dl, &st); }, 775},
        {"data-link state", [&] { return cc_SetDLinkState(bl, &dl, &three); }, 906},
        {"channel state", [&] { return cc_SetChanState(ld, 3, 0); }, 906},
        {"mask action", [&] { return cc_SetEvtMsk(ld, 1, 4); }, 906},
        {"protocol", [&] { return cc_SetDLinkCfg(bl, &dl, &bad_proto); }, 906},
        {"configured state", [&] { return cc_SetDLinkCfg(bl, &dl, &bad_state); }, 906},
        {"rate type", [&] { return cc_SetBilling(crn, 148, &rate, 0); }, 906},
        {"no rate", [&] { return cc_SetBilling(crn, 144, nullptr, 0); }, 902},
        {"frame too long", [&] { return cc_SndFrame(ld, &big); }, 906},
        {"no frame", [&] { return cc_SndFrame(ld, nullptr); }, 902},
        {"no data link", [&] { return cc_GetDLinkState(bl, nullptr, &st); }, 902},
        {"no state", [&] { return cc_GetDChanState(ld, nullptr); }, 902},
        {"no number", [&] { return cc_SetCallingNum(ld, nullptr); }, 902},
        {"unknown CRN", [&] { return cc_CallState(0x80001234u, &st); }, 962},
        {"ring of none", [&] { return cc_SetParm(ld, RECEIVE_INFO_BUF, 0); }, 906},
        {"ring too large", [&] { return cc_SetParm(ld, RECEIVE_INFO_BUF, 161); }, 906},
    };
    for (const Bad &b : rows) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(b.call(), -1);
        EXPECT_EQ(cc_geterror(), b.err);
    }
    // Read once after the loop: a message sent by one of the rows would show up here.
    EXPECT_EQ(sent(), 0u);
    // A line whose board is not registered.
    is_get_infop(ld)->lc_board_id = 5;
    EXPECT_EQ(cc_SetMinDigits(ld, 3), -1);
    EXPECT_EQ(cc_geterror(), 969);
    // Put back before going on, because the calls below and the close in TearDown use the same
    // record.
    is_get_infop(ld)->lc_board_id = 1;
    EXPECT_EQ(sent(), 0u);
    // 160 is the largest ring accepted, as 161 was refused above. Once a ring is set, another size
    // is refused with 975 even though 5 lies in range.
    ASSERT_EQ(cc_SetParm(ld, RECEIVE_INFO_BUF, 160), 0);
    EXPECT_EQ(cc_SetParm(ld, RECEIVE_INFO_BUF, 5), -1);
    EXPECT_EQ(cc_geterror(), 975);
}

TEST_F(Requests, AsyncChannelStateReturnsAtOnce) {
    // No responder is installed for 247 in this test, so no answer comes; returning 0 shows that
    // the call does not wait for one.
    EXPECT_EQ(cc_SetChanState(ld, 0, EV_ASYNC), 0);
    auto msgs = isdn_sent(1);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(sent_hdr(msgs[0]), hdr(247, 0, 0, 1));
    // 199999 has six digits and only the last five are sent, hence "99999". Type 147 (0x93)
    // becomes 0x13.
    CC_RATE rate{{99999 + 100000}};
    CRN crn = call();
    EXPECT_EQ(cc_SetBilling(crn, 147, &rate, EV_ASYNC), 0);
    msgs = isdn_sent(2);
    ASSERT_EQ(msgs.size(), 2u);
    // An asynchronous request asks for no replies, where the blocking form of the same request
    // counts four.
    EXPECT_EQ(kvsim::get_u16le(*msgs[1].ctl, 18), 0);
    EXPECT_EQ(*msgs[1].data, (Bytes{0x13, '9', '9', '9', '9', '9'}));
}

}  // namespace
}  // namespace itest

namespace itest {
namespace {

TEST_F(Requests, BoardMessagesSetTheInterfaceAndReadTheNetworkType) {
    for (uint16_t id : {uint16_t{0x2009}, uint16_t{0x200B}})
        drv.on_message(Mt().type(MT_DRVCMD).id(id),
                       [id](const kvfake::Message &m) { return std::vector<kvfake::Out>{kvfake::reply(m, id)}; });
    // Does not wait: the blocking calls below have had their answer, so their messages are already
    // in the history.
    auto board_msgs = [&](uint16_t id) {
        std::vector<kvfake::Message> out;
        for (const auto &m : drv.history())
            if (m.ident() == id)
                out.push_back(m);
        return out;
    };
    // 32 is just past the largest id, as 31 is accepted below. Failure is 0xFFFF here, not -1, and
    // the cause is left as the device's last error.
    EXPECT_EQ(is_setifcid(bl, 32), 0xFFFF);
    EXPECT_EQ(ATDV_LASTERR(bl), 906);
    EXPECT_EQ(is_setifcid(ld, 3), 0xFFFF);  // a time slot is no board
    EXPECT_EQ(ATDV_LASTERR(ld), 168);
    EXPECT_TRUE(board_msgs(0x2009).empty());
    EXPECT_EQ(is_setifcid(bl, 31), 0);
    EXPECT_EQ(is_setnfasbd(bl, bl), 0);
    auto set = board_msgs(0x2009);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(*set[0].data, (Bytes{31, 0}));
    auto nfas = board_msgs(0x200B);
    ASSERT_EQ(nfas.size(), 1u);
    // The second board travels as its driver handle, 9 in four bytes, not as the line device
    // number passed in.
    EXPECT_EQ(*nfas[0].data, kvfake::u32le(kBoard));
    // Still 7 and not the 31 set above, because the fake answers the query from ifc_reply.
    EXPECT_EQ(is_getifcid(bl), 7);
    EXPECT_EQ(ATDV_LASTERR(bl), 170);  // left by a successful board message

    respond_with(230, 229, 0, 3);
    unsigned int net = 99;
    ASSERT_EQ(is_GetNet(bl, &net), 0);
    EXPECT_EQ(net, 3u);
    auto msgs = isdn_sent(1);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(sent_hdr(msgs[0]), hdr(230, 0, 0, 0));
    EXPECT_EQ(entries(msgs[0]), std::vector<uint16_t>{0x5E5});
    // Header byte 2 refuses here too, but the error is 265 and not 0x100 + 4 = 260, unlike the
    // refusals of the line requests.
    respond_with(230, 229, 4, 3);
    EXPECT_EQ(is_GetNet(bl, &net), -1);
    EXPECT_EQ(cc_geterror(), 265);
    EXPECT_EQ(is_GetNet(ld, &net), -1);
    EXPECT_EQ(cc_geterror(), 775);
}

TEST_F(Requests, VersionAndIncomingCallWord) {
    unsigned int major = 0, minor = 0;
    ASSERT_EQ(cc_GetVer(ld, &major, &minor), 0);
    EXPECT_EQ(major, 4u);
    EXPECT_EQ(minor, 5u);
    CRN crn = call();
    // A marker value: reading with nothing parked succeeds, so the unchanged 7 is the sole sign
    // that there was no word.
    unsigned int word = 7;
    EXPECT_EQ(cc_GetIncomingCallInfo(crn, &word), 0);  // nothing parked: left alone
    EXPECT_EQ(word, 7u);
    ASSERT_EQ(cc_SetIncomingCallInfo(crn, 0x1234), 0);
    EXPECT_EQ(cc_GetIncomingCallInfo(crn, &word), 0);
    EXPECT_EQ(word, 0x1234u);
    // Parks a fresh word so that the delete has something to remove; the read after it must leave
    // the marker 9 alone.
    ASSERT_EQ(cc_SetIncomingCallInfo(crn, 0x55), 0);
    EXPECT_EQ(cc_DeleteIncomingCallInfo(crn), 0);
    word = 9;
    EXPECT_EQ(cc_GetIncomingCallInfo(crn, &word), 0);
    EXPECT_EQ(word, 9u);
    EXPECT_EQ(cc_SetIncomingCallInfo(0x80009999u, 1), -1);
    EXPECT_EQ(cc_geterror(), 962);
}

}  // namespace
}  // namespace itest
