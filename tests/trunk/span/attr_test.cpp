// The extended and standard attributes of shared-stream trunk devices: the
// exact query each sends, the value it reads from the answer, the device
// kind checks and the error texts.
#include <cerrno>
#include <cstring>

#include "signal_fixture.h"

#include "kql.h"

namespace ttest {
namespace {

using Attr = OpenSlot;

// Lays out the eight-byte reply area that kvfake::reply sends back: byte 0 is 2, byte 1 is lstat,
// bytes 2 to 5 hold the value, byte 6 repeats the sub-command. Shorter values leave zeros behind
// them; more than four bytes would run over the sub-command.
Bytes rarea(Bytes r2to5, uint8_t sub, uint8_t lstat = 0) {
    Bytes a = {2, lstat, 0, 0, 0, 0, sub, 0};
    for (size_t i = 0; i < r2to5.size(); ++i)
        a[2 + i] = r2to5[i];
    return a;
}

// One query and its scripted answer. The ident decides which fields count: a 0x2002 row is
// answered from answer_area, which is the full eight bytes from rarea, and a 0x2008 row from
// answer_data alone.
struct AttrRow {
    const char *what;
    long (*fn)(int);
    bool board;
    uint16_t ident;  // 0x2002 or 0x2008
    uint8_t code;  // sub-command or parameter
    Bytes answer_area;  // for 0x2002
    Bytes answer_data;  // for 0x2008 or the data part of 0x2002
    long value;
};

TEST_F(Attr, EachQuerySendsItsMessageAndReadsItsValue) {
    // Byte order differs between the two kinds of answer. The version bytes 1, 2, 3, 4 read as
    // 0x01020304, highest byte first, while the idle state 3 sits in byte 4 of its record, where
    // parm() writes a value lowest byte first.
    const AttrRow rows[] = {
        {"board mode", ATTK_BDMODE, true, 0x2002, 23, rarea({3, 1, 0, 1}, 23), {}, 5},
        {"downloaded version", ATTK_DNLDVER, true, 0x2002, 22, rarea({1, 2, 3, 4}, 22), {}, 0x01020304},
        {"downloaded version of a slot", ATTK_DNLDVER, false, 0x2002, 22, rarea({0, 0, 0, 9}, 22), {}, 9},
        {"idle state", ATTK_IDLEST, false, 0x2008, 0, {}, {0, 0, 1, 0, 3, 0, 0, 0}, 3},
        {"status", ATTK_STATUS, false, 0x2002, 45, rarea({6}, 45), {}, 6},
        {"signalling mode", ATTK_TSMODE, false, 0x2008, 2, {}, {2, 0, 1, 0, 1, 0, 0, 0}, 1},
        {"signalling bits", ATTK_TSSGBIT, false, 0x2002, 25, rarea({0x0C}, 25), {}, 0x0C},
    };
    for (const AttrRow &r : rows) {
        SCOPED_TRACE(r.what);
        uint32_t handle = r.board ? kBoard : kSlot1;
        // The rule keeps a reference to the row, so the row must still exist when the query is
        // answered.
        drv.on_message(
            Mt().h(handle).id(r.ident),
            [&r](const kvfake::Message &m) {
                if (r.ident == 0x2008)
                    return std::vector<kvfake::Out>{kvfake::reply(m, 0x2008, {}, r.answer_data)};
                return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, r.answer_area, std::nullopt, 0x200 + r.code)};
            },
            true);
        // Taken before the call, so that index before in the history is the first message the
        // query sent.
        size_t before = drv.history().size();
        EXPECT_EQ(r.fn(r.board ? bd : ts), r.value);
        auto m = history(before + 1)[before];
        const Bytes &c = *m.ctl;
        EXPECT_EQ(m.handle(), handle);
        EXPECT_EQ(kvsim::get_u32le(c, 12), 60000000u);
        if (r.ident == 0x2002) {
            EXPECT_EQ(m.msg_type(), MT_FWCMD);
            EXPECT_EQ(kvsim::get_u16le(c, 118), 1);
            EXPECT_EQ(kvsim::get_u16le(c, 18), 2);
            EXPECT_EQ(kvsim::get_u16le(c, 20), 0x20);
            // The request names the reply it expects: status is sub-command 45, or 0x2D, so its
            // answer comes under 0x22D.
            EXPECT_EQ(kvsim::get_u16le(c, 24), 0x200 + r.code);
            EXPECT_EQ(kvsim::get_u16le(c, 28), 0x20);
            // The sub-command decides the level, not the device. The downloaded version asked of a
            // slot still goes out on the slot's handle, but with 0x260 and a closing 255 like a
            // board query.
            bool board_level = r.code == 23 || r.code == 22;
            EXPECT_EQ(kvsim::get_u16le(c, 32), board_level ? 0x260 : 0x261);
            // The same eight-byte layout as the reply area, starting at byte 164, which puts the
            // sub-command at byte 170, where the Signal fixture looks for it.
            Bytes cmd(c.begin() + 164, c.begin() + 172);
            Bytes want = {2, 0, 0, 0, 0, 0, r.code, static_cast<uint8_t>(board_level ? 255 : 0)};
            EXPECT_EQ(kvfake::to_hex(cmd), kvfake::to_hex(want));
            EXPECT_FALSE(m.data);
        } else {
            EXPECT_EQ(m.msg_type(), MT_DRVCMD);
            EXPECT_EQ(kvsim::get_u16le(c, 18), 1);
            EXPECT_EQ(kvsim::get_u16le(c, 24), 0x2008);
            ASSERT_TRUE(m.data);
            // A read carries 0 in its second byte and a zero value; only the parameter number
            // changes between the rows.
            EXPECT_EQ(kvfake::to_hex(*m.data), kvfake::to_hex(Bytes{r.code, 0, 1, 0, 0, 0, 0, 0}));
        }
    }
}

