// The reply decoder's device sub-commands and the event decoder, row by row:
// the event posted with its data and error, and the bytes stored at the
// waiting caller's destination, never past its size or the bytes received.
// The CAS coder's sizes.
#include <cstring>

#include "trunk_fake.h"

#include "kql.h"
#include "ntk.h"

namespace ttest {
namespace {

// Builds the eight-byte reply area: 2, the status, four bytes r2 to r5, the sub-command and a
// zero. Missing bytes of r2to5 stay zero and those past the fourth are ignored. For example,
// rarea(0, {0x34, 0x12}, 5) gives 2, 0, 0x34, 0x12, 0, 0, 5, 0.
Bytes rarea(uint8_t lstat, Bytes r2to5, uint8_t sub) {
    Bytes a = {2, lstat, 0, 0, 0, 0, sub, 0};
    for (size_t i = 0; i < r2to5.size() && i < 4; ++i)
        a[2 + i] = r2to5[i];
    return a;
}

class Decoders : public BoardFake {
protected:
    NTK_DEVSTRUCT *rec() { return tki::devrec(bd); }

    // Injects one message with dest (of size n, filled with fill) set and
    // returns the events before the sentinel.
    std::vector<Seen> run(const Bytes &ctl, std::optional<Bytes> data, Bytes *dest = nullptr) {
        // The destination is passed as a bare pointer and size, so the vector must outlive the
        // decoding and keep its size. It is set before the message is injected and cleared only
        // after the sentinel has been seen; a later message would otherwise be stored into a
        // vector that may be gone.
        if (dest)
            kvrn::drvmsg::dest_set(rec()->dv_parm, dest->data(), dest->size());
        inject(ctl, std::move(data));
        auto ev = events_before_sentinel(kBoard, MC_EVTMASK);
        kvrn::drvmsg::dest_clear(rec()->dv_parm);
        return ev;
    }
    std::vector<Seen> reply(uint8_t lstat, Bytes r, uint8_t sub, std::optional<Bytes> data, Bytes *dest = nullptr) {
        return run(kvfake::Ctl(reply_ctl(kBoard, 0x2002, 1)).reply_area(rarea(lstat, r, sub)), std::move(data), dest);
    }
    // Uses the same reply area as reply(), but inside an MT_EVENT command, which leads to the
    // event decoder. No destination is set, since no caller is waiting for an event.
    std::vector<Seen> event(uint8_t lstat, Bytes r, uint8_t sub, std::optional<Bytes> data, uint16_t ident = 0x2002) {
        return run(kvfake::Ctl(kvfake::command(kBoard, MT_EVENT, ident)).reply_area(rarea(lstat, r, sub)),
                   std::move(data));
    }
};

// One reply and what it should leave behind. A reply can deliver its value in the event, at the
// destination or both, so evdata and dest are given separately. A destsize of 0 means an empty
// destination.
struct SubRow {
    const char *what;
    uint8_t sub;
    Bytes r;  // r2..r5
    std::optional<Bytes> data;
    size_t destsize;
    long type;
    Bytes evdata;
    Bytes dest;  // the destination afterwards (filled with 0xEE before)
};

TEST_F(Decoders, SubCommandRepliesStoreAndPost) {
    // Slot lists begin with a count in r2, continue with three slots in r3 to r5 and go on in the
    // data part. Modes 1, 0, 1 of 3 slots set bits 0 and 2, giving 5. With 40 slots the first
    // three are 0 and the rest 1, so bits 3 to 31 are set, stored as F8 FF FF FF, and slots past
    // 32 have no bit. For 5 slots of signalling bits, two data bytes are used and the third is
    // left out.
    const std::vector<SubRow> rows = {
        {"listen", 1, {}, {}, 2, 1, {}, {0xEE, 0xEE}},
        {"transmit slot", 5, {0x34, 0x12}, {}, 2, 5, {}, {0x34, 0x12}},
        {"device information", 6, {}, Bytes(16, 7), 16, 6, {}, Bytes(16, 7)},
        {"device information cut at the bytes received", 6, {}, Bytes(4, 7), 6, 6, {}, {7, 7, 7, 7, 0xEE, 0xEE}},
        {"communication test", 16, {}, {}, 0, 0x204A, {}, {}},
        {"board status", 17, {0x18, 0}, {}, 4, 17, {}, {0xEF, 0xEE, 0xEE, 0xEE}},
        {"diagnostics", 18, {9}, {}, 1, 0x204E, {9}, {9}},
        {"downloaded version", 22, {1, 2, 3, 4}, {}, 4, 22, {}, {4, 3, 2, 1}},
        {"signalling modes of 3 slots", 23, {3, 1, 0, 1}, {}, 4, 23, {}, {5, 0, 0, 0}},
        {"signalling modes past 32 slots", 23, {40, 0, 0, 0}, Bytes(40, 1), 4, 23, {}, {0xF8, 0xFF, 0xFF, 0xFF}},
        {"signalling bits of 3 slots", 24, {3, 0xA, 0xB, 0xC}, Bytes{1, 2}, 5, 24, {}, {0xA, 0xB, 0xC, 0xEE, 0xEE}},
        {"signalling bits of 5 slots", 24, {5, 0xA, 0xB, 0xC}, Bytes{1, 2, 3}, 6, 24, {}, {0xA, 0xB, 0xC, 1, 2, 0xEE}},
        {"signalling bits past the place", 24, {30, 1, 2, 3}, Bytes(27, 9), 4, 24, {}, {1, 2, 3, 9}},
        {"slot signalling bits", 25, {0x0F}, {}, 1, 25, {}, {0x0F}},
        {"event mask", 44, {0x21, 0x43}, {}, 2, 44, {}, {0x21, 0x43}},
        {"global parameter", 49, {0, 0x12, 0x34}, {}, 2, 49, {}, {0x34, 0x12}},
        {"wink complete", 64, {}, {}, 0, 0x204F, {}, {}},
        {"multi-task function", 66, {3}, {}, 1, 0x2050, {3}, {3}},
        {"pulse digits", 67, {}, {}, 0, 0x204C, {}, {}},
        {"board error", 96, {5}, {}, 0, TKEV_ERREVT, {5}, {}},
        {"add to conference", 128, {}, Bytes{0, 0, 0, 0, 8, 9}, 2, 128, {}, {8, 9}},
        {"station status", 137, {1, 2, 3, 4}, {}, 4, 137, {}, {1, 2, 3, 4}},
        {"extended conference", 153, {0, 0, 0x22, 0x11}, Bytes{0x44, 0x33}, 4, 153, {}, {0x44, 0x33, 0x22, 0x11}},
        {"unlisted sub-command", 27, {}, {}, 0, TKEV_ERREVT, {27}, {}},
        {"sub-command 0", 0, {}, {}, 0, TKEV_ERREVT, {0}, {}},
        {"sub-command above 181", 182, {}, {}, 0, TKEV_ERREVT, {182}, {}},
    };
    for (const SubRow &row : rows) {
        SCOPED_TRACE(row.what);
        // The 0xEE filling makes a byte that was not written visible. The whole destination is
        // compared, so storing too much fails a row just as storing too little does.
        Bytes dest(row.destsize, 0xEE);
        auto ev = reply(0, row.r, row.sub, row.data, &dest);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].type, row.type);
        EXPECT_EQ(ev[0].data, row.evdata);
        EXPECT_EQ(kvfake::to_hex(dest), kvfake::to_hex(row.dest));
    }
}

