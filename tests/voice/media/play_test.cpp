// Plays against the scripted driver: the play command with its first
// buffer, the data the board asks for, the completion, the mode table, the
// WAVE header's coding and rate, and the failures that must give the
// channel back.
#include <atomic>

#include "play_fixture.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

// Values wrap at 256, so a slice of a longer run can be named by its offset: seq(44, 256) gives 0
// to 43, the same bytes as positions 256 to 299 of seq(300).
Bytes seq(unsigned n, unsigned from = 0) {
    Bytes b(n);
    for (unsigned i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(from + i);
    return b;
}

// The entry only points at buf, so the buffer must outlive the operation. The code defaults to the
// last entry, and a chain passes IO_CHAIN_NEXT for the entries before it. Fields not named here
// stay zero.
VC_IOTT mem_entry(unsigned char *buf, int len, unsigned short code = IO_CHAIN_LAST) {
    VC_IOTT e{};
    e.io_type = static_cast<unsigned short>(IO_MEM | code);
    e.io_fhandle = -1;
    e.io_bufp = reinterpret_cast<char *>(buf);
    e.io_length = len;
    return e;
}

// The expected play command with first as its data. The mode word is split low byte first over 165
// and 166, so 0x4008 would be 0x08 then 0x40.
Shape play_shape(uint16_t mode, uint8_t coding, uint8_t rate, Bytes first) {
    return Shape{MT_BULK,
                 MC_PLAY,
                 2,
                 1,
                 {{0xA0, 7, 1}},
                 {{164, 2}, {165, mode & 0xFF}, {166, mode >> 8}, {167, 1}, {168, coding}, {169, rate}},
                 std::move(first)};
}

// Play adds nothing to the fixture. The tests rely on its SetUp cutting the play buffer to 128
// bytes, from which the buffer sizes below follow.
class Play : public PlayFake {};

// The 300 bytes go out as 128, 128 and 44. The second buffer crosses from one entry into the next:
// 72 bytes end the first entry of 200, and 56 come from the second.
TEST_F(Play, FirstBufferInTheCommandThenMoreAndLastData) {
    Bytes src = seq(300);
    VC_IOTT t[2] = {mem_entry(src.data(), 200, IO_CHAIN_NEXT), mem_entry(src.data() + 200, 100)};
    // The synchronous call blocks until its completion, so it runs on its own thread while this
    // one plays the driver and answers each message in turn.
    auto fut = std::async(std::launch::async, [&] { return vc_play(ch, t, nullptr, MD_RATE8K | MD_PCM_MULAW); });
    auto m = started(CS_PLAY);
    ASSERT_TRUE(m);
    expect_shape(*m, play_shape(0, 7, DRT_8KHZ, seq(128)), "play");
    auto d1 = more();
    ASSERT_TRUE(d1);
    EXPECT_EQ(d1->msg_type(), MT_BULK);
    EXPECT_EQ(d1->ident(), MC_MOREDATA);
    EXPECT_EQ(*d1->data, seq(128, 128));
    auto d2 = more();
    ASSERT_TRUE(d2);
    // The buffer that exhausts the chain is marked MC_LASTDATA: after 256 bytes only 44 are left,
    // fewer than a full buffer.
    EXPECT_EQ(d2->ident(), MC_LASTDATA);
    EXPECT_EQ(*d2->data, seq(44, 256));
    // The termination word and the count are the board's to give. The checks below expect 0x40 and
    // 300 to come back through the channel attributes.
    complete(*m, MC_PLAY, KV_PLAYCMPLT, 0x40, 300);
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), 0);
    EXPECT_EQ(ATVC_TERMMSK(ch), 0x40);
    EXPECT_EQ(ATVC_TRCOUNT(ch), 300);
}

