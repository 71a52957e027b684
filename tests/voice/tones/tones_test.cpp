// Tone-detection templates: the builders' records, and the template and
// qualification commands byte for byte against the scripted driver.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include "voice_fake.h"
#include "wire_shape.h"

namespace vtest {
namespace {

using kvfake::Out;
using Outs = std::vector<Out>;
using namespace std::chrono_literals;

Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the object's raw bytes, so a whole record can be compared with wire data or with an
// earlier copy. The caller must keep n within the object.
Bytes bytes_of(const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return Bytes(b, b + n);
}

TEST(ToneBuilders, Windows) {
    // Each builder writes the global template current, which the loop checks before the next row
    // overwrites it. A window is the centre minus and plus the deviation: 350 and 20 give 330 to
    // 370. With no second frequency but a deviation of 10, the minimum 0 - 10 wraps to 65526 in 16
    // bits. Mode 4 without a cadence opens the on-time to 1 through 65535, while mode 2 leaves it
    // 0.
    struct Case {
        const char *what;
        std::function<int()> build;
        int result;
        uint8_t dflag;
        uint16_t f1min, f1max, f2min, f2max, onmin, onmax, offmin, offmax, rep;
    } cases[] = {
        {"dual", [] { return vc_blddt(250, 350, 20, 440, 20, 2); }, 0, 1, 330, 370, 420, 460, 0, 0, 0, 0, 0},
        {"open on-time", [] { return vc_blddt(251, 400, 10, 0, 10, 4); }, 0, 0, 390, 410, 65526, 10, 1, 65535, 0, 0, 0},
        {"single", [] { return vc_bldst(252, 1000, 50, 2); }, 0, 0, 950, 1050, 0, 0, 0, 0, 0, 0, 0},
        {"cadenced", [] { return vc_blddtcad(253, 500, 50, 0, 0, 55, 40, 55, 40, 4); }, 0, 0, 450, 550, 0, 0, 15, 95,
         15, 95, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.build(), c.result);
        EXPECT_EQ(current.tn_dflag, c.dflag);
        EXPECT_EQ(current.tn1_min, c.f1min);
        EXPECT_EQ(current.tn1_max, c.f1max);
        EXPECT_EQ(current.tn2_min, c.f2min);
        EXPECT_EQ(current.tn2_max, c.f2max);
        EXPECT_EQ(current.tnon_min, c.onmin);
        EXPECT_EQ(current.tnon_max, c.onmax);
        EXPECT_EQ(current.tnoff_min, c.offmin);
        EXPECT_EQ(current.tnoff_max, c.offmax);
        EXPECT_EQ(current.tn_rep_cnt, c.rep);
        EXPECT_EQ(current.tn_quality, 6);
        EXPECT_EQ(current.tn_ampflg, 0);
    }
    unsigned id, f1, d1, f2, d2, on, ond, off, offd, rep;
    // Reads the last template built back as centres and deviations, so the values are those of the
    // cadenced row: its on window of 15 to 95 comes back as 55 and 40.
    EXPECT_EQ(vc_gettone(&id, &f1, &d1, &f2, &d2, &on, &ond, &off, &offd, &rep), 0);
    EXPECT_EQ((std::vector<unsigned>{id, f1, d1, f2, d2, on, ond, off, offd, rep}),
              (std::vector<unsigned>{253, 500, 50, 0, 0, 55, 40, 55, 40, 4}));
    // A mode other than 2 or 4 leaves the working template alone.
    TN_TMPLT before = current;
    for (int mode : {0, 1, 3})
        EXPECT_EQ(vc_blddt(9, 1, 1, 1, 1, mode), -1);
    EXPECT_EQ(bytes_of(&current, sizeof current), bytes_of(&before, sizeof before));
}

// The window is five percent of the frequency in whole numbers: 1000 gives 950 to 1050, while for
// 19 the share is below 1 and drops to 0, leaving 19 to 19.
TEST(ToneBuilders, FivePercentWindowsAndQualificationDefaults) {
    TN_TMPLT t;
    EXPECT_EQ(vc_buildtone(7, 4, &t, 1000, 19), 0);
    EXPECT_EQ(t.tn1_min, 950);
    EXPECT_EQ(t.tn1_max, 1050);
    EXPECT_EQ(t.tn2_min, 19);
    EXPECT_EQ(t.tn2_max, 19);
    EXPECT_EQ(t.tnon_max, 65535);
    EXPECT_EQ(vc_buildtone(7, 8, &t, 2000, 0), -1);
    EXPECT_EQ(t.tn1_min, 1900) << "the record is filled before the mode is refused";
    // Setting a value returns the one it replaces, here 6. A value of -2 is refused and leaves 9
    // in place, and -1 brings back the default 6. The value is shared by the whole process, so the
    // steps end where they began.
    EXPECT_EQ(_vc_modefqual(9), 6);
    EXPECT_EQ(_vc_modefqual(-2), -1);
    EXPECT_EQ(_vc_qualval, 9);
    EXPECT_EQ(_vc_modefqual(-1), 9);
    EXPECT_EQ(_vc_qualval, 6);
}

// Builds the expected tone command. Its completion code is 0x100 plus sub, so sub 16 expects
// 0x110. With nullopt the command has no data part, and the handle is the channel's unless a board
// test passes its own.
Shape tone_shape(uint8_t sub, std::vector<std::pair<int, uint8_t>> bytes, std::optional<Bytes> data,
                 uint32_t handle = kChan) {
    bytes.push_back({164, 1});
    bytes.push_back({170, sub});
    Shape s{MT_FWCMD,         MC_BDMSG,       1, 2, {{0x20, 0x107, 0}, {0x20, static_cast<uint16_t>(0x100 + sub), 0}},
            std::move(bytes), std::move(data)};
    s.protocol = 1;
    s.handle = handle;
    return s;
}

// The answer repeats the sub code of the command it receives, so one function serves create,
// delete, enable and read. The captures are copies because the lambda outlives this call.
Answer tone_answer(uint8_t lstat = 0, std::optional<Bytes> data = std::nullopt) {
    return
        [=](const kvfake::Message &m) { return Outs{kvfake::reply(m, 0, area(1, lstat, 0, 0, m.cmd_byte(6)), data)}; };
}

class Templates : public ChannelFake {};

TEST_F(Templates, DownloadDeleteAndEvents) {
    TN_TMPLT t;
    vc_buildtone(300, 0, &t, 1000, 0);
    EXPECT_EQ(
        exchange(
            drv, [&] { return vc_creatone(ch, &t); }, tone_shape(16, {}, bytes_of(&t, 36)), "create", tone_answer()),
        0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_deltones(ch); }, tone_shape(17, {}, std::nullopt), "delete", tone_answer()),
              0);
    // Mask bit 1 becomes 0x11 and bit 2 becomes 0x44 when enabling; disabling uses the same
    // patterns shifted left by one, 0x22 and 0x88, so mask 3 gives 0xAA. Mask 0 is still sent,
    // with flags 0. The id travels as two bytes: 300 is 2C 01, and -1 is FF FF.
    struct Case {
        bool enable;
        int toneid, mask;
        uint8_t flags;
    } cases[] = {{true, 300, 1, 0x11}, {true, 300, 2, 0x44},  {true, 300, 3, 0x55},
                 {true, 300, 0, 0},    {false, 300, 3, 0xAA}, {false, -1, 1, 0x22}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        uint16_t id = static_cast<uint16_t>(c.toneid);
        auto call = [&] { return c.enable ? vc_enbtone(ch, c.toneid, c.mask) : vc_distone(ch, c.toneid, c.mask); };
        EXPECT_EQ(exchange(drv, call,
                           tone_shape(18, {{165, uint8_t(id)}, {166, uint8_t(id >> 8)}, {167, c.flags}}, std::nullopt),
                           "events", tone_answer()),
                  0);
    }
    // Mask 4 lies outside the two known bits and is refused before anything is sent, which the
    // wait at the end of the test confirms for all the refused calls.
    EXPECT_EQ(vc_enbtone(ch, 300, 4), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_EQ(vc_getqualtmplate(ch, 1, nullptr), -1);
    TN_QLT q;
    EXPECT_EQ(vc_getqualtmplate(ch, 1, &q), -1) << "a channel has no qualification templates";
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_EQ(vc_creatone(ch, nullptr), -1);
    EXPECT_FALSE(drv.next_message(50ms));
}

TEST_F(Templates, AFailedDownloadEnablesNothing) {
    vc_bldst(260, 400, 20, 2);
    // vc_addtone sends the working template with the digit and its type filled in, so the expected
    // record is a copy of current with those two fields set.
    TN_TMPLT want = current;
    want.tn_ascii = 'x';
    want.tn_digtype = 3;
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_addtone(ch, 'x', 3); }, tone_shape(16, {}, bytes_of(&want, 36)), "create",
                  tone_answer(1)),
              -1);
    EXPECT_FALSE(drv.next_message(50ms));
}