// The bytes are those of the transmit slot row above, which stores 34 12 under status 0. With a
// status other than 0 the event changes to TKEV_ERREVT and the destination must stay untouched.
TEST_F(Decoders, FirmwareStatusIsTheErrorOfTheErrorEvent) {
    Bytes dest(2, 0xEE);
    auto ev = reply(0x2A, {0x34, 0x12}, 5, {}, &dest);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, TKEV_ERREVT);
    EXPECT_EQ(ev[0].err, 0x2A);
    EXPECT_EQ(dest, (Bytes{0xEE, 0xEE}));
}

TEST_F(Decoders, DataTestComparesOnlyBytesThatArrived) {
    struct Row {
        const char *what;
        Bytes r;
        Bytes data;
        uint8_t result;
    };
    // The expected echo is eight bytes with one bit moving up, 1 to 128: four in the reply area
    // and four in the data part. The result is 0 for a match and 255 otherwise, both in the event
    // and at the destination. An echo with only two data bytes counts as a mismatch, not as a
    // match of the part that came.
    const Row rows[] = {
        {"exact echo", {1, 2, 4, 8}, {16, 32, 64, 128}, 0},
        {"one byte differs", {1, 2, 4, 8}, {16, 32, 65, 128}, 255},
        {"echo cut short", {1, 2, 4, 8}, {16, 32}, 255},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Bytes dest(1, 0xEE);
        auto ev = reply(0, row.r, 19, row.data, &dest);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].type, 0x204B);
        EXPECT_EQ(ev[0].data, Bytes{row.result});
        EXPECT_EQ(dest, Bytes{row.result});
    }
}

