// Every row of the retriever's dispatch and of the reply decoding: exact
// inbound bytes, the events that follow (type, error code, data) and what is
// stored. The data pumps are replaced by this file's versions (the test
// program exports them), so play and record rows can be driven here.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "voice_fake.h"

#include "kql.h"

namespace {
// Data pumps of the test: -1 fails, kAll takes or gives exactly what is asked.
constexpr int kAll = -100;
// These are plain globals because the pumps below have the library's fixed C signature and cannot
// be handed a row. SetUp puts them back to kAll before every row, so a value set by one row does
// not reach the next.
int g_put_result = kAll;
int g_get_result = kAll;
int g_get_calls = 0;
}  // namespace

// Returning dbsz means the whole buffer was taken. The data itself is not looked at.
extern "C" int vc_putiotdata(VC_DEVSTRUCT *, char *, int dbsz) { return g_put_result == kAll ? dbsz : g_put_result; }
// Fills the caller's buffer or, when the caller passes a null buffer pointer, supplies one. Calls
// are counted even when they fail, so a row can check how often data was asked for.
extern "C" int vc_getiotdata(VC_DEVSTRUCT *, char **dbpp, int dbsz) {
    ++g_get_calls;
    // Static because the caller goes on using the pointer after the return. Every direct call
    // shares this memory, so a later call overwrites what an earlier one delivered.
    static char direct[32768];
    if (!*dbpp)
        *dbpp = direct;  // the direct variant supplies its own buffer
    int n = g_get_result == kAll ? dbsz : g_get_result;
    // The fill stops at dbsz even if the scripted result is larger, while that larger number is
    // still returned. With a result of 5000 for a 1024-byte request, 1024 bytes are written and
    // 5000 is reported.
    if (n > 0)
        std::memset(*dbpp, 0x5A, static_cast<size_t>(n < dbsz ? n : dbsz));
    return n;
}

