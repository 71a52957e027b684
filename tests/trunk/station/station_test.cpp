// Station operations of shared-stream station boards against the scripted
// driver: the exact sub-command, command bytes and data part each call
// sends, its refusals that send nothing, the ring with its two replies and
// the station given back, and the data the replies leave for the caller.
#include <cerrno>
#include <cstring>

#include "station_fixture.h"

namespace ttest {
namespace {

// Builds one expected message for the tables below: the sub-command, its command bytes (five in
// each use here) and a data part. Leaving the data out yields nullopt, a message with no data
// part, which is not the same expectation as an empty one.
Sent cmd(uint8_t s, Bytes params, std::optional<Bytes> data = std::nullopt) {
    return Sent{s, std::move(params), std::move(data)};
}

// A row gives a label, the call on board b or station t, the return value, the messages the call
// must send, and for refusals the last error. An empty message list beside -1 means that the
// library refused the arguments by itself.
TEST_F(Station, CallsSendTheirCommand) {
    // The arguments are static so that the captureless lambdas in the table can name them. Here
    // the block goes out after its id 5, each word low byte first: 0x0304 becomes 4, 3 and 0x0506
    // becomes 6, 5.
    static LQ_NCB ncb = {1, 2, 0x0304, 0x0506};
    static unsigned char preset3[] = {3};
    static unsigned char preset0[] = {0};
    static unsigned char preset7[] = {7};
    static unsigned char cad9[] = {9, 0xAA, 0x80};
    static unsigned char cad0[] = {0};
    static unsigned char six[] = {1, 2, 3, 4, 5, 6};
    // The low byte alone reaches the board: 0x1234 is expected as 0x34 in the second command byte.
    static uint32_t power = 0x1234;
    static LQ_CDT chg = {1, 0, 0x33};
    // One party serves two rows. Removing it sends number and selector (5, 0, 0x40); changing it
    // appends the attribute 9.
    static LQ_CDT rem = {5, 0x40, 9};
    // The second party has selector 1, which callers may not pass. It is refused both inside a
    // pair, for an extended connection, and alone, when a party is changed.
    static LQ_CDT sel1[2] = {{1, 0, 0}, {2, 1, 0}};
    // Four is the largest count accepted here. The count of 5 passed with this same array is
    // refused before any message goes out, so the missing fifth element does not matter. Number
    // 0x105 needs both bytes of the party number.
    static LQ_CDT four[4] = {{3, 0, 1}, {4, 2, 2}, {0x105, 0, 3}, {6, 0, 4}};
    static int id;
    const std::vector<CallRow> rows = {
        {"zip tone", [](int, int t) { return lq_genziptone(t); }, 0, {cmd(134, {0, 0, 0, 0, 0})}},
        {"zip tone on a board", [](int b, int) { return lq_genziptone(b); }, -1, {}, ETK_INVTS, true},
        {"stop a function", [](int, int t) { return lq_stopfn(t, 0x0102); }, 0, {cmd(150, {2, 1, 0, 0, 0})}},
        {"volume", [](int, int t) { return lq_setvol(t, 3, 2); }, 0, {cmd(136, {2, 3, 0, 0, 0})}},
        {"station power", [](int, int t) { return lq_setstparm(t, 'C', &power); }, 0, {cmd(181, {0, 0x34, 0, 0, 0})}},
        {"other station parameter", [](int, int t) { return lq_setstparm(t, 'D', &power); }, -1, {}, ETK_BADVAL},
        {"control block",
         [](int b, int) { return lq_setcb(b, 5, nullptr, &ncb); },
         0,
         {cmd(48, {1, 0, 0, 0, 0}, Bytes{5, 1, 2, 4, 3, 6, 5})}},
        {"control block read", [](int b, int) { return lq_getcb(b, 0, nullptr, &ncb); }, -1, {}, ETK_INVMSG, true},
        {"ring preset 3",
         [](int b, int) { return lq_setbrdparm(b, LQG_PDRNGCAD, preset3); },
         0,
         {cmd(148, {1, 0, 0, 0, 0}, Bytes{49, 6, 0xFC})}},
        {"ring preset 0", [](int b, int) { return lq_setbrdparm(b, LQG_PDRNGCAD, preset0); }, -1, {}, ETK_BADVAL, true},
        {"ring preset 7", [](int b, int) { return lq_setbrdparm(b, LQG_PDRNGCAD, preset7); }, -1, {}, ETK_BADVAL, true},
        {"cadence of 9",
         [](int b, int) { return lq_setbrdparm(b, LQG_UDRNGCAD, cad9); },
         0,
         {cmd(148, {1, 0, 0, 0, 0}, Bytes{49, 1, 9, 0xAA, 0x80})}},
        {"cadence of 0", [](int b, int) { return lq_setbrdparm(b, LQG_UDRNGCAD, cad0); }, -1, {}, ETK_BADVAL, true},
        {"six-byte parameter",
         [](int b, int) { return lq_setbrdparm(b, 2, six); },
         0,
         {cmd(148, {1, 0, 0, 0, 0}, Bytes{2, 1, 2, 3, 4, 5, 6})}},
        {"two-byte parameter",
         [](int b, int) { return lq_setbrdparm(b, 34, six); },
         0,
         {cmd(148, {1, 0, 0, 0, 0}, Bytes{34, 1, 2})}},
        {"unknown parameter", [](int b, int) { return lq_setbrdparm(b, 5, six); }, -1, {}, ETK_BADVAL, true},
        {"parameter of a station", [](int, int t) { return lq_setbrdparm(t, 2, six); }, -1, {}, ETK_INVBD},
        {"slots allocated",
         [](int b, int) { return nlq_alloctslot(b, 0x0102, 0x0304, 5, 0xBEEF); },
         0,
         {cmd(141, {4, 3, 5, 0xEF, 0xBE}, Bytes{2, 1})}},
        {"slots allocated by a station", [](int, int t) { return nlq_alloctslot(t, 1, 0, 5, 1); }, -1, {}, ETK_INVBD},
        {"slots released",
         [](int b, int) { return nlq_unalloctslot(b, 5, 0xBEEF); },
         0,
         {cmd(142, {0, 0, 5, 0xEF, 0xBE})}},
        {"extended connection ended",
         [](int b, int) { return lq_delxtdcon(b, 0x0201); },
         0,
         {cmd(151, {0, 0, 1, 1, 2})}},
        {"extended connection changed",
         [](int b, int) { return lq_chgxtder(b, 7, &chg); },
         0,
         {cmd(152, {0, 0, 0, 7, 0}, Bytes{0, 0, 0, 0x33})}},
        {"extended connection of selector 1",
         [](int b, int) { return lq_estxtdcon(b, sel1, &id); },
         -1,
         {},
         E_LQINVPTYTYPE,
         true},
        {"four parties",
         [](int b, int) { return lq_estconf(b, four, 4, 0x1FF, &id); },
         0,
         {cmd(130, {4, 1, 1, 0xFF, 0},
              [] {
                  // The data part is 48 bytes long although four parties fill just 16; the rest
                  // must be zero.
                  Bytes d(48, 0);
                  // Each party takes four bytes: number low, number high, selector, attribute.
                  // Selector 0 goes out as 1 while 2 stays 2, so {0x105, 0, 3} becomes 5, 1, 1, 3.
                  Bytes p = {3, 0, 1, 1, 4, 0, 2, 2, 5, 1, 1, 3, 6, 0, 1, 4};
                  std::copy(p.begin(), p.end(), d.begin());
                  return d;
              }())}},
        {"five parties", [](int b, int) { return lq_estconf(b, four, 5, 0, &id); }, -1, {}, E_LQINVPTYCNT, true},
        {"no parties", [](int b, int) { return lq_estconf(b, four, 0, 0, &id); }, -1, {}, E_LQINVPTYCNT, true},
        {"parties on a station", [](int, int t) { return lq_estconf(t, four, 1, 0, &id); }, -1, {}, ETK_INVBD},
        {"conference deleted", [](int b, int) { return lq_delconf(b, 0x0102); }, 0, {cmd(129, {0, 0, 1, 2, 1})}},
        {"party removed",
         [](int b, int) { return lq_remfromconf(b, 7, &rem); },
         0,
         {cmd(133, {0, 0, 1, 7, 0}, Bytes{5, 0, 0x40})}},
        {"party of selector 1 changed",
         [](int b, int) { return lq_setcde(b, 7, &sel1[1]); },
         -1,
         {},
         E_LQINVPTYTYPE,
         true},
        {"party changed",
         [](int b, int) { return lq_setcde(b, 7, &rem); },
         0,
         {cmd(135, {0, 0, 1, 7, 0}, Bytes{5, 0, 0x40, 9})}},
        {"monitor removed", [](int b, int) { return lq_unmonconf(b, 3); }, 0, {cmd(139, {0, 0, 1, 3, 0})}},
        {"no rings", [](int, int t) { return lq_genring(t, 0, 0); }, -1, {}, E_LQINVRNGCNT},
        {"256 rings", [](int, int t) { return lq_genring(t, 256, 0); }, -1, {}, E_LQINVRNGCNT},
        {"rings of a board", [](int b, int) { return lq_genring(b, 1, 0); }, -1, {}, ETK_INVTS, true},
        {"event mask of another class",
         [](int, int t) {
             // Needs no starting value: the call must fail on the event class, and the mask is not
             // looked at.
             unsigned short m;
             return lq_getevtmsk(t, TKG_T1ERREVT, &m);
         },
         -1,
         {},
         ETK_BADGLOB},
    };
    check_rows(rows);
    // The table compares error codes; this repeats one refusal for its text. Counts 0 and 256 are
    // refused and 255 is accepted in the ring test below, where the count travels in a single
    // byte.
    EXPECT_EQ(lq_genring(ts, 256, 0), -1);
    EXPECT_STREQ(ATDV_ERRMSGP(ts), "Invalid Ring Count");
}

// Checks which reply and which error report a request says it waits for. Both are named inside the
// request itself, so the test reads the control part that was sent and not the answer.
TEST_F(Station, RepliesAndErrorReportsByKind) {
    // The last three fields are compared with the sent control part: answer with the word at 24,
    // err with the word at 32, b7 with byte 171.
    struct Row {
        const char *what;
        std::function<int(int, int)> call;
        uint16_t answer;
        uint16_t err;
        uint8_t b7;
    };
    static unsigned char v[47];
    const std::vector<Row> rows = {
        {"zip tone", [](int, int t) { return lq_genziptone(t); }, 0x286, 0x261, 0},
        {"stop", [](int, int t) { return lq_stopfn(t, 1); }, 0x296, 0x260, 0},
        {"board parameter read", [](int b, int) { return lq_getbrdparm(b, 2, v); }, 0x293, 0x261, 0},
        {"board parameter set", [](int b, int) { return lq_setbrdparm(b, 34, v); }, 0x294, 0x260, 0},
        {"control block", [](int b, int) { return lq_setcb(b, 1, nullptr, v); }, 0x230, 0x260, 255},
        {"stations", [](int b, int) { return ATLQ_NUMCHAN(b); }, 0x289, 0x260, 255},
        {"conference deleted", [](int b, int) { return lq_delconf(b, 1); }, 0x281, 0x260, 255},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        size_t before = drv.history().size();
        // The return value is dropped, since the request alone is judged here.
        r.call(bd, ts);
        auto h = history(before + 1);
        ASSERT_GT(h.size(), before);
        const Bytes &b = *h.back().ctl;
        // The word at 18 agrees with the number of ids that follow, eight bytes apart: two here,
        // at 24 and 32. A ring waits for three and has a third at 40.
        EXPECT_EQ(kvsim::get_u16le(b, 18), 2);
        EXPECT_EQ(kvsim::get_u16le(b, 20), 32);
        EXPECT_EQ(kvsim::get_u16le(b, 24), r.answer);
        EXPECT_EQ(kvsim::get_u16le(b, 32), r.err);
        EXPECT_EQ(b[164], 2);
        EXPECT_EQ(b[171], r.b7);
    }
}

// A ring gets two replies: the first, 0x28A, accepts the command, and the second, 0x29C under
// sub-command 156, carries the result when ringing ends. The synchronous call must wait for the
// second.
TEST_F(Station, RingReturnsTheResultBitsThenTheStationIsIdle) {
    answer_sub(138, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 138, {}, std::nullopt, 0, 0x28A),
                                        done(m, 156, {0x2C}, std::nullopt, 0, 0x29C)};
    });
    size_t before = drv.history().size();
    // The result byte 0x2C is 0x20 + 0x08 + 0x04. Bits 0x20 and 0x04 keep their places and 0x08
    // comes back as 0x8000, which gives 0x8024.
    EXPECT_EQ(lq_genring(ts, 255, 0), 0x8024);
    auto h = history(before + 3);
    ASSERT_EQ(h.size(), before + 3);
    // The order matters: the state is asked before the ring, so that a busy station is never rung,
    // and the idle message comes last.
    EXPECT_EQ(h[before].ident(), MC_CURSTATE);
    EXPECT_EQ(*h[before].data, (Bytes{1, 0, 2, 0, 0, 0, 0, 0}));
    const Bytes &c = *h[before + 1].ctl;
    EXPECT_EQ(c[170], 138);
    EXPECT_EQ(c[165], 255);
    // Three awaited ids: the acceptance at 24, the ring's end at 32 and the error report at 40.
    // Without the second, the end of the ring could not be matched to this request.
    EXPECT_EQ(kvsim::get_u16le(c, 18), 3);
    EXPECT_EQ(kvsim::get_u16le(c, 20), 4);
    EXPECT_EQ(kvsim::get_u16le(c, 24), 0x28A);
    EXPECT_EQ(kvsim::get_u16le(c, 28), 32);
    EXPECT_EQ(kvsim::get_u16le(c, 32), 0x29C);
    EXPECT_EQ(kvsim::get_u16le(c, 40), 0x261);
    EXPECT_EQ(h[before + 2].ident(), MC_IDLESTATE);
    EXPECT_EQ(kvsim::get_u16le(*h[before + 2].data, 0), 1);
}

