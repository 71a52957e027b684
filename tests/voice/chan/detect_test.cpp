// Digit detection against the scripted driver: the steps of the digit-type
// mask (enable word, pulse detection, MF detection on the daughterboard),
// the digit-buffer clear and the re-arm, and the two record-clearing helpers.
#include <chrono>

#include "chan_fixture.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

// Runs the digit calls on the fixture's channel and compares what reaches the driver with expected
// messages. ien, pulse and mf each build one Step, and a table row strings Steps together for one
// mask, so the order in the row is the order required on the wire. mark() comes before a call
// whose messages, or lack of them, are to be checked. Commands that nobody awaits stay in the
// history, so the tests and TearDown discard them before the next check.
class Detect : public ChanCtl {
protected:
    void TearDown() override {
        drv.discard();  // the commands that are not awaited, read from the history
        ChanCtl::TearDown();
    }
};

// One expected message of vc_setdigtyp.
struct Step {
    uint16_t ident;
    std::vector<std::pair<int, uint8_t>> bytes;
};
// The word goes out low byte first: 295 is 0x127, so byte 165 holds 0x27 and byte 166 holds 0x01.
Step ien(uint16_t w) { return {MC_CHCMD, {{164, 7}, {165, w & 0xFF}, {166, w >> 8}}}; }
// The on value takes two bytes, but the expected message holds just the low byte of variant.
Step pulse(uint16_t on, uint8_t method, uint16_t variant) {
    return {MC_CHCMD, {{164, 11}, {165, on & 0xFF}, {166, on >> 8}, {167, method}, {168, variant & 0xFF}}};
}
Step mf(uint8_t mode) { return {MC_BDMSG, {{164, QT77_ID}, {170, mode}}}; }