namespace vtest {
namespace {

// Cannot be 0, which already stands for the channel; expect_events replaces it with the real
// stream id when it compares.
constexpr long kStreamDev = -1;  // the event goes to the stream's id

// One expected event. An error left out is still compared, as 0, but data left out is not compared
// at all. To require an event without data, write an empty Bytes, as the unbind row does.
struct Ev {
    long type;
    long err = 0;
    std::optional<Bytes> data = std::nullopt;  // nullopt: not compared
    long dev = 0;  // 0: the channel
};

// Declared early because Hook takes a Ctx and Row holds hooks, while Ctx itself is defined further
// down.
struct Ctx;
using Hook = std::function<void(Ctx &)>;

// One inbound message and what must follow from it. The before hook prepares the channel ahead of
// the message; the after hook checks what was stored once the events have been compared. An empty
// event list requires that nothing is posted.
struct Row {
    const char *name;
    Bytes ctl;
    std::optional<Bytes> data;
    std::vector<Ev> events;
    Hook before = nullptr;
    Hook after = nullptr;
};

// Memory that the hooks hand to the library by address. It belongs to the fixture, so it stays
// valid while the row's message is handled.
struct Ctx {
    int ch = 0;
    VC_DEVSTRUCT *devp = nullptr;
    VC_EXTATTR *attr = nullptr;
    unsigned char dest[1024];
    DV_DIGIT digit;
    // Larger than the capacity of 5 announced by digits(), which leaves room for the end marks at
    // index 5.
    char exval[8], extyp[8];
    DV_DIGITEX digitex;
    unsigned char r2[16];
    VC_IOTT app{};  // the application's current entry
    unsigned char mem[2200];  // a record's memory buffer (guard in front)
    VC_XPB xpb{};
    int fd = -1;
    // A snapshot taken after the row's events were collected. A message the library sends later is
    // missing here; call more to read the history again from the same starting point.
    std::vector<kvfake::Message> sent;  // messages the library sent while the row ran
    std::function<std::vector<kvfake::Message>()> more;  // the same, once more have arrived
};

// Inbound control parts.
Bytes chan(uint8_t cmd, uint8_t lstat = 0, uint16_t data = 0, uint16_t bcnt = 0, uint16_t word6 = 0) {
    // The command goes into both the command byte and the reply area. The last argument lands in
    // word 6 of that area, where several replies carry their termination bits.
    return kvfake::command(kChan, MT_REPLY, MC_CHCMD).cmd(cmd).reply_area(area(cmd, lstat, data, bcnt, word6));
}
// The sub-command is written twice, at byte 6 of the command area and in word 6 of the reply area,
// so a row cannot make the two differ without patching the bytes itself.
Bytes board(uint8_t cmd, uint8_t sub, uint8_t lstat = 0, uint16_t data = 0, uint16_t bcnt = 0) {
    return kvfake::command(kChan, MT_REPLY, MC_BDMSG, 0, 1)
        .cmd(cmd)
        .cmd_byte(6, sub)
        .reply_area(area(cmd, lstat, data, bcnt, sub));
}
// Driver answers are told apart by the identifier alone, so no command or reply area is filled in.
Bytes drvr(uint16_t ident) { return kvfake::command(kChan, MT_REPLY, ident); }
// Works on a copy and returns it, so calls can be nested to patch several bytes. The offset counts
// from the start of the control part and is not checked.
Bytes with(Bytes b, size_t off, uint8_t v) {
    b[off] = v;
    return b;
}
// Lays the words out low byte first: {1, 0} becomes 1 0 0 0, the data of the off-hook event.
Bytes u16s(std::initializer_list<uint16_t> v) {
    Bytes b;
    for (uint16_t x : v) {
        b.push_back(static_cast<uint8_t>(x));
        b.push_back(static_cast<uint8_t>(x >> 8));
    }
    return b;
}
// Neighbouring bytes differ, so a copy from the wrong offset shows up in the comparison. The
// values wrap after 255: in seq(968) the pattern repeats every 256 bytes.
Bytes seq(size_t n, uint8_t first = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}
Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Cuts the 8 bytes of the reply area, at offset 172, out of a control part. Some error events must
// carry exactly these bytes as their data, so their rows derive the expected value from the same
// message.
Bytes reply8(const Bytes &ctl) { return Bytes(ctl.begin() + 172, ctl.begin() + 180); }

// Tells the library a size that can be far below the 1024 bytes really there. A copy that ignores
// it lands in the 0xEE fill, where dest_is can see it.
Hook dest(unsigned size) {
    return [size](Ctx &c) { _vc_setparmdest(c.devp, c.dest, size); };
}
// Sets the buffer and its type together, because the library picks the record layout by the type.
// For DV_DIGITEX numdigits is the capacity on the way in and the number delivered afterwards, so
// it has to be set for each collection.
Hook digits(int type) {
    return [type](Ctx &c) {
        c.attr->digbuftype = static_cast<unsigned>(type);
        if (type == TYPE_DV_DIGITEX) {
            c.digitex.numdigits = 5;
            c.digitex.dg_valuep = c.exval;
            c.digitex.dg_typep = c.extyp;
            c.attr->digbufp = &c.digitex;
        } else {
            c.attr->digbufp = &c.digit;
        }
    };
}
// A row has a single before slot, so two preparations are joined here. They run in the order
// given, and the second wins if both set the same field.
Hook both(Hook a, Hook b) {
    return [a, b](Ctx &c) {
        a(c);
        b(c);
    };
}
// Plays an error noted earlier in the operation. In most rows that use it, the completing reply
// then has to be posted as an error event with this code.
Hook errorcode(unsigned code) {
    return [code](Ctx &c) { c.attr->errorcode = code; };
}
// Compares the stored bytes and the one right after them, so the expected value must be shorter
// than the 1024-byte destination.
Hook dest_is(Bytes want) {
    return [want](Ctx &c) {
        EXPECT_EQ(Bytes(c.dest, c.dest + want.size()), want);
        EXPECT_EQ(c.dest[want.size()], 0xEE) << "nothing written past the destination";
    };
}
// Looking at the first byte is enough, because none of the rows using this sends data that would
// put 0xEE there.
Hook dest_untouched() {
    return [](Ctx &c) { EXPECT_EQ(c.dest[0], 0xEE); };
}
Hook termtype(unsigned t) {
    return [t](Ctx &c) { EXPECT_EQ(c.attr->termtype, t); };
}
// Searches the snapshot and does not wait, so false means only that the message was not there when
// the snapshot was taken.
bool sent_ident(const Ctx &c, uint16_t ident) {
    for (const auto &m : c.sent)
        if (m.ident() == ident)
            return true;
    return false;
}

// Fields left out at the end of a row mean no hook. Names must stay different after row_name has
// replaced their punctuation, as they become the names of the tests.
const Row kRows[] = {
    // ---- driver answers, by fw_msg_ident ----
    {"unbind", drvr(MC_UNBIND), std::nullopt, {{MC_UNBIND, 0, Bytes{}}}},
    {"event mask", drvr(MC_EVTMASK), std::nullopt, {{MC_EVTMASK}}},
    {"bulk parameters set", drvr(MC_SETBULKPRM), std::nullopt, {{MC_SETBULKPRM}}},
    {"user event sent", drvr(MC_SENDEVT), std::nullopt, {{MC_SENDEVT}}},
    {"stop set", drvr(MC_SETSTOP), std::nullopt, {{MC_SETSTOP}}},
    {"event mask read", drvr(MC_GETEVTMASK), seq(132), {{MC_GETEVTMASK}}, dest(132), dest_is(seq(132))},
    {"event mask read, short", drvr(MC_GETEVTMASK), seq(131), {{VCEV_ERROR, 0}}, dest(132), dest_untouched()},
    {"event mask read, no destination", drvr(MC_GETEVTMASK), seq(132), {}, nullptr, dest_untouched()},
    {"state", drvr(MC_STATE), Bytes{0, 0, 0, 0, 3, 0, 0, 0}, {{MC_STATE}}, dest(2), dest_is({3, 0})},
    {"state of 7 bytes posts nothing", drvr(MC_STATE), Bytes(7, 0), {}, dest(2), dest_untouched()},
    {"bulk parameters read", drvr(MC_GETBULKPRM), seq(32), {{MC_GETBULKPRM}}, dest(32), dest_is(seq(32))},
    {"bulk parameters of 16 bytes", drvr(MC_GETBULKPRM), seq(16), {{VCEV_ERROR, 0}}, dest(32), dest_untouched()},
    {"information block", drvr(MC_DEVINFO), seq(968), {{MC_DEVINFO}}, dest(968), dest_is(seq(968))},
    {"information block too long", drvr(MC_DEVINFO), seq(969), {{VCEV_ERROR, 0}}, dest(968), dest_untouched()},
    {"line status", drvr(MC_LINESTAT), Bytes{0, 0x0C, 0, 0, 0, 0, 0, 0}, {{MC_LINESTAT}}, dest(4), dest_is({0x0C, 0, 0, 0})},
    {"line status, short", drvr(MC_LINESTAT), Bytes{0, 0x0C}, {{VCEV_ERROR, 0}}, dest(4), dest_untouched()},
    {"open count", drvr(MC_OPENCNT), Bytes{2, 0, 0, 0}, {{MC_OPENCNT}}, dest(4), dest_is({2, 0, 0, 0})},
    {"open count of 8 bytes posts nothing", drvr(MC_OPENCNT), Bytes(8, 1), {}, dest(4), dest_untouched()},
    {"ring count", drvr(MC_RINGCNT), Bytes{0, 0, 0, 0, 6, 0, 0, 0}, {{MC_RINGCNT}}, nullptr,
     [](Ctx &c) { EXPECT_EQ(c.attr->ringcnt, 6); }},
    {"ring count without data", drvr(MC_RINGCNT), std::nullopt, {{MC_RINGCNT}}, nullptr,
     [](Ctx &c) { EXPECT_EQ(c.attr->ringcnt, 0); }},
    {"unknown identifier", drvr(0x1234), std::nullopt, {}},

    // ---- channel firmware replies ----
    {"dial done", chan(KV_DIAL, 0, 0, 0, 0x0102), std::nullopt, {{VCEV_DIAL}}, nullptr,
     [](Ctx &c) {
         // Word 6 of the reply becomes the termination type, and the channel is flagged as having
         // finished its dial.
         EXPECT_EQ(c.attr->termtype, 0x0102u);
         EXPECT_TRUE(vc_handle[kChan].vc_flags & VCH_DIALDONE);
     }},
    {"acknowledge", chan(KV_ACK), std::nullopt, {{KV_ACK}}},
    {"three digits", chan(KV_DIGITS, 0, 0, 0, 0x20), Bytes{'1', 'D', '2', 'D', '#', 'D'}, {{VCEV_GETDIG}},
     digits(TYPE_DV_DIGIT), [](Ctx &c) {
         // Digits arrive in pairs of value and type. The values are gathered into a string ended
         // by NUL, the types into a list ended by 0xFF, so three digits put the end mark at index
         // 3.
         EXPECT_STREQ(c.digit.dg_value, "12#");
         EXPECT_EQ(static_cast<uint8_t>(c.digit.dg_type[3]), 0xFF);
         EXPECT_EQ(c.attr->termtype, 0x20u);
     }},
    {"forty digits keep 31", chan(KV_DIGITS), Bytes(80, '7'), {{VCEV_GETDIG}}, digits(TYPE_DV_DIGIT),
     [](Ctx &c) {
         // The 80 bytes hold 40 pairs. The record keeps 31 and uses the last place, index 31, for
         // the end marks.
         EXPECT_EQ(std::strlen(c.digit.dg_value), 31u);
         EXPECT_EQ(static_cast<uint8_t>(c.digit.dg_type[31]), 0xFF);
     }},
    {"odd byte count drops the last half pair", chan(KV_DIGITS), Bytes{'1', 'D', '2'}, {{VCEV_GETDIG}},
     digits(TYPE_DV_DIGIT), [](Ctx &c) { EXPECT_STREQ(c.digit.dg_value, "1"); }},
    {"empty digits into DV_DIGITEX", chan(KV_DIGITS), Bytes{0}, {{VCEV_GETDIG}}, digits(TYPE_DV_DIGITEX),
     [](Ctx &c) {
         // A lone zero byte stands for an empty digit buffer. It is reported as a count of 1 with
         // a NUL in first place, whereas three real digits give a count of exactly 3.
         EXPECT_EQ(c.digitex.numdigits, 1);
         EXPECT_EQ(c.exval[0], 0);
     }},
    {"three digits into DV_DIGITEX", chan(KV_DIGITS), Bytes{'4', 'D', '5', 'D', '6', 'D'}, {{VCEV_GETDIG}},
     digits(TYPE_DV_DIGITEX), [](Ctx &c) {
         EXPECT_EQ(c.digitex.numdigits, 3);
         EXPECT_EQ(std::string(c.exval, 3), "456");
     }},
    {"DV_DIGITEX bounded by its capacity", chan(KV_DIGITS), Bytes(40, '9'), {{VCEV_GETDIG}}, digits(TYPE_DV_DIGITEX),
     [](Ctx &c) {
         // The 40 bytes hold 20 pairs, but only 5 are kept. The end marks go to index 5, so the
         // arrays behind the record need one place more than the announced capacity.
         EXPECT_EQ(c.digitex.numdigits, 5);
         EXPECT_EQ(c.exval[5], 0);
         EXPECT_EQ(static_cast<uint8_t>(c.extyp[5]), 0xFF);
     }},
    {"digits without a buffer", chan(KV_DIGITS), Bytes{'1', 'D'}, {}},
    {"digits after a rejected termination table", chan(KV_DIGITS), Bytes{'1', 'D'}, {{VCEV_BDERROR, EVC_BADTPT}},
     both(digits(TYPE_DV_DIGIT), errorcode(EVC_BADTPT)), [](Ctx &c) {
         // A rejected termination table replaces the termination type with TM_ERROR. Reporting the
         // error also clears it, or the next completion would report it again. The row below shows
         // that other errors keep the type from the reply, there 4.
         EXPECT_EQ(c.attr->termtype, static_cast<unsigned>(TM_ERROR));
         EXPECT_EQ(c.attr->errorcode, 0u);
     }},
    {"digits after another error", chan(KV_DIGITS, 0, 0, 0, 4), Bytes{'1', 'D'}, {{VCEV_BDERROR, EVC_BUSY}},
     both(digits(TYPE_DV_DIGIT), errorcode(EVC_BUSY)), termtype(4)},
    {"parameter of 4 bytes", chan(19), Bytes{9, 9, 0x34, 0x12}, {{19}}, dest(2), dest_is({0x34, 0x12})},
    {"parameter block bounded by the destination", chan(19), seq(12), {{19}}, dest(6), dest_is(seq(6))},
    {"parameter without a destination", chan(19), Bytes{1, 2, 3, 4}, {}},
    {"digit count", chan(KV_RPTBUF, 0, 0, 7), std::nullopt, {{KV_RPTBUF}}, dest(2), dest_is({7, 0})},
    {"digit count without a destination", chan(KV_RPTBUF, 0, 0, 7), std::nullopt, {}},
    {"command 22 done", chan(22), std::nullopt, {{22}}},
    {"command 31 refused", chan(31, 0, 1), std::nullopt, {{VCEV_BDERROR, EVC_BADPARM}}},
    {"command 33 done", chan(33), std::nullopt, {{33}}},
    {"wink done", chan(KV_WINK), std::nullopt, {{VCEV_WINK}}},
    {"R2 signals bounded by the caller's length", chan(27), seq(12), {{VCEV_R2}},
     [](Ctx &c) {
         // R2 signals go through the same buffer pointer as digits, with dv_trcount as their
         // length. Of the 12 bytes received 4 are stored, and the fifth byte of the buffer keeps
         // its fill.
         c.attr->digbufp = c.r2;
         c.devp->dv_trcount = 4;
     },
     [](Ctx &c) {
         EXPECT_EQ(Bytes(c.r2, c.r2 + 5), (Bytes{1, 2, 3, 4, 0xEE}));
     }},
    {"R2 signals never land in a digit collection's record", chan(27), seq(200), {},
     both(digits(TYPE_DV_DIGIT), [](Ctx &c) { c.devp->dv_trcount = 4096; }),
     [](Ctx &c) {
         // The buffer pointer belongs to a digit collection here, and dv_trcount would let all 200
         // bytes through. Both the record and the memory beside it must keep their 0x11 fill, and
         // no event is posted.
         const unsigned char *p = reinterpret_cast<const unsigned char *>(&c.digit);
         EXPECT_EQ(Bytes(p, p + sizeof c.digit), Bytes(sizeof c.digit, 0x11)) << "the digit record is untouched";
         EXPECT_EQ(Bytes(c.exval, c.exval + sizeof c.exval), Bytes(sizeof c.exval, 0x11));
     }},
    {"R2 after an error", chan(27), seq(2), {{VCEV_ERROR, EVC_TIMEOUT}},
     [](Ctx &c) {
         // The buffer is valid here, so the noted timeout is the only reason for the error event.
         c.attr->digbufp = c.r2;
         c.attr->errorcode = EVC_TIMEOUT;
     }},
    {"count 32 without a destination still posts", chan(32, 0, 0, 3), std::nullopt, {{32}}},
    {"off hook", chan(KV_OFFHOOKC), std::nullopt, {{VCEV_SETHOOK, 0, u16s({1, 0})}}},
    {"on hook", chan(KV_ONHOOKC), std::nullopt, {{VCEV_SETHOOK, 0, u16s({0, 0})}}},
    {"call analysis", chan(KV_CALLP), cat(Bytes{5, 6}, seq(26, 10)), {{VCEV_CALLP}}, nullptr,
     [](Ctx &c) {
         // The first byte is the result. The words after it are little-endian: bytes 2 and 3 hold
         // 10 and 11, giving 2826, and bytes 24 and 25 hold 32 and 33, giving 8480. That last word
         // is also stored as the channel's termination type.
         EXPECT_EQ(c.attr->car.cr_termtype, 5);
         EXPECT_EQ(c.attr->car.cr_frqhz, 10 | (11 << 8));
         EXPECT_EQ(c.attr->car.cr_termbits, 32 | (33 << 8));
         EXPECT_EQ(c.attr->termtype, static_cast<unsigned>(32 | (33 << 8)));
         EXPECT_EQ(ATVC_CPTERM(c.ch), 5);
     }},
    {"call analysis of 3 bytes reads no further", chan(KV_CALLP), Bytes{5, 6, 7}, {{VCEV_CALLP}}, nullptr,
     [](Ctx &c) {
         // Byte 2 is the last one received, so only the low half of the frequency is known and the
         // value is 7. Fields beyond the data read as zero.
         EXPECT_EQ(c.attr->car.cr_frqhz, 7);
         EXPECT_EQ(c.attr->car.cr_tn_id, 0);
     }},
    {"failed call analysis", chan(KV_CALLP, 0, 9, 5), seq(28), {{VCEV_CALLP}}, nullptr,
     [](Ctx &c) {
         // With 9 in the data word and 5 in the count word the analysis counts as failed. The 28
         // data bytes are not used: the result stays 0, 5 is returned as the error, and
         // ATVC_CPTERM answers CR_ERROR. The event itself carries no error code.
         EXPECT_EQ(c.attr->car.cr_termtype, 0);
         EXPECT_EQ(ATVC_CPERROR(c.ch), 5);
         EXPECT_EQ(ATVC_CPTERM(c.ch), CR_ERROR);
     }},
    {"channel reply without handling", chan(99), std::nullopt, {}},

    // ---- board firmware replies ----
    {"tone device error", board(1, 7, 23), std::nullopt, {{VCEV_BDERROR, EVC_TONEID}}},
    {"template created", board(1, 16), std::nullopt, {{16}}},
    {"template refused", board(1, 17, 1), std::nullopt, {{VCEV_BDERROR, EVC_INVSUBCMD}}},
    {"qualification read", board(1, 20), seq(40), {{20}}, dest(32), dest_is(seq(32))},
    {"qualification without a destination", board(1, 20), seq(40), {}},
    {"last termination", board(1, 23, 0, 0x0201, 0x0403), std::nullopt, {{23, 0, Bytes{1, 2, 3, 4}}}},
    {"tone generated", board(1, 24, 0, 0x40), std::nullopt, {{VCEV_TONEGEN}}, nullptr, termtype(0x40)},
    {"tone generation after an error", board(1, 29, 0, 0x40), std::nullopt, {{VCEV_BDERROR, EVC_BADTPT}},
     errorcode(EVC_BADTPT), termtype(0x40)},
    {"speed adjusted", board(1, 25, 0, 1, 2), std::nullopt, {{25, 0, Bytes{1, 0, 2, 0}}}},
    {"adjustment blocks refused", board(1, 26, 1), std::nullopt, {{VCEV_BDERROR, EVC_SVADJBLKS}}},
    {"sub 26 with status 2 completes", board(1, 26, 2), std::nullopt, {{26}}},
    {"speed table read", board(1, 27), seq(30), {{27, 0, seq(21)}}},
    {"speed table read, short", board(1, 27), seq(3), {{27, 0, cat(seq(3), Bytes(18, 0))}}},
    {"speed table range", board(1, 28, 3), std::nullopt, {{VCEV_BDERROR, EVC_SVMTRANGE}}},
    {"feature disabled", board(1, 25, 11), std::nullopt, {{VCEV_BDERROR, EVC_FEATUREDISABLED}}},
    {"tone sub without handling", board(1, 99), std::nullopt, {{VCEV_BDERROR, EVC_BADPARM}}},
    {"switching error", board(SH_VC_CMD, 7, 0, 0, 1), std::nullopt,
     {{VCEV_ERROR, EVC_SH_BADCMD, reply8(board(SH_VC_CMD, 7, 0, 0, 1))}}},
    {"switching done", board(SH_VC_CMD, 16), std::nullopt, {{16, 0, Bytes{}}}},
    {"switching done with status 81", board(SH_AG_CMD, 17, 81), std::nullopt, {{17, 97}}},
    {"switching device information", board(SH_VC_CMD, 18), seq(50), {{18}}, dest(46), dest_is(seq(46))},
    {"transmit slot", board(SH_VC_CMD, 253, 0, 0x0107), std::nullopt, {{253, 0, Bytes{7, 1}}}},
    {"switching sub without handling", board(SH_VC_CMD, 77, 0, 0, 0), std::nullopt,
     {{VCEV_ERROR, 0, reply8(board(SH_VC_CMD, 77, 0, 0, 0))}}},
    {"asynchronous switching error", board(SH_ASYNC_ERR, 1), std::nullopt,
     {{VCEV_BDERROR, EVC_FWERROR, reply8(board(SH_ASYNC_ERR, 1))}}},
    {"MF board present", board(QT77_ID, 1), std::nullopt, {{22}}},
    {"MF read", board(QT77_ID, 2), Bytes{0, 0, 0x22, 0x11}, {{19}}, dest(2), dest_is({0x22, 0x11})},
    {"MF error", board(QT77_ID, 4), std::nullopt, {{VCEV_BDERROR, EVC_BADPARM}}},
    {"daughterboards", board(FLN_ID, 1, 0, 2), seq(16), {{1, 0, seq(16)}}, nullptr,
     [](Ctx &c) { EXPECT_EQ(c.attr->errorcode, 2u); }},
    {"daughterboards counted past the data", board(FLN_ID, 1, 0, 5), seq(16), {{1, 0, seq(16)}}},
    {"daughterboard download done", board(FLN_ID, 2), std::nullopt, {{2}}},
    {"daughterboard link failed", board(FLN_ID, 3, 0, 0, 1), std::nullopt, {{VCEV_BDERROR, EVC_BADPROD}}},
    {"daughterboard error", board(FLN_ID, 8), std::nullopt, {{VCEV_BDERROR, EVC_BADPROD}}},
    {"PBX board ready", board(20, 5), std::nullopt, {{5}}},
    {"PBX board error", board(21, 7), std::nullopt, {{VCEV_BDERROR, EVC_BADPROD}}},
    {"PBX text", board(22, 8), Bytes{'a', 'b', 0, 'c'}, {{8}}, dest(8), dest_is({'a', 'b', 0})},
    {"PBX text without its NUL is ended", board(22, 8), Bytes{'a', 'b', 'c'}, {{8}}, dest(8), dest_is({'a', 'b', 'c', 0})},
    {"PBX text without a destination", board(22, 8), Bytes{'a', 0}, {}},
    {"routing names the matched entry", with(with(with(board(48, 0, 0, 1), 18, 2), 28, 0x21), 32, 0x77), std::nullopt,
     {{0x77}}},
    {"routing without a matched entry", with(board(48, 0, 0, 1), 18, 2), std::nullopt, {}},
    {"routing busy", board(48, 0, 0, 3), std::nullopt, {{VCEV_BDERROR, EVC_BUSY}}},
    {"routing refused", board(48, 0, 0, 2), std::nullopt, {{VCEV_BDERROR, EVC_BADPARM}}},
    {"board parameter set", board(VCXX_BD_ID, 5), std::nullopt, {{22}}},
    {"board parameter read", board(VCXX_BD_ID, 6, 0, 0, 0x0102), std::nullopt, {{19}}, dest(2), dest_is({2, 1})},
    {"board parameter error", board(VCXX_BD_ID, 7), std::nullopt, {{VCEV_BDERROR, EVC_BADPARM}}},
    {"serial number", board(VCXX_BD_ID, 8, 0, 0, 1), seq(20), {{8}}, dest(18), dest_is(cat(Bytes{1, 0}, seq(16)))},
    {"serial number without a destination", board(VCXX_BD_ID, 8), seq(20), {}},
    // Resource answers keep their code apart: a transfer error waiting in
    // errorcode for a running play's completion stays.
    {"resource status", board(VC_RSC_ID, 1, 3), std::nullopt, {{1}}, errorcode(5),
     [](Ctx &c) {
         // Status 3 is a plain answer and is stored as it came, with the resource code left at 0.
         EXPECT_EQ(c.devp->dv_rscstatus, 3u);
         EXPECT_EQ(c.devp->dv_rsccode, 0u);
         EXPECT_EQ(c.attr->errorcode, 5u);
     }},
    {"resource status error", board(VC_RSC_ID, 1, 5), std::nullopt, {{VCEV_BDERROR, 16}}, errorcode(2),
     [](Ctx &c) {
         // Status 5 is translated to code 16, which appears both in the event and in dv_rsccode.
         EXPECT_EQ(c.devp->dv_rsccode, 16u);
         EXPECT_EQ(c.attr->errorcode, 2u);
     }},
    {"resource information", board(VC_RSC_ID, 4, 0, 0, 9), seq(60), {{4}}, dest(48),
     [](Ctx &c) {
         // The count word is kept separately from the block. Of the 60 bytes received, 48 fit the
         // destination; the check for them is called directly because the row's only after slot is
         // already in use.
         EXPECT_EQ(c.devp->dv_rsccount, 9u);
         dest_is(seq(48))(c);
     }},
    {"resource assign refused", board(VC_RSC_ID, 2, 13), std::nullopt, {{VCEV_BDERROR, 19}}},
    {"resource assigned", board(VC_RSC_ID, 2), std::nullopt, {{2}}},
    {"resource unassign refused", board(VC_RSC_ID, 3, 14), std::nullopt, {{VCEV_BDERROR, 21}}},
    {"resource unassigned", board(VC_RSC_ID, 3), std::nullopt, {{3, 0}}},
    {"resource sub 7", board(VC_RSC_ID, 7, 80), std::nullopt, {{VCEV_BDERROR, 23}}},
    {"resource sub 7 other", board(VC_RSC_ID, 7, 1), std::nullopt, {{VCEV_BDERROR, 0}}},
    {"resource sub 5", board(VC_RSC_ID, 5), std::nullopt, {{VCEV_BDERROR, EVC_FWERROR}}},
    {"board reply without handling", board(77, 1), std::nullopt, {}},
};

#include "io_rows.inc"

// Runs one row per test on a freshly opened channel. The test framework builds a new fixture for
// each row, so the context always starts from its initial values.
class Dispatch : public ChannelFake, public ::testing::WithParamInterface<Row> {
protected:
    Ctx c;
    void SetUp() override {
        ChannelFake::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this test the
        // lines below would go on with a channel that was never opened.
        if (HasFatalFailure())
            return;
        c.ch = ch;
        c.devp = vc_handle[kChan].vc_devp;
        c.attr = c.devp->dv_extattr;
        // Fill values make untouched memory recognisable: the checks for stray writes expect 0xEE
        // in the destination and the R2 buffer, and 0x11 in the digit records.
        std::memset(c.dest, 0xEE, sizeof c.dest);
        std::memset(&c.digit, 0x11, sizeof c.digit);
        std::memset(c.exval, 0x11, sizeof c.exval);
        std::memset(c.extyp, 0x11, sizeof c.extyp);
        std::memset(c.r2, 0xEE, sizeof c.r2);
        std::memset(c.mem, 0x33, sizeof c.mem);
        // The pumps' settings are globals and survive the previous row, so they are reset here and
        // not in the context.
        g_put_result = g_get_result = kAll;
        g_get_calls = 0;
    }
};

// Compares the events in order. The count is asserted first, since the loop indexes both lists by
// the expected one. A wrong count leaves only this function, so the caller still runs the row's
// after hook.
void expect_events(const std::vector<Seen> &got, const std::vector<Ev> &want, int ch) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << "event " << i;
        EXPECT_EQ(got[i].err, want[i].err) << "event " << i;
        // Resolves the two special device values: 0 becomes the channel and kStreamDev the
        // stream's id. These handles are known only at run time, so the static table cannot hold
        // them.
        long dev = want[i].dev == 0 ? ch : want[i].dev == kStreamDev ? vc_gblctl.vc_strid : want[i].dev;
        EXPECT_EQ(got[i].dev, dev) << "event " << i;
        if (want[i].data) {
            EXPECT_EQ(got[i].data, *want[i].data) << "event " << i;
        }
    }
}