TEST_F(Attr, BoardSignallingBitsComeFromTheReplyAndItsData) {
    // The five expected bytes come in two pieces: 1, 2, 3 from the end of the reply area and 4, 5
    // from the data part. The leading 5 of the area does not appear in the result.
    drv.on_message(Mt().h(kBoard).id(0x2002), [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, rarea({5, 1, 2, 3}, 24), Bytes{4, 5}, 0x218)};
    });
    char *bits = ATTK_BDSGBIT(bd);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(std::memcmp(bits, "\x01\x02\x03\x04\x05", 5), 0);
}

// A known device keeps the reason in its own last error. A handle that is not open has nowhere to
// keep one, so errno carries it instead.
TEST_F(Attr, WrongKindOrUnknownDeviceFailsWithoutSending) {
    struct Row {
        const char *what;
        long (*fn)(int);
        bool on_board;
        long lasterr;
    };
    const Row rows[] = {
        {"board mode of a slot", ATTK_BDMODE, false, ETK_INVBD},
        {"status of a board", ATTK_STATUS, true, ETK_INVTS},
        {"idle state of a board", ATTK_IDLEST, true, ETK_INVTS},
        {"rom version", ATTK_ROMVER, true, ETK_INVMSG},
    };
    size_t before = drv.history().size();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        int dev = r.on_board ? bd : ts;
        EXPECT_EQ(r.fn(dev), AT_FAILURE);
        EXPECT_EQ(ATDV_LASTERR(dev), r.lasterr);
    }
    EXPECT_EQ(ATTK_BDSGBIT(ts), nullptr);
    EXPECT_EQ(ATDV_LASTERR(ts), ETK_INVBD);
    // Cleared first, so that EINVAL can only come from the call below.
    errno = 0;
    EXPECT_EQ(ATTK_BDMODE(ts + bd + 50), AT_FAILURE);
    EXPECT_EQ(errno, EINVAL);
    // Covers all the calls above at once: none of them reached the driver.
    EXPECT_EQ(drv.history().size(), before);
}

TEST_F(Attr, RefusedQueryFails) {
    // The area holds the same value 6 that reads as a good status elsewhere; the nonzero second
    // byte, 3, alone makes the query fail.
    drv.on_message(Mt().h(kSlot1).id(0x2002), [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, 0x2002, rarea({6}, 45, 3), std::nullopt, 0x22D)};
    });
    EXPECT_EQ(ATTK_STATUS(ts), AT_FAILURE);
}

TEST_F(Attr, ErrorTexts) {
    struct Row {
        int code;
        const char *text;
    };
    const Row rows[] = {{0, "No error"},
                        {2, "Timed out waiting for reply from firmware"},
                        {192, "Invalid Subcommand"},
                        {161, "Invalid message"},
                        {9999, "Unknown ISDN Error"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        // Storing the code directly gives each text without having to provoke its failure. The
        // unlisted 9999 falls back to a general text, which differs from the one for an unknown
        // device.
        ntk_set_lasterr(bd, r.code);
        EXPECT_STREQ(ATDV_ERRMSGP(bd), r.text);
    }
    EXPECT_STREQ(ntk_errmsgp(bd + ts + 50), "Unknown Error");
    EXPECT_EQ(ntk_set_lasterr(bd + ts + 50, 3), -1);
}

}  // namespace
}  // namespace ttest