TEST_F(Decoders, CasRepliesCarryTheTemplateResult) {
    struct Row {
        const char *what;
        uint8_t lstat;
        Bytes data;
        uint16_t announced;
        long type;
        long err;
    };
    // With status 1 the error comes from data byte 4, not from the status: 16 to 19 become 190 to
    // 193, 20 becomes 189, and 21 to 23 become 194 to 196. With status 0 the data must fit its
    // code and the announced count. Code 7 decodes to 32 bytes, so six are too few and give
    // ETK_INVMSG, even though the count is wrong as well.
    const Row rows[] = {
        {"created", 0, {0, 0, 1, 0, 0, 0}, 6, 80, 0},
        {"count differs", 0, {0, 0, 1, 0, 0, 0}, 7, TKEV_ERREVT, ETK_MSGCNT},
        {"unknown code", 0, {10, 0, 1, 0, 0, 0}, 6, TKEV_ERREVT, ETK_INVMSG},
        {"answer cut short", 0, {7, 0, 1, 0, 0, 0}, 32, TKEV_ERREVT, ETK_INVMSG},
        {"duplicate", 1, {0, 0, 1, 0, 16, 0}, 6, TKEV_ERREVT, 190},
        {"table full", 1, {0, 0, 1, 0, 17, 0}, 6, TKEV_ERREVT, 191},
        {"invalid sub-command", 1, {0, 0, 1, 0, 18, 0}, 6, TKEV_ERREVT, 192},
        {"not found", 1, {0, 0, 1, 0, 19, 0}, 6, TKEV_ERREVT, 193},
        {"result 20", 1, {0, 0, 1, 0, 20, 0}, 6, TKEV_ERREVT, 189},
        {"send stopped", 1, {0, 0, 1, 0, 21, 0}, 6, TKEV_ERREVT, 194},
        {"send not done", 1, {0, 0, 1, 0, 22, 0}, 6, TKEV_ERREVT, 195},
        {"next not found", 1, {0, 0, 1, 0, 23, 0}, 6, TKEV_ERREVT, 196},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Room for 32 bytes, the longest answer a code decodes to in the size table of CasCoder
        // below.
        Bytes dest(32, 0);
        // The announced count travels in r2 and r3, low byte first, apart from the number of data
        // bytes that really arrive, so a row can make the two disagree.
        Bytes r = {static_cast<uint8_t>(row.announced), static_cast<uint8_t>(row.announced >> 8)};
        auto ev = reply(row.lstat, r, 80, row.data, &dest);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].type, row.type);
        EXPECT_EQ(ev[0].err, row.err);
    }
}