// The call-progress set: create then enable per tone in the set's order,
// built with the set's qualification value; a refused create is skipped.
TEST_F(Templates, CallProgressSetIsDownloadedToneByTone) {
    struct Case {
        int refused_id;  // 0: none
        int result;
    } cases[] = {{0, 0}, {253, -1}};
    const int order[] = {250, 251, 252, 253, 255, 254, 256, 258, 259};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refused_id);
        int refused = c.refused_id;
        // One rule answers the whole series, as vc_initcallp blocks until it has worked through
        // the set. A create (sub 16) carries its tone id at offset 14 of the data. Other commands
        // get status 0, so the data is looked at only for a create.
        int rule = drv.on_message(Mt().h(kChan).id(MC_BDMSG).cmd(1), [refused](const kvfake::Message &m) {
            bool refuse = m.cmd_byte(6) == 16 && m.data && kvsim::get_u16le(*m.data, 14) == refused;
            return Outs{kvfake::reply(m, 0, area(1, refuse ? 1 : 0, 0, 0, m.cmd_byte(6)))};
        });
        // The history keeps growing across both cases, so each one looks only at what was added
        // after this point.
        size_t before = drv.history().size();
        // The call builds its set with other qualification values and must put these back, also
        // when a create is refused.
        int q = _vc_qualval, p = _vc_pqualval;
        EXPECT_EQ(vc_initcallp(ch), c.result);
        drv.remove_rule(rule);
        EXPECT_EQ(_vc_qualval, q);
        EXPECT_EQ(_vc_pqualval, p);
        auto h = drv.history();
        std::vector<std::pair<int, int>> seen, want;  // (sub, tone id)
        for (size_t i = before; i < h.size(); ++i)
            seen.push_back({h[i].cmd_byte(6),
                            h[i].cmd_byte(6) == 16 && h[i].data ? kvsim::get_u16le(*h[i].data, 14)
                                                                : kvsim::get_u16le(*h[i].ctl, 165)});
        // A refused tone keeps its create but loses its enable, and the tones after it still
        // follow. With 253 refused the result is -1 although the other eight are in place.
        for (int id : order) {
            want.push_back({16, id});
            if (id != c.refused_id)
                want.push_back({18, id});
        }
        EXPECT_EQ(seen, want);
        ASSERT_GT(h.size(), before);
        // Little-endian words: 13 01 is 275 and 0D 02 is 525, the window of 400 plus and minus
        // 125, given for both frequencies. FA 00 is the id 250. Twenty zero bytes fill the record
        // up to 36.
        const Bytes dial =
            cat(Bytes{0x01, 0x00, 0x13, 0x01, 0x0D, 0x02, 0x13, 0x01, 0x0D, 0x02, 0x0A, 0x00, 0x0A, 0x00, 0xFA, 0x00},
                Bytes(20, 0));
        EXPECT_EQ(h[before].data, dial) << "the dial tone's template";
    }
}

