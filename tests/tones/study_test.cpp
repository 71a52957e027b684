// Tone learning and classification over the real voice library on the
// scripted driver: the refusals, the templates the board receives, the
// learned descriptions of report sequences, the completion events and the
// failures found while waiting.
#include <cstring>

#include <cstdlib>

#include "study_fixture.h"
// after the fixture: the library's inside view uses the public headers only
#include "study.h"

namespace lmtest {
namespace {

using Desc = std::vector<int>;

// Puts the description into one list, so a single comparison covers all nine values and a failure
// prints them together. The order is centre then deviation for both frequencies, on-time and
// off-time, with the qualification id last.
Desc words(const LM_DESC &d) {
    return {d.lm_freq1,  d.lm_freq1dev, d.lm_freq2,   d.lm_freq2dev, d.lm_ontime,
            d.lm_ontdev, d.lm_offtime,  d.lm_offtdev, d.lm_qualid};
}

// Each row starts from accepted defaults and spoils one thing, so the error code can be tied to
// one check. The row with two faults, amplitude and cycles, expects 151 and not 147, which fixes
// the order of those checks.
TEST_F(Study, LearningRefusals) {
    int bd = open("vcxxB1");
    ASSERT_GT(bd, 0);
    // A channel whose board lacks the first-generation product bits.
    drv.on_message(vtest::Mt().type(MT_DRVCMD).id(MC_DEVINFO).h(vtest::kChan2), [](const kvfake::Message &m) {
        Bytes b = vtest::info_block(m.handle());
        // 0x20 has no bit in common with 0x90, so the product check must fail. The changed block
        // has to be in place before the second channel is opened below.
        b[961] = 0x20;
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_DEVINFO, {}, b)};
    });
    int other = open("vcxxB1C2");
    ASSERT_GT(other, 0);
    struct Case {
        const char *what;
        // Receives the parameters, amplitudes, device and mode of a call that would otherwise be
        // accepted, and may change any of them.
        std::function<void(LM_PARM &, LM_AMP &, int &, unsigned short &)> change;
        long err;
    } cases[] = {
        {"board device", [&](LM_PARM &, LM_AMP &, int &d, unsigned short &) { d = bd; }, EVC_BADPARM},
        {"board without 0x90", [&](LM_PARM &, LM_AMP &, int &d, unsigned short &) { d = other; }, EVC_BADPROD},
        {"mode 1", [](LM_PARM &, LM_AMP &, int &, unsigned short &m) { m = 1; }, EVC_BADPARM},
        {"amplitude -61", [](LM_PARM &, LM_AMP &a, int &, unsigned short &) { a.lm_maxamp2 = -61; }, 151},
        {"cycles 4", [](LM_PARM &p, LM_AMP &, int &, unsigned short &) { p.lm_cycles = 4; }, 147},
        {"cycles 128", [](LM_PARM &p, LM_AMP &, int &, unsigned short &) { p.lm_cycles = 128; }, 147},
        {"qualification 6", [](LM_PARM &p, LM_AMP &, int &, unsigned short &) { p.lm_qualid = 6; }, 157},
        {"tolerance type 4", [](LM_PARM &p, LM_AMP &, int &, unsigned short &) { p.lm_toltype = 4; }, 152},
        {"type 3, 0.2f",
         [](LM_PARM &p, LM_AMP &, int &, unsigned short &) {
             // The limit itself is already refused: 0.19 passes for type 3, as the tolerance test
             // below shows.
             p.lm_toltype = 3;
             p.lm_freqtol = 0.2f;
         },
         153},
        {"time tolerance 100, type 1",
         [](LM_PARM &p, LM_AMP &, int &, unsigned short &) {
             p.lm_toltype = 1;
             p.lm_timetol = 100;
         },
         154},
        {"minimum on-time 1000", [](LM_PARM &p, LM_AMP &, int &, unsigned short &) { p.lm_minontime = 1000; }, 148},
        {"tone type 3", [](LM_PARM &p, LM_AMP &, int &, unsigned short &) { p.lm_tonetype = 3; }, 149},
        {"amplitude before cycles",
         [](LM_PARM &p, LM_AMP &a, int &, unsigned short &) {
             a.lm_minamp1 = -61;
             p.lm_cycles = 4;
         },
         151},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LM_PARM p = parm_with();
        LM_AMP a;
        lm_clramp(&a);
        int dev = ch;
        unsigned short mode = 0, cls = 0;
        c.change(p, a, dev, mode);
        LM_DESC desc;
        lm_clrdesc(&desc);
        EXPECT_EQ(lm_learntone(dev, &p, &a, &cls, nullptr, &desc, nullptr, mode), -1);
        // Asked of the device actually used, since two rows replace the channel with another
        // device.
        EXPECT_EQ(ATDV_LASTERR(dev), c.err);
    }
    // Class 3 is refused by the seed's check first when a seed is given,
    // by the parameter check without one.
    LM_PARM p = parm_with();
    LM_AMP a;
    lm_clramp(&a);
    LM_DESC desc;
    lm_clrdesc(&desc);
    unsigned short cls = 3;
    EXPECT_EQ(lm_learntone(ch, &p, &a, &cls, nullptr, &desc, nullptr, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), 155);
    EXPECT_EQ(lm_learntone(ch, &p, &a, nullptr, nullptr, &desc, nullptr, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    // A refusal must happen before anything is sent, so not even the command that removes old
    // templates may appear.
    for (ToneCmd c : tone_commands())
        ADD_FAILURE() << "template command " << c.sub << " after a refusal";
}

// Each limit is refused and the value just under it accepted: for type 1, 299.9 and 99.9 pass
// while a frequency tolerance of 300 gives 153. A bad frequency tolerance answers 153, a bad time
// tolerance 154.
TEST_F(Study, ToleranceLimitsAreOpenRanges) {
    LM_LEARN r;
    struct Case {
        unsigned short type;
        float freq, time;
        int result;
    } cases[] = {{3, 0.19f, 0, 0},   {3, 0.2f, 0, 153},  {1, 299.9f, 99.9f, 0}, {1, 300, 0, 153},
                 {2, 0.99f, 1, 154}, {2, -0.1f, 0, 153}, {0, 0.5f, 0.5f, 0},    {0, 1, 0, 153}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type * 1000 + c.freq);
        // Cleared for every row, because lm_checkparm also writes to the block it checks.
        lm_clrlearn(&r);
        r.lm_toltype = c.type;
        r.lm_freqtol = c.freq;
        r.lm_timetol = c.time;
        EXPECT_EQ(lm_checkparm(&r), c.result);
    }
    EXPECT_EQ(lm_checkparm(nullptr), -1);
}

// The check replaces each centre and deviation in place with a lower and an upper bound: 1000 and
// 100 become 900 and 1100. The continuous mark 200 and -200 goes through the same sum and gives
// 200 + 200 = 400 and 200 - 200 = 0. A lower bound that is negative, as 300 - 400, or an on-time
// bound of 0, as 5 - 5, is refused with 150.
TEST_F(Study, KnownDescriptionsBecomeBounds) {
    LM_LEARN r;
    struct Case {
        const char *what;
        std::vector<int> desc;  // centre/deviation words
        short checka, checkb;
        int result;
        std::vector<int> bounds;
    } cases[] = {
        {"dual cadenced", {1000, 100, 1400, 50, 50, 5, 60, 6}, 0, 0, 0, {900, 1100, 1350, 1450, 45, 55, 54, 66}},
        {"continuous", {1000, 100, 0, 0, 200, -200, 0, 0}, 0, 0, 0, {900, 1100, 0, 0, 400, 0, 0, 0}},
        {"deviation above centre", {300, 400, 0, 0, 50, 5, 0, 0}, 0, 0, 150, {}},
        {"on-time low 0", {1000, 100, 0, 0, 5, 5, 0, 0}, 0, 0, 150, {}},
        {"check word A", {1000, 100, 0, 0, 50, 5, 0, 0}, 3, 0, 65, {}},
        {"check word B", {1000, 100, 0, 0, 50, 5, 0, 0}, 0, 2, 150, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        lm_clrlearn(&r);
        // Negative words such as -200 are stored as unsigned shorts, which is why the bounds are
        // cast back to short before they are compared.
        for (int i = 0; i < 8; ++i)
            r.lm_desc[i] = static_cast<unsigned short>(c.desc[i]);
        r.lm_checka = c.checka;
        r.lm_checkb = c.checkb;
        EXPECT_EQ(lm_checkparm(&r), c.result);
        // Refused rows have an empty bounds list, so the loop below must not index it.
        if (c.result != 0)
            continue;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(static_cast<short>(r.lm_desc[i]), c.bounds[i]) << i;
    }
}

// The library first removes all templates, then creates each one and enables its events before it
// goes to the next, in the order 1, 3, 2, 4.
TEST_F(Study, DefaultsDownloadTheBroadTemplatesInOrder) {
    LM_DESC desc;
    lm_clrdesc(&desc);
    auto f = learn(parm_with(), &desc);
    // get() blocks until the library's own wait has run out.
    Outcome o = f.get();  // no report: the request fails at the end
    EXPECT_EQ(o.result, -1);
    auto cmds = tone_commands();
    std::vector<ToneCmd> want = {{17, 0, 0, {}},    {16, 1, 0, {}},    {18, 1, 0x44, {}},
                                 {16, 3, 0, {}},    {18, 3, 0x44, {}}, {16, 2, 0, {}},
                                 {18, 2, 0x44, {}}, {16, 4, 0, {}},    {18, 4, 0x44, {}}};
    // Only the first nine commands are fixed. More may follow when the request ends, so the count
    // is a minimum, and it also guards the indexing below.
    ASSERT_GE(cmds.size(), want.size());
    // This comparison covers command, id and flags only. ToneCmd's equality ignores the data, so
    // the template contents are checked separately below.
    EXPECT_EQ(std::vector<ToneCmd>(cmds.begin(), cmds.begin() + 9), want);
    TN_TMPLT t1;
    // The template is compared as raw bytes, so the fields not named here must be zero.
    std::memset(&t1, 0, sizeof t1);
    t1.tn_dflag = 1;
    t1.tn1_min = 300;
    t1.tn1_max = 2999;
    t1.tn2_min = 305;
    t1.tn2_max = 3000;
    t1.tn_quality = t1.tn_pquality = 8;
    t1.tn_id = 1;
    t1.tnon_min = 1;
    t1.tnon_max = 600;
    t1.tnoff_min = 1;
    t1.tnoff_max = 600;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&t1);
    EXPECT_EQ(cmds[1].data, Bytes(b, b + 36));
    // Command 7 is the creation of template 4: one removal, then pairs for templates 1, 3 and 2
    // come before it.
    EXPECT_EQ(kvsim::get_u16le(cmds[7].data, 20), 400) << "continuous minimum on-time";
}

struct LearnCase {
    const char *what;
    unsigned short toltype;
    std::function<void(Study &)> feed;
    Desc want;
};

// Runs one row from request to completion event: start the request on its thread, inject the
// reports, collect the result.
class Learning : public Study {
protected:
    void run_case(const LearnCase &c) {
        SCOPED_TRACE(c.what);
        LM_DESC desc;
        lm_clrdesc(&desc);
        auto f = learn(parm_with(c.toltype), &desc);
        c.feed(*this);
        Outcome o = f.get();
        // A failure leaves only run_case, so the remaining rows still run.
        ASSERT_EQ(o.result, 0) << "last error " << o.lasterr;
        EXPECT_EQ(words(desc), c.want);
        // The event current at the return must be the completion event of this very channel, with
        // no data and no error.
        EXPECT_EQ(o.type, LMEV_LEARNED);
        EXPECT_EQ(o.dev, ch);
        EXPECT_EQ(o.len, 0);
        EXPECT_EQ(o.err, 0);
    }
};

// Every row feeds twelve reports. The continuous row shows that a reported on-time of 500 is not
// copied into the description but replaced by the mark 200 and -200.
TEST_F(Learning, DescriptionsOfReportSequences) {
    LearnCase cases[] = {
        {"absolute", 1, [](Study &s) { s.report(1, 440, 480, 50, 50, 12); }, {440, 40, 480, 40, 50, 4, 50, 4, 8}},
        {"relative (defaults)",
         0,
         [](Study &s) { s.report(1, 440, 480, 50, 50, 12); },
         {439, 40, 479, 40, 50, 4, 50, 4, 8}},
        {"continuous single",
         1,
         [](Study &s) { s.report(4, 350, 0, 500, 0, 12); },
         {350, 40, 0, 0, 200, -200, 0, 0, 8}},
        // An off-time of 1 less the tolerance 3 wraps below zero: the
        // window's centre and deviation still come out as small words.
        {"edge below zero", 1, [](Study &s) { s.report(3, 1000, 0, 50, 1, 12); }, {1000, 40, 0, 0, 50, 4, 1, 4, 8}},
        // Off-times 30, 30, 300 in turn: the short ones are raised to the
        // long level, the window is the long one's.
        {"two-level off-times",
         1,
         [](Study &s) {
             // Four rounds of three reports give the twelve. The on-time stays at 40 throughout,
             // so the off-time is the only thing that varies.
             for (int i = 0; i < 4; ++i) {
                 s.report(1, 400, 450, 40, 30);
                 s.report(1, 400, 450, 40, 300);
                 s.report(1, 400, 450, 40, 30);
             }
         },
         {400, 40, 450, 40, 40, 4, 300, 4, 8}},
    };
    for (const auto &c : cases)
        run_case(c);
}

// Five reports are fewer than the ten cycles asked for, yet they are enough once the wait ends,
// while two are not. Reports for the second channel are mixed in between and must change nothing
// in the result.
TEST_F(Study, TheEndOfTheWaitEvaluatesWhatCameAndOtherChannelsAreLeftAlone) {
    // The second channel is opened so that its reports belong to a device the library knows.
    int other = open("vcxxB1C2");
    ASSERT_GT(other, 0);
    struct Case {
        const char *what;
        int mine, others;
        int result;
    } cases[] = {
        {"five reports, cycles 10", 5, 0, 0}, {"twelve among another channel's", 12, 12, 0}, {"two reports", 2, 0, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LM_DESC desc;
        lm_clrdesc(&desc);
        auto f = learn(parm_with(1), &desc);
        for (int i = 0; i < c.mine; ++i) {
            report(1, 440, 480, 50, 50);
            // The foreign tone differs in frequency and timing, so counting even one of its
            // reports would disturb the steady 440 and 480.
            if (i < c.others)
                report(1, 900, 0, 20, 20, 1, vtest::kChan2);
        }
        Outcome o = f.get();
        EXPECT_EQ(o.result, c.result) << o.lasterr;
        if (c.result == 0) {
            EXPECT_EQ(words(desc), (Desc{440, 40, 480, 40, 50, 4, 50, 4, 8}));
        }
        // Takes out events left in the queue, such as those of the other channel, until none is
        // waiting, so the next case does not start with them.
        while (kq_waitevt(0) != -1) {
        }
    }
}

// Once reports arrive for template 4, the library removes the whole broad set and creates that
// template alone, with other limits.
TEST_F(Study, AContinuousReportReplacesTheTemplates) {
    LM_DESC desc;
    lm_clrdesc(&desc);
    auto f = learn(parm_with(1), &desc);
    report(4, 350, 0, 500, 0, 12);
    EXPECT_EQ(f.get().result, 0);
    seen = 0;
    auto cmds = tone_commands();
    ASSERT_GE(cmds.size(), 12u);
    // The first nine commands are the default download, so the replacement begins at index 9.
    std::vector<ToneCmd> follow(cmds.begin() + 9, cmds.begin() + 12);
    EXPECT_EQ(follow, (std::vector<ToneCmd>{{17, 0, 0, {}}, {16, 4, 0, {}}, {18, 4, 0x44, {}}}));
    TN_TMPLT t;
    // Copied out of the byte vector because that buffer need not be aligned for the struct.
    std::memcpy(&t, cmds[10].data.data(), sizeof t);
    EXPECT_EQ(t.tn_dflag, 0);
    EXPECT_EQ(t.tn1_min, 300);
    EXPECT_EQ(t.tn1_max, 3000);
    // The broad template 4 asked for an on-time of at least 400. The replacement accepts 10 and
    // more.
    EXPECT_EQ(t.tnon_min, 10);
    EXPECT_EQ(t.tnon_max, 0);
}

// Atomic because the handler may run on the request's thread while the test thread reads the
// value.
std::atomic<long> failed_err{-1};
long on_failed() {
    failed_err = kq_getevterr();
    return 0;
}

// The same failure is reported in two ways: the channel's last error says time-out, while the
// event carries the reason, too few samples.
TEST_F(Study, NoReportFailsWithEventAndTimeOut) {
    failed_err = -1;
    ASSERT_EQ(kq_enbhdlr(ch, LMEV_FAILED, on_failed), 0);
    LM_DESC desc;
    lm_clrdesc(&desc);
    Outcome o = learn(parm_with(), &desc).get();
    kq_dishdlr(ch, LMEV_FAILED, on_failed);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.lasterr, EVC_TIMEOUT);
    EXPECT_EQ(failed_err.load(), ELM_FEWSAMPLES);
}

// After a refused creation the learning request still holds the channel. A classification is then
// busy, but a new learning request is accepted and completes normally.
TEST_F(Study, AFailedCreationLeavesTheRequestRegistered) {
    // Template 3 is the second one created, so template 1 already exists at the refusal and there
    // is something to remove.
    refuse_create = 3;
    LM_DESC desc;
    lm_clrdesc(&desc);
    Outcome o = learn(parm_with(), &desc).get();
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.lasterr, ELM_TEMPLATE);
    auto cmds = tone_commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), (ToneCmd{17, 0, 0, {}})) << "a refused creation removes every template";
    unsigned short cls = 0;
    EXPECT_EQ(classify(parm_with(), &cls).get().lasterr, EVC_BUSY);
    // Lifted before the next request, which creates template 3 again.
    refuse_create = 0;
    auto f = learn(parm_with(1), &desc);
    report(1, 440, 480, 50, 50, 12);
    EXPECT_EQ(f.get().result, 0);
    EXPECT_EQ(words(desc), (Desc{440, 40, 480, 40, 50, 4, 50, 4, 8}));
}

