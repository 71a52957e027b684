// Records against the scripted driver: the record command and its budget,
// record data stored through the chain, WAVE files written and patched, the
// two-slot record, play then record, and the failures that give the channel
// back.
#include "play_fixture.h"

namespace vtest {
namespace {

using namespace std::chrono_literals;

// Adds the answers that plain plays and records do not need: the opening exchange of a
// play-then-record, and the reply to a listen.
class Record : public PlayFake {
protected:
    // vc_TxRxIottData's first messages: the channel's state is read, the
    // receive format word set; then the prepared record's terminations.
    std::optional<kvfake::Message> prompted_terms() {
        // Messages are told apart by what they are, not by their order. At most four are looked
        // at, so an exchange that never reaches the terminations yields nullopt instead of
        // looping.
        for (int i = 0; i < 4; ++i) {
            auto x = drv.expect_message();
            if (!x)
                return std::nullopt;
            if (x->ident() == MC_STATE) {
                // The state is a little-endian word at offset 4 of the reply's data. Idle lets the
                // caller go on to its parameter set.
                Bytes found(8, 0);
                kvsim::put_u16le(found, 4, CS_IDLE);
                drv.send(x->conn, kvfake::reply(*x, MC_STATE, {}, found));
            } else if (x->kv_cmd() == 20) {
                // Handed back without a reply, so the test can inspect it. The caller then goes
                // straight on to the play's own claim.
                return x;
            } else {
                EXPECT_EQ(x->kv_cmd(), 23) << "the parameter set";
                EXPECT_EQ(*x->data, (Bytes{0x31, 0x02, 0x16, 0x00})) << "rate code 0, receive data mode 0x16";
                drv.send(x->conn, kvfake::reply(*x, 0, area(22)));
            }
        }
        return std::nullopt;
    }
    // The switching handler's answer (status lstat) to a listen.
    void answer_listen(uint8_t lstat) {
        auto m = drv.expect_message();
        ASSERT_TRUE(m);
        ASSERT_EQ(m->ident(), MC_BDMSG);
        EXPECT_EQ(m->kv_cmd(), 3);
        drv.send(m->conn, kvfake::reply(*m, 0, area(m->kv_cmd(), lstat, 0, 0, m->cmd_byte(6))));
    }
};

// Each record message gets its own fill value, so the buffers show afterwards which message a byte
// came from.
Bytes fill(unsigned n, uint8_t v) { return Bytes(n, v); }

// The two messages do not line up with the two entries. The first 150 bytes fill a and half of b,
// and the next 50 fill the rest of b, which uses up the budget of 200 exactly.
TEST_F(Record, DataIsStoredThroughTheChain) {
    unsigned char a[100], b[100];
    std::memset(a, 0, sizeof a);
    std::memset(b, 0, sizeof b);
    VC_IOTT t[2] = {};
    t[0] = VC_IOTT{IO_MEM | IO_CHAIN_NEXT, 0, -1, reinterpret_cast<char *>(a), 0, 100, nullptr, nullptr};
    t[1] = VC_IOTT{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(b), 0, 100, nullptr, nullptr};
    VC_XPB x{FILE_FORMAT_VOX, 7, DRT_8KHZ, 8, 0};
    auto fut = std::async(std::launch::async, [&] { return vc_reciottdata(ch, t, nullptr, &x, 0); });
    auto m = started(CS_RECORD);
    ASSERT_TRUE(m);
    EXPECT_EQ(kvsim::get_u32le(*m->ctl, 148), 200u) << "the chain's budget";
    record_data(fill(150, 0x11));
    record_data(fill(50, 0x22), MC_LASTDATA);
    // No count is passed, so the completion reports 0. The 200 expected from ATVC_TRCOUNT must
    // therefore come from the data stored and not from the board's word.
    complete(*m, MC_RECORD, KV_RECORD, 0x200);
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(Bytes(a, a + 100), fill(100, 0x11));
    EXPECT_EQ(Bytes(b, b + 50), fill(50, 0x11));
    EXPECT_EQ(Bytes(b + 50, b + 100), fill(50, 0x22));
    EXPECT_EQ(ATVC_TRCOUNT(ch), 200);
}

TEST_F(Record, WaveFileIsWrittenAndPatched) {
    std::string p = path("r.wav");
    VC_XPB x{FILE_FORMAT_WAVE, 7, DRT_8KHZ, 8, 0};
    // The call takes a path and no length, so the budget cannot come from an entry's size and the
    // library's maximum is sent instead.
    auto fut = std::async(std::launch::async, [&] { return vc_recwav(ch, p.data(), nullptr, &x, 0); });
    auto m = started(CS_RECORD);
    ASSERT_TRUE(m);
    EXPECT_EQ(kvsim::get_u32le(*m->ctl, 148), unsigned(VC_MAXRECLEN)) << "a to-end-of-file entry";
    EXPECT_EQ(m->ctl->at(168), 7);
    EXPECT_EQ(m->ctl->at(169), DRT_8KHZ);
    record_data(fill(300, 0x33));
    complete(*m, MC_RECORD, KV_RECORD, 0x200);
    EXPECT_EQ(fut.get(), 0);
    WaveBytes f = read_file("r.wav");
    // The header takes 46 bytes: 12 for RIFF, 26 for a format chunk with an 18-byte body and 8 for
    // the data chunk's head. With 300 samples that makes 346. The size at 4 leaves out its own
    // first 8 bytes, giving 338, and the one at 42 counts samples only. Both are known only once
    // the record has ended.
    ASSERT_EQ(f.size(), 346u);
    EXPECT_EQ(kvsim::get_u32le(f, 4), 338u);
    EXPECT_EQ(kvsim::get_u32le(f, 42), 300u);
    EXPECT_EQ(kvsim::get_u16le(f, 20), 7);
    EXPECT_EQ(kvsim::get_u32le(f, 24), 8000u);
    EXPECT_EQ(WaveBytes(f.begin() + 46, f.end()), WaveBytes(300, 0x33));
    // Without a format block: 8-bit PCM at 11025 Hz.
    auto fut2 = std::async(std::launch::async, [&] { return vc_recwav(ch, p.data(), nullptr, nullptr, 0); });
    auto m2 = started(CS_RECORD);
    ASSERT_TRUE(m2);
    // This record ends without any data. The same path is used again, so a length of 46 also
    // proves that the 300 earlier samples were dropped.
    complete(*m2, MC_RECORD, KV_RECORD, 0x200);
    EXPECT_EQ(fut2.get(), 0);
    f = read_file("r.wav");
    ASSERT_EQ(f.size(), 46u);
    EXPECT_EQ(kvsim::get_u16le(f, 20), 1);
    EXPECT_EQ(kvsim::get_u32le(f, 24), 11025u);
    EXPECT_EQ(kvsim::get_u16le(f, 32), 1);
}

// A refused append or format: no record command, the channel given back and
// the set-up's code as the last error.
TEST_F(Record, RefusedSetupsGiveTheChannelBack) {
    write_file("a.wav", wave({7, 1, 8000, 8, 1}, 10));
    // All the cases share this descriptor, opened for writing, so a stray write by any of them
    // would show in the comparison at the end.
    int fd = ::open(path("a.wav").c_str(), O_RDWR);
    struct Case {
        const char *what;
        VC_XPB x;
        unsigned short type;
        int err;
    } cases[] = {
        {"rate differs", {FILE_FORMAT_WAVE, 7, DRT_6KHZ, 8, 0}, IO_CHAIN_LAST | IO_WAVEAPPEND, EVC_XPBPARM},
        {"rate without Hz", {FILE_FORMAT_WAVE, 7, 100, 8, 0}, IO_CHAIN_LAST, EVC_XPBPARM},
        {"coding without a tag", {FILE_FORMAT_WAVE, 5, DRT_8KHZ, 8, 0}, IO_CHAIN_LAST, EVC_XPBPARM},
        {"unknown file format", {7, 7, DRT_8KHZ, 8, 0}, IO_CHAIN_LAST, EVC_XPBPARM},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        VC_IOTT e{c.type, 0, fd, nullptr, 0, -1, nullptr, nullptr};
        auto fut = std::async(std::launch::async, [&] { return vc_reciottdata(ch, &e, nullptr, &c.x, 0); });
        // Only the claim is answered. The format is checked before the terminations are sent, so
        // the give-back comes right after the state message.
        claim(CS_RECORD);
        EXPECT_EQ(fut.get(), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), c.err);
        EXPECT_TRUE(given_back_after(0, MC_STATE));
        for (auto &x : drv.history())
            EXPECT_NE(x.ident(), MC_RECORD);
        // The format block belongs to the caller and may vanish after the return, so the channel
        // must not keep a pointer to it.
        EXPECT_EQ(attr()->lpRecordXpb, nullptr);
        drv.discard();
    }
    ::close(fd);
    EXPECT_EQ(read_file("a.wav"), wave({7, 1, 8000, 8, 1}, 10)) << "a refused append writes nothing";
}

// The script fixes the order: claim, listen, terminations, record. Listening before the claim
// would change the routing of a channel that another operation may hold.
TEST_F(Record, TwoSlotRecordListensOnceTheChannelIsClaimed) {
    unsigned char buf[64] = {};
    VC_IOTT e{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(buf), 0, 64, nullptr, nullptr};
    int slots[2] = {5, 9};
    SC_TSINFO ts{2, slots};
    VC_XPB x{FILE_FORMAT_VOX, 7, DRT_8KHZ, 8, 0};
    auto fut = std::async(std::launch::async, [&] { return vc_mreciottdata(ch, &e, nullptr, &x, 0, &ts); });
    claim(CS_RECORD);
    answer_listen(0);
    terms();
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ident(), MC_RECORD);
    // The second slot travels as its number plus one in a little-endian word, so slot 9 is sent as
    // 10 and 0.
    EXPECT_EQ(m->ctl->at(170), 10);
    EXPECT_EQ(m->ctl->at(171), 0);
    complete(*m, MC_RECORD, KV_RECORD, 0x200);
    EXPECT_EQ(fut.get(), 0);
    drv.discard();
    // A failing listen takes the failure exit: the channel is given back.
    auto bad = std::async(std::launch::async, [&] { return vc_mreciottdata(ch, &e, nullptr, &x, 0, &ts); });
    claim(CS_RECORD);
    // The claim has succeeded by now, so a refused listen has something to undo. The give-back is
    // looked for after the listen, as no terminations were sent.
    answer_listen(81);
    EXPECT_EQ(bad.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_TRUE(given_back_after(3, MC_BDMSG));
    drv.discard();
    // Busy before any message: the listen is not re-routed.
    auto busy = std::async(std::launch::async, [&] { return vc_mreciottdata(ch, &e, nullptr, &x, 0, &ts); });
    claim(CS_RECORD, CS_PLAY);
    EXPECT_EQ(busy.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    EXPECT_FALSE(drv.next_message(50ms));
    // One slot is refused on the arguments alone, before any message, so the call needs no thread
    // of its own.
    SC_TSINFO one{1, slots};
    EXPECT_EQ(vc_mreciottdata(ch, &e, nullptr, &x, 0, &one), -1) << "a two-slot record needs two";
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
}

TEST_F(Record, OlderTwoSlotRecord) {
    unsigned char buf[64] = {};
    VC_IOTT e{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(buf), 0, 64, nullptr, nullptr};
    // Slot 300 does not fit in a byte, so the expected 301 checks both bytes of the word: 0x2D and
    // 0x01.
    int slots[2] = {5, 300};
    SC_TSINFO ts{2, slots};
    auto fut = std::async(std::launch::async, [&] { return vc_recm(ch, &e, nullptr, 0x21, &ts); });
    claim(CS_RECORD);
    answer_listen(0);
    terms();
    auto m = drv.expect_message();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ident(), MC_RECORD);
    EXPECT_EQ(kvsim::get_u16le(*m->ctl, 165), 0x4008) << "0x20 moved to 0x4000, 0x1 to 0x8";
    EXPECT_EQ(m->ctl->at(168), 0) << "the rate is the channel's";
    EXPECT_EQ(kvsim::get_u16le(*m->ctl, 170), 301);
    record_data(fill(64, 0x44), MC_LASTDATA);
    complete(*m, MC_RECORD, KV_RECORD, 0x200);
    EXPECT_EQ(fut.get(), 0);
    EXPECT_EQ(Bytes(buf, buf + 64), fill(64, 0x44)) << "data that came at once after the send was taken";
    drv.discard();
}

// Play then record: the prompted terminations, then command 28 with the
// receive budget; the play half completes as 144, the record half as 145,
// recorded through the application's receive chain.
TEST_F(Record, PlayThenRecord) {
    // The receive entries hold 30 bytes each, so the budget is 60. The data comes as 40 and 20:
    // the first message fills rx1 and 10 bytes of rx2, the second the remaining 20.
    unsigned char tx[10];
    std::memset(tx, 0x5A, sizeof tx);
    unsigned char rx1[30] = {}, rx2[30] = {};
    VC_IOTT txe{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(tx), 0, 10, nullptr, nullptr};
    VC_IOTT rxe[2] = {{IO_MEM | IO_CHAIN_NEXT, 0, -1, reinterpret_cast<char *>(rx1), 0, 30, nullptr, nullptr},
                      {IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(rx2), 0, 30, nullptr, nullptr}};
    // The two modes travel separately. The send mode 0x15 goes into the play command at 168, and
    // the receive mode 0x16 into the parameter set that prompted_terms checks.
    ADSI_XFERSTRUC p{sizeof(ADSI_XFERSTRUC), 0x15, 0x16};
    auto fut = std::async(std::launch::async,
                          [&] { return vc_TxRxIottData(ch, &txe, nullptr, rxe, nullptr, FSK_ADSI, &p, 0); });
    auto rterms = prompted_terms();
    ASSERT_TRUE(rterms);
    EXPECT_EQ(rterms->kv_cmd(), 20);
    EXPECT_EQ(rterms->ctl->at(167), 1) << "the prompted record's terminations";
    auto m = started(CS_PLAY);
    ASSERT_TRUE(m);
    expect_shape(*m,
                 Shape{MT_BULK,
                       MC_PLAY,
                       2,
                       2,
                       {{132, 29, 3}, {0xA0, 28, 1}},
                       {{164, 28}, {167, 1}, {168, 0x15}, {170, 1}},
                       Bytes(10, 0x5A)},
                 "play then record");
    EXPECT_EQ(kvsim::get_u32le(*m->ctl, 148), 60u) << "the whole receive chain";
    complete(*m, MC_PLAY, KV_PLAYCMPLT, 0x01, 10);
    // The synchronous call covers the play half only. It returns before any record data has been
    // sent, so both receive buffers must stay valid until the record's event has been collected.
    EXPECT_EQ(fut.get(), 0);
    record_data(fill(40, 0x66));
    record_data(fill(20, 0x77), MC_LASTDATA);
    // Both completions answer the same message m, because the record half has no command of its
    // own.
    drv.send(kvfake::reply(*m, MC_RECORD, [] {
        Bytes a = area(KV_RECORD, 0, 0, 0, 0x200);
        return a;
    }()));
    auto ev = next_event();
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, VCEV_FSKRX) << "the record half";
    EXPECT_EQ(Bytes(rx1, rx1 + 30), fill(30, 0x66));
    EXPECT_EQ(Bytes(rx2, rx2 + 10), fill(10, 0x66));
    EXPECT_EQ(Bytes(rx2 + 10, rx2 + 30), fill(20, 0x77));
    drv.discard();
}