TEST(CallProgressTable, ChangeCalls) {
    CP_TONEDEF before = Tones[8];
    // Only the on-time pair is taken for 258; the off-time of 100 is accepted but dropped.
    EXPECT_EQ(vc_chgdur(258, 30, 5, 100, 10), 0);
    EXPECT_EQ(Tones[8].ontime, 30);
    EXPECT_EQ(Tones[8].ontdev, 5);
    EXPECT_EQ(Tones[8].offtime, before.offtime);
    EXPECT_EQ(vc_chgfreq(249, 1, 1, 1, 1), -2);
    EXPECT_EQ(vc_chgrepcnt(260, 1), -2);
    // The table and the qualification id are shared by the whole process, so the test puts back
    // the row it changed.
    Tones[8] = before;
    EXPECT_EQ(vc_chgqualid(12), 0);
    EXPECT_EQ(GqualTmplt, 12);
    vc_chgqualid(10);
}

// These tests use the board's handle, since reading a qualification template from a channel is
// refused.
class Qual : public BoardFake {};

TEST_F(Qual, QualificationTemplatesReadAndWritten) {
    Bytes tmpl(32);
    // Every byte differs, from 0x40 to 0x5F, so a shifted or swapped byte shows. The record filled
    // by the read is then the source of the writes.
    for (size_t i = 0; i < tmpl.size(); ++i)
        tmpl[i] = static_cast<uint8_t>(i + 0x40);
    TN_QLT q{};
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_getqualtmplate(bd, 5, &q); }, tone_shape(20, {{165, 5}}, std::nullopt, kBoard),
                  "read", tone_answer(0, tmpl)),
              0);
    EXPECT_EQ(bytes_of(&q, 32), tmpl);
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_setqualtmplate(bd, 5, &q); }, tone_shape(19, {{165, 5}}, tmpl, kBoard), "write",
                  tone_answer()),
              0);
    // An extended write sends size bytes, never more than the record holds.
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_setextqualtmplate(bd, 5, 8, &q); },
                  tone_shape(19, {{165, 5}, {167, 8}}, Bytes(tmpl.begin(), tmpl.begin() + 8), kBoard), "ext",
                  tone_answer()),
              0);
    // The size byte carries the caller's 200 unchanged, while the data stops at the record's 32
    // bytes.
    EXPECT_EQ(exchange(
                  drv, [&] { return vc_setextqualtmplate(bd, 5, 200, &q); },
                  tone_shape(19, {{165, 5}, {167, 200}}, tmpl, kBoard), "ext oversized", tone_answer()),
              0);
}

TEST_F(Qual, ALateQualificationAnswerWritesNothing) {
    // The wait is shortened before the call starts and set back only after it has returned, so the
    // other thread does not see it change midway.
    sync_tmout = 200;
    TN_QLT q{};
    auto fut = std::async(std::launch::async, [&] { return vc_getqualtmplate(bd, 2, &q); });
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    EXPECT_EQ(fut.get(), -1);
    sync_tmout = 10000;
    EXPECT_EQ(ATDV_LASTERR(bd), EVC_TIMEOUT);
    // The answer goes out only after the call has given up. Its 0xEE bytes would stand out in q,
    // which started as zeros.
    drv.send(m->conn, kvfake::reply(*m, 0, area(1, 0, 0, 0, 20), Bytes(32, 0xEE)));
    events_before_sentinel();
    EXPECT_EQ(bytes_of(&q, 32), Bytes(32, 0));
}

}  // namespace
}  // namespace vtest
