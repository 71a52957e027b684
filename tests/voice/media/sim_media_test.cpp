// Play and record against kvsim: every kind of chain plays completely and the
// board gets exactly its bytes, a WAVE record ended by its maximum time,
// digits and a stop ending a play, each termination ending a play or a
// record as it ends a collection, plays on several channels at once, and
// the underrun counts of fed and starved channels.
#include <algorithm>
#include <chrono>
#include <thread>

#include "kvos.h"
#include "sim_media_fixture.h"
#include "tpt_table.h"

namespace vtest {
namespace {

using Bytes = std::vector<unsigned char>;

// These three give plain file access the signatures VC_UIO wants. They pass on what the system
// call returns, so end of file arrives as 0 and a failure as -1.
int uread(int fd, char *b, unsigned n) { return static_cast<int>(::read(fd, b, n)); }
int uwrite(int fd, char *b, unsigned n) { return static_cast<int>(::write(fd, b, n)); }
long useek(int fd, long off, int whence) { return static_cast<long>(::lseek(fd, off, whence)); }

// dalloc gets no context argument, so its source and read position live in globals. A test has to
// set both before a direct play, and the vector must stay alive and unresized until that play
// ends.
const Bytes *g_direct_src;
size_t g_direct_pos;
// Lends the next stretch of the source in place, at most size bytes, and advances the position.
// For 6000 bytes asked for in steps of 4096 it returns 4096, then 1904, then 0 for the end.
int dalloc(int, char **bufpp, unsigned size) {
    size_t left = g_direct_src->size() - g_direct_pos;
    size_t n = size < left ? size : left;
    *bufpp = const_cast<char *>(reinterpret_cast<const char *>(g_direct_src->data() + g_direct_pos));
    g_direct_pos += n;
    return static_cast<int>(n);
}
// Nothing to release: the buffers lent by dalloc belong to the source vector.
void dfree(int, char *) {}

// Runs on the channel whose played bytes go to played1.bin. Each comparison is for equality, so it
// expects the file to hold the latest play alone.
TEST_F(SimMedia, EveryKindOfChainPlaysCompletely) {
    start();
    int ch = open_channel("vcxxB1C1");
    ASSERT_GT(ch, 0);
    // Each source has its own length and seed, so bytes taken from the wrong source or cut short
    // show up as a difference.
    Bytes file = pattern(5000, 1), m1 = pattern(3000, 2), m2 = pattern(1234, 3), user = pattern(4321, 4);
    spill(path("f.vox"), file);
    spill(path("u.vox"), user);
    int ffd = ::open(path("f.vox").c_str(), O_RDONLY);
    int ufd = ::open(path("u.vox").c_str(), O_RDONLY);
    VC_UIO u{uread, uwrite, useek}, old{};
    ASSERT_EQ(vc_setdevuio(ch, &u, &old), 0);
    Bytes direct = pattern(6000, 5);
    g_direct_src = &direct;
    // dalloc only moves forward, so without this reset a later direct play would find the source
    // used up.
    g_direct_pos = 0;
    VC_UIO_DIRECT d{1, dalloc, dfree, nullptr, nullptr};
    ASSERT_EQ(vc_setuio_direct(&d), 0);
    // The lengths must match m1 and m2. IO_CHAIN_NEXT leads on to the following array element, so
    // the chain plays 3000 + 1234 = 4234 bytes.
    VC_IOTT memchain[2] = {
        {IO_MEM | IO_CHAIN_NEXT, 0, -1, reinterpret_cast<char *>(m1.data()), 0, 3000, nullptr, nullptr},
        {IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(m2.data()), 0, 1234, nullptr, nullptr}};
    // The entries give -1 as length and expect the whole source, so the play has to find the end
    // itself. The direct entry's handle 9 is no open file; dalloc ignores it.
    struct Case {
        const char *what;
        VC_IOTT io;
        Bytes want;
    } cases[] = {
        {"file", {IO_CHAIN_LAST, 0, ffd, nullptr, 0, -1, nullptr, nullptr}, file},
        {"user I/O", {IO_CHAIN_LAST | IO_USERIO, 0, ufd, nullptr, 0, -1, nullptr, nullptr}, user},
        {"direct", {IO_CHAIN_LAST | IO_DIRECT, 0, 9, nullptr, 0, -1, nullptr, nullptr}, direct},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(vc_play(ch, &c.io, nullptr, MD_RATE8K | MD_PCM_MULAW), 0) << ATDV_LASTERR(ch);
        EXPECT_EQ(slurp(path("played1.bin")), c.want);
        EXPECT_EQ(ATVC_TRCOUNT(ch), static_cast<long>(c.want.size()));
    }
    Bytes both = m1;
    both.insert(both.end(), m2.begin(), m2.end());
    ASSERT_EQ(vc_play(ch, memchain, nullptr, MD_RATE8K | MD_PCM_MULAW), 0);
    EXPECT_EQ(slurp(path("played1.bin")), both) << "memory chain";
    ::close(ffd);
    ::close(ufd);
    // Puts back the I/O functions that were saved in old when the test installed its own.
    vc_setdevuio(ch, &old, &u);
}

TEST_F(SimMedia, WaveRecordEndedByItsMaximumTime) {
    start();
    int ch = open_channel("vcxxB1C2");
    ASSERT_GT(ch, 0);
    DV_TPT t{IO_EOT, 6, 50, 0, 0, 0, nullptr};  // half a second in units of 10 ms
    VC_XPB x{FILE_FORMAT_WAVE, 7, DRT_8KHZ, 8, 0};
    std::string p = path("rec.wav");
    ASSERT_EQ(vc_recwav(ch, p.data(), &t, &x, 0), 0) << ATDV_LASTERR(ch);
    EXPECT_EQ(ATVC_TERMMSK(ch), 0x20);
    Bytes f = slurp(p);
    // The header takes 46 bytes. The bounds are wide because the exact moment of the end varies;
    // they allow from 1000 bytes up to two seconds of samples.
    ASSERT_GT(f.size(), 46u + 1000) << "about 4000 bytes of 8 kHz mu-law";
    EXPECT_LT(f.size(), 46u + 16000) << "not five seconds of it";
    // The RIFF size leaves out its own 8 bytes and the data size, at offset 42, the whole header.
    // With 4000 samples the file has 4046 bytes and the fields read 4038 and 4000.
    EXPECT_EQ(kvrn::get_u32le(f.data(), 4), f.size() - 8);
    EXPECT_EQ(kvrn::get_u32le(f.data(), 42), f.size() - 46);
}

TEST_F(SimMedia, DigitsAndAStopEndAPlay) {
    start();
    int ch = open_channel("vcxxB1C2");
    ASSERT_GT(ch, 0);
    Bytes long_file = pattern(80000);
    spill(path("long.vox"), long_file);
    std::string p = path("long.vox");
    DV_TPT digit{IO_EOT, 7, '5', 0, 0, 0, nullptr};
    // The play below is synchronous and blocks this thread, so the digit has to come from another
    // one while the play is running.
    std::thread dial([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(control("digits vcxxB1C2 5"), "ok");
    });
    ASSERT_EQ(vc_playf(ch, p.data(), &digit, MD_RATE8K | MD_PCM_MULAW), 0);
    dial.join();
    EXPECT_EQ(ATVC_TERMMSK(ch), 0x40) << "the digit reason";
    EXPECT_LT(ATVC_TRCOUNT(ch), 80000);
    int fd = ::open(p.c_str(), O_RDONLY);
    VC_IOTT io{IO_CHAIN_LAST, 0, fd, nullptr, 0, -1, nullptr, nullptr};
    // Asynchronous, so that this thread is free to stop it. io and fd must stay valid until the
    // completion event has been fetched.
    ASSERT_EQ(vc_play(ch, &io, nullptr, MD_RATE8K | MD_PCM_MULAW | EV_ASYNC), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(vc_stopch(ch, 0), 0);
    long left = kq_waitevt(5000);
    ASSERT_NE(left, -1);
    EXPECT_EQ(kq_getevttype(), VCEV_PLAY);
    EXPECT_EQ(ATVC_TERMMSK(ch), 0x100);
    ::close(fd);
}

// The digits on the line end a play or a record by the rules of a
// collection: a count (0: none), the terminating digit and no other, the
// inter-digit time after a digit; the maximum time is in units of 10 ms.
TEST_F(SimMedia, TerminationsEndAPlayOrARecordAsTheyEndACollection) {
    start();
    int ch = open_channel("vcxxB1C2");  // paced: 80000 bytes last 10 s
    ASSERT_GT(ch, 0);
    Bytes source = pattern(80000), sink(80000);
    constexpr unsigned short kCount = 1, kInterDigit = 5, kMaxTime = 6, kTermDigit = 7;
    // Termination number n is reported as bit n - 1: number 1 gives 0x1, 5 gives 0x10, 6 gives
    // 0x20 and 7 gives 0x40. Where a table has two entries, the reason tells which one ended the
    // operation.
    struct Case {
        const char *what;
        std::vector<DV_TPT> tpt;
        const char *line;  // nullptr: nothing on the line
        long reason;
    } cases[] = {
        {"count", tpt_table({{kCount, 2}}), "12", 0x1},
        {"terminating digit", tpt_table({{kTermDigit, '#'}}), "1#", 0x40},
        {"another digit does not terminate", tpt_table({{kTermDigit, '#'}, {kCount, 2}}), "12", 0x1},
        {"a count of 0 counts nothing", tpt_table({{kCount, 0}, {kTermDigit, '9'}}), "19", 0x40},
        {"inter-digit time", tpt_table({{kInterDigit, 20}, {kCount, 9}}), "3", 0x10},
        {"maximum time", tpt_table({{kMaxTime, 30}}), nullptr, 0x20},
    };
    constexpr int kDataBytes = 80000;  // 10 s at 8 kHz
    for (bool record : {false, true}) {
        for (auto &c : cases) {
            SCOPED_TRACE(std::string(record ? "record: " : "play: ") + c.what);
            VC_IOTT io{IO_MEM | IO_CHAIN_LAST,
                       0,
                       -1,
                       reinterpret_cast<char *>(record ? sink.data() : source.data()),
                       0,
                       kDataBytes,
                       nullptr,
                       nullptr};
            // A copy for each run, so that nothing the call does to the table can reach the record
            // pass, which uses the same cases again.
            auto t = c.tpt;
            unsigned short mode = MD_RATE8K | MD_PCM_MULAW | EV_ASYNC;
            ASSERT_EQ(record ? vc_rec(ch, &io, t.data(), mode) : vc_play(ch, &io, t.data(), mode), 0)
                << ATDV_LASTERR(ch);
            // The operation is already running when the digits arrive. The test for null also
            // matters because appending a null pointer to a string is undefined.
            if (c.line) {
                EXPECT_EQ(control(std::string("digits vcxxB1C2 ") + c.line), "ok");
            }
            ASSERT_NE(kq_waitevt(5000), -1);
            EXPECT_EQ(kq_getevttype(), record ? VCEV_RECORD : VCEV_PLAY);
            EXPECT_EQ(ATVC_TERMMSK(ch), c.reason);
            // (kvsim keeps the real pace: on a loaded machine a termination
            // can come late, but always before the data runs out.)
            EXPECT_LT(ATVC_TRCOUNT(ch), kDataBytes) << "before the end of the data";
            // 30 units are 300 ms, about 2400 bytes. Were they taken as milliseconds, only about
            // 240 bytes would pass, well under the bound.
            if (c.reason == 0x20) {
                EXPECT_GT(ATVC_TRCOUNT(ch), 800) << "0.3 s of 8 kHz mu-law, not 3 ms";
            }
        }
    }
}

TEST_F(SimMedia, AsyncPlaysOnSeveralChannelsAllComplete) {
    start();
    const char *names[] = {"vcxxB1C1", "vcxxB1C3", "vcxxB1C4"};
    Bytes data = pattern(20000);
    std::vector<int> chans;
    // Sized in advance: the running plays hold pointers to the elements, which a growing vector
    // would move.
    std::vector<VC_IOTT> ios(3);
    for (int i = 0; i < 3; ++i) {
        int c = open_channel(names[i]);
        ASSERT_GT(c, 0);
        chans.push_back(c);
        ios[i] =
            VC_IOTT{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(data.data()), 0, 20000, nullptr, nullptr};
        ASSERT_EQ(vc_play(c, &ios[i], nullptr, MD_RATE8K | EV_ASYNC), 0);
    }
    std::vector<int> done;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(kq_waitevt(10000), -1);
        EXPECT_EQ(kq_getevttype(), VCEV_PLAY);
        done.push_back(static_cast<int>(kq_getevtdev()));
    }
    // The plays may finish in any order, so both lists are sorted. Equality then means one event
    // from each channel, with none missing or doubled.
    std::sort(done.begin(), done.end());
    std::sort(chans.begin(), chans.end());
    EXPECT_EQ(done, chans);
    for (int c : chans)
        EXPECT_EQ(ATVC_TRCOUNT(c), 20000);
}

// Set before the play starts, since the read callback has no argument for a delay.
long g_sleep_ms;
int slow_read(int fd, char *b, unsigned n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(g_sleep_ms));
    return static_cast<int>(::read(fd, b, n));
}

TEST_F(SimMedia, UnderrunsOfFedAndStarvedChannels) {
    start();
    int ch = open_channel("vcxxB1C2");
    ASSERT_GT(ch, 0);
    spill(path("paced.vox"), pattern(16000));
    std::string p = path("paced.vox");
    ASSERT_EQ(vc_playf(ch, p.data(), nullptr, MD_RATE8K | MD_PCM_MULAW), 0);
    // count gives -1 when the key is missing from the answer, so the comparison with 0 also proves
    // that the count was reported.
    EXPECT_EQ(count("vcxxB1C2", "underruns"), 0) << "a fed channel never starves";
    EXPECT_EQ(count("vcxxB1C2", "played"), 16000);
    // Each read takes three times as long as its buffer lasts on the line.
    VC_UIO slow{slow_read, uwrite, useek}, old{};
    ASSERT_EQ(vc_setdevuio(ch, &slow, &old), 0);
    // The buffer size is a global of the library that outlasts this test, so it is saved here and
    // put back after the play.
    unsigned saved = _vc_playbuf_sz;
    _vc_playbuf_sz = 1024;
    // Must follow the change of buffer size. At 8 bytes per millisecond 1024 bytes last 128 ms, so
    // each read sleeps 384 ms at a time scale of 1, and the factor keeps that ratio at other
    // scales.
    g_sleep_ms = static_cast<long>(3.0 * _vc_playbuf_sz / 8 * kvrn_timescale());
    int fd = ::open(p.c_str(), O_RDONLY);
    // IO_USERIO routes the reads through slow_read. The 12000 bytes need about a dozen buffers,
    // which gives the line many chances to run dry.
    VC_IOTT io{IO_CHAIN_LAST | IO_USERIO, 0, fd, nullptr, 0, 12000, nullptr, nullptr};
    ASSERT_EQ(vc_play(ch, &io, nullptr, MD_RATE8K | MD_PCM_MULAW), 0);
    EXPECT_GT(count("vcxxB1C2", "underruns"), 0);
    _vc_playbuf_sz = saved;
    ::close(fd);
    vc_setdevuio(ch, &old, &slow);
}

}  // namespace
}  // namespace vtest