// Command 28's error event is the board's (238): a refused play-then-record
// ends the synchronous call instead of waiting for a channel error.
TEST_F(Record, RefusedPlayThenRecordEndsTheWait) {
    unsigned char tx[4] = {}, rx[8] = {};
    VC_IOTT txe{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(tx), 0, 4, nullptr, nullptr};
    VC_IOTT rxe{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(rx), 0, 8, nullptr, nullptr};
    ADSI_XFERSTRUC p{sizeof(ADSI_XFERSTRUC), 0x15, 0x16};
    auto fut = std::async(std::launch::async,
                          [&] { return vc_TxRxIottData(ch, &txe, nullptr, &rxe, nullptr, FSK_ADSI, &p, 0); });
    ASSERT_TRUE(prompted_terms());
    auto m = started(CS_PLAY);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kv_cmd(), 28);
    drv.send(m->conn, kvfake::error_reply(*m, 5));
    // The wait is bounded so that a call still waiting for the wrong event is reported as such
    // before get would block on it.
    ASSERT_EQ(fut.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the wait ended";
    EXPECT_EQ(fut.get(), -1);
    // The flag marks a record prepared for the next play. Left set after the refusal, it would tie
    // that record to an unrelated play.
    EXPECT_EQ(attr()->IOSpecialFlags & SET_PROMPTED_RECORD, 0) << "no record waits for a later play";
    drv.discard();
    VC_IOTT again = txe;
    // An ordinary play is the proof that nothing is still held: a side left busy would have it
    // refused before its first message.
    auto next = std::async(std::launch::async, [&] { return vc_play(ch, &again, nullptr, MD_RATE8K); });
    auto m2 = started(CS_PLAY);
    ASSERT_TRUE(m2) << "both sides idle again";
    complete(*m2, MC_PLAY, KV_PLAYCMPLT, 0x01, 4);
    EXPECT_EQ(next.get(), 0);
    drv.discard();
}