// With a length of zero there is nothing to play, yet the command still carries a byte. The byte
// must not show up in the results: the count reads 0 and the termination is the byte count.
TEST_F(Play, EmptyChainSendsOneByteAndAsyncReturnsAfterTheSend) {
    unsigned char none[1] = {0x77};
    VC_IOTT e = mem_entry(none, 0);
    auto fut = std::async(std::launch::async, [&] { return vc_play(ch, &e, nullptr, MD_RATE8K | EV_ASYNC); });
    auto m = started(CS_PLAY);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->data);
    EXPECT_EQ(m->data->size(), 1u) << "one byte all the same";
    EXPECT_EQ(kvsim::get_u16le(*m->ctl, 165), 0) << "EV_ASYNC is not sent";
    // The call returns here although no completion has been sent yet. The count is read in that
    // gap, and the completion then arrives as a queued event instead of a return value.
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(ATVC_TRCOUNT(ch), 0);
    complete(*m, MC_PLAY, KV_PLAYCMPLT, 0x01, 1);
    auto ev = next_event();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, VCEV_PLAY);
    EXPECT_EQ(ATVC_TERMMSK(ch), TM_BYTECOUNT) << "nothing was played";
}

// The mode table: the word sent at 165 and the coding and rate at 168.
TEST_F(Play, ModeBitsChooseCodingAndRate) {
    // Mode is what the caller passes, word what must arrive at 165. The bits are moved, not
    // copied: 0x4001 sends 0x0008. In 0x6000 both rate bits are set, and the 6 kHz one decides the
    // rate. Each mode has 0x4000 or 0x2000, since a record without rate bits would first ask for
    // the channel's rate and upset the script.
    struct Case {
        bool record;
        uint16_t mode, word;
        uint8_t coding, rate;
    } cases[] = {
        {false, 0x4000, 0x0000, 1, DRT_8KHZ}, {false, 0x6000, 0x4000, 1, DRT_6KHZ},
        {false, 0x4120, 0x0000, 3, DRT_8KHZ}, {false, 0x4100, 0x0000, 7, DRT_8KHZ},
        {false, 0x4001, 0x0008, 1, DRT_8KHZ}, {false, 0x4080, 0x8000, 5, 0},
        {true, 0x4300, 0x0000, 1, DRT_8KHZ},  {true, 0x4200, 0x0000, 0xFF, DRT_8KHZ},
        {true, 0x4040, 0x0020, 1, DRT_8KHZ},  {true, 0x4020, 0x0000, 3, DRT_8KHZ},
        {true, 0x4120, 0x0000, 3, DRT_8KHZ},  {true, 0x4100, 0x0000, 7, DRT_8KHZ},
        {true, 0x4800, 0x2000, 1, DRT_8KHZ},  {true, 0x2001, 0x0008, 1, DRT_6KHZ},
    };
    unsigned char buf[4] = {1, 2, 3, 4};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.record) + "/" + std::to_string(c.mode));
        VC_IOTT e = mem_entry(buf, 4);
        auto fut = std::async(std::launch::async, [&] {
            return c.record ? vc_rec(ch, &e, nullptr, c.mode) : vc_play(ch, &e, nullptr, c.mode);
        });
        auto m = started(c.record ? CS_RECORD : CS_PLAY);
        ASSERT_TRUE(m);
        const Bytes &b = *m->ctl;
        EXPECT_EQ(b[164], c.record ? 1 : 2);
        EXPECT_EQ(kvsim::get_u16le(b, 165), c.word);
        EXPECT_EQ(b[167], 1);
        EXPECT_EQ(b[168], c.coding);
        EXPECT_EQ(b[169], c.rate);
        // A record command has the same layout as a play but carries no data. Its operation byte
        // is 1 instead of 2, and it adds the byte budget at 148, here the 4 bytes of the entry.
        if (c.record) {
            expect_shape(
                *m,
                Shape{MT_BULK,
                      MC_RECORD,
                      2,
                      1,
                      {{0xA0, 8, 1}},
                      {{164, 1}, {165, c.word & 0xFF}, {166, c.word >> 8}, {167, 1}, {168, c.coding}, {169, c.rate}},
                      std::nullopt},
                "record");
            EXPECT_EQ(kvsim::get_u32le(b, 148), 4u);
            complete(*m, MC_RECORD, KV_RECORD, 0x01);
        } else {
            complete(*m, MC_PLAY, KV_PLAYCMPLT, 0x01, 4);
        }
        EXPECT_EQ(fut.get(), 0);
        drv.discard();
    }
}

