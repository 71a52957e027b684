// Station boards on the old per-device driver against the scripted driver:
// the station calls reach the old-driver table by the device's family, and
// each firmware command's frame, reply list and data are exact; refusals
// send nothing, and a failed command is followed by the abort.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "kql.h"
#include "kvfake.h"
#include "lqi.h"
#include "tki_otk.h"

namespace {

using kvfake::Bytes;

// A scripted driver answers the two ioctls the library uses, one for attributes and one for
// firmware commands, by echoing the header of the request with a reply code and data added. Each
// test sets the status and reply data it wants, makes a station call through `sent_by`, and
// compares the firmware commands recorded during that call with the expected frames. Both
// descriptors are opened in the setup, so the attribute answers must be in place before the first
// open.
Bytes answer(const Bytes &sent, uint8_t cmd, const Bytes &data) {
    Bytes b(92 + data.size(), 0);
    // A request shorter than the 92-byte header is copied as far as it goes, and the rest stays
    // zero.
    std::copy_n(sent.begin(), std::min<size_t>(92, sent.size()), b.begin());
    b[77] = cmd;
    std::copy(data.begin(), data.end(), b.begin() + 92);
    return b;
}

// A firmware command as the tests state it: command, reply list, data sent.
struct Frame {
    uint8_t cmd;
    // Each pair holds the two words of one reply list entry, in the order they have in the block.
    std::vector<std::pair<uint16_t, uint16_t>> replies;
    Bytes data;
    bool operator==(const Frame &o) const { return cmd == o.cmd && replies == o.replies && data == o.data; }
};

// GoogleTest uses this to print frames when a comparison fails; the data appears in hex.
std::ostream &operator<<(std::ostream &os, const Frame &f) {
    os << "{" << int(f.cmd) << " [";
    for (auto [q, c] : f.replies)
        os << q << ":" << c << " ";
    return os << "] " << kvfake::to_hex(f.data) << "}";
}

// The two reply lists differ in length, and the scripted driver relies on it: three entries mean
// the command ends with its acknowledgement, while a fourth names the completion that the call
// waits for.
const std::vector<std::pair<uint16_t, uint16_t>> kShort = {{0, 137}, {0, 0}, {0, 160}};
std::vector<std::pair<uint16_t, uint16_t>> waiting(uint16_t done) { return {{0, 137}, {0, 0}, {0x38, 160}, {0, done}}; }

class OldStation : public ::testing::Test {
protected:
    kvfake::FakeDriver drv{{"kvln", "lqB1", "lqB1T1", "lqB2"}};
    std::mutex mu;
    uint8_t status = 0;  // the firmware status of the next answers
    Bytes reply_data;  // what a waiting command's completion carries
    int bd = -1;
    int ts = -1;

    void SetUp() override {
        drv.on_ioctl(TK_IOC_ATTR, [](const kvfake::Ioctl &io) {
            // Byte 74 selects the attribute. Selector 2 returns the device name and 3 the type;
            // the others get a zero word.
            const int which = io.bytes.size() > 74 ? io.bytes[74] : 0;
            const bool slot = io.node == "lqB1T1";
            Bytes v = kvfake::u32le(0);
            if (which == 2)
                v = slot ? Bytes{'l', 'q', 'B', '1', 'T', '1', 0} : Bytes{'l', 'q', 'B', '1', 0};
            // The second board's type 0x1234 is chosen to be one the driver does not know, which
            // the test of unknown boards depends on.
            if (which == 3)
                v = kvfake::u32le(slot ? 0x4100 : io.node == "lqB2" ? 0x1234 : 0x20D4);
            return kvfake::IoctlAnswer{0, 0, answer(io.bytes, 0xFF, v)};
        });
        drv.on_ioctl(TK_IOC_FWCMD, [this](const kvfake::Ioctl &io) {
            std::lock_guard<std::mutex> g(mu);
            const uint8_t repcnt = io.bytes[5];
            // A nonzero status ends even a waiting command here, with the acknowledgement carrying
            // the status in place of the completion.
            if (status != 0 || repcnt < 4)
                return kvfake::IoctlAnswer{0, 0, answer(io.bytes, 137, {status})};
            // The fourth entry starts at 6 + 4 * 3 = 18 and its second word at 20. The low byte is
            // enough: for a conference setup it is 149, so the answer carries the very code the
            // call is waiting for.
            return kvfake::IoctlAnswer{0, 0, answer(io.bytes, io.bytes[6 + 4 * 3 + 2], reply_data)};
        });
        bd = lq_open(const_cast<char *>("/dev/lqB1"), 0);
        ts = lq_open(const_cast<char *>("/dev/lqB1T1"), 0);
        ASSERT_GE(bd, 1);
        ASSERT_GE(ts, 1);
        ASSERT_EQ(get_tag(bd), TK_TKI);
    }

    void TearDown() override {
        lq_close(ts);
        lq_close(bd);
    }