// The state query is the one message sent. An idle message here would give back a station that
// this call never took.
TEST_F(Station, BusyStationIsNotRungAndNotTouched) {
    state = 2;
    size_t before = drv.history().size();
    EXPECT_EQ(lq_genring(ts, 2, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ts), ETK_BUSY);
    EXPECT_STREQ(ATDV_ERRMSGP(ts), "Device is BUSY");
    auto h = history(before + 1);
    ASSERT_EQ(h.size(), before + 1);
    EXPECT_EQ(h[before].ident(), MC_CURSTATE);
    EXPECT_EQ(idle_messages(before), 0u);
}

// Hook value 1 is off-hook. The state query has already passed, so unlike the busy case this
// refusal must still send the idle message, or the station would stay taken.
TEST_F(Station, AsynchronousRingOnAnOffHookStationIsRefused) {
    hook = 1;
    size_t before = drv.history().size();
    EXPECT_EQ(lq_genring(ts, 2, EV_ASYNC), -1);
    EXPECT_EQ(ATDV_LASTERR(ts), E_LQBADRNGSTA);
    EXPECT_STREQ(ATDV_ERRMSGP(ts), "Can't ring - station busy");
    auto h = history(before + 3);
    ASSERT_EQ(h.size(), before + 3);
    EXPECT_EQ(h[before + 1].ctl->at(170), 25);  // the hook state, not a ring
    EXPECT_EQ(h[before + 2].ident(), MC_IDLESTATE);
}