// The mode passed is 0, so coding and rate can come only from the file's format block. Tag 7 at
// 8000 Hz must give coding 7 and DRT_8KHZ, and tag 1 at 11025 Hz coding 8 and DRT_11KHZ.
TEST_F(Play, WaveHeaderGivesCodingAndRate) {
    struct Case {
        Fmt f;
        uint8_t coding, rate;
    } cases[] = {
        {{7, 1, 8000, 8, 1}, 7, DRT_8KHZ},      {{6, 1, 6000, 8, 1}, 3, DRT_6KHZ},
        {{1, 1, 11025, 8, 1}, 8, DRT_11KHZ},    {{0x17, 1, 6000, 4, 0}, 1, DRT_6KHZ},
        {{0x31, 1, 8000, 0, 65}, 13, DRT_8KHZ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.f.tag);
        write_file("p.wav", wave(c.f, 200, 3));
        std::string p = path("p.wav");
        auto fut = std::async(std::launch::async, [&] { return vc_playwav(ch, p.data(), nullptr, 0); });
        auto m = started(CS_PLAY);
        ASSERT_TRUE(m);
        expect_shape(*m, play_shape(0, c.coding, c.rate, seq(128)), "play");
        // Of the 200 sample bytes 128 went with the command. The remaining 72 start at value 128
        // and already form the last buffer, so a single request ends the data.
        auto last = more();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->ident(), MC_LASTDATA);
        EXPECT_EQ(*last->data, seq(72, 128)) << "the samples, not a byte past the data chunk";
        complete(*m, MC_PLAY, KV_PLAYCMPLT, 0x01, 200);
        EXPECT_EQ(fut.get(), 0);
        drv.discard();
    }
}