// Three parts of 48 bytes are stored one after another without an event; only the closing reply
// posts. At the end dest[0] holds the number of four-byte entries: 144 / 4 = 36 from the parts
// plus the 2 given in r2, so 38. The list starts at dest[1], which puts the last eight bytes at
// 145 to 152.
TEST_F(Decoders, ConferenceListIsAssembledFromItsParts) {
    Bytes dest(255, 0);
    dest[0] = 1;
    Bytes part(48);
    for (int p = 0; p < 3; ++p) {
        // The values run on from 0 to 143 across the parts, so a part that is lost, repeated or
        // misplaced breaks the comparison of value with position below.
        for (int i = 0; i < 48; ++i)
            part[static_cast<size_t>(i)] = static_cast<uint8_t>(p * 48 + i);
        EXPECT_TRUE(reply(0, {}, 157, part, &dest).empty());
    }
    auto ev = reply(0, {2}, 154, Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3}, &dest);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, 154);
    EXPECT_EQ(dest[0], 38);
    for (int i = 0; i < 144; ++i)
        ASSERT_EQ(dest[1 + static_cast<size_t>(i)], i) << i;
    EXPECT_EQ(dest[145], 0xA0);
    EXPECT_EQ(dest[152], 0xB3);
}

// The last data byte is the number of parties. Three parties need 3 * 2 = 6 bytes plus the word
// from r4 and r5, 8 in all. A place of 6 could hold the parties but not the word, and the list is
// then refused whole with error 202 and nothing stored, unlike the signalling bits, which are cut
// to fit.
TEST_F(Decoders, PartyListLongerThanItsPlaceIsRefused) {
    Bytes data(48, 0);
    data[47] = 3;  // three parties: 6 bytes and the word after
    for (int i = 0; i < 6; ++i)
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    Bytes fits(8, 0xEE);
    auto ev = reply(0, {0, 0, 0x22, 0x11}, 130, data, &fits);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, 130);
    EXPECT_EQ(fits, (Bytes{1, 2, 3, 4, 5, 6, 0x22, 0x11}));
    Bytes small(6, 0xEE);
    ev = reply(0, {}, 130, data, &small);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, TKEV_ERREVT);
    EXPECT_EQ(ev[0].err, 202);
    EXPECT_EQ(small, Bytes(6, 0xEE));
    // Without a destination nothing is posted.
    EXPECT_TRUE(reply(0, {}, 130, data).empty());
}

// Status 0 posts 0x404D with the word 0x8024, low byte first; against the 0x2C sent in r2, bit 3
// is clear and bit 15 set. A status other than 0 posts 0x404E instead and appears both as the
// error and as the data word. The idle-state message is looked up at index before, the first one
// sent after the reply.
TEST_F(Decoders, RingEndPostsItsWordAndSetsTheDeviceIdle) {
    size_t before = drv.history().size();
    auto ev = reply(0, {0x2C}, 156, {});
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, 0x404D);
    EXPECT_EQ(ev[0].data, (Bytes{0x24, 0x80}));
    auto h = history(before + 1);
    ASSERT_GT(h.size(), before);
    EXPECT_EQ(h[before].ident(), MC_IDLESTATE);
    ev = reply(3, {}, 156, {});
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, 0x404E);
    EXPECT_EQ(ev[0].err, 3);
    EXPECT_EQ(ev[0].data, (Bytes{3, 0}));
    history(before + 2);
}

// ---- event decoder ----

struct EvRow {
    const char *what;
    uint8_t lstat;
    Bytes r;
    uint8_t sub;
    long type;  // 0: nothing posted
    Bytes data;
};

TEST_F(Decoders, EventRows) {
    // The status usually leads the event data, and many sub-commands are posted under another
    // type. For 98, the second byte is 1 when bit 4 of the status stands alone and 0 when bit 0 is
    // set too; r2 and r3 follow. Sub-command 97 keeps its number, but status 185 posts nothing.
    const EvRow rows[] = {
        {"slot error", 170, {}, 97, 97, {170}},
        {"not waiting for a call", 185, {}, 97, 0, {}},
        {"signalling, bit 4 alone", 0x10, {5, 0}, 98, 0x204D, {0x10, 0x01, 5, 0}},
        {"signalling, bits 4 and 0", 0x11, {5, 0}, 98, 0x204D, {0x11, 0x00, 5, 0}},
        {"alarm 99", 7, {}, 99, 0x2049, {7}},
        {"100", 0, {}, 100, 0x204D, {0x00, 0x10}},
        {"alarm 101", 8, {}, 101, 0x2048, {8}},
        {"105", 0, {0x13}, 105, 0x204D, {0x11, 0x11}},
        {"192", 4, {}, 192, 0x2051, {4}},
        {"200", 4, {9}, 200, 0x40C8, {4, 9}},
        {"other", 6, {}, 120, 120, {6}},
    };
    for (const EvRow &row : rows) {
        SCOPED_TRACE(row.what);
        auto ev = event(row.lstat, row.r, row.sub, {});
        if (!row.type) {
            EXPECT_TRUE(ev.empty());
            continue;
        }
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].dev, bd);
        EXPECT_EQ(ev[0].type, row.type);
        EXPECT_EQ(ev[0].data, row.data);
        EXPECT_EQ(ev[0].err, 0);
    }
}