// The call returns 0 as soon as the ring is under way. The result bits that a synchronous ring
// would return arrive as event data, low byte first: 4 becomes 4, 0.
TEST_F(Station, AsynchronousRingCompletesAsAnEvent) {
    answer_sub(138, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 138, {}, std::nullopt, 0, 0x28A),
                                        done(m, 156, {0x04}, std::nullopt, 0, 0x29C)};
    });
    EXPECT_EQ(lq_genring(ts, 1, EV_ASYNC), 0);
    auto ev = next_event(2000);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, 0x404D);
    EXPECT_EQ(ev->data, (Bytes{4, 0}));
}

// The ring is accepted and then fails: the second reply carries status 9, which becomes the last
// error unchanged. The failure path has to give the station back just as success does.
TEST_F(Station, RefusedRingLeavesTheStationIdle) {
    answer_sub(138, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 138, {}, std::nullopt, 0, 0x28A),
                                        done(m, 156, {}, std::nullopt, 9, 0x29C)};
    });
    size_t before = drv.history().size();
    EXPECT_EQ(lq_genring(ts, 1, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ts), 9);
    history(before + 3);
    // A lower bound, so more than one idle message would also pass.
    EXPECT_GE(idle_messages(before), 1u);
}

TEST_F(Station, RepliesFillTheCallersOutputs) {
    // Board parameters: exactly the parameter's length is copied.
    answer_sub(147, [](const kvfake::Message &m) {
        // Byte i of the reply is 0x40 + i, so a copied value shows where it came from. The
        // expected output starts at 0x41: the first reply byte is not part of the parameter.
        Bytes d(47);
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = static_cast<uint8_t>(0x40 + i);
        return std::vector<kvfake::Out>{done(m, 147, {}, d)};
    });
    unsigned char v[10];
    // The filler 0xEE lies outside the reply's values, 0x40 to 0x6E, so a byte written past the
    // parameter's length shows up. Parameter 2 fills four bytes and the user cadence seven.
    std::memset(v, 0xEE, sizeof v);
    ASSERT_EQ(lq_getbrdparm(bd, 2, v), 0);
    EXPECT_EQ(Bytes(v, v + 5), (Bytes{0x41, 0x42, 0x43, 0x44, 0xEE}));
    std::memset(v, 0xEE, sizeof v);
    ASSERT_EQ(lq_getbrdparm(bd, LQG_UDRNGCAD, v), 0);
    EXPECT_EQ(Bytes(v, v + 8), (Bytes{0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0xEE}));
    size_t before = drv.history().size();
    std::memset(v, 0xEE, sizeof v);
    // Reading an unknown parameter differs from setting one, which is refused before anything is
    // sent. Here one message goes out and the caller's buffer must stay untouched.
    EXPECT_EQ(lq_getbrdparm(bd, 5, v), -1);  // asked, then refused
    EXPECT_EQ(ATDV_LASTERR(bd), ETK_BADVAL);
    EXPECT_EQ(v[0], 0xEE);
    EXPECT_EQ(history(before + 1).size(), before + 1);

    // Station status and the number of stations.
    answer_sub(137, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{done(m, 137, {24, 2, 3, 4})}; });
    // The same scripted reply serves both calls: the station count is its first byte, and the
    // status call copies all four.
    EXPECT_EQ(ATLQ_NUMCHAN(bd), 24);
    char st[4] = {};
    EXPECT_EQ(ATLQ_STATINFO(bd, st), 0);
    EXPECT_EQ(Bytes(st, st + 4), (Bytes{24, 2, 3, 4}));
    // Callers must be ready for a null pointer: this board offers no such information.
    EXPECT_EQ(ATLQ_FEMINFO(bd), nullptr);
    EXPECT_EQ(ATDV_LASTERR(bd), ETK_INVMSG);

    // The signalling event mask, rebuilt bit by bit.
    answer_sub(140, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{done(m, 140, {0x1B, 0})}; });
    // Starting from all ones proves that the mask is replaced, not merged. Reply bits 0x1B expand
    // to 0x9111 in all, while bit 0x04 alone, in the next reply, yields no mask bits.
    unsigned short mask = 0xFFFF;
    ASSERT_EQ(lq_getevtmsk(ts, TKG_SIGEVT, &mask), 0);
    EXPECT_EQ(mask, 0x0011 | 0x0110 | 0x8000 | 0x1000);
    answer_sub(140, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{done(m, 140, {0x04, 0})}; });
    ASSERT_EQ(lq_getevtmsk(ts, TKG_SIGEVT, &mask), 0);
    EXPECT_EQ(mask, 0);

    // Slots a board needs, and an extended connection's two values.
    answer_sub(146, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{done(m, 146, {0x34, 0x12})}; });
    unsigned short need = 0;
    ASSERT_EQ(nlq_gettsreq(bd, 0x105, &need), 0);
    EXPECT_EQ(need, 0x1234);
    answer_sub(153, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 153, {0, 0, 0x22, 0x11}, Bytes{0x44, 0x33})};
    });
    // The second party is also an output: the reply's data part, 0x44 0x33, is stored in its
    // attribute as 0x3344. The connection id comes from the third and fourth command bytes, 0x22
    // 0x11, as 0x1122.
    LQ_CDT two[2] = {{1, 0, 0}, {2, 3, 0}};
    int xid = 0;
    before = drv.history().size();
    ASSERT_EQ(lq_estxtdcon(bd, two, &xid), 0);
    EXPECT_EQ(two[1].chan_attr, 0x3344);
    EXPECT_EQ(xid, 0x1122);
    auto h = history(before + 1);
    // The same four-byte party layout as in a conference: selector 0 is sent as 1 and selector 3
    // unchanged.
    EXPECT_EQ(*h[before].data, (Bytes{1, 0, 1, 0, 2, 0, 3, 0}));
}