    std::vector<Frame> sent_by(const std::function<int()> &call, int *rc) {
        size_t before = drv.ioctl_history().size();
        *rc = call();
        std::vector<Frame> out;
        auto h = drv.ioctl_history();
        for (size_t i = before; i < h.size(); ++i) {
            // Attribute requests share the history and are skipped, so the result holds firmware
            // commands only.
            if (h[i].cmd != TK_IOC_FWCMD)
                continue;
            const Bytes &b = h[i].bytes;
            Frame f{b[74], {}, Bytes(b.begin() + 92, b.end())};
            // Byte 5 holds the number of reply entries, and each takes four bytes from offset 6.
            for (int r = 0; r < b[5]; ++r)
                f.replies.emplace_back(kvsim::get_u16le(b, 6 + 4 * r), kvsim::get_u16le(b, 8 + 4 * r));
            out.push_back(f);
        }
        return out;
    }
};

TEST_F(OldStation, CommandsSendTheirFrames) {
    // The first two fields of a party are joined into one byte: 3 and 0x80 give 0x83, and 5 with
    // 0x40 gives 0x45. A conference of two is therefore sent as 2, 0, then 0x83, 1 and 4, 2.
    // Removal sends the joined byte without the third field.
    static LQ_CDT two[2] = {{3, 0x80, 1}, {4, 0, 2}};
    static LQ_CDT rem = {5, 0x40, 0};
    // The first two bytes of a control block are sent as they are, but the words after them change
    // byte order: 0x34, 0x12 goes out as 0x12, 0x34.
    static unsigned char cb[4] = {0x11, 0x22, 0x34, 0x12};
    static unsigned char cb3[6] = {1, 2, 0x34, 0x12, 0x78, 0x56};
    static int id;
    struct Row {
        const char *what;
        std::function<int(int, int)> call;
        int rc;
        std::vector<Frame> sent;
        long lasterr;
        // Tells which descriptor the call was made on, because the last error is kept per device.
        bool board;
    };
    const std::vector<Row> rows = {
        {"conference of two",
         [](int b, int) { return lq_estconf(b, two, 2, 0, &id); },
         0,
         {Frame{163, waiting(149), Bytes{2, 0, 0x83, 1, 4, 2}}},
         0,
         true},
        {"no parties", [](int b, int) { return lq_estconf(b, two, 0, 0, &id); }, -1, {}, E_LQINVPTYCNT, true},
        {"256 parties", [](int b, int) { return lq_estconf(b, two, 256, 0, &id); }, -1, {}, E_LQINVPTYCNT, true},
        {"conference deleted", [](int b, int) { return lq_delconf(b, 9); }, 0, {Frame{164, kShort, Bytes{9}}}, 0, true},
        {"party added",
         [](int b, int) { return lq_addtoconf(b, 7, &two[0]); },
         0,
         {Frame{165, kShort, Bytes{7, 0x83, 1}}},
         0,
         true},
        {"party removed",
         [](int b, int) { return lq_remfromconf(b, 7, &rem); },
         0,
         {Frame{166, kShort, Bytes{7, 0x45}}},
         0,
         true},
        {"control block 2",
         [](int b, int) { return lq_setcb(b, 2, &rem, cb); },
         0,
         {Frame{167, kShort, Bytes{2, 0, 0x11, 0x22, 0x12, 0x34}}},
         0,
         true},
        {"control block 3",
         [](int b, int) { return lq_setcb(b, 3, &rem, cb3); },
         0,
         {Frame{167, kShort, Bytes{3, 0, 1, 2, 0x12, 0x34, 0x56, 0x78}}},
         0,
         true},
        {"control block 5", [](int b, int) { return lq_setcb(b, 5, &rem, cb); }, -1, {}, E_LQBADVAL, true},
        {"control block of a station", [](int, int t) { return lq_setcb(t, 1, &rem, cb); }, -1, {}, ETK_INVBD, false},
        {"zip tone", [](int, int t) { return lq_genziptone(t); }, 0, {Frame{33, waiting(32), Bytes{0}}}, 0, false},
        {"zip tone on a board", [](int b, int) { return lq_genziptone(b); }, -1, {}, ETK_INVTS, true},
        {"ring", [](int, int t) { return lq_genring(t, 1, 0); }, -1, {}, ETK_INVMSG, false},
        {"volume", [](int, int t) { return lq_setvol(t, 1, 1); }, -1, {}, ETK_INVMSG, false},
        {"party list", [](int b, int) { return lq_getcnflist(b, 1, &id, two); }, -1, {}, ETK_INVMSG, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        int rc = 0;
        auto sent = sent_by([&] { return r.call(bd, ts); }, &rc);
        EXPECT_EQ(rc, r.rc);
        EXPECT_EQ(sent, r.sent);
        // Successful rows expect 0 even right after a refused one on the same device, so each call
        // has to clear the previous error.
        EXPECT_EQ(ATDV_LASTERR(r.board ? bd : ts), r.lasterr);
    }
}

TEST_F(OldStation, RepliesReachTheCaller) {
    reply_data = {0x2A};
    LQ_CDT p[1] = {{1, 0, 0}};
    int id = 0;
    ASSERT_EQ(lq_estconf(bd, p, 1, 0, &id), 0);
    // The completion's single data byte becomes the conference id.
    EXPECT_EQ(id, 0x2A);

    // The first two bytes are skipped and the next two copied. The words are then swapped back, so
    // 0x12, 0x34 and 0x78, 0x56 reach the caller as 0x34, 0x12 and 0x56, 0x78.
    reply_data = {2, 0, 0x11, 0x22, 0x12, 0x34, 0x78, 0x56};
    unsigned char v[6] = {};
    int rc = 0;
    auto sent = sent_by([&] { return lq_getcb(bd, 3, nullptr, v); }, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, 168);
    EXPECT_EQ(sent[0].replies, waiting(150));
    EXPECT_EQ(Bytes(sent[0].data.begin(), sent[0].data.begin() + 2), (Bytes{3, 0}));
    EXPECT_EQ(Bytes(v, v + 6), (Bytes{0x11, 0x22, 0x34, 0x12, 0x56, 0x78}));
    // An unknown id is asked, then refused.
    sent = sent_by([&] { return lq_getcb(bd, 5, nullptr, v); }, &rc);
    EXPECT_EQ(rc, -1);
    // Setting a control block with the same id 5 is refused before anything is sent, whereas
    // reading it costs one command.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(ATDV_LASTERR(bd), E_LQBADVAL);

    // One answer serves both calls below: the first byte is the channel count, and the six after
    // it are what the returned pointer shows.
    reply_data = {24, 1, 2, 3, 4, 5, 6};
    sent = sent_by([&] { return ATLQ_NUMCHAN(bd); }, &rc);
    EXPECT_EQ(rc, 24);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, 193);
    EXPECT_EQ(sent[0].replies, waiting(148));
    char *fem = ATLQ_FEMINFO(bd);
    ASSERT_NE(fem, nullptr);
    EXPECT_EQ(Bytes(fem, fem + 6), (Bytes{1, 2, 3, 4, 5, 6}));
}

// A board of a type the driver does not name counts as no board (its count
// of time slots is -1): every board operation refuses it and sends nothing.
TEST_F(OldStation, BoardOfUnknownTypeIsRefused) {
    int odd = lq_open(const_cast<char *>("/dev/lqB2"), 0);
    ASSERT_GE(odd, 1);
    ASSERT_EQ(ATDV_SUBDEVS(odd), -1);
    static LQ_CDT p[1] = {{1, 0, 0}};
    static unsigned char cb[8] = {};
    static int id;
    // The calls are given plain arguments, so the board's type is what gets them refused. The last
    // one returns a pointer, which is turned into 0 or -1 so that all rows share one expectation.
    const std::vector<std::pair<const char *, std::function<int(int)>>> calls = {
        {"estconf", [](int d) { return lq_estconf(d, p, 1, 0, &id); }},
        {"delconf", [](int d) { return lq_delconf(d, 1); }},
        {"addtoconf", [](int d) { return lq_addtoconf(d, 1, p); }},
        {"remfromconf", [](int d) { return lq_remfromconf(d, 1, p); }},
        {"setcb", [](int d) { return lq_setcb(d, 1, p, cb); }},
        {"getcb", [](int d) { return lq_getcb(d, 1, p, cb); }},
        {"numchan", [](int d) { return ATLQ_NUMCHAN(d); }},
        {"feminfo", [](int d) { return ATLQ_FEMINFO(d) ? 0 : -1; }},
    };
    for (const auto &[what, call] : calls) {
        SCOPED_TRACE(what);
        int rc = 0;
        auto sent = sent_by([&] { return call(odd); }, &rc);
        EXPECT_EQ(rc, -1);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(ATDV_LASTERR(odd), ETK_INVBD);
    }
    lq_close(odd);
}

TEST_F(OldStation, FailedCommandIsFollowedByTheAbort) {
    status = 207;
    LQ_CDT p = {1, 0, 0};
    int rc = 0;
    auto sent = sent_by([&] { return lq_addtoconf(bd, 3, &p); }, &rc);
    EXPECT_EQ(rc, -1);
    // The abort is answered with status 207 too, and the caller still sees the code 207 with the
    // abort sent just once.
    EXPECT_EQ(ATDV_LASTERR(bd), 207);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].cmd, TK_ABORT_CMD);
}

TEST_F(OldStation, UnregisteredDescriptorGetsEinval) {
    errno = 0;
    // The old-driver functions are called directly here, without the station call in front, so
    // they have to check the descriptor themselves.
    EXPECT_EQ(olq_genring(4000, 1, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    // Cleared again so that the second check cannot pass on the value left by the first.
    errno = 0;
    EXPECT_EQ(oATLQ_FEMINFO(4000), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