// A refused file sends nothing and leaves the channel as it was.
TEST_F(Play, RefusedWaveFilesSendNoPlay) {
    struct Case {
        const char *what;
        WaveBytes file;
        int err;
    } cases[] = {
        {"44.1 kHz stereo", wave({1, 2, 44100, 16, 4}, 100), EVC_NOSUPPORT},
        {"not RIFF", WaveBytes(64, 'x'), EVC_BADWAVEFILE},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("bad.wav", c.file);
        std::string p = path("bad.wav");
        auto fut = std::async(std::launch::async, [&] { return vc_playwav(ch, p.data(), nullptr, 0); });
        // The header is judged only after the claim and the terminations, so both must be answered
        // here before the call can fail. The channel is held by then and has to be given back.
        claim(CS_PLAY);
        terms();
        EXPECT_EQ(fut.get(), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), c.err);
        EXPECT_TRUE(given_back_after(20));
        for (auto &x : drv.history())
            EXPECT_NE(x.ident(), MC_PLAY);
        drv.discard();
    }
    // From here the calls run on the test's own thread, where nobody answers the driver. Each must
    // be refused before its first message, which the last check confirms for all of them together.
    std::string nofile = path("absent.wav");
    EXPECT_EQ(vc_playwav(ch, nofile.data(), nullptr, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM);
    EXPECT_EQ(vc_playwav(ch, nofile.data(), nullptr, EV_ASYNC), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM) << "file operations are synchronous only";
    unsigned char m[4];
    VC_IOTT e = mem_entry(m, 4);
    VC_XPB wav{FILE_FORMAT_WAVE, 8, DRT_11KHZ, 8, 0};
    EXPECT_EQ(vc_playiottdata(ch, &e, nullptr, &wav, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADIOTT) << "a WAVE play from memory";
    // A length of -1 means up to the end of the file. Memory has no such end, so the entry is
    // refused instead of being read without limit.
    VC_IOTT endless = mem_entry(m, -1);
    EXPECT_EQ(vc_play(ch, &endless, nullptr, MD_RATE8K), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADIOTT) << "a memory entry without an end";
    EXPECT_FALSE(drv.next_message(50ms));
}

// The result is one past whatever offset was asked for, so no seek through this function can land
// where the library wanted it.
long g_bad_seek(int, long off, int) { return off + 1; }
int g_read(int fd, char *b, unsigned n) { return static_cast<int>(::read(fd, b, n)); }
int g_write(int fd, char *b, unsigned n) { return static_cast<int>(::write(fd, b, n)); }

// A user-I/O entry whose seek lands elsewhere: the play fails before its
// command, after the claim, the flush, the terminations and a stop, and the
// channel is given back.
TEST_F(Play, UserSeekToTheWrongOffsetFailsBeforeTheCommand) {
    // The user's functions are set per channel. The previous set is kept in old and put back at
    // the end of the test.
    VC_UIO mine{g_read, g_write, g_bad_seek}, old{};
    ASSERT_EQ(vc_setdevuio(ch, &mine, &old), 0);
    write_file("u.vox", seq(50));
    int fd = ::open(path("u.vox").c_str(), O_RDONLY);
    VC_IOTT e{};
    e.io_type = IO_CHAIN_LAST | IO_USERIO;
    e.io_fhandle = fd;
    e.io_length = -1;
    auto fut = std::async(std::launch::async, [&] { return vc_play(ch, &e, nullptr, MD_RATE8K); });
    claim(CS_PLAY);
    terms();
    auto stop = drv.expect_message();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->ident(), MC_STOP);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADIOTT);
    // The idle-state message is not awaited: it may still be on its way.
    std::vector<uint16_t> idents;
    // The call can return before the driver has recorded the idle state, so the history is polled
    // up to 200 times at 10 ms, about two seconds, until that message is the last one.
    for (int tries = 0; tries < 200; ++tries) {
        idents.clear();
        for (auto &x : drv.history())
            idents.push_back(x.ident());
        if (!idents.empty() && idents.back() == MC_IDLESTATE)
            break;
        std::this_thread::sleep_for(10ms);
    }
    // Only the last five messages are compared, as the history may begin with older ones. The size
    // check comes first because stepping back five from the end of a shorter list would be
    // undefined.
    std::vector<uint16_t> want = {MC_STATE, MC_FLUSH, MC_CHCMD, MC_STOP, MC_IDLESTATE};
    ASSERT_GE(idents.size(), want.size());
    EXPECT_EQ(std::vector<uint16_t>(idents.end() - 5, idents.end()), want) << "no play command";
    ::close(fd);
    ASSERT_EQ(vc_setdevuio(ch, &old, &mine), 0);
}

// Set by the test's thread and taken inside the library's read callback, which may run on another
// thread, hence atomic.
std::atomic<bool> g_fail_next{false};
// The callback is used as a trigger. The first buffer is read after the claim and terminations
// have gone out but before the play command, so arming the failure here hits that command alone.
// The exchange disarms it, and later reads leave the driver working.
int failing_read(int fd, char *b, unsigned n) {
    if (g_fail_next.exchange(false))
        kv_fail_putmsg(100, EAGAIN);  // every try of the play command's put
    return static_cast<int>(::read(fd, b, n));
}
// A true seek, so the library's check of the offset passes and the play gets as far as its read.
long plain_seek(int fd, long off, int whence) { return static_cast<long>(::lseek(fd, off, whence)); }