// Without rate bits vc_rec reads the channel's record rate; when that fails
// (here: another operation holds the channel) the channel is left alone.
TEST_F(Record, FailedRateReadLeavesTheChannelAlone) {
    unsigned char b[4] = {};
    VC_IOTT e{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(b), 0, 4, nullptr, nullptr};
    // The idle states are counted instead of looked for, since earlier set-up may already have
    // sent some. Only a rise over the number taken before the call would mean this call sent one.
    auto idles = [&] {
        int n = 0;
        for (auto &x : drv.history())
            n += x.ident() == MC_IDLESTATE;
        return n;
    };
    const int before = idles();
    auto fut = std::async(std::launch::async, [&] { return vc_rec(ch, &e, nullptr, 0); });
    // The rate read wants an idle channel and is told it is playing. The record never held the
    // channel, so giving it back would cut off the operation that does.
    claim(CS_IDLE, CS_PLAY);  // the parameter read looks at the state first
    EXPECT_EQ(fut.get(), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BUSY);
    EXPECT_FALSE(drv.next_message(200ms));
    EXPECT_EQ(idles(), before) << "no idle state forced on the holder";
    for (auto &x : drv.history())
        EXPECT_NE(x.ident(), MC_RECORD);
}

TEST_F(Record, FskTypesOutsideTheTableAreRefused) {
    unsigned char b[4] = {};
    VC_IOTT e{IO_MEM | IO_CHAIN_LAST, 0, -1, reinterpret_cast<char *>(b), 0, 4, nullptr, nullptr};
    // The transfer block has its proper size, which leaves the type as the reason for the refusal.
    // Both directions are tried, and neither may send a message.
    ADSI_XFERSTRUC p{sizeof p, 1, 2};
    EXPECT_EQ(vc_TxIottData(ch, &e, nullptr, 3, &p, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_EQ(vc_RxIottData(ch, &e, nullptr, 0, &p, 0), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EVC_BADPARM);
    EXPECT_FALSE(drv.next_message(50ms));
}

}  // namespace
}  // namespace vtest