TEST_F(Decoders, UserEventsOfOtherProcesses) {
    // Builds the 264-byte block of a user event: the type at 0, the user's bytes from 4 and a
    // 16-bit length at 260, which leaves room for 256 bytes. The length is signed here so that -2
    // can be written as 0xFFFE.
    auto info = [](uint32_t type, int16_t len) {
        Bytes b(264, 0);
        kvsim::put_u32le(b, 0, type);
        b[4] = 0x61;
        b[5] = 0x62;
        b[6] = 0x63;
        kvsim::put_u16le(b, 260, static_cast<uint16_t>(len));
        return b;
    };
    struct Row {
        const char *what;
        Bytes data;
        long type;  // 0: dropped
        Bytes evdata;
    };
    // A block of the wrong size, or a length that is negative or above 256, becomes an error event
    // with no data, and its error field stays 0. Type 5 is well formed yet dropped without an
    // event.
    const Row rows[] = {
        {"type 2, 3 bytes", info(2, 3), 2, {0x61, 0x62, 0x63}}, {"type 5 dropped", info(5, 3), 0, {}},
        {"wrong size", Bytes(100, 0), TKEV_ERREVT, {}},         {"length past the data", info(1, 300), TKEV_ERREVT, {}},
        {"negative length", info(1, -2), TKEV_ERREVT, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        auto ev = run(kvfake::command(kBoard, MT_EVENT, MC_IPCEVENT), row.data);
        if (!row.type) {
            EXPECT_TRUE(ev.empty());
            continue;
        }
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].type, row.type);
        EXPECT_EQ(ev[0].data, row.evdata);
        EXPECT_EQ(ev[0].err, 0);
    }
}

TEST_F(Decoders, CasEventsAreMarkedWhenTheyDisagree) {
    Bytes detected = {106, 0, 1, 0, 0, 0, 2, 0, 1, 2, 3, 4};
    struct Row {
        const char *what;
        Bytes data;
        uint16_t announced;
        long err;
        size_t len;
    };
    // Unlike a CAS reply, a faulty CAS event keeps its type 0x2052 and its data, and only the
    // error marks it. The data length follows the bytes received, not the announced count: 400
    // announced with 4 received still gives 4. Code 106 needs 12 bytes, so four of them give
    // ETK_MSGCNT.
    const Row rows[] = {
        {"as announced", detected, 12, 0, 12},
        {"count differs", detected, 11, ETK_MSGCNT, 12},
        {"unknown code", {99, 0, 1, 0}, 4, ETK_INVMSG, 4},
        {"unknown code, count past the data", {99, 0, 1, 0}, 400, ETK_INVMSG, 4},
        {"shorter than its code", {106, 0, 1, 0}, 12, ETK_MSGCNT, 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Bytes r = {static_cast<uint8_t>(row.announced), static_cast<uint8_t>(row.announced >> 8)};
        auto ev = event(0, r, 106, row.data);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].type, 0x2052);
        EXPECT_EQ(ev[0].err, row.err);
        EXPECT_EQ(ev[0].data.size(), row.len);
    }
}