// A play command the driver never took, or refused, leaves the send side
// idle: the next play starts.
TEST_F(Play, FailedSendsGiveTheChannelBack) {
    VC_UIO mine{failing_read, g_write, plain_seek}, old{};
    ASSERT_EQ(vc_setdevuio(ch, &mine, &old), 0);
    write_file("u.vox", seq(50));
    int fd = ::open(path("u.vox").c_str(), O_RDONLY);
    VC_IOTT e{};
    e.io_type = IO_CHAIN_LAST | IO_USERIO;
    e.io_fhandle = fd;
    e.io_length = -1;
    // Armed before the call starts, so that the very first read finds it set.
    g_fail_next = true;
    auto fut = std::async(std::launch::async, [&] { return vc_play(ch, &e, nullptr, MD_RATE8K); });
    claim(CS_PLAY);
    terms();
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_SYSTEM);
    EXPECT_TRUE(given_back_after(20));
    drv.discard();
    auto again = std::async(std::launch::async, [&] { return vc_play(ch, &e, nullptr, MD_RATE8K); });
    auto m = started(CS_PLAY);
    ASSERT_TRUE(m) << "not refused as busy";
    EXPECT_EQ(m->ident(), MC_PLAY);
    // The second failure is of another kind: the driver took the command and then refused it. The
    // third play below shows that this path frees the send side as well.
    drv.send(m->conn, kvfake::error_reply(*m, 5));
    EXPECT_EQ(again.get(), -1);
    drv.discard();
    auto third = std::async(std::launch::async, [&] { return vc_play(ch, &e, nullptr, MD_RATE8K); });
    auto m3 = started(CS_PLAY);
    ASSERT_TRUE(m3) << "a refused command left the side idle too";
    complete(*m3, MC_PLAY, KV_PLAYCMPLT, 0x01, 50);
    EXPECT_EQ(third.get(), 0);
    ::close(fd);
    ASSERT_EQ(vc_setdevuio(ch, &old, &mine), 0);
}

TEST_F(Play, BusyChannels) {
    unsigned char b[4] = {};
    VC_IOTT e = mem_entry(b, 4);
    // A channel another operation holds: the claim finds it recording.
    auto fut = std::async(std::launch::async, [&] { return vc_play(ch, &e, nullptr, MD_RATE8K); });
    // Asked for a play, the claim is told the channel is recording. The terminations are not
    // answered because they must never be sent.
    claim(CS_PLAY, CS_RECORD);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    EXPECT_FALSE(drv.next_message(50ms)) << "nothing more, not even a give-back";
    // A play running: refused before any message.
    auto p = std::async(std::launch::async, [&] { return vc_play(ch, &e, nullptr, MD_RATE8K | EV_ASYNC); });
    auto m = started(CS_PLAY);
    ASSERT_TRUE(m);
    EXPECT_EQ(p.get(), 0);
    // Called directly because no answer is needed: the library knows from its own state that a
    // play is running. The completion sent afterwards belongs to the first play and ends it.
    EXPECT_EQ(vc_play(ch, &e, nullptr, MD_RATE8K), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    EXPECT_FALSE(drv.next_message(50ms));
    complete(*m, MC_PLAY, KV_PLAYCMPLT, 0x01, 4);
    auto ev = next_event();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, VCEV_PLAY);
    drv.discard();
}

// PM_TXRX asks for a record to follow the play, which needs one prepared beforehand. The refusal
// comes between the claim and the terminations, so the give-back follows the state message
// directly.
TEST_F(Play, PlayThenRecordWithoutAPreparedRecordIsRefused) {
    unsigned char b[4] = {};
    VC_IOTT e = mem_entry(b, 4);
    auto fut = std::async(std::launch::async, [&] { return vc_play(ch, &e, nullptr, MD_RATE8K | PM_TXRX); });
    claim(CS_PLAY);
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_TRUE(given_back_after(0, MC_STATE));
    drv.discard();
}

}  // namespace
}  // namespace vtest