TEST_F(Station, HookStateOfAStation) {
    // Just the values 1 and 2 name a hook state. With neither bit or both bits set the answer is
    // -1, so callers must not test single bits of the result before ruling that out.
    const std::vector<std::pair<uint8_t, int>> rows = {{1, LQ_OFFHOOK}, {2, LQ_ONHOOK}, {0, -1}, {3, -1}};
    for (auto [h, want] : rows) {
        SCOPED_TRACE(int(h));
        hook = h;
        EXPECT_EQ(ATLQ_TSSGBIT(ts), want);
    }
}

TEST_F(Station, UnknownDescriptorIsRefused) {
    // Cleared before each call so that an EINVAL left from earlier cannot satisfy the check. With
    // no open device to hold a last error, the failure is reported through errno.
    errno = 0;
    EXPECT_EQ(nlq_getcb(4000, 0, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(nlq_delconf(4000, 1), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace ttest

namespace ttest {
namespace {

// The choice depends on the value stored under the key, not on the key being present. Key and mark
// are the same number, so the two deposits differ just in the word they point to.
TEST_F(Station, GenerationMarkChoosesTheSecondGenerationPath) {
    // A word other than 129 under the key does not count.
    static int other = 5;
    ASSERT_EQ(_kq_deposit(ts, LQ_GENERATION, &other), 0);
    int rc = 0;
    EXPECT_EQ(sent_by([&] { return lq_genziptone(ts); }, &rc), (std::vector<Sent>{cmd(134, {0, 0, 0, 0, 0})}));
    EXPECT_EQ(rc, 0);
    // The mark sends the call to the second-generation entry, here its
    // default (no library is loaded): -1 and nothing sent.
    static int mark = LQ_GENERATION;
    ASSERT_EQ(_kq_deposit(ts, LQ_GENERATION, &mark), 0);
    // An empty list together with -1 shows that the call does not fall back to the
    // first-generation command when the second-generation entry fails.
    EXPECT_TRUE(sent_by([&] { return lq_genziptone(ts); }, &rc).empty());
    EXPECT_EQ(rc, -1);
    _kq_deposit(ts, LQ_GENERATION, nullptr);
}

}  // namespace
}  // namespace ttest
