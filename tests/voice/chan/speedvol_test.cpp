// Speed and volume against the scripted driver: the board message of every
// call (sub-command, size, selector byte, data part), the checks before
// anything is sent, the groups of conditions, the positions and tables read
// back, and the board's refusals.
#include "chan_fixture.h"

namespace vtest {
namespace {

// Compares the board messages of the speed and volume calls with expected ones and feeds back
// chosen completions. sv builds the expected message and completes builds the answer; both take
// the same completion number, and the two must agree or the call would go on waiting. Calls that
// pass the parameter checks block until the answer comes, so they run through exchange() or run().
// Refused calls need no answer and run directly.
class SpeedVol : public ChanCtl {};

// The board message of sub-command sub answered by completion done.
Shape sv(uint8_t sub, uint8_t done, uint16_t size, uint8_t flags, std::optional<Bytes> data) {
    // The call can end on kind 0x107 or on the completion, which is 0x100 plus done: 25 gives
    // 0x119. Byte 170 comes last in the list, and CallsSendTheirBoardMessages reads the
    // sub-command from there.
    return {MT_FWCMD,
            MC_BDMSG,
            1,
            2,
            {{RL_KIND, 0x107, 0}, {RL_KIND, static_cast<uint16_t>(0x100 + done), 0}},
            {{164, 1}, {165, size & 0xFF}, {166, size >> 8}, {167, flags}, {170, sub}},
            std::move(data),
            1};
}

// The completion done with status and data (the reply area's data words or a data part).
Answer completes(uint8_t done, uint8_t status = 0, uint16_t w2 = 0, uint16_t w4 = 0,
                 std::optional<Bytes> data = std::nullopt) {
    // Captures by value, because the answer is made later, when the parameters of completes are
    // gone.
    return [=](const kvfake::Message &m) {
        Bytes a = area(1, status, w2, w4, done);
        return std::vector<kvfake::Out>{kvfake::reply(m, 0, a, data, 0x100 + done)};
    };
}

TEST_F(SpeedVol, CallsSendTheirBoardMessages) {
    VC_SVMT table;
    for (int i = 0; i < 10; ++i) {
        table.decrease[i] = static_cast<signed char>(-i);
        table.increase[i] = static_cast<signed char>(i);
    }
    table.origin = 7;
    // Ten decreases, ten increases and the origin make the 21 bytes that go on the wire.
    Bytes tbl(reinterpret_cast<unsigned char *>(&table), reinterpret_cast<unsigned char *>(&table) + 21);
    // The selector byte joins the action or flag with the table bits: action 0x10 on both tables
    // gives 0x13, and SV_WRAPMOD on the volume gives 0x12. Negative sizes travel as 16-bit two's
    // complement, low byte first, so -1 is 0xFFFF and -4 is 0xFC, 0xFF. Clearing the conditions is
    // the same sub-command as adding them, with a count of 0.
    struct Case {
        const char *what;
        std::function<int()> call;
        Shape shape;
    } cases[] = {
        {"adjust both tables", [&] { return vc_adjsv(ch, 3, 0x10, 2); }, sv(23, 25, 2, 0x13, std::nullopt)},
        {"adjust with action 0", [&] { return vc_adjsv(ch, SV_VOLUMETBL, 0, -1); },
         sv(23, 25, 0xFFFF, 0x02, std::nullopt)},
        {"restore the speed", [&] { return vc_addspddig(ch, 0, SV_NORMAL); }, sv(23, 25, 3, 0x21, std::nullopt)},
        {"speed digit", [&] { return vc_addspddig(ch, '5', 2); }, sv(24, 26, 1, 1, Bytes{0x11, 0, 2, 0, '5', 0})},
        {"volume digit", [&] { return vc_addvoldig(ch, '#', -4); },
         sv(24, 26, 1, 1, Bytes{0x12, 0, 0xFC, 0xFF, '#', 0})},
        {"clear conditions", [&] { return vc_clrsvcond(ch); }, sv(24, 26, 0, 0, std::nullopt)},
        {"default table", [&] { return vc_setsvmt(ch, SV_SPEEDTBL, nullptr, SV_SETDEFAULT); },
         sv(26, 28, 0, 0x21, std::nullopt)},
        {"write a table", [&] { return vc_setsvmt(ch, SV_VOLUMETBL, &table, SV_WRAPMOD); }, sv(26, 28, 21, 0x12, tbl)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vc_set_lasterr(ch, 5);
        // Taken from the last pair of the shape, so that each row needs to state its sub-command
        // just once.
        uint8_t sub = c.shape.cmd_bytes.back().second;
        uint8_t done = sub == 23 ? 25 : sub == 24 ? 26 : 28;
        EXPECT_EQ(exchange(drv, c.call, c.shape, c.what, completes(done)), 0);
        EXPECT_EQ(ATDV_LASTERR(ch), 0);
    }
}

TEST_F(SpeedVol, RefusedBeforeSending) {
    int bd = open("vcxxB1");
    // The messages of the open must be in before mark(), or expect_nothing_sent() would see them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    mark();
    VC_SVCB conds[1] = {};
    VC_SVMT t{};
    // The limits sit just outside the accepted range: speed 6, volume 5 and speed -5. The count
    // 0x10000 keeps just its low 16 bits and so counts as none. A missing table bit is EVC_BADPARM
    // when adjusting but EVC_SPDVOL for the table calls.
    struct Case {
        const char *what;
        std::function<int()> call;
        int dev, lasterr;
    } cases[] = {
        {"a board", [&] { return vc_adjsv(bd, 1, 0, 1); }, bd, EVC_BADPARM},
        {"no table bit", [&] { return vc_adjsv(ch, 0, 0, 1); }, ch, EVC_BADPARM},
        {"action 0x40", [&] { return vc_adjsv(ch, 1, 0x40, 1); }, ch, EVC_BADPARM},
        {"no conditions", [&] { return vc_setsvcond(ch, 0, conds); }, ch, EVC_BADPARM},
        {"count 0x10000 is 0", [&] { return vc_setsvcond(ch, 0x10000, conds); }, ch, EVC_BADPARM},
        {"table write without a table bit", [&] { return vc_setsvmt(ch, 0, &t, 0); }, ch, EVC_SPDVOL},
        {"flag 0x40", [&] { return vc_setsvmt(ch, 1, &t, 0x40); }, ch, EVC_BADPARM},
        {"table read without a table bit", [&] { return vc_getsvmt(ch, 4, &t); }, ch, EVC_SPDVOL},
        {"digit A", [&] { return vc_addspddig(ch, 'A', 1); }, ch, EVC_BADPARM},
        {"speed 6", [&] { return vc_addspddig(ch, '1', 6); }, ch, EVC_BADPARM},
        {"volume 5", [&] { return vc_addvoldig(ch, '1', 5); }, ch, EVC_BADPARM},
        {"speed -5", [&] { return vc_addspddig(ch, '*', -5); }, ch, EVC_BADPARM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), -1);
        // The error is kept per device, so the board row has to be read from the board.
        EXPECT_EQ(ATDV_LASTERR(c.dev), c.lasterr);
    }
    expect_nothing_sent();

    // A channel of a board without the speed and volume product bits.
    attr()->kx8sram[961 - 476] = 0x01;
    // If the product bit is still set, the change above had no effect and the refusal cannot be
    // provoked.
    if (ATVC_PRODUCT(ch) & CORVELCARD)
        GTEST_SKIP() << "the product is not read from the information block here";
    EXPECT_EQ(vc_adjsv(ch, 1, 0, 1), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPROD);
    expect_nothing_sent();
}

TEST_F(SpeedVol, ConditionsGoInGroupsOfEight) {
    // Twenty conditions do not divide evenly, which gives groups of 8, 8 and 4. The size i numbers
    // each condition, so a skipped or repeated one would show.
    VC_SVCB conds[20];
    for (int i = 0; i < 20; ++i)
        conds[i] = VC_SVCB{0x11, static_cast<short>(i), static_cast<unsigned char>('0' + i % 10), 0};
    struct Case {
        const char *what;
        bool refuse_second;
        int result, lasterr;
        size_t groups;
    } cases[] = {{"all accepted", false, 0, 0, 3}, {"second group refused", true, -1, EVC_SVADJBLKS, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each group is answered before the next is sent, so the call runs on its own thread. A
        // refused second group ends it, and the last four conditions stay unsent.
        auto fut = run([&] { return vc_setsvcond(ch, 20, conds); });
        size_t counts[] = {8, 8, 4};
        for (size_t g = 0; g < c.groups; ++g) {
            auto m = drv.expect_message();
            ASSERT_TRUE(m);
            Bytes want;
            for (size_t i = 0; i < counts[g]; ++i) {
                // The index runs on across the groups: entry 3 of group 2 is condition 19.
                const VC_SVCB &x = conds[g * 8 + i];
                // Six bytes for each condition, so a full group is 48 bytes. The high byte of the
                // size is 0 because the sizes end at 19.
                want.insert(want.end(), {0x11, 0, static_cast<uint8_t>(x.adjsize), 0, x.digit, 0});
            }
            expect_shape(*m, sv(24, 26, static_cast<uint16_t>(counts[g]), 1, want), "group");
            bool refused = c.refuse_second && g == 1;
            for (auto &o : completes(26, refused ? 1 : 0)(*m))
                drv.send(m->conn, o);
        }
        EXPECT_EQ(fut.get(), c.result);
        EXPECT_EQ(ATDV_LASTERR(ch), c.lasterr);
        // Also holds for the accepted row: after the group of four nothing more may follow.
        EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(50))) << "nothing after the refused group";
    }
}

TEST_F(SpeedVol, PositionsAndTablesReadBack) {
    int vol = 0, speed = 0;
    // The read uses the adjust sub-command with size 0 and selector 0. The first word of the
    // answer is the speed and the second the volume; 0xFFFE has to be sign-extended to come out as
    // -2.
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_getcursv(ch, &vol, &speed); }, sv(23, 25, 0, 0, std::nullopt), "read",
                  completes(25, 0, static_cast<uint16_t>(-2), 3)),
              0);
    EXPECT_EQ(speed, -2);
    EXPECT_EQ(vol, 3);

    // No byte is 0, so real data cannot be mistaken for padding.
    Bytes full(21);
    for (int i = 0; i < 21; ++i)
        full[i] = static_cast<uint8_t>(i + 1);
    struct Case {
        const char *what;
        Bytes answer;
        Bytes want;
    } cases[] = {{"whole table", full, full}, {"short answer zero-padded", Bytes{9, 8, 7}, Bytes{9, 8, 7}}};
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Three bytes are answered, so the other 18 are expected to be zero.
        c.want.resize(21, 0);
        VC_SVMT t;
        // Bytes the call fails to write would keep 0xCC and differ from the expected zeros.
        std::memset(&t, 0xCC, sizeof t);
        EXPECT_EQ(exchange(
                      drv, [&] { return vc_getsvmt(ch, SV_SPEEDTBL, &t); }, sv(25, 27, 0, 1, std::nullopt), "table",
                      completes(27, 0, 0, 0, c.answer)),
                  0);
        unsigned char *p = reinterpret_cast<unsigned char *>(&t);
        EXPECT_EQ(Bytes(p, p + 21), c.want);
    }

    // The board's refusals carry their converted codes.
    struct Refusal {
        uint8_t status;
        int lasterr;
    } refusals[] = {{1, EVC_SPDVOL}, {2, EVC_SVMTSIZE}, {11, EVC_FEATUREDISABLED}, {9, EVC_BADPARM}};
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.status);
        EXPECT_EQ(exchange(
                      drv, [&] { return vc_adjsv(ch, 1, 0x20, 1); }, sv(23, 25, 1, 0x21, std::nullopt), "adjust",
                      completes(25, r.status)),
                  -1);
        EXPECT_EQ(ATDV_LASTERR(ch), r.lasterr);
    }
}

}  // namespace
}  // namespace vtest