// Has the signature of calloc, so it can take the place of the library's allocation hook.
void *no_memory(size_t, size_t) { return nullptr; }

// The allocation comes before any template command and before the request is registered, so a
// failure there leaves neither the board nor the channel changed.
TEST_F(Study, AnUnallocatableSampleAreaRegistersNothing) {
    lmx::sample_alloc = no_memory;
    LM_DESC desc;
    lm_clrdesc(&desc);
    Outcome o = learn(parm_with(), &desc).get();
    // The hook is global. It is put back only after get() has returned, when the worker thread has
    // finished with it, and before the classification below needs memory.
    lmx::sample_alloc = std::calloc;
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.lasterr, EVC_SYSTEM);
    EXPECT_TRUE(tone_commands().empty());
    // Nothing is registered: a classification is not busy.
    unsigned short cls = 0;
    auto f = classify(parm_with(), &cls);
    report(1, 440, 480, 50, 50, 12);
    EXPECT_EQ(f.get().result, 0);
    EXPECT_EQ(cls, LM_CLASS_DUAL);
}

// Runs a single and a dual tone, then looks through everything the driver received in both runs
// for the qualification template and the enabled events.
TEST_F(Study, ClassificationEnablesItsTemplatesAndQualifiesOnTheBoard) {
    struct Case {
        uint16_t f2;
        unsigned short cls;
    } cases[] = {{0, LM_CLASS_SINGLE}, {620, LM_CLASS_DUAL}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cls);
        unsigned short cls = 0;
        auto f = classify(parm_with(), &cls);
        // The report names the template that would match: 1 for two frequencies, 3 for one.
        report(c.f2 ? 1 : 3, 480, c.f2, 50, 50, 12);
        Outcome o = f.get();
        ASSERT_EQ(o.result, 0) << o.lasterr;
        EXPECT_EQ(o.type, LMEV_CLASSIFIED);
        EXPECT_EQ(cls, c.cls);
    }
    auto h = drv.history();
    // The template is recognised by its 32-byte size and two words in it, and must have gone to
    // the board handle, not to the channel.
    bool qual_on_board = false;
    for (const auto &m : h)
        if (m.handle() == vtest::kBoard && m.ident() == MC_BDMSG && m.data && m.data->size() == 32 &&
            kvsim::get_u16le(*m.data, 0) == 8 && kvsim::get_u16le(*m.data, 18) == 3)
            qual_on_board = true;
    EXPECT_TRUE(qual_on_board) << "qualification template 7 goes to the board device";
    seen = 0;
    auto cmds = tone_commands();
    int enabled = 0;
    // Each matching command adds 1, because the condition converts to 0 or 1.
    for (const auto &c : cmds)
        enabled += c.sub == 18 && c.flags == 0x44;
    EXPECT_GE(enabled, 4) << "classification enables its templates with mask 2";
}