// The before hook runs ahead of the history mark, so anything it makes the library send is not
// counted as caused by the row. The events up to the sentinel are collected before anything is
// checked, which ensures the message has been handled.
TEST_P(Dispatch, PostsTheListedEvents) {
    const Row &r = GetParam();
    if (r.before)
        r.before(c);
    size_t before = drv.history().size();
    inject(r.ctl, r.data);
    auto got = events_before_sentinel();
    // The destination points into this fixture, so it is withdrawn once the reply is in and cannot
    // be written through later.
    _vc_clrparmdest(c.devp);
    // The mark is captured by value and the fixture by pointer, so the function may be called only
    // while this test runs.
    c.more = [this, before] {
        auto h = drv.history();
        return std::vector<kvfake::Message>(h.begin() + static_cast<long>(before), h.end());
    };
    c.sent = c.more();
    expect_events(got, r.events, c.ch);
    // Runs last, when the stored values are final and the snapshot of sent messages is filled.
    if (r.after)
        r.after(c);
}

// Test names may hold only letters, digits and underscores, so "forty digits keep 31" becomes
// forty_digits_keep_31. The cast is needed because isalnum is undefined for negative char values.
std::string row_name(const ::testing::TestParamInfo<Row> &info) {
    std::string n;
    for (const char *p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

// The two tables have separate prefixes, so a row here and a row in the play and record table may
// share a name.
INSTANTIATE_TEST_SUITE_P(Replies, Dispatch, ::testing::ValuesIn(kRows), row_name);
// These rows come from the included table, which sits inside this namespace and can therefore use
// the helpers and pump settings above.
INSTANTIATE_TEST_SUITE_P(Io, Dispatch, ::testing::ValuesIn(kIoRows), row_name);

}  // namespace
}  // namespace vtest