TEST_F(Detect, DigitTypeStepsInOrder) {
    // The rows show how the mask chooses steps. Mask 0x1 gives word 0x127, the others start with
    // 0x123. Masks 0x30 and 0x12 add a second word, 0x127, before the pulse step. The refused MF
    // row still expects its first two messages, because the call fails at the third step. With a
    // daughterboard and no 0x8 in the mask, MF detection is stopped explicitly.
    struct Case {
        const char *what;
        unsigned short mask;
        bool daughterboard;
        int result, lasterr;
        std::vector<Step> steps;
    } cases[] = {
        {"digits only", 0x1, false, 0, 0, {ien(295), pulse(0, 0, 0)}},
        {"MF without daughterboard", 0x8, false, -1, EVC_BADPROD, {ien(0x123), pulse(0, 0, 0)}},
        {"MF with daughterboard", 0x8, true, 0, 0, {ien(0x123), pulse(0, 0, 0), mf(HST_STARTDET)}},
        {"pulse 0x2 wins over 0x4", 0x6, true, 0, 0, {ien(0x123), pulse(1, 0, 0), mf(HST_STOPDET)}},
        {"pulse method 1", 0x4, false, 0, 0, {ien(0x123), pulse(1, 1, 0)}},
        {"method 2 variant 1 wins", 0x30, false, 0, 0, {ien(0x123), ien(0x127), pulse(1, 2, 1)}},
        {"method 2 variant 0", 0x12, false, 0, 0, {ien(0x123), ien(0x127), pulse(1, 2, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both inputs are set again for each row, so that a row does not depend on the enable word
        // left by the row before.
        devrec()->dv_ienable = VC_CHAN_IENABLE;
        attr()->dbmask = c.daughterboard ? DB_QT77ID : 0;
        mark();
        EXPECT_EQ(vc_setdigtyp(ch, c.mask), c.result);
        EXPECT_EQ(ATDV_LASTERR(ch), c.lasterr);
        // The call does not wait for these messages, so the pause lets a surplus one arrive before
        // the count is compared.
        std::this_thread::sleep_for(30ms);
        auto s = sent(c.steps.size());
        ASSERT_EQ(s.size(), c.steps.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const Step &st = c.steps[i];
            bool board = st.ident == MC_BDMSG;
            expect_shape(s[i], {MT_FWCMD, st.ident, 1, 0, {}, st.bytes, std::nullopt, uint16_t(board ? 1 : 0)}, "step");
        }
        drv.discard();
    }
}

TEST_F(Detect, DetectorCallsRefuseBadArguments) {
    int bd = open("vcxxB1");
    // Lets the messages of the open arrive before mark(), or they would count as sent by the
    // refused calls.
    std::this_thread::sleep_for(100ms);
    mark();
    EXPECT_EQ(vc_setdigtyp(bd, 1), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    EXPECT_EQ(vc_clrdigbuf(bd), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_BADPARM);
    EXPECT_EQ(vc_setmfdet(devrec(), 3), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    // Without a record there is no device to hold an error code, so just the result is checked.
    EXPECT_EQ(vc_setpulse(nullptr, 1, 0, 0), -1);
    expect_nothing_sent();
}

TEST_F(Detect, ClearDigitBufferAndRearm) {
    // A leftover error shows that success resets the code to 0.
    vc_set_lasterr(ch, 5);
    EXPECT_EQ(vc_clrdigbuf(ch), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    auto s = sent(1);
    ASSERT_EQ(s.size(), 1u);
    expect_shape(s[0], {MT_FWCMD, MC_CHCMD, 1, 0, {}, {{164, 17}}, std::nullopt}, "clear digits");
    drv.discard();

    struct Case {
        const char *what;
        uint16_t data;
        int result;
    } cases[] = {{"accepted", 0, 0}, {"refused", 1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike the clear command, this one is awaited: the reply of kind 33 decides the result.
        // Its data word 0 gives 0 and 1 gives -1, although the status is 0 in both rows.
        Shape rearm{MT_FWCMD, MC_CHCMD, 1, 1, {{RL_KIND, 33, 0}}, {{164, 33}}, std::nullopt};
        int r = exchange(
            drv, [&] { return vc_rearm(ch); }, rearm, "rearm",
            [&](const kvfake::Message &m) {
                return std::vector<kvfake::Out>{kvfake::reply(m, MC_CHCMD, area(33, 0, c.data))};
            });
        EXPECT_EQ(r, c.result);
        if (r == 0) {
            EXPECT_EQ(ATDV_LASTERR(ch), 0);
        }
    }
}

TEST(Clear, CapRecordIsZeroed) {
    VC_CAP cap;
    // No fill byte is zero, so the count below is exactly the number of bytes the call cleared.
    std::memset(&cap, 0x5A, sizeof cap);
    vc_clrcap(&cap);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&cap);
    EXPECT_EQ(std::count(p, p + sizeof cap, 0), 112);
}

TEST(Clear, TerminationTableKeepsItsChain) {
    // With size 5 the entry of type 4 ends the walk and is itself cleared, so three entries change
    // and the array of four is not overrun. With size 2 the size ends it first.
    struct Case {
        int size;
        int cleared;
    } cases[] = {{5, 3}, {2, 2}, {0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        DV_TPT t[4];
        uint16_t types[] = {1, 1, 4, 0};
        for (int i = 0; i < 4; ++i) {
            // The next pointer is not a usable address, so following it from these entries would
            // crash the test.
            t[i] = DV_TPT{types[i], 9, 9, 9, 9, 9, reinterpret_cast<DV_TPT *>(0x10)};
        }
        EXPECT_EQ(vc_clrtpt(t, c.size), 0);
        for (int i = 0; i < 4; ++i) {
            bool cleared = i < c.cleared;
            EXPECT_EQ(t[i].tp_type, types[i]);
            EXPECT_EQ(t[i].tp_termno, cleared ? 0 : 9) << i;
            EXPECT_EQ(t[i].tp_data, cleared ? 0 : 9) << i;
            EXPECT_EQ(t[i].tp_nextp, reinterpret_cast<DV_TPT *>(0x10));
        }
    }
    // A linked entry is followed through tp_nextp.
    DV_TPT far{IO_EOT, 3, 3, 3, 3, 0, nullptr};
    DV_TPT first{IO_LINK, 3, 3, 3, 3, 0, &far};
    // The size of 9 is far above the two entries, so the walk has to end at the IO_EOT entry.
    EXPECT_EQ(vc_clrtpt(&first, 9), 0);
    EXPECT_EQ(far.tp_termno, 0);
    EXPECT_EQ(first.tp_nextp, &far);
}

}  // namespace
}  // namespace vtest