// A tone report needs at least 16 bytes: 0, 8 and 15 answer 1, meaning no data, and 16 is decoded.
TEST_F(Study, ShortReportsHoldNoData) {
    // Little-endian words: bytes 4 and 5, B8 01, are 0x01B8, or 440, the first frequency checked
    // below. The bytes not listed are zero.
    unsigned char data[16] = {17, 0, 1, 0, 0xB8, 1};
    TN_INFO t;
    for (long len : {0L, 8L, 15L}) {
        SCOPED_TRACE(len);
        ASSERT_EQ(_kq_putevt(ch, VCEV_CST, len, len ? data : nullptr, 0), 0);
        // Waiting makes the queued event the current one, and that is what lm_gettninfo reads.
        ASSERT_NE(kq_waitevt(1000), -1);
        EXPECT_EQ(lm_gettninfo(0, &t), 1);
    }
    ASSERT_EQ(_kq_putevt(ch, VCEV_CST, 16, data, 0), 0);
    ASSERT_NE(kq_waitevt(1000), -1);
    EXPECT_EQ(lm_gettninfo(0, &t), 0);
    EXPECT_EQ(t.tn_freq1, 440);
    // A complete report is still current here, so -1 can only come from the null pointer.
    EXPECT_EQ(lm_gettninfo(0, nullptr), -1);
}

}  // namespace
}  // namespace lmtest