TEST_F(Decoders, ConferenceTableUpdates) {
    Bytes data(192);
    for (size_t i = 0; i < 192; ++i)
        data[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(event(0, {}, 177, data).empty());  // no table: nothing
    // The table starts as zeros, so the comparison after the next event proves that all 192 bytes
    // were copied in.
    rec()->dv_dptr = static_cast<unsigned char *>(std::calloc(1, 192));
    EXPECT_TRUE(event(0, {}, 177, data).empty());
    EXPECT_EQ(std::memcmp(rec()->dv_dptr, data.data(), 192), 0);
    // An update without a data part, or shorter than the table, leaves it as it was.
    EXPECT_TRUE(event(0, {}, 177, std::nullopt).empty());
    EXPECT_EQ(rec()->dv_dptr[5], 5);
    EXPECT_TRUE(event(0, {}, 177, Bytes(191, 0xEE)).empty());
    EXPECT_EQ(std::memcmp(rec()->dv_dptr, data.data(), 192), 0);
    // With the flag set, the update is also posted, each 16-bit word widened to 32 bits: 192 / 2 =
    // 96 words, 384 bytes. Bytes 2 and 3 become 0x0302 at offset 4, and bytes 190 and 191 become
    // 0xBFBE at 380. The flag is global, so it is put back before an ASSERT can leave the test.
    CTblUpdate = 1;
    auto ev = event(0, {}, 177, data);
    CTblUpdate = 0;
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, 0x8097);
    ASSERT_EQ(ev[0].data.size(), 384u);
    EXPECT_EQ(kvsim::get_u32le(ev[0].data, 4), 0x0302u);
    EXPECT_EQ(kvsim::get_u32le(ev[0].data, 380), 0xBFBEu);
}

TEST_F(Decoders, Record8096) {
    auto ev = event(0, {0x77, 0x66, 0x34, 0x12}, 178, Bytes{0x02, 0x01, 3, 4, 5, 6});
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].type, 0x8096);
    // The record is 51 bytes without padding, so its 32-bit fields start at odd offsets. r3 comes
    // first, then the word from r4 and r5, the first data word and data bytes 3 and 4, each
    // widened to 32 bits. The last two data bytes stay single, and r2 goes to the very end, after
    // zeros.
    Bytes want(51, 0);
    want[0] = 0x66;
    kvsim::put_u32le(want, 1, 0x1234);
    kvsim::put_u32le(want, 5, 0x0102);
    kvsim::put_u32le(want, 9, 3);
    kvsim::put_u32le(want, 13, 4);
    want[17] = 5;
    want[18] = 6;
    want[50] = 0x77;
    EXPECT_EQ(kvfake::to_hex(ev[0].data), kvfake::to_hex(want));
}

TEST(CasCoder, SizesByCode) {
    struct Row {
        uint8_t code;
        int enc;
        int dec;
    };
    // The two sizes are independent: code 0 encodes to 14 bytes and decodes to 6, while 106 and
    // 107 can only be decoded. A size of -1 stands for a code that is not accepted in that
    // direction.
    const Row rows[] = {{0, 14, 6}, {1, 20, 6}, {2, 26, 6}, {3, 4, 6},    {4, 4, 6},     {5, 4, 6},     {6, 6, 6},
                        {7, 4, 32}, {8, 4, 32}, {9, 4, 6},  {10, -1, -1}, {106, -1, 12}, {107, -1, 12}, {255, -1, -1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.code));
        unsigned char msg[40];
        for (int i = 0; i < 40; ++i)
            msg[i] = static_cast<unsigned char>(i + 1);
        msg[0] = r.code;
        unsigned char out[40];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(_tk_castencode(msg, out), r.enc);
        // The message bytes after the code are 2 to 40 and no code in the table is 0xEE, so the
        // first 0xEE left in out marks where writing stopped. For a refused code nothing may have
        // been written.
        int copied = 0;
        while (copied < 40 && out[copied] != 0xEE)
            ++copied;
        EXPECT_EQ(copied, r.enc < 0 ? 0 : r.enc);
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(_tk_castdecode(msg, out), r.dec);
        // Decoding onto the message itself must give the same size. It comes last because it may
        // overwrite the message the earlier calls read.
        EXPECT_EQ(_tk_castdecode(msg, msg), r.dec);
    }
    EXPECT_EQ(_dv_xchg(0x1234), 0x3412);
}

}  // namespace
}  // namespace ttest
